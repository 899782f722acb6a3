/*
 * Walks the classes of the scripting manager's assemblies and turns the old names held by field
 * attributes into entries of the rename table. RegisterScriptFieldRenames resolves the attribute
 * class and its getter once, then hands each field to ForEachOldName, which runs the getter on the
 * matching attribute objects and passes each non-empty name to a callback. The assemblies must
 * already be loaded: without the attribute class, the getter or the manager, nothing is
 * registered.
 */
#include "Runtime/Scripting/ScriptFieldRenames.h"

#include <cstdlib>

#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "platform/scriptruntime/ScriptRuntime.h"
#include "platform/scriptruntime/ScriptServices.h"

namespace
{
// The old names of one field, as the attribute's oldName getter gives them.
template <class F> void ForEachOldName(script::Field* field, script::Class* attribute, script::Method* getter, F f)
{
    if (!script::FieldHasAttribute(field, attribute))
        return;
    script::Array* attributes = script::FieldGetAttributeObjects(field);
    for (int32_t i = 0, n = script::ArrayLength(attributes); i < n; ++i)
    {
        script::Object* a = script::ArrayGetReference(attributes, i);
        // A field may carry other attributes too, and the getter may only run on an instance of
        // its own class.
        if (a == nullptr || !script::ClassIsSubclassOf(script::ObjectGetClass(a), attribute, false))
            continue;
        script::Object* exception = nullptr;
        auto* oldName = static_cast<script::String*>(script::MethodInvoke(getter, a, nullptr, &exception));
        if (exception != nullptr || oldName == nullptr)
            continue;
        // The text is owned here and freed after the call, so f must not keep the pointer.
        char* text = script::StringToCString(oldName);
        if (text[0] != '\0')
            f(text);
        std::free(text);
    }
}
} // namespace

void RegisterScriptFieldRenames()
{
    auto* attribute = reinterpret_cast<script::Class*>(
        GetScriptingClassFromAssembly("ZazavEngine.dll", "ZazavEngine.Serialization", "FormerlySerializedAsAttribute"));
    script::Method* getter =
        attribute != nullptr ? script::ClassGetMethodFromName(attribute, "get_oldName", 0) : nullptr;
    MonoManager* manager = GetMonoManagerIfExists();
    if (getter == nullptr || manager == nullptr)
        return;
    for (int i = 0, n = manager->GetAssemblyCount(); i < n; ++i)
    {
        auto* image = reinterpret_cast<script::Image*>(manager->GetAssemblyImage(i));
        if (image == nullptr)
            continue;
        for (int c = 0, classes = script::ImageGetClassCount(image); c < classes; ++c)
        {
            script::Class* klass = script::ImageGetClass(image, c);
            const char* className = script::ClassGetName(klass);
            // Only klass is tested, so the fields of a generic base are still reached when the
            // loop below climbs from a non-generic class.
            if (className == nullptr || script::ClassIsGeneric(klass))
                continue;
            // The class's own fields and those it inherits: readers key renames by the class being read.
            for (script::Class* k = klass; k != nullptr; k = script::ClassGetParent(k))
                for (int f = 0, fields = script::ClassGetFieldCount(k); f < fields; ++f)
                {
                    script::Field* field = script::ClassGetField(k, f);
                    // With Enemy deriving from Base, whose field hp was once health, Enemy's turn
                    // registers (Enemy, health, hp) and Base's own turn (Base, health, hp).
                    ForEachOldName(field, attribute, getter,
                                   [&](const char* oldName)
                                   { RegisterFieldRename(className, oldName, script::FieldGetName(field)); });
                }
        }
    }
}
