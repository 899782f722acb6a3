/*
 * Registers the async operation class and the resource request derived from it, so that scripts
 * can see their fields, properties and methods.
 */
#include "engine-api/AsyncOperation.h"

#include "engine-api/Object.h"

#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
void RegisterAsyncOperation(script::ImageBuilder& image)
{
    using A = AsyncOperation;
    // isDone and progress get no setter, so scripts can only read them. Finalize is family and
    // virtual, like the System.Object method it overrides.
    image.Class<A>("ZazavEngine", "AsyncOperation")
        .Parent<YieldInstruction>()
        .Field("m_Ptr", &A::m_Ptr, script::kFieldPrivate)
        .Method("InternalDestroy", &A::InternalDestroy, script::kMethodPrivate)
        .Property("isDone", &A::get_isDone)
        .Property("progress", &A::get_progress)
        .Property("priority", &A::get_priority, &A::set_priority)
        .Property("allowSceneActivation", &A::get_allowSceneActivation, &A::set_allowSceneActivation)
        .Method("Finalize", &A::Finalize, script::kMethodFamily | script::kMethodVirtual);
}

void RegisterResourceRequest(script::ImageBuilder& image)
{
    // m_Path and m_Type stay private to scripts, which reach the loaded object through the
    // read-only asset property.
    image.Class<ResourceRequest>("ZazavEngine", "ResourceRequest")
        .Parent<AsyncOperation>()
        .Field("m_Path", &ResourceRequest::m_Path, script::kFieldPrivate)
        .Field("m_Type", &ResourceRequest::m_Type, script::kFieldPrivate)
        .Property("asset", &ResourceRequest::get_asset);
}
} // namespace ZazavEngine
