#pragma once
// Handles to what the physics world owns: the slot of a table and the generation the slot had
// when the handle was given out. When an entry leaves, its slot is given a new generation
// before it is used again, so an old handle no longer matches and the table answers nullptr
// for it: a stale handle is always detected and never followed.
//
// Generations come from one counter per kind of handle for the whole process (not one per
// table), so a handle kept from a world that has gone never matches an entry of a later world
// either. The counter skips 0, which marks "no handle"; it would take four thousand million
// bodies made in one run before a generation came round again.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace patrol {

template <class Tag>
struct Handle {
  std::uint32_t index = 0;
  std::uint32_t generation = 0;  // 0: no handle
  explicit operator bool() const { return generation != 0; }
  bool operator==(const Handle&) const = default;
};

// Entries addressed by handles. An entry keeps its address while it lives; looking one up,
// adding and removing take constant time.
template <class T, class Tag>
class SlotTable {
 public:
  using Key = Handle<Tag>;

  Key insert(std::unique_ptr<T> value) {
    std::uint32_t index;
    if (!free_.empty()) {
      index = free_.back();
      free_.pop_back();
    } else {
      index = static_cast<std::uint32_t>(slots_.size());
      slots_.emplace_back();
    }
    Slot& s = slots_[index];
    s.generation = nextGeneration();
    s.value = std::move(value);
    ++live_;
    return Key{index, s.generation};
  }

  // The entry of a handle, or nullptr when the handle is empty or stale.
  T* get(Key h) const {
    if (!h || h.index >= slots_.size()) return nullptr;
    const Slot& s = slots_[h.index];
    return s.generation == h.generation ? s.value.get() : nullptr;
  }

  // Removes the entry of a live handle (false for a stale one). The slot's generation changes
  // at once, so every copy of the handle is stale from here on.
  bool erase(Key h) {
    if (!get(h)) return false;
    Slot& s = slots_[h.index];
    s.generation = 0;
    s.value.reset();
    free_.push_back(h.index);
    --live_;
    return true;
  }

  std::size_t size() const { return live_; }

 private:
  struct Slot {
    std::uint32_t generation = 0;  // 0 while the slot is free
    std::unique_ptr<T> value;
  };
  static std::uint32_t nextGeneration() {
    static std::atomic<std::uint32_t> counter{0};
    std::uint32_t g = ++counter;
    while (g == 0) g = ++counter;
    return g;
  }
  std::vector<Slot> slots_;
  std::vector<std::uint32_t> free_;
  std::size_t live_ = 0;
};

struct BodyTag;
struct ColliderTag;
// A Rigidbody in the physics world.
using BodyHandle = Handle<BodyTag>;
// A box or mesh collider in the physics world.
using ColliderHandle = Handle<ColliderTag>;

}  // namespace patrol
