/*
 * Describes the managed ScriptableObject class to an image builder: its parent Object, its
 * constructor and two CreateInstance overloads, where the casts pick the overload taking a name or
 * the one taking a type object.
 */
#include "engine-api/ScriptableObject.h"

namespace ZazavEngine
{
void RegisterScriptableObject(script::ImageBuilder& image)
{
    constexpr uint32_t kStatic = script::kMethodPublic | script::kMethodHideBySig | script::kMethodStatic;
    image.Class<ScriptableObject>("ZazavEngine", "ScriptableObject")
        .Parent<Object>()
        .Constructor(&ScriptableObject::Construct)
        .Method("CreateInstance",
                static_cast<ScriptableObject* (*)(script::String*)>(&ScriptableObject::CreateInstance), kStatic)
        .Method("CreateInstance",
                static_cast<ScriptableObject* (*)(script::Object*)>(&ScriptableObject::CreateInstance), kStatic);
}
} // namespace ZazavEngine
