/*
 * Keeps one description per component type and finds it by registered name or by C++ type,
 * searching in order of registration. Registration fills the list through add(); the free
 * functions at the end answer the engine's questions from it. Each TypeInfo has its own heap
 * allocation, so pointers handed out by find() survive later additions.
 */
#include "platform/content/Registry.h"

#include <stdexcept>

#include "platform/engine/ComponentTypes.h"

namespace patrol {

const char* argKindName(ArgKind k) {
  switch (k) {
    case ArgKind::None: return "no argument";
    case ArgKind::Int: return "an integer";
    case ArgKind::String: return "a string";
    case ArgKind::Object: return "an object path";
  }
  return "?";
}

const FieldInfo* TypeInfo::findField(const std::string& n) const {
  for (auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}

const OperationInfo* TypeInfo::findOperation(const std::string& n) const {
  for (auto& o : operations)
    if (o.name == n) return &o;
  return nullptr;
}

// Created on first call, so components registering during static initialisation find it ready
// whatever order their files are initialised in.
Registry& Registry::get() {
  static Registry r;
  return r;
}

void Registry::add(TypeInfo t) {
  for (auto& existing : types_)
    if (existing->name == t.name) throw std::logic_error("component type registered twice: " + t.name);
  types_.push_back(std::make_unique<TypeInfo>(std::move(t)));
}

const TypeInfo* Registry::find(const std::string& name) const {
  for (auto& t : types_)
    if (t->name == name) return t.get();
  return nullptr;
}

const TypeInfo* Registry::find(std::type_index ti) const {
  for (auto& t : types_)
    if (t->type == ti) return t.get();
  return nullptr;
}

void callOperation(Component& c, const OperationInfo& op, const OpArg& arg) { op.fn(c, arg); }

// The engine's questions about a component's type (platform/engine/ComponentTypes.h).
const TypeInfo* findComponentType(std::type_index type) { return Registry::get().find(type); }
const std::string& componentTypeName(const TypeInfo& type) { return type.name; }
// Returns false only when the type has no operation of that name; errors from the handler
// propagate.
bool callComponentOperation(Component& c, const TypeInfo& type, const std::string& operation) {
  const OperationInfo* op = type.findOperation(operation);
  if (!op) return false;
  // The default argument holds 0, an empty string and a null object, so an operation taking an int
  // receives 0.
  callOperation(c, *op, OpArg{});
  return true;
}

}  // namespace patrol
