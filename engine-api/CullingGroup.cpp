/*
 * Delivers batches of culling changes to a group's script delegate, and registers the group and
 * its event struct. SendEvents receives a raw array, invokes the delegate once per event in array
 * order and stops at the first exception.
 */
#include "engine-api/CullingGroup.h"

#include <cstring>

#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
void CullingGroup::SendEvents(CullingGroup* group, void* events, int32_t count)
{
    if (group == nullptr)
        script::RaiseNullReference(nullptr);
    // Without a listener or events the batch is dropped before the buffer is touched.
    if (group->m_OnStateChanged == nullptr || count <= 0)
        return;
    auto* at = static_cast<const uint8_t*>(events);
    for (int32_t i = 0; i < count; ++i)
    {
        CullingGroupEvent e;
        // Event i starts at byte 8 * i, so the third is at 16. The delegate gets the address of
        // this local copy, not of the engine's buffer.
        std::memcpy(&e, at + size_t(i) * sizeof(CullingGroupEvent), sizeof e);
        void* args[] = {&e};
        script::Object* exception = nullptr;
        script::DelegateInvoke(group->m_OnStateChanged, args, &exception);
        // Raising ends the batch: if the second of three events throws, the third is not
        // delivered.
        if (exception != nullptr)
            script::Raise(exception);
    }
}

void RegisterCullingGroupEvent(script::ImageBuilder& image)
{
    image.ValueType<CullingGroupEvent>("ZazavEngine", "CullingGroupEvent")
        .Field("m_Index", &CullingGroupEvent::m_Index, script::kFieldPrivate)
        .Field("m_PrevState", &CullingGroupEvent::m_PrevState, script::kFieldPrivate)
        .Field("m_ThisState", &CullingGroupEvent::m_ThisState, script::kFieldPrivate);
}

void RegisterCullingGroup(script::ImageBuilder& image)
{
    using C = CullingGroup;
    script::ClassBuilder group = image.Class<C>("ZazavEngine", "CullingGroup");
    image.Delegate<void(CullingGroupEvent)>("ZazavEngine", "CullingGroup/StateChanged");
    group.Sealed()
        .Field("m_Ptr", &C::m_Ptr, script::kFieldPrivate)
        .Field("m_OnStateChanged", &C::m_OnStateChanged, script::kFieldPrivate)
        .Method("Dispose", &C::Dispose)
        .Method("Finalize", &C::Finalize, script::kMethodFamily | script::kMethodVirtual)
        .Property("onStateChanged", &C::get_onStateChanged, &C::set_onStateChanged)
        .Method("SendEvents", &C::SendEvents, script::kMethodPrivate);
}
} // namespace ZazavEngine
