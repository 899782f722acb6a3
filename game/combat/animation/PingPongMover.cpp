#include "game/combat/animation/PingPongMover.h"

#include "engine-api/TimeScreen.h"
#include "engine-api/Transform.h"
#include "game/shared/DiagnosticSinks.h"

namespace zz::game
{

void PingPongMover::Start()
{
    if (pointA == nullptr || pointB == nullptr)
    {
        ReportWarning("PingPongMover: both points are needed");
        return;
    }
    StartCoroutine(Routine());
    get_transform()->set_position(pointA->get_position());
}

bool PingPongMover::StepToward(ZazavEngine::Transform* point)
{
    ZazavEngine::Transform* self = get_transform();
    ZazavEngine::Vector3 target = point->get_position();
    if (ZazavEngine::Vector3::Distance(self->get_position(), target) <= arriveDistance)
        return true;
    float dt = ZazavEngine::Time::get_deltaTime();
    self->set_position(ZazavEngine::Vector3::Lerp(self->get_position(), target, moveSpeed * dt));
    self->Rotate(spinAxis, spinSpeed * 50.0f * dt);
    return false;
}

script::IEnumerator PingPongMover::Routine()
{
    for (;;)
    {
        // At the start and back at pointA.
        if (!keepRunning)
            co_return;
        if (!headingToB)
        {
            // The switch is off: look again next frame rather than spin here.
            co_yield nullptr;
            continue;
        }
        headingToB = false;
        while (!StepToward(pointB))
            co_yield nullptr;
        // At pointB: back once the switch is clear (it is, unless set on the way).
        while (headingToB)
            co_yield nullptr;
        headingToB = true;
        while (!StepToward(pointA))
            co_yield nullptr;
    }
}

} // namespace zz::game
