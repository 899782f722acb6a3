#pragma once

// A text view of script fields, for the player's console after a scene
// loads: each field of the stream-write list with its value (engine value
// classes by their members, arrays by their length and first elements,
// nested objects indented, references by instance id).

#include <string>

#include "Runtime/Scripting/ScriptingTypes.h"

class MonoScriptCache;

// The fields of one instance, one "name = value" line each.
std::string DescribeScriptFields(ScriptingObjectPtr instance, ScriptingClassPtr klass, MonoScriptCache* cache);
// Prints the fields of every live script component that has an instance,
// headed by "Script fields of '<game object>' (<class>):".
void PrintSceneScriptFields();
