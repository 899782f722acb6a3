#pragma once

// The reader behind "ZazavEngine.JsonUtility::FromJson": the JSON
// serialization module (above this one) installs it at its start-up and
// removes it at shut-down.

#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Strings/CoreString.h"

// A new instance of klass filled from text (parsed in place), or null with
// the error text set.
using JsonUtilityReader = ScriptingObjectPtr (*)(char* text, ScriptingClassPtr klass, CoreString& error,
                                                 uint32_t backendFlags);
void SetJsonUtilityReader(JsonUtilityReader reader);
