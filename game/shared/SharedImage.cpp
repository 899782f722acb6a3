/*
 * Describes the shared helper classes to the script runtime through an image builder: two listener
 * interfaces, a static object helper, the background job types and, last, the behaviour graph
 * classes through their own registrar.
 */
#include "game/shared/SharedImage.h"

#include "engine-api/GameObject.h"
#include "engine-api/Object.h"
#include "game/shared/BackgroundJob.h"
#include "game/shared/BehaviourGraph.h"
#include "game/shared/EventListeners.h"
#include "game/shared/ObjectUtil.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::game
{
namespace
{
constexpr uint32_t kStatic = script::kMethodPublic | script::kMethodHideBySig | script::kMethodStatic;

// This wrapper and the next give each Instantiate overload its own plain function address; both
// register under one name and differ by parameters.
ZazavEngine::Object* InstantiateObject(ZazavEngine::Object* source)
{
    return ObjectUtil::Instantiate(source);
}
ZazavEngine::Object* InstantiateObjectAt(ZazavEngine::Object* source, ZazavEngine::Vector3& position,
                                         ZazavEngine::Quaternion& rotation)
{
    return ObjectUtil::Instantiate(source, position, rotation);
}

// Job must offer both fields, both accessor pairs and Run, since their addresses are taken here.
template <class Job> void RegisterJob(script::ImageBuilder& image, const char* name)
{
    image.Class<Job>("", name)
        .Inflated()
        .Field("argument", &Job::m_Argument, script::kFieldPrivate)
        .Field("result", &Job::m_Result, script::kFieldPrivate)
        .Property("succeeded", &Job::get_succeeded, &Job::set_succeeded)
        .Property("result", &Job::get_result, &Job::set_result)
        .Method("Run", &Job::Run);
}
} // namespace

void RegisterSharedClasses(script::ImageBuilder& image)
{
    using Args = script::ArrayOf<script::Object*>;
    image.Interface<IEventListener>("", "IEventListener").AbstractMethod<void(int32_t, Args)>("OnEvent");
    image.Interface<INamedEventListener>("", "INamedEventListener")
        .AbstractMethod<void(script::String*, ZazavEngine::GameObject*)>("OnNamedEvent");

    // Sealed and abstract together are how .NET metadata marks a static class.
    image.Class("", "ObjectUtil")
        .Sealed()
        .Abstract()
        .Method("Instantiate", &InstantiateObject, kStatic)
        .Method("Instantiate", &InstantiateObjectAt, kStatic);

    // The open generic type, where `2 means two type parameters; the closed forms follow under
    // their own names.
    image.Class("", "BackgroundJob`2").Generic();
    RegisterJob<TextNumberJob>(image, "BackgroundJob`2[System.String,System.Int64]");
    RegisterJob<ObjectJob>(image, "BackgroundJob`2[System.Object,System.Object]");
    RegisterBehaviourGraphClasses(image);
}
} // namespace zz::game
