/*
 * Prepares framed popups when they wake. The base step finds the frame widget, publishes it as the
 * value and runs the OnInitialize hook; the titled variant runs that step first and then localises
 * its two labels. The callbacks are only stored and registered here, and a missing child leaves
 * its field null without stopping the rest.
 */
#include "game/screens/kit/CallbackFrame.h"

#include "engine-api/GameObject.h"
#include "engine-api/Transform.h"
#include "game/screens/kit/TextLocalizer.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "ui-toolkit/UILabel.h"
#include "ui-toolkit/UIWidget.h"

namespace zz::game
{
using ZazavEngine::Object;

namespace
{
// Turns a missing child and a missing component alike into a plain null, so callers such as
// SetLocalized can compare with nullptr.
template <class T> T* OnChild(ZazavEngine::Transform* parent, const char* name)
{
    ZazavEngine::Transform* child = parent->Find(script::StringNew(name));
    if (!Object::op_Implicit(child))
        return nullptr;
    T* found = child->GetComponent<T>();
    return Object::op_Implicit(found) ? found : nullptr;
}

void SetLocalized(ui::UILabel* label, const char16_t* key)
{
    if (label == nullptr)
        return;
    const Text text = TextLocalizer::GetTextLocalizer()->Format(Text(key));
    label->set_text(script::StringNewUTF16(text.data(), int32_t(text.size())));
}
} // namespace

void CallbackFrame::Awake()
{
    frame = OnChild<ui::UIWidget>(get_transform(), kFrameChild);
    value = frame;
    // Runs after frame and value are set, so an override may read them. In a TitledCallbackFrame
    // the title and body are still null at this point.
    OnInitialize();
}

void TitledCallbackFrame::Awake()
{
    // Awake is not virtual, so the base step has to be called by hand; without it frame and value
    // would stay null.
    CallbackFrame::Awake();
    title = OnChild<ui::UILabel>(get_transform(), kTitleChild);
    body = OnChild<ui::UILabel>(get_transform(), kBodyChild);
    SetLocalized(title, kTitleKey);
    SetLocalized(body, kBodyKey);
}

void CallbackFrame::Register(script::ImageBuilder& image)
{
    using F = CallbackFrame;
    constexpr uint32_t kRunTime = script::kFieldPrivate | script::kFieldNotSerialized;
    image.Class<CallbackFrame>("", "CallbackFrame")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Field("mFrame", &F::frame, kRunTime)
        .Field("mValue", &F::value, kRunTime)
        .Field("mHeader", &F::header, kRunTime)
        .Field("mOnConfirm", &F::onConfirm, kRunTime)
        .Field("mOnCancel", &F::onCancel, kRunTime)
        .Field("mOnClose", &F::onClose, kRunTime)
        .Field("mOnOpen", &F::onOpen, kRunTime)
        .Field("mOnBack", &F::onBack, kRunTime)
        .Method("Awake", &F::Awake, script::kMethodPrivate)
        .Property("Value", &F::get_value)
        .Method("SetOnConfirm", &F::SetOnConfirm)
        .Method("SetOnCancel", &F::SetOnCancel)
        .Method("SetOnClose", &F::SetOnClose)
        .Method("SetOnOpen", &F::SetOnOpen)
        .Method("SetOnBack", &F::SetOnBack);
    using T = TitledCallbackFrame;
    // Awake is registered again for this class, since the base entry is bound to the base method.
    image.Class<TitledCallbackFrame>("", "TitledCallbackFrame")
        .Parent<CallbackFrame>()
        .Field("mTitle", &T::title, kRunTime)
        .Field("mBody", &T::body, kRunTime)
        .Method("Awake", &T::Awake, script::kMethodPrivate);
}
} // namespace zz::game
