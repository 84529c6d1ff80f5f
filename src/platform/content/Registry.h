#pragma once
// The component registry: each component type declares its scene-bound fields (name ->
// member) and its public operations (name -> handler, with no argument, an int, a string or
// a scene object). Scene files bind fields and button handlers by these names; the
// automation driver reads fields and calls operations by the same names.
//
//   PATROL_COMPONENT(MainMenu) {
//     t.field("btnClick", &MainMenu::btnClick);
//     t.op("SetSound", &MainMenu::SetSound);
//   }
#include <array>
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/content/FieldTraits.h"
#include "platform/engine/Component.h"

namespace patrol {

using json = nlohmann::json;

struct OperationInfo {
  std::string name;
  ArgKind arg = ArgKind::None;
  std::function<void(Component&, const OpArg&)> fn;
};

struct FieldInfo {
  std::string name;
  std::function<void(Component&, const json&, LoadContext&)> load;
  std::function<json(const Component&)> dump;
};

struct TypeInfo {
  std::string name;
  std::type_index type = typeid(void);
  std::function<std::unique_ptr<Component>()> create;
  std::vector<FieldInfo> fields;
  std::vector<OperationInfo> operations;
  const FieldInfo* findField(const std::string& n) const;
  const OperationInfo* findOperation(const std::string& n) const;
};

class Registry {
 public:
  static Registry& get();
  void add(TypeInfo t);
  const TypeInfo* find(const std::string& name) const;
  const TypeInfo* find(std::type_index t) const;
  const std::vector<std::unique_ptr<TypeInfo>>& types() const { return types_; }

 private:
  std::vector<std::unique_ptr<TypeInfo>> types_;
};

// Calls an operation as a bound button would. Errors thrown by the handler propagate.
void callOperation(Component& c, const OperationInfo& op, const OpArg& arg);

template <class C>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& t) : t_(t) {}

  // B is C or one of its bases (fields declared on a base class register on the derived type).
  template <class F, class B>
    requires std::is_base_of_v<B, C>
  TypeBuilder& field(const char* name, F B::*member) {
    t_.fields.push_back(FieldInfo{
        name,
        [member](Component& c, const json& j, LoadContext& ctx) {
          FieldTraits<F>::load(j, ctx, static_cast<B&>(static_cast<C&>(c)).*member);
        },
        [member](const Component& c) { return FieldTraits<F>::dump(static_cast<const B&>(static_cast<const C&>(c)).*member); }});
    return *this;
  }
  // One element of an array member as a field of its own (a family of fields such as
  // "mode1levels", "mode2levels", .. kept in one array).
  template <class F, std::size_t N, class B>
    requires std::is_base_of_v<B, C>
  TypeBuilder& field(std::string name, std::array<F, N> B::*member, std::size_t i) {
    if (i >= N) throw std::out_of_range("field " + name + ": element " + std::to_string(i) + " of " + std::to_string(N));
    t_.fields.push_back(FieldInfo{
        std::move(name),
        [member, i](Component& c, const json& j, LoadContext& ctx) {
          FieldTraits<F>::load(j, ctx, (static_cast<B&>(static_cast<C&>(c)).*member)[i]);
        },
        [member, i](const Component& c) {
          return FieldTraits<F>::dump((static_cast<const B&>(static_cast<const C&>(c)).*member)[i]);
        }});
    return *this;
  }
  TypeBuilder& op(const char* name, void (C::*fn)()) {
    return add(name, ArgKind::None, [fn](Component& c, const OpArg&) { (static_cast<C&>(c).*fn)(); });
  }
  TypeBuilder& op(const char* name, void (C::*fn)(int)) {
    return add(name, ArgKind::Int, [fn](Component& c, const OpArg& a) { (static_cast<C&>(c).*fn)(a.i); });
  }
  TypeBuilder& op(const char* name, bool (C::*fn)(int)) {
    return add(name, ArgKind::Int, [fn](Component& c, const OpArg& a) { (void)(static_cast<C&>(c).*fn)(a.i); });
  }
  TypeBuilder& op(const char* name, void (C::*fn)(std::string)) {
    return add(name, ArgKind::String, [fn](Component& c, const OpArg& a) { (static_cast<C&>(c).*fn)(a.s); });
  }
  TypeBuilder& op(const char* name, void (C::*fn)(const std::string&)) {
    return add(name, ArgKind::String, [fn](Component& c, const OpArg& a) { (static_cast<C&>(c).*fn)(a.s); });
  }
  TypeBuilder& op(const char* name, void (C::*fn)(GameObject*)) {
    return add(name, ArgKind::Object, [fn](Component& c, const OpArg& a) { (static_cast<C&>(c).*fn)(a.obj); });
  }

 private:
  TypeBuilder& add(const char* name, ArgKind k, std::function<void(Component&, const OpArg&)> fn) {
    t_.operations.push_back(OperationInfo{name, k, std::move(fn)});
    return *this;
  }
  TypeInfo& t_;
};

template <class C>
bool registerComponent(const char* name, void (*describe)(TypeBuilder<C>&)) {
  TypeInfo t;
  t.name = name;
  t.type = typeid(C);
  t.create = [] { return std::unique_ptr<Component>(new C()); };
  TypeBuilder<C> b(t);
  describe(b);
  Registry::get().add(std::move(t));
  return true;
}

}  // namespace patrol

#define PATROL_COMPONENT(Type)                                                                       \
  static void patrolDescribe_##Type(::patrol::TypeBuilder<Type>& t);                                \
  [[maybe_unused]] static const bool patrolRegistered_##Type =                                       \
      ::patrol::registerComponent<Type>(#Type, &patrolDescribe_##Type);                               \
  static void patrolDescribe_##Type([[maybe_unused]] ::patrol::TypeBuilder<Type>& t)
