#pragma once
// What the engine asks about a component's registered type. The engine declares these and the
// component registry (platform/content/Registry.cpp, which holds every type's fields and
// operations) answers them, so the engine sees no registry header.
#include <string>
#include <typeindex>

namespace patrol {

class Component;
struct TypeInfo;

// The registered type of that C++ type, or null when it was never registered.
const TypeInfo* findComponentType(std::type_index type);
// Its registered name ("GamePlayManager").
const std::string& componentTypeName(const TypeInfo& type);
// Calls the operation of that name with no argument, as a delayed invoke does; false when the
// type has no such operation. Errors thrown by the operation propagate.
bool callComponentOperation(Component& c, const TypeInfo& type, const std::string& operation);

}  // namespace patrol
