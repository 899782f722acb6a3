/*
 * Sorts the tweens on and below an object into a show set and a hide set by group number, then
 * replays either set on demand. Start must run first: it fills both arrays, measures the longest
 * tween of either group and switches the tweens off. PlayShow and PlayHide then hand one array to
 * the shared Play; before Start the arrays are empty and playing does nothing. ResumeButton is
 * separate and turns a click into a resume followed by the press announcement.
 */
#include "game/screens/kit/ShowHideTweens.h"

#include <algorithm>

#include "engine-api/GameObject.h"
#include "game/screens/kit/PauseButtonBinding.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "ui-toolkit/UITweener.h"

namespace zz::game
{
using ZazavEngine::Object;

void ShowHideTweens::Start()
{
    // Passing false leaves out tweens on inactive objects, so pieces activated later are in
    // neither array.
    auto all = get_gameObject()->GetComponentsInChildren<ui::UITweener>(false);
    showDuration = hideDuration = 0.0f;
    int32_t shows = 0, hides = 0;
    const int32_t n = all ? all.Length() : 0;
    for (int32_t i = 0; i < n; ++i)
    {
        ui::UITweener* t = all[i];
        if (!Object::op_Implicit(t))
            continue;
        // A tween lasts delay plus duration: 0.2 and 0.5 count as 0.7. If both groups have the
        // same number, the show group takes the tween.
        if (t->tweenGroup == showGroup)
            showDuration = std::max(showDuration, t->delay + t->duration), ++shows;
        else if (t->tweenGroup == hideGroup)
            hideDuration = std::max(hideDuration, t->delay + t->duration), ++hides;
    }
    showTweens = shows > 0 ? script::ArrayOf<ui::UITweener*>::New(shows) : script::ArrayOf<ui::UITweener*>{};
    hideTweens = hides > 0 ? script::ArrayOf<ui::UITweener*>::New(hides) : script::ArrayOf<ui::UITweener*>{};
    // Filled from the last slot: the last one collected comes first.
    for (int32_t i = 0; i < n; ++i)
    {
        // This pass must apply the same tests as the counting pass, because the counts serve as
        // the write positions. With three show tweens the first goes to slot 2 and the last to
        // slot 0.
        ui::UITweener* t = all[i];
        if (!Object::op_Implicit(t))
            continue;
        if (t->tweenGroup == showGroup)
            showTweens[--shows] = t;
        else if (t->tweenGroup == hideGroup)
            hideTweens[--hides] = t;
        else
            continue;
        t->set_enabled(false); // nothing plays before a play call
    }
}

void ShowHideTweens::Play(script::ArrayOf<ui::UITweener*> tweens)
{
    if (!tweens)
        return;
    for (int32_t i = 0; i < tweens.Length(); ++i)
    {
        ui::UITweener* t = tweens[i];
        // A tween may have been destroyed since Start collected it.
        if (!Object::op_Implicit(t))
            continue;
        t->set_enabled(true);
        t->ResetToBeginning();
        t->PlayForward();
    }
}

void ShowHideTweens::Register(script::ImageBuilder& image)
{
    using S = ShowHideTweens;
    image.Class<ShowHideTweens>("", "ShowHideTweens")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Field("showGroup", &S::showGroup)
        .Field("hideGroup", &S::hideGroup)
        .Field("mShowDuration", &S::showDuration, script::kFieldPrivate | script::kFieldNotSerialized)
        .Field("mHideDuration", &S::hideDuration, script::kFieldPrivate | script::kFieldNotSerialized)
        .Field("mShowTweens", &S::showTweens, script::kFieldPrivate | script::kFieldNotSerialized)
        .Field("mHideTweens", &S::hideTweens, script::kFieldPrivate | script::kFieldNotSerialized)
        .Method("Start", &S::Start, script::kMethodPrivate)
        .Method("PlayShow", &S::PlayShow)
        .Method("PlayHide", &S::PlayHide)
        .Property("showDuration", &S::get_showDuration)
        .Property("hideDuration", &S::get_hideDuration);
}

void ResumeButton::OnClick()
{
    PauseControl::Get().Resume();
    PostButtonPressed(this);
}

void ResumeButton::Register(script::ImageBuilder& image)
{
    image.Class<ResumeButton>("", "ResumeButton")
        .Parent<GatedButton>()
        .Method("OnClick", &ResumeButton::OnClick, script::kMethodPrivate);
}
} // namespace zz::game
