// ZazavEngine.GUI's controls: the simple ones go to their native bindings;
// the button grid behind toolbars and selection grids is computed here.
#include <algorithm>
#include <cmath>

#include "engine-api/Debug.h"
#include "engine-api/Event.h"
#include "engine-api/GUIContent.h"
#include "engine-api/GUISkin.h"
#include "engine-api/GUIStyle.h"
#include "engine-api/GUIUtility.h"
#include "engine-api/ZazavString.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
namespace
{
// Compared with the event's type, so these must keep the numbering that Event uses.
constexpr int32_t kMouseDown = 0, kMouseUp = 1, kMouseDrag = 3, kRepaint = 7;
constexpr int32_t kPassive = int32_t(FocusType::Passive);
constexpr float kFarAway = 10000000.0f; // squared distance beyond any button

// Raises when there is no current event, so callers can use the result without a check.
Event* CurrentEvent()
{
    Event* e = Event::get_current();
    if (e == nullptr)
        script::RaiseNullReference(nullptr);
    return e;
}

GUIStyle* NonNull(GUIStyle* style)
{
    if (style == nullptr)
        script::RaiseNullReference(nullptr);
    return style;
}

// Halves go to the even neighbour under the default rounding mode: 2.5 becomes 2 and 3.5 becomes
// 4.
float RoundHalfEven(float v)
{
    return std::nearbyint(v);
}

int32_t HashOf(const char* word)
{
    return script::StringNew(word)->GetHashCode();
}

// A style's margins as the grid reads them (integers).
RectOffset* MarginOf(GUIStyle* style)
{
    return NonNull(style)->get_margin();
}
} // namespace

void GUI::StaticConstruct()
{
    // These seeds are passed along when a control asks for its id, so that different kinds of
    // control start from different values. They come from the script string's own hash, which
    // depends on exact spelling and case.
    s_BoxHash = HashOf("Box");
    s_ToggleHash = HashOf("Toggle");
    s_ButtonGridHash = HashOf("ButtonGrid");
    s_BeginGroupHash = HashOf("BeginGroup");
    s_SliderHash = HashOf("Slider");
    s_RepeatButtonHash = HashOf("RepeatButton");
    s_ScrollviewHash = HashOf("scrollView");
    s_DragHash = HashOf("DragWindow");
}

GUISkin* GUI::CurrentSkin()
{
    // The cast gives null both for a missing skin and for an object of another type, so either
    // case raises here.
    GUISkin* skin = dynamic_cast<GUISkin*>(get_skin());
    if (skin == nullptr)
        script::RaiseNullReference(nullptr);
    return skin;
}

void GUI::Label(Rect position, script::String* text)
{
    // The shared content is used up within this call, so the next text wrap may overwrite it
    // freely.
    Label(position, GUIContent::TempText(text), CurrentSkin()->get_label());
}

void GUI::Label(Rect position, GUIContent* content, GUIStyle* style)
{
    GUIUtility::CheckOnGUI();
    s_INTERNAL_CALL_DoLabel(&position, content, NonNull(style)->m_Ptr);
}

void GUI::Box(Rect position, script::String* text)
{
    Box(position, GUIContent::TempText(text), CurrentSkin()->get_box());
}

void GUI::Box(Rect position, script::String* text, GUIStyle* style)
{
    Box(position, GUIContent::TempText(text), style);
}

void GUI::Box(Rect position, GUIContent* content, GUIStyle* style)
{
    GUIUtility::CheckOnGUI();
    // The id is requested for every event type, although it is used just for drawing. Moving the
    // request inside the repaint test would make the number of requested ids differ between
    // events.
    const int32_t id = GUIUtility::GetControlID(s_BoxHash, kPassive);
    // A null style therefore raises on repaint and goes unnoticed during other events.
    if (CurrentEvent()->get_type() == kRepaint)
        NonNull(style)->Draw(position, content, id, false);
}

bool GUI::Button(Rect position, script::String* text)
{
    return Button(position, GUIContent::TempText(text), CurrentSkin()->get_button());
}

bool GUI::Button(Rect position, script::String* text, GUIStyle* style)
{
    return Button(position, GUIContent::TempText(text), style);
}

bool GUI::Button(Rect position, GUIContent* content, GUIStyle* style)
{
    GUIUtility::CheckOnGUI();
    return s_INTERNAL_CALL_DoButton(&position, content, NonNull(style)->m_Ptr) != 0;
}

bool GUI::Toggle(Rect position, bool value, script::String* text)
{
    return Toggle(position, value, GUIContent::TempText(text), CurrentSkin()->get_toggle());
}

bool GUI::Toggle(Rect position, bool value, GUIContent* content, GUIStyle* style)
{
    GUIUtility::CheckOnGUI();
    // The id is taken here and handed to the native toggle, whereas Button passes no id at all.
    const int32_t id = GUIUtility::GetControlIDWithHintInRect(s_ToggleHash, kPassive, position);
    return s_INTERNAL_CALL_DoToggle(&position, id, value ? 1 : 0, content, NonNull(style)->m_Ptr) != 0;
}

int32_t GUI::Toolbar(Rect position, int32_t selected, script::ArrayOf<GUIContent*> contents, GUIStyle* style)
{
    GUIUtility::CheckOnGUI();
    GUIStyle *first = nullptr, *middle = nullptr, *last = nullptr;
    // A null style is replaced through the pointer, so the call below gets a usable one.
    FindGridStyles(&style, &first, &middle, &last, script::StringNew("left"), script::StringNew("mid"),
                   script::StringNew("right"));
    if (contents.Get() == nullptr)
        script::RaiseNullReference(nullptr);
    // The column count equals the number of contents, which puts the buttons in a single row. With
    // no contents the grid returns before it looks at the column count, so an empty toolbar logs
    // no warning.
    return DoButtonGrid(position, selected, contents, contents.Length(), style, first, middle, last);
}

int32_t GUI::SelectionGrid(Rect position, int32_t selected, script::ArrayOf<GUIContent*> contents, int32_t xCount,
                           GUIStyle* style)
{
    if (style == nullptr)
        style = CurrentSkin()->get_button();
    // One style fills all four roles, so buttons at the ends of a selection grid look like the
    // ones between them.
    return DoButtonGrid(position, selected, contents, xCount, style, style, style, style);
}

// Looks up the end and middle variants of a style by name. With the suffixes used by Toolbar, a
// style named "button" leads to "buttonleft", "buttonmid" and "buttonright" in the current skin.
void GUI::FindGridStyles(GUIStyle** style, GUIStyle** first, GUIStyle** middle, GUIStyle** last,
                         script::String* firstSuffix, script::String* middleSuffix, script::String* lastSuffix)
{
    GUISkin* skin = CurrentSkin();
    if (*style == nullptr)
        *style = skin->get_button();
    script::String* base = NonNull(*style)->get_name();
    auto find = [&](script::String* suffix) {
        auto parts = script::ArrayOf<script::Object*>::New(2);
        parts[0] = base;
        parts[1] = suffix;
        return skin->FindStyle(ZazavString::Format("{0}{1}", parts));
    };
    // The middle is settled first because the other two fall back on it. If just the "mid" variant
    // exists, all three roles use it; if no variant exists, all three use the base style.
    GUIStyle* m = find(middleSuffix);
    *middle = m != nullptr ? m : *style;
    GUIStyle* f = find(firstSuffix);
    *first = f != nullptr ? f : *middle;
    GUIStyle* l = find(lastSuffix);
    *last = l != nullptr ? l : *middle;
}

// Adds up the horizontal gaps in one row. Neighbouring margins overlap rather than add, so a gap
// is the larger of the two margins facing each other; the outer margins of the row are not
// counted.
int32_t GUI::CalcGridHorizontalSpacing(int32_t xCount, GUIStyle* /*style*/, GUIStyle* first, GUIStyle* middle,
                                       GUIStyle* last)
{
    if (xCount < 2)
        return 0;
    // With two columns the first and last buttons touch directly, and the middle style plays no
    // part.
    if (xCount == 2)
        return std::max(MarginOf(first)->get_right(), MarginOf(last)->get_left());
    RectOffset* m = MarginOf(middle);
    // One gap follows the first button, one precedes the last, and xCount - 3 lie between middle
    // buttons. With every margin at 4 and five columns this gives 4 + 4 + 4 * 2 = 16.
    return std::max(MarginOf(first)->get_right(), m->get_left()) +
           std::max(m->get_right(), MarginOf(last)->get_left()) + std::max(m->get_left(), m->get_right()) * (xCount - 3);
}

// Runs one event through the whole grid and returns the selected index. A press makes the grid
// hot, drags are consumed while it stays hot, and the release picks the button; repaint only
// draws. Every other path hands back the index it was given, so a caller can store the result
// unconditionally.
int32_t GUI::DoButtonGrid(Rect position, int32_t selected, script::ArrayOf<GUIContent*> contents, int32_t xCount,
                          GUIStyle* style, GUIStyle* first, GUIStyle* middle, GUIStyle* last)
{
    GUIUtility::CheckOnGUI();
    if (contents.Get() == nullptr)
        script::RaiseNullReference(nullptr);
    const int32_t count = contents.Length();
    // Leaving here also keeps rows from being zero, which the button height below divides by.
    if (count == 0)
        return selected;
    // This guards the division by xCount that follows.
    if (xCount <= 0)
    {
        Debug::LogWarning(script::StringNew("A button grid needs at least one column; nothing is drawn."));
        return selected;
    }
    const int32_t id = GUIUtility::GetControlIDWithHintInRect(s_ButtonGridHash, kPassive, position);
    NonNull(style);
    // Rounds up so that a partly filled last row counts: 7 buttons in 3 columns give 2 + 1 = 3
    // rows.
    const int32_t rows = count / xCount + (count % xCount != 0 ? 1 : 0);
    const float horizontalSpacing = float(CalcGridHorizontalSpacing(xCount, style, first, middle, last));
    RectOffset* gridMargin = style->get_margin();
    // Rows are separated by the larger of the top and bottom margins, once between each pair of
    // rows. Three rows with margins of 4 use 8, so a height of 98 leaves (98 - 8) / 3 = 30 for
    // each button.
    const float verticalSpacing = float(std::max(gridMargin->get_top(), gridMargin->get_bottom()) * (rows - 1));
    // A fixed size in the style wins over sharing out the space, so the buttons may then fall
    // short of the given rectangle or run past it. Zero means no fixed size.
    const float buttonWidth = style->get_fixedWidth() != 0.0f
                                  ? style->get_fixedWidth()
                                  : (position.get_width() - horizontalSpacing) / float(xCount);
    const float buttonHeight = style->get_fixedHeight() != 0.0f
                                   ? style->get_fixedHeight()
                                   : (position.get_height() - verticalSpacing) / float(rows);
    // A lone button is both first and last, so it takes the plain style rather than an end piece.
    // The tests follow the index in the whole grid, not the column.
    auto styleFor = [&](int32_t i) {
        if (count == 1)
            return style;
        if (i == 0)
            return first;
        if (i == count - 1)
            return last;
        return middle;
    };
    Event* e = CurrentEvent();
    // The type is asked for this control's id, so the grid reacts to the event as it applies to
    // that id.
    const int32_t type = e->GetTypeForControl(id);
    switch (type)
    {
    case kMouseDown:
        if (position.Contains(e->get_mousePosition()))
        {
            script::ArrayOf<Rect> rects = ComputeButtonRects(position, count, xCount, buttonWidth, buttonHeight, style,
                                                             first, middle, last, false);
            // Nearest is allowed, so a press in the gap between two buttons still counts for the
            // closer one.
            if (GetGridSelectionAt(rects, e->get_mousePosition(), true) != -1)
            {
                // Being hot is what ties the later drag and release to this grid, even when the
                // mouse has left its rectangle by then.
                GUIUtility::set_hotControl(id);
                e->Use();
            }
        }
        return selected;
    case kMouseDrag:
        if (GUIUtility::get_hotControl() == id)
            e->Use();
        return selected;
    case kMouseUp:
        if (GUIUtility::get_hotControl() == id)
        {
            // Released before the result is worked out, so the next press is free to go to another
            // control.
            GUIUtility::set_hotControl(0);
            e->Use();
            script::ArrayOf<Rect> rects = ComputeButtonRects(position, count, xCount, buttonWidth, buttonHeight, style,
                                                             first, middle, last, false);
            // Set whichever button is picked, including the one that was already selected.
            set_changed(true);
            return GetGridSelectionAt(rects, e->get_mousePosition(), true);
        }
        return selected;
    case kRepaint:
    {
        // From here until the matching Pop, drawing is relative to the grid's corner, which is why
        // the button rectangles are computed again from an origin of zero.
        GUIClip::Push(position, Vector2{0, 0}, Vector2{0, 0}, false);
        const Rect local{0, 0, position.get_width(), position.get_height()};
        script::ArrayOf<Rect> rects =
            ComputeButtonRects(local, count, xCount, buttonWidth, buttonHeight, style, first, middle, last, false);
        const bool hot = GUIUtility::get_hotControl() == id;
        const Vector2 mouse = e->get_mousePosition();
        // While the grid is hot the nearest button counts as under the mouse, in line with what a
        // release would pick. Otherwise the mouse has to be inside a button.
        const int32_t under = GetGridSelectionAt(rects, mouse, hot);
        if (local.Contains(mouse))
            GUIUtility::set_mouseUsed(true);
        const bool enabled = get_enabled();
        // Hover shows when this grid is hot or no control is, so dragging from another control
        // across the grid highlights nothing.
        const bool noneHot = GUIUtility::get_hotControl() == 0;
        for (int32_t i = 0; i < count; ++i)
        {
            // Left for after the loop, so the selected button is painted over any neighbour it
            // overlaps.
            if (i == selected)
                continue;
            const bool hover = i == under && (enabled || hot) && (hot || noneHot);
            NonNull(styleFor(i))->Draw(rects[i], contents[i], hover, hot && enabled, false, false);
        }
        // An index outside the range, such as -1, simply means that no button is drawn as
        // selected.
        if (selected >= 0 && selected < count)
        {
            const bool hover = selected == under && (enabled || hot) && (hot || noneHot);
            NonNull(styleFor(selected))->Draw(rects[selected], contents[selected], hover, hot, true, false);
        }
        // A null content has already been passed to Draw above, but it has no tooltip to read,
        // hence the test.
        if (under >= 0 && contents[under] != nullptr)
            set_tooltip(contents[under]->get_tooltip());
        // Every repaint has to reach this line, as an early return would leave the clip on the
        // stack.
        GUIClip::Pop();
        return selected;
    }
    default:
        return selected;
    }
}

// Lays the buttons out from left to right and then downwards, starting at the corner of position.
// The width and height arrive already computed, so this method must use the same row gap as
// DoButtonGrid for the last row to end at the bottom edge.
script::ArrayOf<Rect> GUI::ComputeButtonRects(Rect position, int32_t count, int32_t xCount, float buttonWidth,
                                              float buttonHeight, GUIStyle* style, GUIStyle* first, GUIStyle* middle,
                                              GUIStyle* last, bool addBorders)
{
    auto rects = script::ArrayOf<Rect>::New(count);
    float x = position.get_x(), y = position.get_y();
    int32_t column = 0;
    GUIStyle* marginSource = count == 1 ? style : first;
    RectOffset* margin = MarginOf(marginSource);
    RectOffset* gridMargin = MarginOf(style);
    for (int32_t i = 0; i < count; ++i)
    {
        Rect r{x, y, buttonWidth, buttonHeight};
        if (addBorders)
            r = margin->Add(r);
        const float left = r.get_x();
        // Both edges are rounded and the width is their difference, so touching buttons share an
        // edge with no seam. With a width of 33.3 and no gap, the left edges 0, 33.3 and 66.6 give
        // spans 0 to 33, 33 to 67 and 67 to 100. The height is not rounded.
        r = Rect{RoundHalfEven(left), r.get_y(), RoundHalfEven(left + r.get_width()) - RoundHalfEven(left),
                 r.get_height()};
        rects[i] = r;
        // The button at count - 2 is the one before the last, so its right-hand neighbour has the
        // last style.
        GUIStyle* next = i == count - 2 ? last : middle;
        const float gap = float(std::max(margin->get_right(), MarginOf(next)->get_left()));
        ++column;
        // x advances by the unrounded width, so rounding errors do not build up along a row.
        if (column < xCount)
            x += gap + buttonWidth;
        else
        {
            column = 0;
            x = position.get_x();
            y += float(std::max(gridMargin->get_top(), gridMargin->get_bottom())) + buttonHeight;
        }
    }
    return rects;
}

// Returns the lowest index whose rectangle contains the point. Failing that, it returns the
// closest rectangle if nearestAllowed is set, and otherwise -1. An empty array gives -1 in either
// case.
int32_t GUI::GetGridSelectionAt(script::ArrayOf<Rect> rects, Vector2 point, bool nearestAllowed)
{
    if (rects.Get() == nullptr)
        script::RaiseNullReference(nullptr);
    for (int32_t i = 0; i < rects.Length(); ++i)
        if (rects[i].Contains(point))
            return i;
    if (!nearestAllowed)
        return -1;
    float best = kFarAway;
    int32_t index = -1;
    for (int32_t i = 0; i < rects.Length(); ++i)
    {
        const Rect& r = rects[i];
        // Clamping the point to the rectangle yields its closest spot. For a square from 0 to 10
        // and the point (13, 14) that is (10, 10), so the squared distance is 9 + 16 = 25. No
        // square root is needed just to compare.
        const float cx = std::clamp(point.x, r.get_x(), r.get_x() + r.get_width());
        const float cy = std::clamp(point.y, r.get_y(), r.get_y() + r.get_height());
        const float dx = point.x - cx, dy = point.y - cy;
        const float d = dx * dx + dy * dy;
        // Strictly less, so at equal distance the lower index is kept.
        if (d < best)
        {
            best = d;
            index = i;
        }
    }
    return index;
}

void GUI::BeginGroup(Rect position, GUIContent* content, GUIStyle* style)
{
    GUIUtility::CheckOnGUI();
    const int32_t id = GUIUtility::GetControlID(s_BeginGroupHash, kPassive);
    // Compared by pointer: another content that merely looks empty still draws a background and
    // claims the mouse.
    if (content != GUIContent::get_none() || style != GUIStyle::get_none())
    {
        Event* e = CurrentEvent();
        if (e->get_type() == kRepaint)
            NonNull(style)->Draw(position, content, id, false);
        else if (position.Contains(e->get_mousePosition()))
            GUIUtility::set_mouseUsed(true);
    }
    // Pushed even when there is nothing to draw, because EndGroup pops without looking.
    GUIClip::Push(position, Vector2{0, 0}, Vector2{0, 0}, false);
}

void GUI::EndGroup()
{
    GUIUtility::CheckOnGUI();
    GUIClip::Pop();
}

// GUI's controls take styles and skins: their members join the class once
// those are registered.
void RegisterGUIControls(script::ImageBuilder&)
{
    using G = GUI;
    // Opens a builder on the existing GUI class instead of declaring a new one, which is why the
    // image parameter is unused.
    script::ClassBuilder b(script::ClassOf<GUI>());
    constexpr uint32_t kStatic = script::kMethodPublic | script::kMethodHideBySig | script::kMethodStatic;
    constexpr uint32_t kInternal = script::kMethodPrivate | script::kMethodHideBySig | script::kMethodStatic;
    // Overloaded names need the casts below to pick one function; the grid helpers are registered
    // as private.
    b.Method("get_enabled", &G::get_enabled, kStatic | script::kMethodSpecialName)
        .Method("set_enabled", &G::set_enabled, kStatic | script::kMethodSpecialName)
        .Method("set_tooltip", &G::set_tooltip, kStatic | script::kMethodSpecialName)
        .Method("SetNextControlName", &G::SetNextControlName, kStatic)
        .Method("FocusControl", &G::FocusControl, kStatic)
        .Method("Label", static_cast<void (*)(Rect, script::String*)>(&G::Label), kStatic)
        .Method("Label", static_cast<void (*)(Rect, GUIContent*, GUIStyle*)>(&G::Label), kStatic)
        .Method("Box", static_cast<void (*)(Rect, script::String*)>(&G::Box), kStatic)
        .Method("Box", static_cast<void (*)(Rect, script::String*, GUIStyle*)>(&G::Box), kStatic)
        .Method("Box", static_cast<void (*)(Rect, GUIContent*, GUIStyle*)>(&G::Box), kStatic)
        .Method("Button", static_cast<bool (*)(Rect, script::String*)>(&G::Button), kStatic)
        .Method("Button", static_cast<bool (*)(Rect, script::String*, GUIStyle*)>(&G::Button), kStatic)
        .Method("Button", static_cast<bool (*)(Rect, GUIContent*, GUIStyle*)>(&G::Button), kStatic)
        .Method("Toggle", static_cast<bool (*)(Rect, bool, script::String*)>(&G::Toggle), kStatic)
        .Method("Toggle", static_cast<bool (*)(Rect, bool, GUIContent*, GUIStyle*)>(&G::Toggle), kStatic)
        .Method("Toolbar", &G::Toolbar, kStatic)
        .Method("SelectionGrid", &G::SelectionGrid, kStatic)
        .Method("CalcGridHorizontalSpacing", &G::CalcGridHorizontalSpacing, kInternal)
        .Method("DoButtonGrid", &G::DoButtonGrid, kInternal)
        .Method("ComputeButtonRects", &G::ComputeButtonRects, kInternal)
        .Method("GetGridSelectionAt", &G::GetGridSelectionAt, kInternal)
        .Method("BeginGroup", &G::BeginGroup, kStatic)
        .Method("EndGroup", &G::EndGroup, kStatic);
}
} // namespace ZazavEngine
