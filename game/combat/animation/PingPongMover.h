#pragma once
// PingPongMover: a presentation mover that swings its object from pointA to
// pointB and back, spinning on the way, for as long as keepRunning holds
// when it is back at pointA. The approach is exponential (each frame covers
// moveSpeed x deltaTime of the remaining way), so it needs arriveDistance > 0.
// Also the empty behaviour that scenes carry as a marker.
#include "engine-api/MonoBehaviour.h"
#include "engine-api/Vector3.h"
#include "platform/scriptruntime/ScriptCoroutine.h"

namespace ZazavEngine
{
class Transform;
}

namespace zz::game
{

class PingPongMover : public ZazavEngine::MonoBehaviour
{
public:
    ZazavEngine::Transform* pointA = nullptr;
    ZazavEngine::Transform* pointB = nullptr;
    float moveSpeed = 1.0f;
    float arriveDistance = 0.5f;
    bool headingToB = true;
    bool keepRunning = true;
    float spinSpeed = 1.0f;
    ZazavEngine::Vector3 spinAxis{0, 0, 0};

    // Starts the routine, then puts the object at pointA. Without both
    // points it warns and stays where it is.
    void Start();
    // Once per rendered frame, as the engine steps coroutines.
    script::IEnumerator Routine();

private:
    // One frame of the approach; true once the point is reached.
    bool StepToward(ZazavEngine::Transform* point);
};

// Carries nothing and does nothing: a marker the scenes use.
class EmptyBehaviour : public ZazavEngine::MonoBehaviour
{
public:
    EmptyBehaviour() = default;
    void Start() {}
    void Update() {}
};

} // namespace zz::game
