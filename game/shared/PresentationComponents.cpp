/*
 * Tests a box against a camera frustum, plays numbered frames through a host and fits a web view's
 * margins to a widget. The animator expects Awake, Start, then Update: Awake stores the base
 * position, Play adds a run, and Update steps the unfinished runs. Runs keep their own progress
 * but read the owner's settings as they go.
 */
#include "game/shared/PresentationComponents.h"

#include <cmath>

#include "platform/scriptruntime/ScriptRuntime.h"

namespace zz::game
{

void VisibilityGizmo::RefreshCorners(const ZazavEngine::Bounds& b)
{
    const ZazavEngine::Vector3& c = b.center;
    const ZazavEngine::Vector3& e = b.extents;
    int i = 0;
    for (float z : {c.z - e.z, c.z + e.z})
    {
        corners[static_cast<size_t>(i++)] = {c.x - e.x, c.y + e.y, z};
        corners[static_cast<size_t>(i++)] = {c.x + e.x, c.y + e.y, z};
        corners[static_cast<size_t>(i++)] = {c.x - e.x, c.y - e.y, z};
        corners[static_cast<size_t>(i++)] = {c.x + e.x, c.y - e.y, z};
    }
}

// In clip space a point is inside when -w <= x, y, z <= w, so each plane is the w row plus or
// minus another row. The planes are not normalised.
std::array<std::array<float, 4>, 6> VisibilityGizmo::FrustumPlanes(const float m[16])
{
    // Rows of the column-major matrix.
    auto row = [&](int r) { return std::array<float, 4>{m[r], m[4 + r], m[8 + r], m[12 + r]}; };
    std::array<float, 4> r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    std::array<std::array<float, 4>, 6> planes{};
    for (int k = 0; k < 4; ++k)
    {
        planes[0][k] = r3[k] + r0[k]; // left
        planes[1][k] = r3[k] - r0[k]; // right
        planes[2][k] = r3[k] + r1[k]; // bottom
        planes[3][k] = r3[k] - r1[k]; // top
        planes[4][k] = r3[k] + r2[k]; // near
        planes[5][k] = r3[k] - r2[k]; // far
    }
    return planes;
}

// One plane with the box wholly behind it settles the answer. For plane (1, 0, 0, 1), a box at x
// -2 with extent 0.5 gives -1 + 0.5 = -0.5 and fails; extent 1.5 gives 0.5 and passes.
bool VisibilityGizmo::PlanesTouchBox(const std::array<std::array<float, 4>, 6>& planes, const ZazavEngine::Bounds& b)
{
    for (const auto& p : planes)
    {
        // The box's farthest reach toward the plane's inside.
        float reach = std::fabs(p[0]) * b.extents.x + std::fabs(p[1]) * b.extents.y + std::fabs(p[2]) * b.extents.z;
        float distance = p[0] * b.center.x + p[1] * b.center.y + p[2] * b.center.z + p[3];
        if (distance + reach < 0)
            return false;
    }
    return true;
}

ZazavEngine::Color VisibilityGizmo::GetStateColor(const ZazavEngine::Bounds& bounds, const float viewProjection[16])
{
    RefreshCorners(bounds);
    return PlanesTouchBox(FrustumPlanes(viewProjection), bounds) ? ZazavEngine::Color{0, 1, 0, 1}
                                                                 : ZazavEngine::Color{1, 0, 0, 1};
}

float VisibilityGizmo::SphereRadius(const ZazavEngine::Bounds& b)
{
    return std::sqrt(b.extents.x * b.extents.x + b.extents.y * b.extents.y + b.extents.z * b.extents.z);
}

void FrameAnimator::Awake(IFrameAnimatorHost& host)
{
    basePosition = host.GetLocalPosition();
}

void FrameAnimator::Start(IFrameAnimatorHost& host)
{
    // Needs Awake first, or the base is still the origin and the object jumps there.
    host.SetLocalPosition(basePosition);
    if (playOnStart)
        Play(host);
}

FrameAnimator::Run& FrameAnimator::Play(IFrameAnimatorHost& host)
{
    // A separate allocation per run keeps the returned reference valid when the vector grows.
    runs.push_back(std::make_unique<Run>(*this, host));
    return *runs.back();
}

void FrameAnimator::Update(float now)
{
    for (size_t i = 0; i < runs.size(); ++i)
        if (!runs[i]->IsFinished())
            runs[i]->Step(now);
}

bool FrameAnimator::Run::Step(float now)
{
    if (finished)
        return false;
    if (phase == 0)
    {
        host.SetLocalScale({1, 1, 1});
        index = 0;
        count = owner.frameCount;
        phase = 1;
        // Due at once, so the same step goes on to show frame 0.
        resumeAt = now;
    }
    if (phase == 1)
    {
        if (now < resumeAt)
            return true;
        // With 3 frames the index is found at 3 only after the last frame has had its full
        // frameTime; the pop then starts in this same step at scale 1.
        if (!owner.loop && index >= count)
        {
            if (!owner.popAtEnd)
            {
                finished = true;
                return false;
            }
            phase = 2;
            popStart = now;
        }
        else
        {
            if (count <= 0)
            {
                finished = true; // a looping run of no frames has nothing to wait on
                return false;
            }
            host.ShowFrame(index);
            if (owner.jitter)
            {
                ZazavEngine::Vector3 r = host.InsideUnitSphere();
                const ZazavEngine::Vector3& b = owner.basePosition;
                float k = owner.jitterRadius;
                host.SetLocalPosition({b.x + r.x * k, b.y + r.y * k, b.z + r.z * k});
            }
            // Counted from now, so a late step delays the later frames and skips none.
            resumeAt = now + owner.frameTime;
            index = owner.loop ? (index + 1) % count : index + 1;
            return true;
        }
    }
    // Growth: the parameter is the elapsed time, so it stays below 0.2 and
    // the scale below 4.8.
    float t = now - popStart;
    if (t >= kPopSeconds)
    {
        finished = true;
        return false;
    }
    // At 0.1 seconds the scale is 1 + 19 x 0.1 = 2.9.
    float s = 1.0f + (20.0f - 1.0f) * t;
    host.SetLocalScale({s, s, s});
    return true;
}

void WebViewPanel::Awake(std::function<std::unique_ptr<IWebView>()> create)
{
    view = create ? create() : nullptr;
}

void WebViewPanel::FitToWidget(const std::vector<ZazavEngine::Vector3>& c, int32_t screenWidth, int32_t screenHeight)
{
    if (c.size() < 3)
        script::RaiseIndexOutOfRange();
    // Corner y grows upwards from the bottom edge, so height 1080 with a top corner at y 1000
    // gives a top margin of 80.
    view->SetMargins(static_cast<int32_t>(c[0].x), static_cast<int32_t>(static_cast<float>(screenHeight) - c[2].y),
                     static_cast<int32_t>(static_cast<float>(screenWidth) - c[2].x), static_cast<int32_t>(c[0].y));
}

} // namespace zz::game
