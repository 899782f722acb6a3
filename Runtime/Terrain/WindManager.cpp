#include "Runtime/Terrain/WindManager.h"

#include <cmath>

#include "Runtime/Input/TimeManager.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Terrain/WindZone.h"
#include "Runtime/Utilities/InitializeAndCleanup.h"

namespace
{
WindManager* g_WindManager = nullptr;
const int kWindHookSlot = 49;
} // namespace

Vector3f WindManager::GetGlobalWind()
{
    if (!m_GlobalWindValid || m_GlobalWindTime != m_WindTime)
    {
        // Directional zones do not depend on the box.
        m_GlobalWind = SumWindZoneDirections(AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)), kWindZoneDirectional);
        m_GlobalWindTime = m_WindTime;
        m_GlobalWindValid = true;
        ++m_Computations;
    }
    return m_GlobalWind;
}

void WindManager::Update(float time)
{
    // The tree winds steer toward this; with none registered it only keeps
    // the cache at most one frame old.
    (void)GetGlobalWind();
    m_WindTime = time;
}

WindManager* GetWindManager()
{
    return g_WindManager;
}

void WindUpdateHook()
{
    if (g_WindManager == nullptr)
        return;
    TimeManager* time = GetTimeManagerPtr();
    g_WindManager->Update(time != nullptr ? float(time->GetCurTimeDouble()) : 0.0f);
}

void InitializeWindManager(void*)
{
    if (g_WindManager != nullptr)
        return;
    g_WindManager = new WindManager();
    PlayerLoopHooks[kWindHookSlot] = &WindUpdateHook;
}

void CleanupWindManager(void*)
{
    if (PlayerLoopHooks[kWindHookSlot] == &WindUpdateHook)
        PlayerLoopHooks[kWindHookSlot] = nullptr;
    delete g_WindManager;
    g_WindManager = nullptr;
}

void RegisterWindModuleClasses()
{
    WindZone::RegisterClass();
}

void RegisterWindModule()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    AddInitializeCleanupRecord(&InitializeWindManager, &CleanupWindManager, 1, nullptr);
}
