#pragma once
// What the simulated networks put on screen, as UI objects under one root that survives scene
// loads ("AdNetworks", a canvas above every game canvas). The renderer draws them and routes
// clicks to them even while a full-screen ad suspends the game.
//   - a banner-type unit: a light panel at its size and corner, labelled as a test ad, while
//     it is shown and has an ad;
//   - a full-screen ad ("PrimaryInterstitial", "SecondNetworkAd"): a dark overlay whose
//     "Close" button appears after the close countdown;
//   - a rewarded video ("PrimaryRewardedVideo", "SecondNetworkAd"): an overlay with a progress
//     bar, a "Skip" button while it plays and a "Close" button once it has played to its end.
// Main thread only; synced once a frame in the render stage.
#include <cstdint>
#include <map>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"

namespace patrol {
class GameObject;
}

namespace patrol::ads {

// Reference pixels per density-independent pixel of an ad size on the 1920x1080 canvas (a
// 540 dp tall landscape phone); in portrait the canvas is 1080x1920, so a unit keeps its size
// in pixels when the phone turns, as a real one does.
inline constexpr float kDensity = 2.f;

// The buttons of a full-screen ad call this component on its overlay object.
class AdOverlay : public Component {
 public:
  int network = 0;   // 0 primary, 1 second
  int unit = 0;      // primary: the unit's serial
  int show = 0;      // which show of the unit (or of the second network)
  std::string placement;  // second network
  bool video = false;
  // The player closes the ad (a video that has played to its end counts as finished).
  void Close();
  // The player skips a video before its end: no reward.
  void Skip();
};

class AdViews {
 public:
  // Brings the UI objects in line with the networks' state.
  void sync();
  // The back key (Escape, the phone's back, the pad's B) on a full-screen ad: closes it when
  // its Close button is up, as the back key closes an interstitial on a phone.
  void back();
  // Drops every object (the engine is going away).
  void clear();
  GameObject* root() const { return root_.get(); }

 private:
  GameObject* ensureRoot();
  Ref<GameObject> root_;
  std::map<std::uint64_t, Ref<GameObject>> banners_;  // by unit serial
  std::map<std::string, Ref<GameObject>> overlays_;   // by show key
};

}  // namespace patrol::ads
