/*
 * Hands out the toolkit's shared clock, which both getters reach through EnsureInstance, so
 * reading either value may create a game object.
 */
#include "ui-toolkit/RealTime.h"

#include "engine-api/GameObject.h"
#include "engine-api/TimeScreen.h"

namespace zz::ui
{
float RealTime::RealTimeSinceStartup()
{
    return ZazavEngine::Time::get_realtimeSinceStartup();
}

RealTime* RealTime::EnsureInstance()
{
    if (ZazavEngine::Object::op_Implicit(sharedInstance))
        return sharedInstance;
    ZazavEngine::GameObject* go = ZazavEngine::GameObject::New(script::StringNew(kObjectName));
    ZazavEngine::Object::DontDestroyOnLoad(go);
    sharedInstance = go->AddComponent<RealTime>();
    // Seeded here so that the first Update measures from the moment of creation; starting from
    // zero would make that delta as long as the whole session.
    sharedInstance->realTime = RealTimeSinceStartup();
    sharedInstance->realDelta = 0.0f;
    return sharedInstance;
}

float RealTime::get_time()
{
    return EnsureInstance()->realTime;
}

float RealTime::get_deltaTime()
{
    return EnsureInstance()->realDelta;
}
} // namespace zz::ui
