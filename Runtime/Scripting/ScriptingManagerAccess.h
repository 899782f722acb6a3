#pragma once

// What the access layer reads of the scripting manager (MonoManager): its per-type class table and its first assembly
// image (the engine's, "ZazavEngine.dll"). The manager owns both and installs this table when it loads; until then
// every type has no class and there is no engine image.

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

struct ScriptingManagerAccess
{
    // The managed class that wraps engine objects of the runtime type index,
    // or null (also past the table's end).
    ScriptingClassPtr (*classForTypeIndex)(uint32_t typeIndex);
    // The manager's first assembly image, or null.
    ScriptingImagePtr (*firstAssemblyImage)();
};

// Null removes it. Installed at start-up, read without a lock afterwards.
void SetScriptingManagerAccess(const ScriptingManagerAccess* access);

// The per-type class table's one accessor.
ScriptingClassPtr GetScriptingClassForTypeIndex(uint32_t typeIndex);
ScriptingImagePtr GetScriptingManagerFirstImage();
