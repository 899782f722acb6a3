/*
 * Drives a fading tooltip and a horizontal scroll pager. For the tooltip, ShowText passes the text
 * to the current instance, whose SetText stores a target, a size and a resting position; Update
 * then calls Step, which moves the fade towards that target and applies it as alpha, offset and
 * scale. For the pager, Awake collects pages and indicators and measures the page spacing,
 * OnEnable returns to the first page, and Update picks a target position from touches or a timer
 * and hands it to a spring. Both keep their progress in fields between frames, so Start and Awake
 * must have run before the per-frame work means anything.
 */
#include "ui-toolkit/UITooltip.h"

#include <cmath>

#include "engine-api/Camera.h"
#include "engine-api/GameObject.h"
#include "engine-api/Input.h"
#include "engine-api/MathUtil.h"
#include "engine-api/Texture.h"
#include "engine-api/TimeScreen.h"
#include "engine-api/Transform.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "ui-toolkit/KiteTools.h"
#include "ui-toolkit/RealTime.h"
#include "ui-toolkit/SpringMotion.h"
#include "ui-toolkit/TextureWidgets.h"
#include "ui-toolkit/UIGrid.h"
#include "ui-toolkit/UILabel.h"
#include "ui-toolkit/UIScrollView.h"
#include "ui-toolkit/UIWidget.h"

namespace zz::ui
{
using namespace ZazavEngine;

namespace
{
// A pointer can outlast the engine object it refers to, so liveness is asked of the engine's own
// conversion instead of being compared with nullptr.
bool Alive(Object* o)
{
    return Object::op_Implicit(o);
}

// Gives nullptr for a dead start transform or a path that finds nothing, so callers test the
// result with Alive before use, as OnEnable does with the grid.
template <class T> T* FindUnder(Transform* t, const char* path)
{
    if (!Alive(t))
        return nullptr;
    Transform* found = t->Find(script::StringNew(path));
    return Alive(found) ? found->get_gameObject()->GetComponent<T>() : nullptr;
}
} // namespace

// ---- Tooltip

bool UITooltip::isVisible()
{
    // Follows the target, not the fade: true from the moment a text is set, and false as soon as
    // hiding begins, even while the tooltip is still fading out.
    return Alive(instance) && instance->target == 1.0f;
}

// A null or empty text is the way to hide the tooltip; SetText turns it into a target of 0.
void UITooltip::ShowText(script::String* text)
{
    if (Alive(instance))
        instance->SetText(text);
}

// A newer tooltip may already have taken over the instance in Awake, so the pointer is cleared
// only while it still refers to this one.
void UITooltip::OnDestroy()
{
    if (instance == this)
        instance = nullptr;
}

// Overwrites the alpha of the widgets gathered in Start, so a translucency set on one of them
// beforehand is lost. Widgets destroyed since then are skipped.
void UITooltip::SetAlpha(float alpha)
{
    for (int32_t i = 0; i < widgets.Length(); ++i)
    {
        UIWidget* w = widgets[i];
        if (!Alive(w))
            continue;
        Color c = w->get_color();
        c.a = alpha;
        w->set_color(c);
    }
}

// The widgets must be gathered before SetAlpha, which works on that array and makes the tooltip
// start out invisible. Widgets added below it later do not take part in the fade.
void UITooltip::Start()
{
    cachedTransform = get_transform();
    widgets = GetComponentsInChildren<UIWidget>();
    anchorPosition = cachedTransform->get_localPosition();
    if (!Alive(tipCamera))
        tipCamera = KiteTools::FindCameraForLayer(get_gameObject()->get_layer());
    SetAlpha(0.0f);
}

void UITooltip::Update()
{
    Step(RealTime::get_deltaTime());
}

void UITooltip::Step(float dt)
{
    if (currentFade == target)
        return;
    // Covers a share of the remaining distance per frame. With dt 0.02 and speed 10 the share is
    // 0.2, so the fade runs 0, 0.2, 0.36 and would approach 1 ever more slowly; the snap below
    // ends it and lets the early return above take effect.
    currentFade = MathUtil::Lerp(currentFade, target, dt * fadeSpeed);
    if (std::fabs(currentFade - target) < 0.001f)
        currentFade = target;
    // Squaring makes the alpha lag behind the motion: a fade of 0.5 gives an alpha of 0.25.
    SetAlpha(currentFade * currentFade);
    if (!scaleTransition || !Alive(cachedTransform))
        return;
    // The tooltip slides in from a quarter of its size up and to the left. A width of 200 starts
    // it 50 units left of anchorPosition.
    const Vector3 offset = size * 0.25f;
    const Vector3 from{anchorPosition.x - offset.x, anchorPosition.y + offset.y, anchorPosition.z - offset.z};
    cachedTransform->set_localPosition(Vector3::Lerp(from, anchorPosition, currentFade));
    // Scale shrinks from 1.5 at fade 0 through 1.25 at 0.5 to exactly 1 at full fade.
    const float s = 1.5f - 0.5f * currentFade;
    cachedTransform->set_localScale(Vector3{s, s, s});
}

// Hiding changes just the target. The label keeps its old text, so that text stays readable while
// the tooltip fades out.
void UITooltip::SetText(script::String* text)
{
    if (!Alive(tipLabel) || text == nullptr || script::StringLength(text) == 0)
    {
        target = 0.0f;
        return;
    }
    target = 1.0f;
    tipLabel->set_text(text);
    anchorPosition = Input::get_mousePosition();
    if (Alive(tipBackground) && !tipBackground->isAnchoredAny())
    {
        Transform* lt = tipLabel->get_transform();
        const Vector3 o = lt->get_localPosition(), s = lt->get_localScale();
        const Vector2 p = tipLabel->get_textSize();
        const Vector4 b = tipBackground->borderSize();
        // Text size plus both borders plus twice the label's inset beyond the border. Text 100
        // wide at scale 1, borders of 4 and a label at x 10 give 100 + 8 + 12 = 120. The y offset
        // is negated because the label sits below the top edge.
        size = Vector3{p.x * s.x + b.x + b.z + 2.0f * (o.x - b.x), p.y * s.y + b.y + b.w + 2.0f * (-o.y - b.y), 0};
        tipBackground->set_width(MathUtil::RoundToInt(size.x));
        tipBackground->set_height(MathUtil::RoundToInt(size.y));
    }
    const float sw = static_cast<float>(Screen::get_width()), sh = static_cast<float>(Screen::get_height());
    if (Alive(tipCamera))
    {
        // From here to the ViewportToWorldPoint call, anchorPosition holds screen fractions from 0
        // to 1 instead of pixels.
        anchorPosition.x = MathUtil::Clamp01(anchorPosition.x / sw);
        anchorPosition.y = MathUtil::Clamp01(anchorPosition.y / sh);
        Transform* parent = Alive(cachedTransform) ? cachedTransform->get_parent() : nullptr;
        const float parentScale = Alive(parent) ? parent->get_lossyScale().y : 1.0f;
        // Screen pixels per local unit of the parent. A height of 1080, an orthographic size of 1
        // and a parent scale of 1/360 give 540 / 360 = 1.5, so a tooltip 200 wide covers 300
        // pixels.
        const float r = (sh * 0.5f) / (tipCamera->get_orthographicSize() / parentScale);
        const float maxX = 1.0f - r * size.x / sw, minY = r * size.y / sh;
        // The position is the tooltip's top left corner, so x is held back to keep the right edge
        // on screen and y is raised to keep the bottom edge on it. With 300 of 1920 pixels
        // covered, x stops at 0.84375.
        anchorPosition.x = std::min(anchorPosition.x, maxX);
        anchorPosition.y = std::max(anchorPosition.y, minY);
        if (!Alive(cachedTransform))
            cachedTransform = get_transform();
        cachedTransform->set_position(tipCamera->ViewportToWorldPoint(anchorPosition));
        // The world position is read back as a local one and rounded to whole units. It stays in
        // anchorPosition, because Step uses that as the end point of the slide.
        anchorPosition = cachedTransform->get_localPosition();
        anchorPosition.x = std::nearbyint(anchorPosition.x);
        anchorPosition.y = std::nearbyint(anchorPosition.y);
        cachedTransform->set_localPosition(anchorPosition);
        return;
    }
    // Without a camera the clamping is done in pixels, then the origin moves to the screen centre.
    // On a 1920 wide screen, pointer x 1900 with width 200 becomes 1720 and then 760.
    if (anchorPosition.x + size.x > sw)
        anchorPosition.x = sw - size.x;
    if (anchorPosition.y - size.y < 0.0f)
        anchorPosition.y = size.y;
    anchorPosition.x -= sw * 0.5f;
    anchorPosition.y -= sh * 0.5f;
}

// ---- Scroll pager

void UIScrollPager::Construct()
{
    // Lists are made only when absent, so the other methods can call this first without losing
    // what is already collected.
    if (pages == nullptr)
        pages = script::List<PageItem*>::New();
    if (indicators == nullptr)
        indicators = script::List<UITexture*>::New();
}

// Truncates to a whole page, then steps on if more than half a page remains. With spacing 100, a
// dx of 250 stays on page 2 and 260 gives page 3. The result is held between 0 and the last page.
int32_t UIScrollPager::PageAt(float dx, float spacing, int32_t pageCount)
{
    if (spacing == 0.0f || pageCount <= 0 || std::isnan(dx))
        return 0;
    const float q = dx / spacing;
    // Converting a float beyond the integer range is undefined, so huge quotients are replaced by
    // an end value before the cast.
    int32_t n = std::fabs(q) < 1e9f ? static_cast<int32_t>(q) : (q > 0 ? pageCount : 0);
    if (dx - spacing * static_cast<float>(n) > spacing * 0.5f)
        ++n;
    return n < 0 ? 0 : (n > pageCount - 1 ? pageCount - 1 : n);
}

// Rebuilds the page list but leaves pageSpacing as Awake measured it.
void UIScrollPager::RefreshPages()
{
    Construct();
    pages->Clear();
    script::ArrayOf<PageItem*> found = GetComponentsInChildren<PageItem>();
    for (int32_t i = 0; i < found.Length(); ++i)
        pages->Add(found[i]);
}

bool UIScrollPager::AnyPageTouched()
{
    Construct();
    for (int32_t i = 0; i < pages->get_Count(); ++i)
    {
        PageItem* p = pages->get_Item(i);
        if (Alive(p) && p->touched)
            return true;
    }
    return false;
}

// Textures are touched only when the page changes; currentPage is stored last because the early
// return compares against it.
void UIScrollPager::ShowIndicator(int32_t index)
{
    Construct();
    if (index == currentPage)
        return;
    for (int32_t i = 0; i < indicators->get_Count(); ++i)
        if (UITexture* t = indicators->get_Item(i); Alive(t))
            t->set_mainTexture(i == index ? activeTexture : idleTexture);
    currentPage = index;
}

void UIScrollPager::Awake()
{
    Construct();
    Transform* self = get_transform();
    scrollView = get_gameObject()->GetComponent<UIScrollView>();
    grid = FindUnder<UIGrid>(self, kGridPath);
    indicators->Clear();
    // The indicators are looked up under the parent, beside this object, whereas the grid is
    // looked up beneath it.
    Transform* group = Alive(self->get_parent()) ? self->get_parent()->Find(script::StringNew(kIndicatorPath)) : nullptr;
    if (Alive(group))
    {
        script::ArrayOf<UITexture*> found = group->GetComponentsInChildren<UITexture>();
        for (int32_t i = 0; i < found.Length(); ++i)
            indicators->Add(found[i]);
    }
    // Fewer than two indicators or pages give no look or spacing to copy.
    activeTexture = indicators->get_Count() > 0 ? indicators->get_Item(0)->get_mainTexture() : nullptr;
    idleTexture = indicators->get_Count() > 1 ? indicators->get_Item(1)->get_mainTexture() : activeTexture;
    currentPage = 0;
    RefreshPages();
    // Needs the list RefreshPages has just filled. The distance between the first two pages stands
    // for the whole row, so pages must be evenly spaced.
    pageSpacing = pages->get_Count() > 1 ? pages->get_Item(1)->get_transform()->get_localPosition().x -
                                               pages->get_Item(0)->get_transform()->get_localPosition().x
                                         : 0.0f;
    startPosition = targetPosition = self->get_localPosition();
}

void UIScrollPager::OnEnable()
{
    Construct();
    targetPosition = startPosition;
    lastAdvanceTime = Time::get_time();
    ShowIndicator(0);
    if (Alive(scrollView))
        scrollView->ResetPosition();
    if (Alive(grid))
        grid->Reposition();
}

// Handles a touch first, then the timer, then the movement towards targetPosition.
void UIScrollPager::Update()
{
    Construct();
    const float now = Time::get_time();
    Transform* self = get_transform();
    const Vector3 here = self->get_localPosition();
    const int32_t count = pages->get_Count();
    if (AnyPageTouched())
    {
        // Moving the view left lowers its x, so the difference from the start grows as later pages
        // come in.
        const int32_t n = PageAt(startPosition.x - here.x, pageSpacing, count);
        ShowIndicator(n);
        targetPosition.x = startPosition.x - static_cast<float>(n) * pageSpacing;
        // Renewed on each touched frame, so the snap is timed from the last one.
        snapTime = now;
        snapping = true;
        return;
    }
    if (autoAdvance && !snapping && count > 0)
    {
        if (now - lastAdvanceTime < advanceInterval)
            return;
        lastAdvanceTime = now;
        // Wraps from the last page to the first: with three pages, page 2 is followed by (2 + 1) %
        // 3 = 0.
        const int32_t next = (currentPage + 1) % count;
        ShowIndicator(next);
        targetPosition.x = startPosition.x - static_cast<float>(next) * pageSpacing;
        currentPage = next;
    }
    if (targetPosition == here)
    {
        // A touch that moved nothing has nothing to snap: idle again from now.
        if (snapping)
        {
            snapping = false;
            lastAdvanceTime = now;
        }
        return;
    }
    // The fraction is the time in seconds since snapTime. A quarter of a second after the last
    // touched frame, the spring is sent a quarter of the way from here to the target.
    const Vector3 p = Vector3::Lerp(here, targetPosition, now - snapTime);
    if (p == targetPosition)
    {
        // The wait for the next automatic page begins once the target itself is requested.
        lastAdvanceTime = now;
        snapping = false;
    }
    if (Alive(scrollView))
        SpringPanel::Begin(scrollView->get_gameObject(), p, kSpringStrength);
}

// ---- Registration

void RegisterTooltipAndPager(script::ImageBuilder& image)
{
    using T = UITooltip;
    // The strings are the names seen by the script side and differ from the C++ ones, such as
    // uiCamera for tipCamera. Renaming a C++ member must leave its string alone.
    image.Class<UITooltip>("", "UITooltip")
        .Parent<MonoBehaviour>()
        .Field("uiCamera", &T::tipCamera)
        .Field("text", &T::tipLabel)
        .Field("background", &T::tipBackground)
        .Field("appearSpeed", &T::fadeSpeed)
        .Field("scalingTransitions", &T::scaleTransition)
        .Field("mTrans", &T::cachedTransform, script::kFieldPrivate)
        .Field("mTarget", &T::target, script::kFieldPrivate)
        .Field("mCurrent", &T::currentFade, script::kFieldPrivate)
        .Field("mPos", &T::anchorPosition, script::kFieldPrivate)
        .Field("mSize", &T::size, script::kFieldPrivate)
        .Field("mWidgets", &T::widgets, script::kFieldPrivate)
        .Static("mInstance", &T::instance, script::kFieldPrivate | script::kFieldStatic)
        .Property("isVisible", &T::isVisible)
        .Method("ShowText", &T::ShowText)
        .Method("Awake", &T::Awake, script::kMethodPrivate)
        .Method("OnDestroy", &T::OnDestroy, script::kMethodPrivate)
        .Method("Start", &T::Start, script::kMethodPrivate)
        .Method("Update", &T::Update, script::kMethodPrivate)
        .Method("SetAlpha", &T::SetAlpha, script::kMethodFamily)
        .Method("SetText", &T::SetText, script::kMethodFamily);
    image.Class<PageItem>("", "PageItem")
        .Parent<MonoBehaviour>()
        .Field("touched", &PageItem::touched)
        .Property("isTouched", &PageItem::get_isTouched)
        .Method("OnPress", &PageItem::OnPress, script::kMethodPrivate)
        .Method("OnDisable", &PageItem::OnDisable, script::kMethodPrivate);
    using P = UIScrollPager;
    image.Class<UIScrollPager>("", "UIScrollPager")
        .Parent<MonoBehaviour>()
        .Field("scrollView", &P::scrollView, script::kFieldPrivate)
        .Field("grid", &P::grid, script::kFieldPrivate)
        .Field("pages", &P::pages, script::kFieldPrivate)
        .Field("indicators", &P::indicators, script::kFieldPrivate)
        .Field("startPosition", &P::startPosition, script::kFieldPrivate)
        .Field("targetPosition", &P::targetPosition, script::kFieldPrivate)
        .Field("pageSpacing", &P::pageSpacing, script::kFieldPrivate)
        .Field("snapTime", &P::snapTime, script::kFieldPrivate)
        .Field("activeTexture", &P::activeTexture, script::kFieldPrivate)
        .Field("idleTexture", &P::idleTexture, script::kFieldPrivate)
        .Field("currentPage", &P::currentPage, script::kFieldPrivate)
        .Field("autoAdvance", &P::autoAdvance)
        .Field("snapping", &P::snapping, script::kFieldPrivate)
        .Field("lastAdvanceTime", &P::lastAdvanceTime, script::kFieldPrivate)
        .Field("advanceInterval", &P::advanceInterval)
        .Constructor(&P::Construct)
        .Method("Awake", &P::Awake, script::kMethodPrivate)
        .Method("OnEnable", &P::OnEnable, script::kMethodPrivate)
        .Method("Update", &P::Update, script::kMethodPrivate)
        .Method("RefreshPages", &P::RefreshPages)
        .Method("AnyPageTouched", &P::AnyPageTouched)
        .Method("ShowIndicator", &P::ShowIndicator);
}
} // namespace zz::ui
