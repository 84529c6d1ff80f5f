#pragma once
// Plain types shared by the two simulated ad networks: unit sizes and screen corners, the ad
// request, the reward of a rewarded video, the end of a second-network show, and the event
// lists through which an SDK tells the game what happened. Event handlers run on the SDK's
// own thread, never on the main thread: a handler that touches game state posts to
// Engine::mainQueue().
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace patrol::ads {

// A unit's size in density-independent pixels, as the networks sell them.
struct AdSize {
  int width = 0, height = 0;
  bool operator==(const AdSize&) const = default;
};
inline constexpr AdSize standardBanner{320, 50};
inline constexpr AdSize fullBanner{468, 60};
inline constexpr AdSize mediumRectangle{300, 250};
inline constexpr AdSize square{200, 200};

enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight };
// "top", "bottom", "top-left", ...
const char* positionName(AdPosition p);

// What a load asks for. Built fresh for every load; the game sets no option.
class AdRequest {
 public:
  class Builder {
   public:
    AdRequest build() const;
  };
  AdRequest() = default;
  std::uint64_t serial() const { return serial_; }  // 0: never built
  bool built() const { return serial_ != 0; }

 private:
  explicit AdRequest(std::uint64_t s) : serial_(s) {}
  std::uint64_t serial_ = 0;
};

struct Reward {
  std::string type = "coins";
  double amount = 1.0;
};

// How a show of the second network ended.
enum class ShowResult { Failed, Skipped, Finished };
const char* showResultName(ShowResult r);
bool parseShowResult(const std::string& text, ShowResult& out);

// A list of handlers. Adding may happen on any thread; raise() runs them on the calling
// (SDK) thread, in the order they were added.
template <class... A>
class AdEvent {
 public:
  using Handler = std::function<void(A...)>;
  void add(Handler h) {
    std::lock_guard<std::mutex> lock(mutex_);
    handlers_.push_back(std::move(h));
  }
  AdEvent& operator+=(Handler h) {
    add(std::move(h));
    return *this;
  }
  void clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    handlers_.clear();
  }
  size_t size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return handlers_.size();
  }
  void raise(A... args) const {
    std::vector<Handler> copy;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      copy = handlers_;
    }
    for (auto& h : copy) h(args...);
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Handler> handlers_;
};

}  // namespace patrol::ads
