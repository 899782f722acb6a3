/*
 * Connects the autoplay driver to the engine's frame calls and to the event bus. Update adds
 * random battle input only on frames where the driver ran a step, so the driver's timer paces
 * both. The listening flag pairs each registration on the bus with one removal.
 */
#include "game/combat/autoplay/AutoPlayHost.h"

#include "game/combat/autoplay/AutoPlayDriver.h"
#include "game/flow/EventBus.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::game::combat
{

void AutoPlayHost::OnEnable()
{
    if (listening)
        return;
    EventBus::get_Instance()->AddListener(this);
    listening = true;
}

void AutoPlayHost::OnDisable()
{
    if (!listening)
        return;
    listening = false;
    // The destructor also comes through here, perhaps when no bus exists any more, so a missing
    // bus is accepted.
    if (EventBus* bus = EventBus::InstanceIfExists())
        bus->idListeners.Forget(this);
}

void AutoPlayHost::Update()
{
    if (!AutoPlayDriver::Update())
        return;
    ++steps;
    // It answers nothing outside a fight.
    AutoPlayDriver::PressRandomInputs();
}

void AutoPlayHost::OnEvent(int32_t id, script::ArrayOf<script::Object*>)
{
    if (id == kBattleEndedEvent)
        AutoPlayDriver::OnBattleEnded();
}

void RegisterAutoPlayClasses(script::ImageBuilder& image)
{
    using H = AutoPlayHost;
    image.Class<H>("", "AutoPlayHost")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Field("steps", &H::steps)
        .Method(ZZ_MEMBER(H, OnEnable))
        .Method(ZZ_MEMBER(H, OnDisable))
        .Method(ZZ_MEMBER(H, Update));
}

} // namespace zz::game::combat
