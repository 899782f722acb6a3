#pragma once

// The one engine-wide wind object: the directional wind cached once per wind
// time, and the wind time that player-loop hook 49 moves each frame.

#include "Runtime/Math/Vector3.h"

class WindManager
{
public:
    // The sum of the directional zones, recomputed when the wind time moved.
    Vector3f GetGlobalWind();
    void Update(float time);
    float GetWindTime() const { return m_WindTime; }
    // Times the cache was recomputed (for tests).
    int GetGlobalWindComputations() const { return m_Computations; }

private:
    Vector3f m_GlobalWind{0, 0, 0};
    float m_GlobalWindTime = -1.0f;
    bool m_GlobalWindValid = false;
    float m_WindTime = 0.0f;
    int m_Computations = 0;
};

WindManager* GetWindManager();
void InitializeWindManager(void* userData = nullptr);
void CleanupWindManager(void* userData = nullptr);
// Player-loop slot 49.
void WindUpdateHook();
// Registers the WindZone class and the manager's initialise/cleanup pair
// (order 1); repeated calls add nothing.
void RegisterWindModule();
void RegisterWindModuleClasses();
