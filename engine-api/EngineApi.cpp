// The image registrar of "ZazavEngine.dll" and its ordered class registrars.

#include "engine-api/EngineApi.h"

#include <mutex>

#include "engine-api/CommonClasses.h"
#include "engine-api/MathTypes.h"
#include "engine-api/Object.h"
#include "engine-api/ZazavException.h"
#include "platform/scriptruntime/ScriptRegistration.h"

// The classes in registration order: (C++ class, namespace, name, registrar).
// A class's parent and the classes of its fields come before it.
#define ZZ_ENGINE_API_CLASSES(CLASS)                                                                                   \
    CLASS(ZazavEngine::Object, "ZazavEngine", "Object", ZazavEngine::RegisterObject)                                   \
    ZZ_MATH_API_CLASSES(CLASS)                                                                                         \
    CLASS(ZazavEngine::ZazavException, "ZazavEngine", "ZazavException", ZazavEngine::RegisterZazavException)           \
    CLASS(ZazavEngine::Component, "ZazavEngine", "Component", ZazavEngine::RegisterCommonClasses)

namespace engine_api
{
namespace
{
void RegisterImage(script::ImageBuilder& image)
{
#define ZZ_REGISTER_CLASS(Type, nameSpace, name, registrar) registrar(image);
    ZZ_ENGINE_API_CLASSES(ZZ_REGISTER_CLASS)
#undef ZZ_REGISTER_CLASS
}
} // namespace

void AddEngineApiImageRegistrar()
{
    static std::once_flag once;
    std::call_once(once, [] { script::AddImageRegistrar(kImageFileName, &RegisterImage); });
}

const ClassInternalCalls* GetEngineApiInternalCalls(size_t* count)
{
#define ZZ_CLASS_CALLS(Type, nameSpace, name, registrar) ClassInternalCalls{nameSpace, name, Type::InternalCalls()},
    static const ClassInternalCalls classes[] = {ZZ_ENGINE_API_CLASSES(ZZ_CLASS_CALLS)};
#undef ZZ_CLASS_CALLS
    *count = sizeof classes / sizeof classes[0];
    return classes;
}
} // namespace engine_api
