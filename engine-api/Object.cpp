#include "engine-api/Object.h"

#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
static_assert(sizeof(script::Object) == script::kObjectHeaderSize, "the cached pointer follows the header");

void RegisterObject(script::ImageBuilder& image)
{
    // A wrapper whose pointer is set stays alive while its engine object does.
    image.Class<Object>("ZazavEngine", "Object")
        .EngineWrapper()
        .Field("m_NativePtr", &Object::m_NativePtr, script::kFieldPrivate);
}
} // namespace ZazavEngine
