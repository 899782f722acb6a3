// Native side of ZazavEngine.TextAsset: the content as text ends at the
// first zero byte; the byte form is always the whole content, in a new
// array on every call.

#include <cstring>

#include "Runtime/Scripting/BindingFrame.h"
#include "Runtime/Scripting/BindingTable.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/TextAsset.h"

namespace
{
ScriptingStringPtr TextAsset_get_text(ScriptingObjectPtr self)
{
    TextAsset* asset = ManagedObjectToNative<TextAsset>(self);
    return ScriptingStringNew(asset->GetScript().c_str());
}

ScriptingArrayPtr TextAsset_get_bytes(ScriptingObjectPtr self)
{
    TextAsset* asset = ManagedObjectToNative<TextAsset>(self);
    const CoreString& content = asset->GetScript();
    ScriptingArrayPtr bytes = ScriptingArrayNew(GetMonoManager()->GetCommonClasses().byte, 1, int64_t(content.size()));
    if (!content.empty())
        std::memcpy(ScriptingArrayElementAddress(bytes, 0, 1), content.data(), content.size());
    return bytes;
}
} // namespace

#define ZZ_TEXTASSET_BINDINGS(ROW)                                                                                     \
    ROW("ZazavEngine.TextAsset::get_text", TextAsset_get_text)                                                         \
    ROW("ZazavEngine.TextAsset::get_bytes", TextAsset_get_bytes)

ZZ_DEFINE_BINDING_TABLE(GetTextAssetBindings, ZZ_TEXTASSET_BINDINGS)
