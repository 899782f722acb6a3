/*
 * Runs a notice panel that counts down in whole seconds. Awake finds the parts by path, and later
 * steps test each part, so a panel lacking some still works with the others. Show starts the count
 * and brings up node A, ShowDetail plays in node B and the glow, and Update lowers the remaining
 * time. Reaching 0 closes nothing: that takes Hide, called directly or through the click handler
 * all notices share.
 */
#include "game/screens/kit/CountdownNotice.h"

#include <string>

#include "engine-api/GameObject.h"
#include "engine-api/TimeScreen.h"
#include "engine-api/Transform.h"
#include "game/flow/GameTime.h"
#include "game/screens/kit/TextLocalizer.h"
#include "game/screens/kit/UiEventLists.h"
#include "game/shared/ComponentLookup.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "ui-toolkit/Buttons.h"
#include "ui-toolkit/EventDelegate.h"
#include "ui-toolkit/KiteToolsGeneric.h"
#include "ui-toolkit/Tweens.h"
#include "ui-toolkit/UILabel.h"
#include "ui-toolkit/UIWidget.h"

namespace zz::game
{
using ZazavEngine::Object;

namespace
{
script::String* Localized(const char16_t* key)
{
    const Text text = TextLocalizer::GetTextLocalizer()->Format(Text(key));
    return script::StringNewUTF16(text.data(), int32_t(text.size()));
}

void SetText(ui::UILabel* label, script::String* text)
{
    if (Object::op_Implicit(label))
        label->set_text(text);
}
} // namespace

int32_t CountdownNotice::WholeSeconds(float seconds)
{
    // Written as a negated comparison because NaN fails every ordering test; seconds <= 0 would
    // let it through to the cast.
    if (!(seconds > 0.0f))
        return 0; // NaN and negatives
    // Casting a float of 2^31 or more to int32_t is undefined. 2147483520 is the largest float
    // below that, so from there on the result is pinned to INT32_MAX. Smaller values are cut, not
    // rounded: 2.9 gives 2.
    return seconds >= 2147483520.0f ? INT32_MAX : int32_t(seconds);
}

void CountdownNotice::Awake()
{
    ZazavEngine::Transform* t = get_transform();
    if (ZazavEngine::Transform* a = t->Find(script::StringNew(kNodeA)); Object::op_Implicit(a))
    {
        nodeA = a->get_gameObject();
        nodeAWidget = nodeA->GetComponent<ui::UIWidget>();
        nodeAFade = nodeA->GetComponent<ui::TweenAlpha>();
    }
    title = TransformUtil::FindComponent<ui::UILabel>(t, kTitle, false);
    message = TransformUtil::FindComponent<ui::UILabel>(t, kMessage, false);
    count = TransformUtil::FindComponent<ui::UILabel>(t, kCount, false);
    lineA = TransformUtil::FindComponent<ui::UILabel>(t, kLineA, false);
    lineB = TransformUtil::FindComponent<ui::UILabel>(t, kLineB, false);
    if (ZazavEngine::Transform* b = t->Find(script::StringNew(kNodeB)); Object::op_Implicit(b))
    {
        nodeB = b->get_gameObject();
        nodeBWidget = nodeB->GetComponent<ui::UIWidget>();
        nodeBFade = nodeB->GetComponent<ui::TweenAlpha>();
    }
    button = TransformUtil::FindComponent<ui::UIButton>(t, kButton, false);
    glow = TransformUtil::FindComponent<ui::UIWidget>(t, kGlow, false);
    glowTween = TransformUtil::FindComponent<ui::TweenColor>(t, kGlow, false);
    SetText(title, Localized(kTitleKey));
    SetText(lineA, Localized(kLineAKey));
    SetText(lineB, Localized(kLineBKey));
    SetText(message, script::StringNew(""));
    if (Object::op_Implicit(button))
    {
        // The first notice to wake makes the delegate and later ones reuse it. This works because
        // OnAnyButton is static and bound to no single notice.
        if (sharedClick == nullptr)
            sharedClick = ui::EventDelegate::NewCallback(&CountdownNotice::OnAnyButton);
        UiEventLists::SetClickHandler(button, sharedClick);
    }
}

void CountdownNotice::Show(float seconds)
{
    // Stored unchecked: ShowCount displays NaN or a negative time as 0, and the next Update
    // replaces it with 0.
    remaining = seconds;
    SetText(message, script::StringNew(kShownMessage));
    if (Object::op_Implicit(nodeAWidget) && Object::op_Implicit(nodeAFade))
    {
        // The fade's from value is the shown state. The alpha goes there at once, and the tween,
        // which ShowDetail may have left at its other end, is run back towards it.
        nodeAWidget->set_alpha(nodeAFade->from);
        nodeAFade->PlayReverse();
    }
    if (Object::op_Implicit(nodeA))
        nodeA->SetActive(true);
    if (Object::op_Implicit(glow) && Object::op_Implicit(glowTween))
        glow->set_color(glowTween->from);
    // Keeps the detail away until ShowDetail, including one left over from an earlier Show.
    if (Object::op_Implicit(nodeB))
        nodeB->SetActive(false);
    // Writes the new count now; otherwise the old number would stand until the next Update.
    ShowCount();
}

void CountdownNotice::ShowDetail()
{
    if (Object::op_Implicit(nodeAFade))
    {
        // The reset lets a fade that has already run start over from its beginning.
        nodeAFade->ResetToBeginning();
        nodeAFade->PlayForward();
    }
    // Set before node B is activated, so it does not come up with the alpha of an earlier run.
    if (Object::op_Implicit(nodeBWidget) && Object::op_Implicit(nodeBFade))
        nodeBWidget->set_alpha(nodeBFade->from);
    if (Object::op_Implicit(nodeB))
        nodeB->SetActive(true);
    // The casts give the list one element type, as the two tweens are of different classes. A
    // missing tween is skipped.
    for (ui::UITweener* tween : {static_cast<ui::UITweener*>(nodeBFade), static_cast<ui::UITweener*>(glowTween)})
        if (Object::op_Implicit(tween))
        {
            tween->ResetToBeginning();
            tween->PlayForward();
        }
}

void CountdownNotice::Hide()
{
    // Only node A goes off. Node B and the remaining time keep their state, and nothing here stops
    // Update from counting on.
    if (Object::op_Implicit(nodeA))
        nodeA->SetActive(false);
}

void CountdownNotice::Update()
{
    (void)GameTime::GetRealClock(); // the game's clock always exists here
    // With 0.3 seconds left and a frame of 0.5 the difference is -0.2, which is stored as 0.
    const float left = remaining - ZazavEngine::Time::get_deltaTime();
    remaining = left > 0.0f ? left : 0.0f; // NaN counts as run out
    ShowCount();
}

void CountdownNotice::ShowCount()
{
    const int32_t whole = WholeSeconds(remaining);
    // Spares a new string on every frame: from 2.9 down to 2.0 the label keeps its 2, and the
    // first value below 2 rewrites it. The initial -1 matches no count, so even a first 0 is
    // written.
    if (whole == shownSeconds || !Object::op_Implicit(count))
        return;
    shownSeconds = whole;
    count->set_text(std::to_string(whole).c_str());
}

void CountdownNotice::OnAnyButton()
{
    // A static handler receives no sender, so it asks the toolkit which button is being clicked
    // and walks up from there to the notice that owns it.
    ui::UIButton* pressed = ui::UIButton::current;
    if (!Object::op_Implicit(pressed))
        return;
    auto* notice = ui::FindInParents<CountdownNotice>(pressed->get_gameObject());
    if (Object::op_Implicit(notice))
        notice->Hide();
}

void CountdownNotice::Register(script::ImageBuilder& image)
{
    using C = CountdownNotice;
    sharedClick = nullptr; // a new runtime makes its own
    constexpr uint32_t kRunTime = script::kFieldPrivate | script::kFieldNotSerialized;
    // The shownSeconds field is plain C++ state and is left out of the registered ones.
    image.Class<CountdownNotice>("", "CountdownNotice")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Field("mHeader", &C::header, kRunTime)
        .Field("mNodeA", &C::nodeA, kRunTime)
        .Field("mNodeAWidget", &C::nodeAWidget, kRunTime)
        .Field("mNodeAFade", &C::nodeAFade, kRunTime)
        .Field("mTitle", &C::title, kRunTime)
        .Field("mMessage", &C::message, kRunTime)
        .Field("mCount", &C::count, kRunTime)
        .Field("mLineA", &C::lineA, kRunTime)
        .Field("mLineB", &C::lineB, kRunTime)
        .Field("mNodeB", &C::nodeB, kRunTime)
        .Field("mNodeBWidget", &C::nodeBWidget, kRunTime)
        .Field("mNodeBFade", &C::nodeBFade, kRunTime)
        .Field("mButton", &C::button, kRunTime)
        .Field("mGlow", &C::glow, kRunTime)
        .Field("mGlowTween", &C::glowTween, kRunTime)
        .Field("mRemaining", &C::remaining, kRunTime)
        .Static("sSharedClick", &C::sharedClick, script::kFieldPrivate | script::kFieldStatic)
        .Method("Awake", &C::Awake, script::kMethodPrivate)
        .Method("Update", &C::Update, script::kMethodPrivate)
        .Method("Show", &C::Show)
        .Method("ShowDetail", &C::ShowDetail)
        .Method("Hide", &C::Hide);
}
} // namespace zz::game
