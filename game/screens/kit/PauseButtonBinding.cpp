/*
 * Shows or hides a button and turns its click into a pause, resume or close request, chosen by the
 * binding's kind and the battle state. New finds the button and starts hidden; Show attaches the
 * click handler, and OnClick asks PauseControl and then posts the pressed event. The default
 * control looks up the game main's watcher for each request, so a request made without one does
 * nothing.
 */
#include "game/screens/kit/PauseButtonBinding.h"

#include "engine-api/Component.h"
#include "engine-api/GameObject.h"
#include "game/flow/EventBus.h"
#include "game/flow/main/AppPauseWatcher.h"
#include "game/flow/main/GameMain.h"
#include "game/screens/kit/UiEventLists.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "ui-toolkit/Buttons.h"
#include "ui-toolkit/EventDelegate.h"

namespace zz::game
{
using ZazavEngine::Object;

namespace
{
// The game main's pause watcher; without a game main there is nothing to pause.
class GameMainPause final : public PauseControl
{
public:
    bool HasRoster() override { return GameMain::Services().HasRoster(); }
    int32_t BattleMode() override { return GameMain::Services().GetBattleMode(); }
    void Pause(bool user, int32_t mode) override
    {
        if (AppPauseWatcher* w = Watcher())
            w->Pause(user, mode);
    }
    void PauseDefault() override
    {
        if (AppPauseWatcher* w = Watcher())
            w->PauseDefault();
    }
    void Resume() override
    {
        if (AppPauseWatcher* w = Watcher())
            w->Resume();
    }
    void CloseAndResume() override
    {
        if (AppPauseWatcher* w = Watcher())
            w->CloseAndResume();
    }

private:
    static AppPauseWatcher* Watcher()
    {
        GameMain* main = GameMain::get_Instance();
        return main != nullptr ? main->GetHelperObject() : nullptr;
    }
};
} // namespace

PauseControl& PauseControl::Get()
{
    // The default is built on the first call. The installed pointer is read on each call, so
    // installing null brings the default back.
    static GameMainPause gameMain;
    return installed != nullptr ? *installed : gameMain;
}

void PostButtonPressed(ZazavEngine::Component* pressed)
{
    script::ArrayOf<script::Object*> args = script::ArrayOf<script::Object*>::New(1);
    // The argument array has one element even when the component is gone; receivers then find null
    // in place of a name.
    args[0] = ZazavEngine::Object::op_Implicit(pressed) ? pressed->get_gameObject()->get_name() : nullptr;
    EventBus::get_Instance()->Post(PauseButtonBinding::kButtonPressedEvent, args);
}

PauseButtonBinding* PauseButtonBinding::New(ZazavEngine::Component* owner, int32_t kind, bool alternate)
{
    auto* b = script::New<PauseButtonBinding>();
    b->owner = owner;
    b->kind = kind;
    b->alternate = alternate;
    // The button is looked up once, here. An owner without a UIButton still works as a binding
    // that can be shown and hidden, but it receives no clicks.
    b->button = ZazavEngine::Object::op_Implicit(owner) ? owner->GetComponent<ui::UIButton>() : nullptr;
    b->Show(false);
    return b;
}

void PauseButtonBinding::Show(bool visible)
{
    // A missing owner raises the null-reference error, which also makes New fail for such an
    // owner, since it ends in Show(false).
    if (!ZazavEngine::Object::op_Implicit(owner))
        script::RaiseNullReference(nullptr);
    owner->get_gameObject()->SetActive(visible);
    if (!ZazavEngine::Object::op_Implicit(button))
        return;
    // The callback names its method as a string, so "OnClick" must match the name given in
    // Register.
    if (visible)
        UiEventLists::SetClickHandler(button, ui::EventDelegate::NewCallback(this, "OnClick"));
    else
        UiEventLists::ClearClickHandlers(button);
}

void PauseButtonBinding::OnClick()
{
    PauseControl& pause = PauseControl::Get();
    // A missing roster or battle mode 2 counts as special. For kind 1 with a roster, mode 2 and
    // alternate set, the click calls Pause(true, 1); with mode 0 the same button calls Resume.
    const bool special = !pause.HasRoster() || pause.BattleMode() == 2;
    if (kind == 1)
    {
        if (special)
            pause.Pause(true, alternate ? 1 : 2);
        else
            pause.Resume();
    }
    else if (special)
        pause.PauseDefault();
    else
        pause.CloseAndResume();
    // The event is posted after the pause request, so its receivers run once that call has
    // returned.
    PostButtonPressed(owner);
}

void PauseButtonBinding::Register(script::ImageBuilder& image)
{
    using B = PauseButtonBinding;
    image.Class<PauseButtonBinding>("", "PauseButtonBinding")
        .Field("mOwner", &B::owner, script::kFieldPrivate)
        .Field("mButton", &B::button, script::kFieldPrivate)
        .Field("mKind", &B::kind, script::kFieldPrivate)
        .Field("mAlternate", &B::alternate, script::kFieldPrivate)
        .Method("Show", &B::Show)
        .Method("OnClick", &B::OnClick);
}
} // namespace zz::game
