#pragma once
// The primary ad network, simulated: banner-type units of a size and screen corner,
// interstitial units, one process-wide rewarded video, and the network's initialisation.
// Calls are made on the main thread. Events are raised on the network's SDK thread, never on
// the main thread (AdWorld.h); a handler that touches game state posts to the main queue.
//
// Like a real network: a load takes time and may fail with a message ("No fill"); a banner
// that is shown before its ad has loaded shows nothing until the ad arrives; a full-screen ad
// is single-use (it has no ad after it was shown until it is loaded again); show() on a unit
// without an ad does nothing; a show while another full-screen ad (of either network) covers
// the app is refused with the failed-to-show event (kCoveredMessage), and the ad stays loaded.
#include <functional>
#include <memory>
#include <string>

#include "platform/ads/AdTypes.h"

namespace patrol::ads {

struct UnitState;

inline constexpr const char* kCoveredMessage = "The ad can not be shown while another full-screen ad is open.";

class PrimaryNetwork {
 public:
  // Starts the SDK; done runs on the SDK thread once it has started.
  static void initialize(std::function<void()> done);
  static bool initialized();
};

// A banner or rectangle: drawn at its size in its corner while shown and loaded.
class PrimaryBanner {
 public:
  PrimaryBanner(const std::string& unitId, AdSize size, AdPosition position);
  ~PrimaryBanner();  // destroys the unit
  PrimaryBanner(const PrimaryBanner&) = delete;

  void loadAd(const AdRequest& request);
  void show();
  void hide();
  void destroy();

  const std::string& unitId() const;
  AdSize size() const;
  AdPosition position() const;
  bool isLoaded() const;
  bool isVisible() const;  // asked to show and not hidden since
  AdEvent<>& onAdLoaded();
  AdEvent<const std::string&>& onAdFailedToLoad();
  const std::shared_ptr<UnitState>& state() const { return unit_; }

 private:
  std::shared_ptr<UnitState> unit_;
};

// A full-screen ad that covers the game until it is closed.
class PrimaryInterstitial {
 public:
  explicit PrimaryInterstitial(const std::string& unitId);
  ~PrimaryInterstitial();
  PrimaryInterstitial(const PrimaryInterstitial&) = delete;

  void loadAd(const AdRequest& request);
  bool isLoaded() const;
  bool isShowing() const;
  void show();
  void destroy();
  const std::string& unitId() const;

  AdEvent<>& onAdLoaded();
  AdEvent<const std::string&>& onAdFailedToLoad();
  AdEvent<>& onAdOpening();
  AdEvent<>& onAdClosed();
  AdEvent<>& onAdLeavingApplication();
  AdEvent<const std::string&>& onAdFailedToShow();
  const std::shared_ptr<UnitState>& state() const { return unit_; }

 private:
  std::shared_ptr<UnitState> unit_;
};

// The one rewarded-video object of the process. Loaded for a unit id; a video played to its
// end raises the rewarded event, then closing it raises closed (with rewardAfterClose in the
// settings, as mediated networks may, the reward comes after the close).
class PrimaryRewardedVideo {
 public:
  static PrimaryRewardedVideo& instance();

  void loadAd(const AdRequest& request, const std::string& unitId);
  bool isLoaded() const;
  bool isShowing() const;
  void show();
  std::string unitId() const;

  AdEvent<>& onAdLoaded();
  AdEvent<const std::string&>& onAdFailedToLoad();
  AdEvent<>& onAdOpening();
  AdEvent<>& onAdStarted();
  AdEvent<const Reward&>& onAdRewarded();
  AdEvent<>& onAdClosed();
  AdEvent<>& onAdLeavingApplication();
  AdEvent<const std::string&>& onAdFailedToShow();
  std::shared_ptr<UnitState> state() const;

 private:
  PrimaryRewardedVideo() = default;
};

}  // namespace patrol::ads
