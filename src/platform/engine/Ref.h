#pragma once
// Handles to scene objects and components that know when their target is gone.
// Every GameObject and Component owns a liveness token; a Ref keeps a weak copy of it,
// so a Ref to a destroyed target reads as empty instead of dangling.
#include <memory>

namespace patrol {

class Object {
 public:
  Object() : alive_(std::make_shared<char>(0)) {}
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() = default;
  const std::shared_ptr<char>& aliveToken() const { return alive_; }
  bool isAlive() const { return alive_ != nullptr; }

 protected:
  void markDead() { alive_.reset(); }

 private:
  std::shared_ptr<char> alive_;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) { reset(p); }
  template <class U>
  Ref(const Ref<U>& other) : ptr_(other.ptr_), token_(other.token_) {}

  void reset(T* p = nullptr) {
    ptr_ = p;
    token_ = p ? std::weak_ptr<char>(static_cast<const Object*>(p)->aliveToken()) : std::weak_ptr<char>();
  }
  T* get() const { return (ptr_ && !token_.expired()) ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  // True when the Ref was set once and its target has since been destroyed.
  bool isStale() const { return ptr_ && token_.expired(); }

 private:
  template <class U>
  friend class Ref;
  T* ptr_ = nullptr;
  std::weak_ptr<char> token_;
};

}  // namespace patrol
