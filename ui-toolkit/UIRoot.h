#pragma once
// The top of a user interface: scales its transform so the screen's height
// in UI units spans 2 world units (an orthographic camera of size 1), and
// tells panels how many UI units one pixel covers. Style 3 keeps a design
// height corrected for screens off 16:9. The formulas take the screen size
// so they hold without a screen; the component reads the engine's.
#include <cstdint>

#include "engine-api/MonoBehaviour.h"
#include "ui-toolkit/GrowableList.h"

namespace ZazavEngine
{
class Camera;
class GameObject;
class Transform;
} // namespace ZazavEngine

namespace zz::ui
{
enum class ScalingStyle : int32_t
{
    ScreenHeight = 0,
    ManualHeight = 1,
    ManualHeightDevice = 2,
    ManualHeightWide = 3,
};

class UIRoot : public ZazavEngine::MonoBehaviour
{
public:
    static constexpr const char* kCameraWarning =
        "UIRoot drives the UI camera's size now: its orthographic-camera component is disabled";

    ScalingStyle heightMode = ScalingStyle::ScreenHeight;
    float designHeight = 720.0f;
    float lowestHeight = 320.0f;
    float highestHeight = 1536.0f;
    ZazavEngine::Transform* mTrans = nullptr;

    float WideAspectFactor(int32_t screenWidth, int32_t screenHeight) const;
    int32_t EffectiveHeight(int32_t screenWidth, int32_t screenHeight) const;
    float PixelScaleFor(int32_t height) const;
    // 2 / active height, or 0 when there is none.
    float ScaleFor(int32_t screenWidth, int32_t screenHeight) const;

    int32_t get_effectiveHeight() const;
    float get_pixelScale() const;
    // The pixel scale at the screen height the wide design would have.
    float get_pixelScaleWide() const;
    // The enabled roots.
    static GrowableList<UIRoot*>* get_activeRoots();
    static float PixelScaleOf(ZazavEngine::GameObject* go);
    static void BroadcastToRoots(script::String* message);
    static void BroadcastToRoots(script::String* message, script::Object* argument);

    // The older names.
    int32_t get_activeHeight() const { return get_effectiveHeight(); }
    float GetPixelSizeAdjustment(int32_t height) const { return PixelScaleFor(height); }
    static float GetPixelSizeAdjustment(ZazavEngine::GameObject* go) { return PixelScaleOf(go); }
    float GetAspectFactor(int32_t w, int32_t h) const { return WideAspectFactor(w, h); }
    static void Broadcast(script::String* message) { BroadcastToRoots(message); }
    // The settings under their other names (the stored fields keep theirs).
    ScalingStyle& scalingStyle() { return heightMode; }
    float& manualHeight() { return designHeight; }
    float& minimumHeight() { return lowestHeight; }
    float& maximumHeight() { return highestHeight; }
    int32_t effectiveHeight() const { return get_effectiveHeight(); }
    float pixelScale() const { return get_pixelScale(); }
    float pixelScaleWide() const { return get_pixelScaleWide(); }
    static GrowableList<UIRoot*>* activeRoots() { return get_activeRoots(); }

    void Awake();
    void OnEnable();
    void OnDisable();
    void Start();
    void Update();

    static void Register(script::ClassBuilder& root, script::ClassBuilder& camera);
    static void ResetList();
};

// Keeps an orthographic UI camera one unit per pixel of its viewport.
class UIOrthographicCamera : public ZazavEngine::MonoBehaviour
{
public:
    ZazavEngine::Camera* mCam = nullptr;
    ZazavEngine::Transform* mTrans = nullptr;

    // The size for a viewport from y0 to y1 (fractions) on a screen of that height.
    static float SizeFor(float viewportY, float viewportYMax, int32_t screenHeight, float lossyScaleY);
    void Start();
    void Update();
};
} // namespace zz::ui
