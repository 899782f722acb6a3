#pragma once
// The base of the game's framed popups: a widget found on a fixed child and
// five callbacks the screens set; the frame itself never calls them, its
// subclasses and screens do. TitledCallbackFrame fills two labels with the
// localised texts of fixed keys.
#include <cstdint>

#include "engine-api/MonoBehaviour.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace script
{
class ImageBuilder;
}
namespace zz::ui
{
class UILabel;
class UIWidget;
} // namespace zz::ui

namespace zz::game
{
class CallbackFrame : public ZazavEngine::MonoBehaviour
{
public:
    static constexpr const char* kFrameChild = "Frame";

    ui::UIWidget* frame = nullptr;
    script::Object* value = nullptr;
    int32_t header = 1;
    script::Delegate* onConfirm = nullptr;
    script::Delegate* onCancel = nullptr;
    script::Delegate* onClose = nullptr;
    script::Delegate* onOpen = nullptr;
    script::Delegate* onBack = nullptr;

    void Awake();
    virtual void OnInitialize() {}
    script::Object* get_value() const { return value; }
    void SetOnConfirm(script::Delegate* d) { onConfirm = d; }
    void SetOnCancel(script::Delegate* d) { onCancel = d; }
    void SetOnClose(script::Delegate* d) { onClose = d; }
    void SetOnOpen(script::Delegate* d) { onOpen = d; }
    void SetOnBack(script::Delegate* d) { onBack = d; }

    static void Register(script::ImageBuilder& image);
};

class TitledCallbackFrame : public CallbackFrame
{
public:
    static constexpr const char* kTitleChild = "Title";
    static constexpr const char* kBodyChild = "Body";
    static constexpr const char16_t* kTitleKey = u"frame_title";
    static constexpr const char16_t* kBodyKey = u"frame_body";

    ui::UILabel* title = nullptr;
    ui::UILabel* body = nullptr;

    void Awake();
};
} // namespace zz::game
