#pragma once
// The engine behaviour behind CoroutineHost: one object, kept across scene
// loads, whose Update steps every active request. Made by the first request
// while the application plays.
#include "engine-api/MonoBehaviour.h"

namespace zz::game {

class CoroutineHostBehaviour : public ZazavEngine::MonoBehaviour {
public:
    static constexpr const char* kObjectName = "CoroutineHost";

    void Update();

    // Makes the host object once, when the engine is there and playing.
    static void EnsureHostObject();
    // Set by the image registration: the engine's classes exist.
    static inline bool s_EngineAvailable = false;
    static inline CoroutineHostBehaviour* s_Instance = nullptr; // a registered static
};

} // namespace zz::game
