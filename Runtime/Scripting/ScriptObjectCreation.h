#pragma once

// Scriptable objects (script components without a game object, their class
// derived from ZazavEngine.ScriptableObject) made from a type object, a
// class name or a managed object built with its constructor; and the maps
// between managed classes, engine types and instance ids. The creators never
// raise: they log and answer null. Main thread.

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

struct TypeRecord;

ScriptingObjectPtr CreateScriptableObjectFromType(ScriptingObjectPtr systemType, bool runAwake);
ScriptingObjectPtr CreateScriptableObjectWithName(const char* className);
// Makes the engine object for a managed scriptable object that has none
// (with the warning that it should have come from CreateInstance).
void ValidateScriptableObjectConstructor(ScriptingObjectPtr managed);

// The engine type holding objects of a managed class, walking up while the
// class derives from ZazavEngine.Object; a class named like an engine type
// counts only when both sides agree on being a script class.
const TypeRecord* GetEngineTypeForManagedClass(ScriptingClassPtr klass);
// The class table's entry for the type itself, without its bases.
ScriptingClassPtr ScriptingClassForEngineTypeExact(const TypeRecord* type);
// Null for 0; loads the object through the persistent manager when needed.
ScriptingObjectPtr ScriptingWrapperForInstanceID(int32_t instanceID);
ScriptingObjectPtr ScriptingObjectNewIfClass(ScriptingClassPtr klass);
