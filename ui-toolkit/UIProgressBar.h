/*
 * Turns one stored value into a drawn bar, and pointer positions back into that value, through a
 * chain of three classes. The base holds the value, the widgets, the direction and the step count,
 * and leaves four virtual hooks open. The slider overrides the two setup hooks and adds press,
 * drag and key handlers. The scroll bar overrides all four hooks, since the length of its
 * foreground carries a second number, the bar size. The direction is split into axis and sense by
 * runsHorizontally and runsBackward.
 */
#pragma once
// Bars over a value 0..1: the progress bar fills a foreground widget (a
// filled sprite's amount, else its fill region) and slides an optional
// thumb; the slider turns presses, drags and arrow keys into values; the
// scroll bar's foreground is a handle whose length is the visible share of
// some content. Change callbacks run with UIProgressBar::activeBar set.
#include <cstdint>

#include "engine-api/Input.h"
#include "engine-api/Vector3.h"
#include "ui-toolkit/Buttons.h"
#include "ui-toolkit/EventDelegate.h"

namespace ZazavEngine
{
class Camera;
class GameObject;
class Transform;
} // namespace ZazavEngine

namespace script
{
class ImageBuilder;
}

namespace zz::ui
{
class UIWidget;

// The interaction components' plain base under its other name.
using WidgetContainer = UIWidgetContainer;

// Values 0 and 1 lie on the horizontal axis, 2 and 3 on the vertical one. The odd values are the
// backward ones, so 1 fills from the right and 3 from the top.
enum class BarDirection : int32_t
{
    LeftToRight = 0,
    RightToLeft = 1,
    BottomToTop = 2,
    TopToBottom = 3,
};

class UIProgressBar : public UIWidgetContainer
{
public:
    static constexpr int32_t kMaxSteps = 20;
    static constexpr const char* kNoForeground = "UIProgressBar: no foreground widget; the bar is disabled";

    script::Delegate* onDragEnded = nullptr;
    ZazavEngine::Transform* thumbTransform = nullptr;
    UIWidget* backgroundValue = nullptr;
    UIWidget* foregroundValue = nullptr;
    float rawValue = 1.0f;
    BarDirection fillDirectionValue = BarDirection::LeftToRight;
    ZazavEngine::Transform* cachedTransform = nullptr;
    bool needsRefresh = false;
    ZazavEngine::Camera* cameraCache = nullptr;
    float dragOffset = 0.0f;
    // Read it through steps(), which brings it into 0..kMaxSteps: a stored 25 counts as 20 and -1
    // as 0.
    int32_t stepCount = 0;
    DelegateList* onValueChanged = nullptr;

    // One pointer shared by progress bars, sliders and scroll bars alike. It tells a callback
    // which bar is reporting and is no lasting reference to that bar.
    static inline UIProgressBar* activeBar = nullptr;

    virtual ~UIProgressBar() = default;
    void Construct();

    virtual void UpgradeSettings() {}
    virtual void OnBarStart() {}
    virtual float ValueAtLocalPoint(ZazavEngine::Vector3 local);
    virtual void RefreshVisuals();

    // A stored step count outside 0..20 is clamped before use.
    int32_t steps() const;
    float get_value() const;
    void set_value(float v);
    UIWidget* get_foregroundWidget() const { return foregroundValue; }
    void set_foregroundWidget(UIWidget* w);
    UIWidget* get_backgroundWidget() const { return backgroundValue; }
    void set_backgroundWidget(UIWidget* w);
    BarDirection get_fillDirection() const { return fillDirectionValue; }
    void set_fillDirection(BarDirection d);
    // Tests the two horizontal values by name, so a stored number outside the enum is treated as
    // vertical.
    bool runsHorizontally() const
    {
        return fillDirectionValue == BarDirection::LeftToRight || fillDirectionValue == BarDirection::RightToLeft;
    }
    // Independent of the axis: TopToBottom is vertical and backward, BottomToTop vertical and
    // forward. A number outside the enum counts as forward.
    bool runsBackward() const
    {
        return fillDirectionValue == BarDirection::RightToLeft || fillDirectionValue == BarDirection::TopToBottom;
    }
    float get_alpha();
    void set_alpha(float a);
    ZazavEngine::Camera* rayCamera();
    ZazavEngine::Transform* transformCache();
    float ValueAtScreenPoint(ZazavEngine::Vector2 screen);
    void PlaceThumb(ZazavEngine::Vector3 world);
    void RunChangeCallbacks();

    void Start();
    void Update();

    static void RegisterMembers(script::ClassBuilder& b);
};

class UISlider : public UIProgressBar
{
public:
    static constexpr const char* kSliderValueObsolete = "Use 'value' instead";
    static constexpr const char* kInvertedObsolete = "Use 'fillDirection' instead";
    static constexpr int32_t kUpArrow = 273, kDownArrow = 274, kRightArrow = 275, kLeftArrow = 276;

    ZazavEngine::Transform* oldForeground = nullptr;
    float oldValue = 1.0f;
    int32_t oldDirection = 2;
    bool oldInverted = false;

    void UpgradeSettings() override;
    void OnBarStart() override;

    float get_sliderValue() const { return get_value(); }
    void set_sliderValue(float v) { set_value(v); }
    // Derived from the fill direction, not stored. The setter ignores its argument, so the
    // direction has to be changed through set_fillDirection.
    bool get_inverted() const { return runsBackward(); }
    void set_inverted(bool) {}

    void OnPressBackground(ZazavEngine::GameObject* go, bool pressed);
    void OnDragBackground(ZazavEngine::GameObject* go, ZazavEngine::Vector2 delta);
    void OnPressForeground(ZazavEngine::GameObject* go, bool pressed);
    void OnDragForeground(ZazavEngine::GameObject* go, ZazavEngine::Vector2 delta);
    void OnPan(int32_t key);
    // The key goes on as its plain number, the form in which the arrow constants above are
    // written.
    void OnKey(ZazavEngine::KeyCode key) { OnPan(static_cast<int32_t>(key)); }

protected:
    static bool UnderController();
    void HookThumbLike(ZazavEngine::GameObject* go);
};

class UIScrollBar : public UISlider
{
public:
    // At the default 1 the content is wholly visible and the handle takes the full bar; 0.25 means
    // a quarter of the content is visible.
    float barSizeValue = 1.0f;
    float oldScrollValue = 0.0f;
    int32_t oldScrollDirection = 2;

    void UpgradeSettings() override;
    void OnBarStart() override;
    float ValueAtLocalPoint(ZazavEngine::Vector3 local) override;
    void RefreshVisuals() override;

    float get_barSize() const { return barSizeValue; }
    void set_barSize(float v);
};

void RegisterBars(script::ImageBuilder& image);
} // namespace zz::ui
