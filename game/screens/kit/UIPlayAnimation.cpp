#include "game/screens/kit/UIPlayAnimation.h"

#include <memory>
#include <string>

#include "engine-api/Animation.h"
#include "engine-api/CommonClasses.h"
#include "engine-api/GameObject.h"
#include "game/simulation/presentation/DirectionalClipPlayer.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "ui-toolkit/Buttons.h"
#include "ui-toolkit/UICamera.h"

namespace zz::game
{
using ZazavEngine::GameObject;
using ZazavEngine::Object;
using ui::PlayTrigger;

namespace
{
bool Alive(Object* o)
{
    return Object::op_Implicit(o);
}

std::string Utf8(script::String* s)
{
    std::string out;
    const char16_t* c = s != nullptr ? script::StringChars(s) : nullptr;
    for (int32_t i = 0; c != nullptr && i < s->Length(); ++i)
        out += char(c[i] < 0x80 ? c[i] : '?'); // clip names are ASCII keys
    return out;
}

struct WeakSelf
{
    script::GCHandle handle = script::kNoGCHandle;
    WeakSelf() = default;
    WeakSelf(const WeakSelf&) = delete;
    WeakSelf& operator=(const WeakSelf&) = delete;
    ~WeakSelf() { script::GCHandleFree(handle); }
};

script::Object* Menu()
{
    auto* menu = script::New<ZazavEngine::ComponentMenuAttribute>();
    menu->Construct(script::StringNew("Kite/Interaction/Play Animation"));
    return menu;
}
} // namespace

void UIPlayAnimation::Construct()
{
    if (onPlayFinished == nullptr)
        onPlayFinished = ui::DelegateList::New();
}

void UIPlayAnimation::Awake()
{
    Construct();
    if (Alive(messageReceiver) && ui::EventDelegate::IsValid(onPlayFinished))
    {
        messageReceiver = nullptr;
        finishMessage = nullptr;
    }
    auto* button = get_gameObject()->GetComponent<ui::UIButton>();
    if (Alive(button))
        dragHighlight = button->dragHighlight;
}

void UIPlayAnimation::Start()
{
    started = true;
    if (!Alive(targetAnimation))
    {
        targetAnimation = get_gameObject()->GetComponentInChildren<ZazavEngine::Animation>();
        if (!Alive(targetAnimation))
            targetAnimation = nullptr;
    }
}

void UIPlayAnimation::OnEnable()
{
    if (!started)
        return;
    GameObject* self = get_gameObject();
    OnHover(ui::UICamera::IsPointedAt(self));
    if (ui::TouchRecord* touch = ui::UICamera::activeTouch)
    {
        if (trigger == PlayTrigger::Press || trigger == PlayTrigger::PressDown)
            latched = touch->pressTarget == self;
        if (trigger == PlayTrigger::Hover || trigger == PlayTrigger::HoverIn)
            latched = touch->target == self;
    }
}

void UIPlayAnimation::PlayDual(bool state, PlayTrigger dual, PlayTrigger on, PlayTrigger off)
{
    if (!get_enabled())
        return;
    if (trigger == dual || (state && trigger == on) || (!state && trigger == off))
        Play(state, trigger == PlayTrigger::Hover || trigger == PlayTrigger::Press);
}

void UIPlayAnimation::OnClick()
{
    if (get_enabled() && trigger == PlayTrigger::Click)
        Play(true, false);
}

void UIPlayAnimation::OnDoubleClick()
{
    if (get_enabled() && trigger == PlayTrigger::DoubleClick)
        Play(true, false);
}

void UIPlayAnimation::OnHover(bool isOver)
{
    PlayDual(isOver, PlayTrigger::Hover, PlayTrigger::HoverIn, PlayTrigger::HoverOut);
}

void UIPlayAnimation::OnPress(bool isPressed)
{
    PlayDual(isPressed, PlayTrigger::Press, PlayTrigger::PressDown, PlayTrigger::PressUp);
}

void UIPlayAnimation::OnSelect(bool isSelected)
{
    PlayDual(isSelected, PlayTrigger::Selected, PlayTrigger::SelectedOn, PlayTrigger::SelectedOff);
}

void UIPlayAnimation::OnToggle(bool isOn)
{
    PlayDual(isOn, PlayTrigger::Toggled, PlayTrigger::ToggledOn, PlayTrigger::ToggledOff);
}

void UIPlayAnimation::OnDragOver()
{
    if (!get_enabled() || (trigger != PlayTrigger::Hover && trigger != PlayTrigger::Press))
        return;
    ui::TouchRecord* touch = ui::UICamera::activeTouch;
    const bool dragsThis = touch != nullptr && touch->dragTarget == get_gameObject();
    if (dragsThis || (dragHighlight && trigger == PlayTrigger::Press))
        Play(true, true);
}

void UIPlayAnimation::OnDragOut()
{
    if (!get_enabled() || (trigger != PlayTrigger::Hover && trigger != PlayTrigger::Press))
        return;
    if (ui::UICamera::hoverTarget != get_gameObject())
        Play(false, true);
}

void UIPlayAnimation::OnDrop(GameObject* dragged)
{
    if (get_enabled() && trigger == PlayTrigger::Press && dragged != get_gameObject())
        Play(false, true);
}

void UIPlayAnimation::Play(bool forward, bool onlyIfDifferent)
{
    if (!Alive(targetAnimation))
        return;
    if (onlyIfDifferent)
    {
        if (latched == forward)
            return;
        latched = forward;
    }
    if (clearSelection && ui::UICamera::get_selection() == get_gameObject())
        ui::UICamera::set_selection(nullptr);
    const int32_t way = forward ? int32_t(playDirection) : -int32_t(playDirection);
    DirectionalClipPlayer* player = DirectionalClipPlayer::Play(
        targetAnimation, Utf8(clipName), static_cast<PlayDirection>(way), int32_t(whenInactive), int32_t(deactivateWhen));
    if (player == nullptr)
        return;
    if (resetOnPlay)
        player->Reset();
    const int32_t entries = onPlayFinished != nullptr ? onPlayFinished->get_Count() : 0;
    if (entries == 0)
        return;
    // The clip player outlives this component at times: its callbacks hold
    // it weakly and skip it once it is gone.
    auto self = std::make_shared<WeakSelf>();
    self->handle = script::GCHandleNewWeak(this);
    for (int32_t i = 0; i < entries; ++i)
        player->onFinished.push_back({[self]
                                      {
                                          auto* owner = static_cast<UIPlayAnimation*>(
                                              script::GCHandleGetTarget(self->handle));
                                          if (owner != nullptr && Alive(owner))
                                              owner->OnFinished();
                                      },
                                      true});
}

void UIPlayAnimation::OnFinished()
{
    ui::EventDelegate::Execute(onPlayFinished);
    if (Alive(messageReceiver) && finishMessage != nullptr && finishMessage->Length() > 0)
        messageReceiver->SendMessage(finishMessage, nullptr, ZazavEngine::SendMessageOptions::DontRequireReceiver);
    messageReceiver = nullptr;
}

void UIPlayAnimation::Register(script::ImageBuilder& image)
{
    using A = UIPlayAnimation;
    constexpr uint32_t kRunTime = script::kFieldPrivate | script::kFieldNotSerialized;
    image.Class<UIPlayAnimation>("", "UIPlayAnimation")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Attribute<ZazavEngine::ComponentMenuAttribute>(&Menu)
        .Field("target", &A::targetAnimation)
        .Field("clipName", &A::clipName)
        .Field("trigger", &A::trigger)
        .Field("playDirection", &A::playDirection)
        .Field("resetOnPlay", &A::resetOnPlay)
        .Field("clearSelection", &A::clearSelection)
        .Field("ifDisabledOnPlay", &A::whenInactive)
        .Field("disableWhenFinished", &A::deactivateWhen)
        .Field("onFinished", &A::onPlayFinished)
        .Field("eventReceiver", &A::messageReceiver)
        .Field("callWhenFinished", &A::finishMessage)
        .Field("mStarted", &A::started, kRunTime)
        .Field("mActivated", &A::latched, kRunTime)
        .Field("dragHighlight", &A::dragHighlight, kRunTime)
        .Constructor(&A::Construct)
        .Method("Awake", &A::Awake, script::kMethodPrivate)
        .Method("Start", &A::Start, script::kMethodPrivate)
        .Method("OnEnable", &A::OnEnable, script::kMethodPrivate)
        .Method("OnClick", &A::OnClick, script::kMethodPrivate)
        .Method("OnDoubleClick", &A::OnDoubleClick, script::kMethodPrivate)
        .Method("OnHover", &A::OnHover, script::kMethodPrivate)
        .Method("OnPress", &A::OnPress, script::kMethodPrivate)
        .Method("OnSelect", &A::OnSelect, script::kMethodPrivate)
        .Method("OnToggle", &A::OnToggle)
        .Method("OnDragOver", &A::OnDragOver, script::kMethodPrivate)
        .Method("OnDragOut", &A::OnDragOut, script::kMethodPrivate)
        .Method("OnDrop", &A::OnDrop, script::kMethodPrivate)
        .Method("Play", static_cast<void (A::*)(bool)>(&A::Play))
        .Method("OnFinished", &A::OnFinished);
}
} // namespace zz::game
