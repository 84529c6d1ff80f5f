#pragma once
// The inside of the two simulated ad networks: their clock, the timeline of what each will do
// and when, their SDK threads, and the state of every unit. The networks' public faces are
// PrimaryNetwork.h and SecondNetwork.h; the automation hooks are AdAutomation.h.
//
// Clock: platform seconds (Time::unscaledDeltaTime summed), advanced once a frame in the
// render stage, which also runs while a full-screen ad suspends the game. Game time and the
// time scale do not reach it.
//
// Threads: state is guarded by mutex(). Everything the networks do on their own (a load that
// completes, an ad that closes, a placement that gets ready) is a job on the timeline; when it
// falls due, advance() hands it to the network's SDK thread, which changes the state and raises
// the events there, and waits until it has run. So handlers never run on the main thread, yet
// what they post reaches the main-thread queue before the next frame, in a fixed order.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <shared_mutex>
#include <string>
#include <vector>

#include "platform/ads/AdSettings.h"
#include "platform/ads/AdTypes.h"
#include "platform/ads/SdkThread.h"
#include "platform/ads/SecondNetwork.h"

namespace patrol::ads {

enum class UnitKind { Banner, Interstitial, RewardedVideo };
enum class Network { Primary, Second };


// One unit of the primary network. Fields below the events are guarded by AdWorld::mutex().
struct UnitState {
  std::uint64_t serial = 0;  // unique in the process, never reused
  UnitKind kind = UnitKind::Banner;
  AdSize size;
  AdPosition position = AdPosition::TopLeft;

  AdEvent<> loadedEvent;
  AdEvent<const std::string&> failedEvent;
  AdEvent<> openingEvent, startedEvent, closedEvent, leavingEvent;
  AdEvent<const Reward&> rewardedEvent;
  AdEvent<const std::string&> failedToShowEvent;  // a show refused: another ad covers the app

  std::string unitId;
  bool destroyed = false;
  bool loaded = false;   // an ad is in the unit (a full-screen ad gives it up when shown)
  bool visible = false;  // banner-type: asked to show and not hidden since
  bool showing = false;  // full-screen: on screen
  std::deque<std::uint64_t> pendingLoads;  // load tickets still waiting for their outcome
  std::uint64_t showSerial = 0;            // tells one show from the next
  double shownAt = 0;                      // platform seconds
  bool rewardEarned = false;               // this show's reward was handed out
  bool rewardHeld = false;                 // watched to its end; the reward follows the close
  bool openingHeld = false;                // misbehaving: this show's opening comes after its close
};

// The second network: one process-wide state. Guarded by AdWorld::mutex().
struct SecondState {
  bool initialized = false;
  std::string gameId;
  bool testMode = false;
  std::map<std::string, bool> ready{{kDefaultPlacementId, false}, {kRewardedPlacementId, false}};
  std::string showing;  // placement on screen, "" none
  std::uint64_t showSerial = 0;
  double shownAt = 0;
  bool done = false;  // a video played to its end (its close button is up)
  bool startHeld = false;  // misbehaving: this show's started comes after its finish
};

// What the networks did, for checks: videos that ended watched (a reward of the primary
// network's video, a finished "rewardedVideo") or not, and the misbehaviour delivered.
// Guarded by AdWorld::mutex().
struct AdTally {
  std::uint64_t videosWatched = 0, videosUnwatched = 0;
  std::uint64_t duplicated = 0, disordered = 0, strays = 0, oddMessages = 0;
};

class AdWorld {
 public:
  static AdWorld& get();

  // Forgets every unit, job, listener and state and takes new settings. Stops the SDK
  // threads; they start again on first use. Main thread, with no event in flight.
  void reset(const AdSettings& s);
  // Stops the SDK threads (shutdown). The state stays readable.
  void stopThreads();
  const AdSettings& settings() const { return settings_; }
  std::uint64_t epoch() const { return epoch_; }  // raised by every reset()

  std::mutex& mutex() const { return mutex_; }
  double now() const;
  double nowLocked() const { return now_; }

  // --- timeline. The job runs on the network's SDK thread.
  void at(double when, Network n, std::function<void()> job);
  void soon(Network n, std::function<void()> job);  // due at once: runs in this frame's advance()
  // Main thread: runs job on the network's thread now and returns once it has run.
  void deliverNow(Network n, std::function<void()> job);
  // Main thread, once a frame: moves the clock on and runs every job now due, in time order.
  void advance(double seconds);
  size_t jobsWaiting() const;
  SdkThread& thread(Network n) { return n == Network::Primary ? primaryThread_ : secondThread_; }

  // Uniform in [0, 1) from the seeded source. Caller holds mutex().
  double drawLocked();
  // Caller holds mutex(). True with chance p; draws nothing when p is 0, so settings without
  // misbehaviour draw exactly as before.
  bool chanceLocked(double p);
  // Caller holds mutex(). The extra delay of one outcome: up to settings().jitter.
  double jitterLocked();
  // Caller holds mutex(). The message of a failure: usual, or (oddMessages) an odd one.
  std::string messageLocked(const std::string& usual);

  // SDK-thread job: raises an event through raise, once, or twice when a duplicate is drawn
  // (the copy from another thread at the same time when there are several callback threads).
  // Returns once every copy has been raised.
  void emit(const std::function<void()>& raise);
  AdTally tally;  // guarded by mutex()

  // --- primary network
  std::shared_ptr<UnitState> addUnit(UnitKind kind, const std::string& unitId, AdSize size, AdPosition pos);
  // Every unit not yet forgotten (destroyed ones stay until forgetDestroyed()).
  std::vector<std::shared_ptr<UnitState>> units() const;
  const std::vector<std::shared_ptr<UnitState>>& unitsLocked() const { return units_; }  // mutex() held
  void forgetDestroyed();
  std::shared_ptr<UnitState> rewardedVideo() const;  // the process-wide rewarded-video object
  bool primaryInitialized = false;                    // guarded by mutex()

  // --- second network
  SecondState second;  // guarded by mutex()
  void addListener(SecondNetworkListener* l);
  void removeListener(SecondNetworkListener* l);
  int listenerCount() const;
  // Calls fn for each listener on the calling (SDK) thread. A listener being removed waits
  // until this is over, so a removed listener is never called.
  void forEachListener(const std::function<void(SecondNetworkListener&)>& fn);

  // True while a full-screen ad or video of either network is on screen.
  bool fullScreenUp() const;
  bool fullScreenUpLocked() const;  // mutex() held

 private:
  AdWorld();
  struct Job {
    Network network;
    std::function<void()> fn;
  };
  mutable std::mutex mutex_;
  AdSettings settings_;
  std::uint64_t epoch_ = 0;
  double now_ = 0;
  std::uint64_t jobSerial_ = 0, unitSerial_ = 0;
  std::map<std::pair<double, std::uint64_t>, Job> timeline_;
  std::mt19937_64 random_;
  std::vector<std::shared_ptr<UnitState>> units_;
  std::shared_ptr<UnitState> rewarded_;
  void runAll(std::vector<Job>& jobs, int threads);
  // Shared while listeners are being called (from several threads at once, when the network
  // misbehaves so), exclusive to add or remove one.
  mutable std::shared_mutex listenersMutex_;
  std::vector<SecondNetworkListener*> listeners_;
  SdkThread primaryThread_{"primary-ads"}, secondThread_{"second-ads"};
};

// The one ad world of the process, as the networks and the automation reach it.
inline AdWorld& world() { return AdWorld::get(); }

}  // namespace patrol::ads
