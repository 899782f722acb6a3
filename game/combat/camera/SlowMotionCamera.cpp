#include "game/combat/camera/SlowMotionCamera.h"

#include <cstdint>
#include <stdexcept>

namespace zz::game
{
using ZazavEngine::Vector3;

int32_t SlowMotionCamera::HoldTicks() const
{
    // Saturated, NaN as 0: a cast of an out-of-range float is undefined and
    // differs between x86-64 and aarch64.
    const double ticks = static_cast<double>(duration * 60.0f);
    if (ticks != ticks)
        return 0;
    if (ticks >= 2147483647.0)
        return INT32_MAX;
    if (ticks <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(ticks);
}

void SlowMotionCamera::Begin()
{
    if (services_.HasBlockingView())
    {
        elapsed = duration + 1.0f;
        return;
    }
    PostBegin(services_);
    elapsed = 0.0f;
    services_.SetFieldOfView(fieldOfView);
    drift = services_.RandomInsideUnitSphere();
    services_.HoldForTicks(HoldTicks());
    if (!services_.PacerOwnsTimeScale())
    {
        savedTimeScale = services_.GetTimeScale();
        services_.SetTimeScale(slowTimeScale);
        slowed_ = true;
    }
    services_.PlaySound(kSound, kSoundVolume, kSoundPitch);
}

void SlowMotionCamera::SetTargets(const std::vector<const ISlowMotionTarget*>& targets)
{
    primaryTarget = targets.empty() ? nullptr : targets[0];
    secondaryTarget = targets.size() >= 2 ? targets[1] : primaryTarget;
    if (primaryTarget == nullptr)
        return;
    if (secondaryTarget == nullptr || !secondaryTarget->HasUnitView())
        throw std::logic_error("SlowMotionCamera: the second target has no unit view");
    Vector3 position = secondaryTarget->Position();
    baseHeight = position.y;
    std::optional<Vector3> point = secondaryTarget->AttachmentPoint(attachmentName);
    float h = point && point->y > -1.0f ? point->y : position.y + 0.5f;
    attachHeight = h - baseHeight;
    sideOffset = Vector3::op_Multiply(services_.RigForward(), -1.0f);
    Place();
    Vector3 from = services_.CameraPosition();
    Vector3 toward = Vector3::op_Subtraction(Vector3::op_Addition(primaryTarget->Position(), Vector3::get_up()), from);
    if (services_.Raycast(from, toward, Vector3::Magnitude(toward), kLayerName))
    {
        sideOffset = services_.RigForward();
        Place();
    }
}

void SlowMotionCamera::Place()
{
    if (primaryTarget == nullptr || secondaryTarget == nullptr)
        return;
    Vector3 up = Vector3::get_up();
    Vector3 a = Vector3::op_Addition(secondaryTarget->Position(), Vector3::op_Multiply(up, attachHeight - lookDrop));
    focusPoint = Vector3::op_Addition(primaryTarget->Position(), Vector3::op_Multiply(up, focusHeight));
    Vector3 l = Vector3::op_Subtraction(focusPoint, a);
    Vector3 o = Vector3::op_Addition(a, Vector3::op_Multiply(l, lookBlend));
    Vector3 p = Vector3::op_Subtraction(a, Vector3::op_Multiply(Vector3::Normalize(l), backDistance));
    p = Vector3::op_Addition(p, Vector3::op_Multiply(sideOffset, sideDistance));
    p = Vector3::op_Addition(p, Vector3::op_Multiply(drift, elapsed * driftSpeed));
    Vector3 camera{p.x, baseHeight + (attachHeight < heightThreshold ? lowRaise : highRaise), p.z};
    services_.SetCameraPose(camera, Vector3::op_Subtraction(o, camera));
}

void SlowMotionCamera::Update()
{
    Place();
    elapsed += services_.GameClockDelta();
    if (!finished && elapsed > duration)
        End();
}

void SlowMotionCamera::End()
{
    if (finished)
        return;
    PostEnd(services_);
    primaryTarget = nullptr;
    secondaryTarget = nullptr;
    finished = true;
    // The pacer's scale is not ours to restore.
    if (slowed_ || !services_.PacerOwnsTimeScale())
        services_.SetTimeScale(savedTimeScale);
    slowed_ = false;
    // The hold ends by itself on its last simulation tick.
    if (viewScale > 0.0f)
        services_.SetViewScale(viewScale);
    services_.PopTo(viewScale > 0.0f);
}

} // namespace zz::game
