#pragma once

// What the immediate-mode GUI bindings share: the conversion of a managed
// GUIContent for drawing, and the managed object of an instance id.

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

struct NativeGUIContent;

// Text, tooltip and image instance id of the content into `out`; a null
// content warns "GUIContent is null. Use GUIContent.none." and gives an
// empty record.
NativeGUIContent& ConvertGUIContent(ScriptingObjectPtr content, NativeGUIContent& out);
// The same into the one record all conversions share.
NativeGUIContent& ConvertSharedGUIContent(ScriptingObjectPtr content);
// The object of the instance id with its managed wrapper (a script
// component's is its instance); null when there is none.
ScriptingObjectPtr GetObjectWithWrapper(int32_t instanceID);
