#pragma once
// Presentation components the game attaches to scene objects, as logic a
// behaviour drives over small game-owned interfaces: the editor gizmo that
// tells whether a renderer's bounds lie in the main camera's view, a frame
// player that may jitter the object and end with a short growth, and the
// panel that lays the platform web view over a UI widget. Main thread only.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine-api/Bounds.h"
#include "engine-api/Color.h"
#include "engine-api/Vector3.h"

namespace zz::game
{

// ---- Visibility gizmo.

class VisibilityGizmo
{
public:
    // The eight corners of the world bounds: the top four at c.z - e.z,
    // then the bottom ones, then the same at c.z + e.z.
    void RefreshCorners(const ZazavEngine::Bounds& bounds);
    const std::array<ZazavEngine::Vector3, 8>& GetCorners() const { return corners; }
    // Green when the bounds lie inside or across the frustum of the camera
    // whose projection x world-to-camera matrix (column-major, 16 floats)
    // is given, else red.
    ZazavEngine::Color GetStateColor(const ZazavEngine::Bounds& bounds, const float viewProjection[16]);
    // The frustum's six planes (a, b, c, d: inside when a x + b y + c z + d >= 0).
    static std::array<std::array<float, 4>, 6> FrustumPlanes(const float viewProjection[16]);
    static bool PlanesTouchBox(const std::array<std::array<float, 4>, 6>& planes, const ZazavEngine::Bounds& bounds);
    // The wire sphere's radius: the length of the extents.
    static float SphereRadius(const ZazavEngine::Bounds& bounds);

private:
    std::array<ZazavEngine::Vector3, 8> corners{};
};

// ---- Frame animator.

class IFrameAnimatorHost
{
public:
    // Hands frames[index] to the display component.
    virtual void ShowFrame(int32_t index) = 0;
    virtual void SetLocalPosition(const ZazavEngine::Vector3& p) = 0;
    virtual void SetLocalScale(const ZazavEngine::Vector3& s) = 0;
    virtual ZazavEngine::Vector3 GetLocalPosition() = 0;
    // A random point inside the unit sphere.
    virtual ZazavEngine::Vector3 InsideUnitSphere() = 0;

protected:
    ~IFrameAnimatorHost() = default;
};

class FrameAnimator
{
public:
    static constexpr float kPopSeconds = 0.2f;

    int32_t frameCount = 0;
    bool loop = false;
    bool playOnStart = false;
    bool jitter = false;
    bool popAtEnd = false;
    float frameTime = 0.0f;
    float jitterRadius = 3.0f;

    // One run of the frame coroutine, stepped once per frame with the time.
    class Run
    {
    public:
        Run(FrameAnimator& owner, IFrameAnimatorHost& host) : owner(owner), host(host) {}
        // False once the run has ended.
        bool Step(float now);
        bool IsFinished() const { return finished; }

    private:
        FrameAnimator& owner;
        IFrameAnimatorHost& host;
        int32_t index = 0;
        int32_t count = 0;
        int32_t phase = 0; // 0 not begun, 1 frames, 2 pop
        float resumeAt = 0;
        float popStart = 0;
        bool finished = false;
    };

    // Keeps the local position: the base jitter moves around.
    void Awake(IFrameAnimatorHost& host);
    void Start(IFrameAnimatorHost& host);
    // Every call starts another, independent run.
    Run& Play(IFrameAnimatorHost& host);
    // Steps every run; ended runs stay until the component goes.
    void Update(float now);
    const std::vector<std::unique_ptr<Run>>& GetRuns() const { return runs; }
    ZazavEngine::Vector3 GetBasePosition() const { return basePosition; }

private:
    ZazavEngine::Vector3 basePosition{0, 0, 0};
    std::vector<std::unique_ptr<Run>> runs;
};

// ---- Web view panel.

class IWebView
{
public:
    virtual ~IWebView() = default;
    virtual void SetMargins(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
    virtual void LoadUrl(const std::string& url) = 0;
    virtual void SetVisible(bool visible) = 0;
};

class WebViewPanel
{
public:
    static constexpr const char* kWebViewObjectName = "WebViewObject";

    // Creates the web view (on its own object) and keeps it for life.
    void Awake(std::function<std::unique_ptr<IWebView>()> create);
    void OnDestroy() { view.reset(); }
    // Corners 0 bottom-left and 2 top-right in screen pixels; fewer than
    // three raise the index-out-of-range error. Margins truncate to whole pixels.
    void FitToWidget(const std::vector<ZazavEngine::Vector3>& screenCorners, int32_t screenWidth, int32_t screenHeight);
    void LoadUrl(const std::string& url) { view->LoadUrl(url); }
    void Show() { view->SetVisible(true); }
    void Hide() { view->SetVisible(false); }
    IWebView* GetView() const { return view.get(); }

private:
    std::unique_ptr<IWebView> view;
};

} // namespace zz::game
