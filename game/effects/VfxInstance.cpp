/*
 * Starts an effect object's particles and, on each frame, hands the object back to its template
 * once the simulation tick passes the effect's end or falls behind its start.
 */
#include "game/effects/VfxInstance.h"

#include "engine-api/GameObject.h"
#include "game/effects/VfxPool.h"
#include "game/flow/GameTime.h"

namespace zz::game
{

void VfxInstance::Awake()
{
    hasParticles = VfxServices::Particles().HasOwn(get_gameObject());
}

void VfxInstance::Play(VfxTemplate* from, IVfxListener* listener, float speed)
{
    templ = from;
    get_gameObject()->SetActive(Enabled);
    if (!hasParticles || templ == nullptr)
        return;
    // GetDuration also gives 0 while Preloading is set, so a play then starts neither particles
    // nor a routine.
    float duration = templ->GetDuration();
    if (duration == 0.0f)
        return;
    VfxServices::Particles().Play(get_gameObject(), speed);
    spawnTick = GameTime::GetSimTime().GetTick();
    VfxPool::get_Instance()->StartAutoRelease(this, templ, listener);
}

void VfxInstance::Release()
{
    spawnTick = -1;
    if (hasParticles)
        VfxServices::Particles().Stop(get_gameObject());
    if (templ != nullptr)
        templ->Release(get_gameObject());
}

void VfxInstance::Update()
{
    int32_t now = GameTime::GetSimTime().GetTick();
    if (now < spawnTick)
    {
        Release(); // the simulation went back in time
        return;
    }
    float duration = templ != nullptr ? templ->GetDuration() : 0.0f;
    // A play at tick 100 with a duration of 2 is released on the first frame whose tick exceeds
    // 100 + 2 * TicksPerSecond.
    if (static_cast<float>(now) >
        static_cast<float>(spawnTick) + duration * static_cast<float>(GameTime::TicksPerSecond))
        Release();
}

} // namespace zz::game
