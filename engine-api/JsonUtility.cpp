/*
 * Registers the JSON class with a single public static FromJson.
 */
#include "engine-api/JsonUtility.h"

#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
void RegisterJsonUtility(script::ImageBuilder& image)
{
    constexpr uint32_t kStatic = script::kMethodPublic | script::kMethodHideBySig | script::kMethodStatic;
    // The cast names the overload taking a System.Type; the template serves C++ callers only.
    image.Class<JsonUtility>("ZazavEngine", "JsonUtility").Sealed().Method("FromJson", static_cast<script::Object* (*)(script::String*, script::Object*)>(&JsonUtility::FromJson), kStatic);
}
} // namespace ZazavEngine
