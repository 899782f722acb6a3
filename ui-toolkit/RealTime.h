#pragma once
// The toolkit's clock, independent of the game's time scale: one shared
// component on a persistent object samples the engine's real time once per
// frame, so two reads in a frame agree. The first read creates it (delta 0).
#include "engine-api/MonoBehaviour.h"

namespace zz::ui
{
class RealTime : public ZazavEngine::MonoBehaviour
{
public:
    static constexpr const char* kObjectName = "_KiteRealTime";

    float realTime = 0.0f;
    float realDelta = 0.0f;
    static inline RealTime* sharedInstance = nullptr; // a registered static: the collector sees it

    static float get_time();
    static float get_deltaTime();
    // One frame's sample of the engine's real time (the component's Update).
    void Update() { Sample(RealTimeSinceStartup()); }
    void Sample(float now)
    {
        realDelta = now - realTime;
        realTime = now;
    }

    static float RealTimeSinceStartup();
    static RealTime* EnsureInstance();
};
} // namespace zz::ui
