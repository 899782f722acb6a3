/*
 * Hands the combat exchange its presentation, the installed one or else a shared default whose
 * PostEvent forwards to the event bus.
 */
#include "game/scene/HitPresentation.h"

#include "game/flow/EventBus.h"
#include "platform/scriptruntime/ScriptCorlib.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace zz::game
{
namespace
{
IHitPresentation& Default()
{
    static IHitPresentation presentation;
    return presentation;
}
IHitPresentation* installed = nullptr;
} // namespace

void IHitPresentation::PostEvent(int32_t id, const int32_t* value)
{
    EventBus* bus = EventBus::get_Instance();
    // Null alone selects the post without arguments; a negative number is boxed like other values.
    if (value == nullptr)
    {
        bus->Post(id, EventBus::EmptyArgs());
        return;
    }
    int32_t boxed = *value;
    auto args = script::ArrayOf<script::Object*>::New(1);
    script::ArraySetReference(args.Get(), 0, script::Box(script::ClassOf<int32_t>(), &boxed));
    bus->Post(id, args);
}

IHitPresentation& HitPresentation::Get()
{
    return installed != nullptr ? *installed : Default();
}

void HitPresentation::Install(IHitPresentation* presentation)
{
    // The pointer is stored without ownership, so the object must outlive its installation.
    installed = presentation;
}

} // namespace zz::game
