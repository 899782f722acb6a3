#pragma once
// A notice panel with a seconds countdown: node A (the notice) fades in on
// show, a second sequence brings in node B (its detail) and the glow; the
// countdown label shows the whole seconds left, never below 0 (NaN and
// negative seconds show 0). Its texts are localised from fixed keys.
#include <cstdint>

#include "engine-api/MonoBehaviour.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace script
{
class ImageBuilder;
}
namespace ZazavEngine
{
class GameObject;
}
namespace zz::ui
{
class TweenAlpha;
class TweenColor;
class UIButton;
class UILabel;
class UIWidget;
} // namespace zz::ui

namespace zz::game
{
class CountdownNotice : public ZazavEngine::MonoBehaviour
{
public:
    static constexpr const char* kNodeA = "Notice";
    static constexpr const char* kTitle = "Notice/Title";
    static constexpr const char* kMessage = "Notice/Message";
    static constexpr const char* kCount = "Notice/Count";
    static constexpr const char* kLineA = "Notice/LineA";
    static constexpr const char* kLineB = "Notice/LineB";
    static constexpr const char* kNodeB = "Detail";
    static constexpr const char* kButton = "Button";
    static constexpr const char* kGlow = "Glow";
    static constexpr const char16_t* kTitleKey = u"countdown_notice_title";
    static constexpr const char16_t* kLineAKey = u"countdown_notice_line_a";
    static constexpr const char16_t* kLineBKey = u"countdown_notice_line_b";
    static constexpr const char* kShownMessage = "...";

    int32_t header = 1;
    ZazavEngine::GameObject* nodeA = nullptr;
    ui::UIWidget* nodeAWidget = nullptr;
    ui::TweenAlpha* nodeAFade = nullptr;
    ui::UILabel* title = nullptr;
    ui::UILabel* message = nullptr; // cleared on wake, a fixed text on show
    ui::UILabel* count = nullptr;
    ui::UILabel* lineA = nullptr;
    ui::UILabel* lineB = nullptr;
    ZazavEngine::GameObject* nodeB = nullptr;
    ui::UIWidget* nodeBWidget = nullptr;
    ui::TweenAlpha* nodeBFade = nullptr;
    ui::UIButton* button = nullptr;
    ui::UIWidget* glow = nullptr;
    ui::TweenColor* glowTween = nullptr;
    float remaining = 0.0f;
    int32_t shownSeconds = -1; // what the count label shows, -1 before the first
    static inline script::Delegate* sharedClick = nullptr; // a registered static, made once

    void Awake();
    void Show(float seconds);
    void ShowDetail();
    void Hide();
    void Update();
    // The whole seconds a remaining time shows: truncated, never below 0.
    static int32_t WholeSeconds(float seconds);
    // The one click handler all notices share: hides the clicked one.
    static void OnAnyButton();

    static void Register(script::ImageBuilder& image);

private:
    void ShowCount();
};
} // namespace zz::game
