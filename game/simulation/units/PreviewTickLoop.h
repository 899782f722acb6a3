#pragma once
// Runs the units in a scene without the game root (a fighter opened on its
// own): every due tick of the shared ticker ticks the registry and advances
// the simulation clock, then the frame interpolates once. No collision, no
// movers, no post-tick pass.
#include "engine-api/MonoBehaviour.h"

namespace zz::game
{

class PreviewTickLoop : public ZazavEngine::MonoBehaviour
{
public:
    void Awake() { s_Instance = this; }
    void OnDestroy()
    {
        if (s_Instance == this) s_Instance = nullptr;
    }
    void Update();
    // The frame time the interpolation receives (the engine's delta time).
    virtual float GetFrameTime();

    static PreviewTickLoop* get_Instance();
    static void ClearInstance() { s_Instance = nullptr; }

private:
    static inline PreviewTickLoop* s_Instance = nullptr;
};

} // namespace zz::game
