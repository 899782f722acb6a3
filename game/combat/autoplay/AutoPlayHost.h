#pragma once
// AutoPlayHost: the game behaviour that runs the autoplay driver. Every
// frame it steps the driver; each driver step during a fight asks for the
// random battle input; the battle-ended event (306) tells the driver. It
// hears the bus only while enabled. Class of the game's image: "AutoPlayHost".
#include <cstdint>

#include "engine-api/MonoBehaviour.h"
#include "game/shared/EventListeners.h"

namespace zz::game::combat
{

class AutoPlayHost : public ZazavEngine::MonoBehaviour, public IEventListener
{
public:
    static constexpr int32_t kBattleEndedEvent = 306;

    ~AutoPlayHost() { OnDisable(); }
    void OnEnable();
    void OnDisable();
    void Update();
    void OnEvent(int32_t id, script::ArrayOf<script::Object*> args) override;

    int32_t steps = 0;

private:
    bool listening = false;
};

void RegisterAutoPlayClasses(script::ImageBuilder& image);

} // namespace zz::game::combat
