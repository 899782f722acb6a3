/*
 * Lays out immediate-mode GUI controls in two passes over the same script code. During a layout
 * event, requests record entries into a tree of groups; Layout or LayoutToScreen then measures and
 * places that tree, and later events make the same requests in the same order and read the
 * finished rectangles back through each group's cursor. Trees are kept per owner or window in
 * LayoutCache objects, and s_Current holds the selected one along with the innermost open group.
 * Widths must be settled before heights, as wrapped text needs its width. Spent trees are recycled
 * through spare lists instead of being allocated anew.
 */
#include "engine-api/GUILayoutUtility.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine-api/Event.h"
#include "engine-api/GUIUtility.h"
#include "engine-api/Object.h"
#include "engine-api/TimeScreen.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
namespace
{
// Compared with Event::get_type(). A layout event records entries, a used event gets dummy
// rectangles and leaves the cursors alone, and other event types replay the recorded rectangles.
constexpr int32_t kLayoutEvent = 8, kUsedEvent = 12;

// Halves to the even neighbour.
float Round(float v)
{
    // nearbyint follows the current floating-point rounding mode, so the rule above holds in the
    // default mode: 2.5 gives 2 and 3.5 gives 4.
    return std::nearbyint(v);
}

float Lerp(float a, float b, float t)
{
    // Without the limit a t outside 0 to 1 would push the size past the child's own minimum or
    // maximum.
    t = std::clamp(t, 0.0f, 1.0f);
    return a + (b - a) * t;
}

// With v 50, lo 80 and hi 60 the inner max gives 80 and the outer min gives 60. std::clamp has
// undefined behaviour for such a range.
float Clamp(float v, float lo, float hi)
{
    // Not std::clamp: a range whose maximum is below its minimum gives the
    // maximum, as the measurement can leave one.
    return std::min(std::max(v, lo), hi);
}

// For requests made while an event is being handled: having no current event raises a null
// reference here, whereas InLayoutEvent accepts it.
int32_t CurrentEventType()
{
    Event* e = Event::get_current();
    if (e == nullptr)
        script::RaiseNullReference(nullptr);
    return e->get_type();
}

// Lets the groups and sizers use m_Style without a null test, since a missing style becomes the
// shared none style.
GUIStyle* NoneIfNull(GUIStyle* s)
{
    return s != nullptr ? s : GUIStyle::get_none();
}

// Spaces are recognised by the identity of their style object, not by its content. The null test
// matters before get_spaceStyle has run: s_SpaceStyle is still null then, and an entry without a
// style would otherwise match it.
bool IsSpace(GUILayoutEntry* e)
{
    return e->m_Style == GUILayoutUtility::s_SpaceStyle && e->m_Style != nullptr;
}

// Widens byte by byte into UTF-16 units, which is right for ASCII only; a multi-byte UTF-8
// character would turn into several wrong ones.
void AppendAscii(std::u16string& out, const std::string& text)
{
    out.append(text.begin(), text.end());
}

// %g keeps six significant digits and drops trailing zeros: 100 prints as "100", 0.5 as "0.5" and
// 1234567 as "1.23457e+06". The longest result fits well within the buffer.
std::string Number(float v)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", double(v));
    return buffer;
}
} // namespace

// ---- options ----

GUILayoutOption* GUILayoutOption::New(int32_t optionType, script::Object* optionValue)
{
    auto* o = script::New<GUILayoutOption>();
    o->Construct(optionType, optionValue);
    return o;
}

// The value is boxed as a float and must be read back with FloatValue; IntValue would raise an
// invalid cast on it.
GUILayoutOption* GUILayoutOption::Float(int32_t optionType, float v)
{
    return New(optionType, script::Box(script::ClassOf<float>(), &v));
}

GUILayoutOption* GUILayoutOption::Int(int32_t optionType, int32_t v)
{
    return New(optionType, script::Box(script::ClassOf<int32_t>(), &v));
}

// The boxed class must be exactly float. An option holding an int raises an invalid cast rather
// than being converted, so the maker of an option and the case that reads it in ApplyOptions must
// agree on the type.
float GUILayoutOption::FloatValue() const
{
    if (value == nullptr || script::ObjectGetClass(value) != script::ClassOf<float>())
        script::RaiseInvalidCast(value != nullptr ? script::ObjectGetClass(value) : nullptr, script::ClassOf<float>());
    return *static_cast<const float*>(script::Unbox(value));
}

int32_t GUILayoutOption::IntValue() const
{
    if (value == nullptr || script::ObjectGetClass(value) != script::ClassOf<int32_t>())
        script::RaiseInvalidCast(value != nullptr ? script::ObjectGetClass(value) : nullptr,
                                 script::ClassOf<int32_t>());
    return *static_cast<const int32_t*>(script::Unbox(value));
}

// ---- entries ----

void GUILayoutEntry::Construct(float minW, float maxW, float minH, float maxH, GUIStyle* entryStyle)
{
    // Groups and sizers pass 0 for the limits, which their measuring code reads as "not decided
    // yet" and fills in later.
    minWidth = minW;
    maxWidth = maxW;
    minHeight = minH;
    maxHeight = maxH;
    rect = Rect{0, 0, 0, 0};
    set_style(NoneIfNull(entryStyle));
}

// Used for plain entries whose size is known at the time of the request. Unlike Construct, it
// raises on a null style instead of falling back to the none style.
void GUILayoutEntry::ConstructWithOptions(float minW, float maxW, float minH, float maxH, GUIStyle* entryStyle,
                                          GUILayoutOptions options)
{
    minWidth = minW;
    maxWidth = maxW;
    minHeight = minH;
    maxHeight = maxH;
    rect = Rect{0, 0, 0, 0};
    if (entryStyle == nullptr)
        script::RaiseNullReference(nullptr);
    // The style goes first so that the options have the last word: ApplyStyleSettings overwrites
    // both stretch fields, and an ExpandWidth option applied before it would be lost.
    set_style(entryStyle);
    ApplyOptions(options);
}

// Changes the horizontal half of the rectangle and keeps the vertical half, because the two axes
// are placed in separate passes. SetVertical does the reverse.
void GUILayoutEntry::SetHorizontal(float x, float width)
{
    rect = Rect{x, rect.get_y(), width, rect.get_height()};
}

void GUILayoutEntry::SetVertical(float y, float height)
{
    rect = Rect{rect.get_x(), y, rect.get_width(), height};
}

// A fixed size beats the style's stretch flag: a style with fixedWidth 80 and stretchWidth true
// gives stretchWidth 0. The result is a number, not a flag, because groups add up their children's
// values.
void GUILayoutEntry::ApplyStyleSettings(GUIStyle* entryStyle)
{
    stretchWidth = entryStyle->get_fixedWidth() == 0.0f && entryStyle->get_stretchWidth() ? 1 : 0;
    stretchHeight = entryStyle->get_fixedHeight() == 0.0f && entryStyle->get_stretchHeight() ? 1 : 0;
    m_Style = entryStyle;
}

// Options apply in array order, so a later one adjusts an earlier one. Width(80) followed by
// MinWidth(100) ends as 100 to 100, and MinWidth(80) followed by a maximum of 50 ends as 50 to 50.
// A fixed or maximum size also switches stretching off for its axis; a minimum does not.
void GUILayoutEntry::ApplyOptions(GUILayoutOptions options)
{
    if (options.Get() == nullptr)
        return;
    for (int32_t i = 0; i < options.Length(); ++i)
    {
        GUILayoutOption* o = options[i];
        if (o == nullptr)
            script::RaiseNullReference(nullptr);
        switch (o->type)
        {
        case GUILayoutOption::fixedWidth:
            minWidth = maxWidth = o->FloatValue();
            stretchWidth = 0;
            break;
        case GUILayoutOption::fixedHeight:
            minHeight = maxHeight = o->FloatValue();
            stretchHeight = 0;
            break;
        case GUILayoutOption::minWidth:
            minWidth = o->FloatValue();
            if (maxWidth < minWidth)
                maxWidth = minWidth;
            break;
        case GUILayoutOption::maxWidth:
            maxWidth = o->FloatValue();
            if (minWidth > maxWidth)
                minWidth = maxWidth;
            stretchWidth = 0;
            break;
        case GUILayoutOption::minHeight:
            minHeight = o->FloatValue();
            if (maxHeight < minHeight)
                maxHeight = minHeight;
            break;
        case GUILayoutOption::maxHeight:
            maxHeight = o->FloatValue();
            if (minHeight > maxHeight)
                minHeight = maxHeight;
            stretchHeight = 0;
            break;
        // Stretch values are read as ints and act as weights: an entry with 2 takes twice the
        // surplus of an entry with 1 when a group shares out spare room.
        case GUILayoutOption::stretchWidth: stretchWidth = o->IntValue(); break;
        case GUILayoutOption::stretchHeight: stretchHeight = o->IntValue(); break;
        default: break;
        }
    }
    // Repairs a pair that came in out of order, such as 120 to 100, which becomes 120 to 120. A
    // maximum of 0 is left alone because groups and sizers take it to mean that no limit was
    // given.
    if (maxWidth != 0.0f && maxWidth < minWidth)
        maxWidth = minWidth;
    if (maxHeight != 0.0f && maxHeight < minHeight)
        maxHeight = minHeight;
}

// Builds a line such as "box GUILayoutEntry (0 - 100, 0 - 20) - W: 100-100+, H: 20-20" for a style
// named box, where "+" marks an axis that stretches. The class name comes from the object itself,
// so groups and sizers print their own.
std::u16string GUILayoutEntry::EntryLine()
{
    std::u16string line(size_t(std::max(s_Indent, 0)), u' ');
    script::String* name = m_Style != nullptr ? m_Style->get_name() : nullptr;
    if (name != nullptr)
        line.append(script::StringChars(name), script::StringChars(name) + script::StringLength(name));
    // Appended piece by piece: GCC 12 misreads chains of string additions.
    std::string text;
    for (const std::string& piece :
         {std::string(" "), std::string(script::ClassGetName(script::ObjectGetClass(this))), std::string(" ("),
          Number(rect.get_x()), std::string(" - "), Number(rect.get_x() + rect.get_width()), std::string(", "),
          Number(rect.get_y()), std::string(" - "), Number(rect.get_y() + rect.get_height()), std::string(") - W: "),
          Number(minWidth), std::string("-"), Number(maxWidth), std::string(stretchWidth != 0 ? "+" : ""),
          std::string(", H: "), Number(minHeight), std::string("-"), Number(maxHeight),
          std::string(stretchHeight != 0 ? "+" : "")})
        text.append(piece);
    AppendAscii(line, text);
    return line;
}

script::String* GUILayoutEntry::ToString()
{
    std::u16string line = EntryLine();
    return script::StringNewUTF16(line.data(), int32_t(line.size()));
}

// ---- groups ----

void GUILayoutGroup::Construct()
{
    entries = script::List<GUILayoutEntry*>::New();
    // The margin must exist before the base Construct assigns the style; ApplyStyleSettings
    // returns early without it and the style's margins would not be copied.
    margin = script::New<RectOffset>();
    margin->Construct();
    ResetGroupFields();
    GUILayoutEntry::Construct(0, 0, 0, 0, GUIStyle::get_none());
}

// Brings a spare group back to the state Construct leaves, while keeping its list and margin
// objects. A field added to the group needs a reset here or in ResetGroupFields, or a recycled
// group will carry the value from its former use.
void GUILayoutGroup::Reconstruct()
{
    entries->Clear();
    margin->set_left(0);
    margin->set_right(0);
    margin->set_top(0);
    margin->set_bottom(0);
    // CalcWidth and CalcHeight add to these counts, so leftovers from an earlier tree would
    // distort the new one.
    stretchWidth = stretchHeight = 0;
    ResetGroupFields();
    GUILayoutEntry::Construct(0, 0, 0, 0, GUIStyle::get_none());
}

void GUILayoutGroup::ResetGroupFields()
{
    isVertical = true;
    resetCoords = false;
    spacing = 0;
    // Layout tests for -1 to tell an ordinary tree from a window's; BeginWindow overwrites it
    // after the group is made.
    windowID = -1;
    cursor = 0;
    stretchableCountX = stretchableCountY = 100;
    heightOptionGiven = widthOptionGiven = false;
    // Placeholders: the measuring passes replace these values as soon as the group has a child. In
    // an empty group they stay equal, which gives a blend factor of 0 in SetHorizontal.
    childMinWidth = childMaxWidth = childMinHeight = childMaxHeight = 100;
}

void GUILayoutGroup::ApplyStyleSettings(GUIStyle* groupStyle)
{
    GUILayoutEntry::ApplyStyleSettings(groupStyle);
    if (margin == nullptr)
        return; // still constructing: the margins follow with the style's next assignment
    // The values are copied into the group's own RectOffset rather than sharing the style's.
    // CalcWidth and CalcHeight may write to the group's margin, and a shared object would change
    // the style for its other users.
    RectOffset* m = groupStyle->get_margin();
    margin->set_left(m->get_left());
    margin->set_right(m->get_right());
    margin->set_top(m->get_top());
    margin->set_bottom(m->get_bottom());
}

void GUILayoutGroup::ApplyOptions(GUILayoutOptions options)
{
    if (options.Get() == nullptr)
        return;
    // The base pass raises on a null option, which is why the loop below can read o->type without
    // testing it again.
    GUILayoutEntry::ApplyOptions(options);
    for (int32_t i = 0; i < options.Length(); ++i)
    {
        GUILayoutOption* o = options[i];
        switch (o->type)
        {
        case GUILayoutOption::fixedWidth:
        case GUILayoutOption::minWidth:
        case GUILayoutOption::maxWidth: widthOptionGiven = true; break;
        case GUILayoutOption::fixedHeight:
        case GUILayoutOption::minHeight:
        case GUILayoutOption::maxHeight: heightOptionGiven = true; break;
        case GUILayoutOption::spacing: spacing = float(o->IntValue()); break;
        default: break;
        }
    }
}

// Replays the recorded entries in request order, which works only if the script makes the same
// requests as in the layout event. With 3 entries recorded, requests 0, 1 and 2 succeed and the
// next raises with the cursor still at 3.
GUILayoutEntry* GUILayoutGroup::GetNext()
{
    if (cursor < entries->get_Count())
        return entries->get_Item(cursor++);
    Event* e = Event::get_current();
    std::string text = "GUILayout: request ";
    text.append(std::to_string(cursor)).append(" of a group that recorded ");
    text.append(std::to_string(entries->get_Count())).append(" entries (event type ");
    text.append(std::to_string(e != nullptr ? e->get_rawType() : -1));
    text.append("): this event made more requests than the layout event.");
    // Control ends here without a return value, so this counts on RaiseArgument not coming back.
    script::RaiseArgument(text.c_str(), nullptr);
}

// Measures the children first, then derives this group's minimum, maximum and stretch. Run it once
// per recorded tree: a second run would find the maxWidth left by the first, take it for a given
// limit and set stretchWidth to 0.
void GUILayoutGroup::CalcWidth()
{
    const int32_t count = entries->get_Count();
    if (count == 0)
    {
        // An empty group is as wide as its style's padding, whatever limits it had before.
        // LayoutSingleGroup saves the limits beforehand, so an empty area of 200 still comes out
        // 200 wide.
        minWidth = maxWidth = float(m_Style->get_padding()->get_horizontal());
        return;
    }
    childMinWidth = childMaxWidth = 0;
    stretchableCountX = 0;
    int32_t left = 0, right = 0;
    // Stacked children share the width, so the widest one decides. left and right become the
    // smallest margins found, the part common to the children.
    if (isVertical)
    {
        bool first = true;
        for (GUILayoutEntry* child : *entries)
        {
            child->CalcWidth();
            RectOffset* m = child->get_margin();
            if (IsSpace(child))
            {
                // A space adds its stretch but neither width nor margins; its margins would
                // otherwise enter the minimum taken below.
                stretchableCountX += child->stretchWidth;
                continue;
            }
            if (first)
            {
                left = m->get_left();
                right = m->get_right();
                first = false;
            }
            else
            {
                left = std::min(m->get_left(), left);
                right = std::min(m->get_right(), right);
            }
            childMinWidth = std::max(child->minWidth + float(m->get_horizontal()), childMinWidth);
            childMaxWidth = std::max(child->maxWidth + float(m->get_horizontal()), childMaxWidth);
            stretchableCountX += child->stretchWidth;
        }
        // Takes the common margin off again. A child of 100 with margins 4 and 4 needs 108, and
        // one of 98 with margins 10 and 10 needs 118; with a common 4 on each side the content is
        // 118 - 8 = 110.
        childMinWidth -= float(left + right);
        childMaxWidth -= float(left + right);
    }
    else
    {
        int32_t lastMargin = 0;
        bool first = true;
        for (GUILayoutEntry* child : *entries)
        {
            child->CalcWidth();
            RectOffset* m = child->get_margin();
            if (IsSpace(child))
            {
                // A space adds its bare size and leaves lastMargin untouched, so the neighbours'
                // margins still meet across it. Margins of 4 and 10 around a space of 20 give 20 +
                // 10, not 20 + 4 + 10.
                childMinWidth += child->minWidth;
                childMaxWidth += child->maxWidth;
                stretchableCountX += child->stretchWidth;
                continue;
            }
            // Neighbouring margins overlap instead of adding up: a right margin of 4 next to a
            // left margin of 10 leaves a gap of 10. The first child gets no gap, as its left
            // margin belongs to the group's outer edge.
            const float gap = first ? 0.0f : float(std::max(lastMargin, m->get_left()));
            first = false;
            childMinWidth += child->minWidth + spacing + gap;
            childMaxWidth += child->maxWidth + spacing + gap;
            lastMargin = m->get_right();
            stretchableCountX += child->stretchWidth;
        }
        // The loop added spacing after the last child too; this removes the surplus one.
        childMinWidth -= spacing;
        childMaxWidth -= spacing;
        left = entries->get_Item(0)->get_margin()->get_left();
        right = lastMargin;
    }
    // The outer margins are used in one of two ways. The first branch keeps them inside the group,
    // where they overlap with the padding (padding 10 and margin 4 give 10). The other hands them
    // to the group's own margin, for the parent to apply; the paddings then stay 0.
    float leftPadding = 0, rightPadding = 0;
    if (m_Style != GUIStyle::get_none() || heightOptionGiven)
    {
        RectOffset* padding = m_Style->get_padding();
        leftPadding = float(std::max(padding->get_left(), left));
        rightPadding = float(std::max(padding->get_right(), right));
    }
    else
    {
        margin->set_left(left);
        margin->set_right(right);
    }
    // A given minimum can be raised here but not lowered: the group does not report less than its
    // children need.
    minWidth = std::max(minWidth, leftPadding + childMinWidth + rightPadding);
    // Zero means no width limit was given, so the group takes its maximum from the children and
    // can stretch if they or its style do. With a limit already set, it does not stretch.
    if (maxWidth == 0.0f)
    {
        stretchWidth += stretchableCountX + (m_Style->get_stretchWidth() ? 1 : 0);
        maxWidth = leftPadding + childMaxWidth + rightPadding;
    }
    else
        stretchWidth = 0;
    maxWidth = std::max(maxWidth, minWidth);
    // Last on purpose: a style's fixed width overrides the options, the children and the
    // stretching worked out above.
    if (m_Style->get_fixedWidth() != 0.0f)
    {
        minWidth = maxWidth = m_Style->get_fixedWidth();
        stretchWidth = 0;
    }
}

// The counterpart of CalcWidth with the axes swapped: here the horizontal group takes the tallest
// child and the vertical one adds up. It must run after SetHorizontal on the same tree, because a
// word-wrapping child measures its height from the width it was given.
void GUILayoutGroup::CalcHeight()
{
    const int32_t count = entries->get_Count();
    if (count == 0)
    {
        minHeight = maxHeight = float(m_Style->get_padding()->get_vertical());
        return;
    }
    childMinHeight = childMaxHeight = 0;
    stretchableCountY = 0;
    int32_t top = 0, bottom = 0;
    if (!isVertical)
    {
        bool first = true;
        for (GUILayoutEntry* child : *entries)
        {
            child->CalcHeight();
            RectOffset* m = child->get_margin();
            if (IsSpace(child))
            {
                stretchableCountY += child->stretchHeight;
                continue;
            }
            if (first)
            {
                top = m->get_top();
                bottom = m->get_bottom();
                first = false;
            }
            else
            {
                top = std::min(m->get_top(), top);
                bottom = std::min(m->get_bottom(), bottom);
            }
            // A horizontal group takes its children's heights without margins.
            childMinHeight = std::max(child->minHeight, childMinHeight);
            childMaxHeight = std::max(child->maxHeight, childMaxHeight);
            stretchableCountY += child->stretchHeight;
        }
    }
    else
    {
        int32_t lastMargin = 0;
        bool first = true;
        for (GUILayoutEntry* child : *entries)
        {
            child->CalcHeight();
            RectOffset* m = child->get_margin();
            if (IsSpace(child))
            {
                childMinHeight += child->minHeight;
                childMaxHeight += child->maxHeight;
                stretchableCountY += child->stretchHeight;
                continue;
            }
            // The same overlap as in CalcWidth: a bottom margin of 6 above a top margin of 4
            // leaves 6 between the two children.
            const float gap = first ? 0.0f : float(std::max(lastMargin, m->get_top()));
            first = false;
            childMinHeight += child->minHeight + spacing + gap;
            childMaxHeight += child->maxHeight + spacing + gap;
            lastMargin = m->get_bottom();
            stretchableCountY += child->stretchHeight;
        }
        childMinHeight -= spacing;
        childMaxHeight -= spacing;
        top = entries->get_Item(0)->get_margin()->get_top();
        bottom = lastMargin;
    }
    float topPadding = 0, bottomPadding = 0;
    if (m_Style != GUIStyle::get_none() || widthOptionGiven)
    {
        RectOffset* padding = m_Style->get_padding();
        topPadding = float(std::max(padding->get_top(), top));
        bottomPadding = float(std::max(padding->get_bottom(), bottom));
    }
    else
    {
        margin->set_top(top);
        margin->set_bottom(bottom);
    }
    minHeight = std::max(minHeight, topPadding + childMinHeight + bottomPadding);
    // As with the width, a maximum of 0 stands for no given limit and lets the children's
    // stretching pass up to the parent.
    if (maxHeight == 0.0f)
    {
        stretchHeight += stretchableCountY + (m_Style->get_stretchHeight() ? 1 : 0);
        maxHeight = topPadding + childMaxHeight + bottomPadding;
    }
    else
        stretchHeight = 0;
    maxHeight = std::max(maxHeight, minHeight);
    if (m_Style->get_fixedHeight() != 0.0f)
    {
        minHeight = maxHeight = m_Style->get_fixedHeight();
        stretchHeight = 0;
    }
}

// Places the group, then its children from the top down. It uses the child sums and stretch count
// left by CalcWidth, so that must have run on the same entries first.
void GUILayoutGroup::SetHorizontal(float x, float width)
{
    GUILayoutEntry::SetHorizontal(x, width);
    // With resetCoords the children count from 0, the group's own left edge, instead of from the
    // coordinates the group itself is placed in.
    float start = resetCoords ? 0.0f : x;
    RectOffset* padding = m_Style->get_padding();
    const int32_t count = entries->get_Count();
    if (isVertical)
    {
        if (m_Style != GUIStyle::get_none())
        {
            for (GUILayoutEntry* child : *entries)
            {
                RectOffset* m = child->get_margin();
                const float left = float(std::max(m->get_left(), padding->get_left()));
                const float right = float(std::max(m->get_right(), padding->get_right()));
                // Margin and padding overlap here too. In a group 200 wide with padding 10 and a
                // child margin of 4, the child gets 200 - 10 - 10 = 180. A stretching child takes
                // all of it, while another stays within its limits and keeps to the left.
                const float available = width - right - left;
                child->SetHorizontal(start + left, child->stretchWidth != 0
                                                       ? available
                                                       : Clamp(available, child->minWidth, child->maxWidth));
            }
        }
        else
        {
            // Undoes the common margin that CalcWidth moved to the group, so each child can apply
            // its full own margin. A group at x 4, 110 wide with margins of 4, starts again from 0
            // with 118; a child with margins of 10 lands at 10 and gets 98.
            start -= float(margin->get_left());
            width += float(margin->get_horizontal());
            for (GUILayoutEntry* child : *entries)
            {
                RectOffset* m = child->get_margin();
                const float available = width - float(m->get_horizontal());
                child->SetHorizontal(start + float(m->get_left()),
                                     child->stretchWidth != 0 ? available
                                                              : Clamp(available, child->minWidth, child->maxWidth));
            }
        }
        return;
    }
    // Reserves the outer edges before sharing out the width, using the larger of the padding and
    // the end child's margin. With the none style the parent has already allowed for the group's
    // margin.
    if (m_Style != GUIStyle::get_none())
    {
        float left = float(padding->get_left()), right = float(padding->get_right());
        if (count > 0)
        {
            left = std::max(left, float(entries->get_Item(0)->get_margin()->get_left()));
            right = std::max(right, float(entries->get_Item(count - 1)->get_margin()->get_right()));
        }
        start += left;
        width -= left + right;
    }
    width -= spacing * float(count - 1);
    // How far the children sit between their minimum and maximum. Children of 50 to 100 and 50 to
    // 150 in a width of 175 give (175 - 100) / (250 - 100) = 0.5, so they get 75 and 100. The
    // equality test avoids dividing by zero.
    const float t = childMinWidth == childMaxWidth
                        ? 0.0f
                        : std::clamp((width - childMinWidth) / (childMaxWidth - childMinWidth), 0.0f, 1.0f);
    // Room beyond the children's maximum goes to the stretching ones by weight. With a maximum of
    // 250, a width of 290 and two children of weight 1, each gets 20 more. If nothing stretches,
    // the rest stays empty.
    const float extra = width > childMaxWidth && stretchableCountX > 0
                            ? (width - childMaxWidth) / float(stretchableCountX)
                            : 0.0f;
    int32_t lastMargin = 0;
    bool first = true;
    for (GUILayoutEntry* child : *entries)
    {
        const float size = Lerp(child->minWidth, child->maxWidth, t) + extra * float(child->stretchWidth);
        if (!IsSpace(child))
        {
            const int32_t left = child->get_margin()->get_left();
            // Repeats the gap rule of CalcWidth. The two must agree, or the children would not
            // fill the measured width.
            start += float(std::max(lastMargin, first ? 0 : left));
            first = false;
            lastMargin = child->get_margin()->get_right();
        }
        // Only the rectangle handed to the child is rounded; start keeps its fraction, so errors
        // do not add up. Three children of 33.33 start at 0, 33 and 67.
        child->SetHorizontal(Round(start), Round(size));
        start += size + spacing;
    }
}

// The counterpart of SetHorizontal with the axes swapped, working from the sums CalcHeight left.
void GUILayoutGroup::SetVertical(float y, float height)
{
    GUILayoutEntry::SetVertical(y, height);
    const int32_t count = entries->get_Count();
    // The code below reads the first and last entry without a test of its own, so an empty group
    // must leave here.
    if (count == 0)
        return;
    float start = resetCoords ? 0.0f : y;
    RectOffset* padding = m_Style->get_padding();
    if (!isVertical)
    {
        if (m_Style != GUIStyle::get_none())
        {
            for (GUILayoutEntry* child : *entries)
            {
                RectOffset* m = child->get_margin();
                const float top = float(std::max(m->get_top(), padding->get_top()));
                const float bottom = float(std::max(m->get_bottom(), padding->get_bottom()));
                const float available = height - bottom - top;
                child->SetVertical(start + top, child->stretchHeight != 0
                                                    ? available
                                                    : Clamp(available, child->minHeight, child->maxHeight));
            }
        }
        else
        {
            // Gives the group's margin back before each child takes its own, as SetHorizontal does
            // for the other axis.
            start -= float(margin->get_top());
            height += float(margin->get_vertical());
            for (GUILayoutEntry* child : *entries)
            {
                RectOffset* m = child->get_margin();
                const float available = height - float(m->get_vertical());
                child->SetVertical(start + float(m->get_top()),
                                   child->stretchHeight != 0 ? available
                                                             : Clamp(available, child->minHeight, child->maxHeight));
            }
        }
        return;
    }
    if (m_Style != GUIStyle::get_none())
    {
        float top = float(padding->get_top()), bottom = float(padding->get_bottom());
        top = std::max(top, float(entries->get_Item(0)->get_margin()->get_top()));
        bottom = std::max(bottom, float(entries->get_Item(count - 1)->get_margin()->get_bottom()));
        start += top;
        height -= top + bottom;
    }
    height -= spacing * float(count - 1);
    // The blend factor again: children of 20 to 40 and 20 to 60 in a height of 70 give (70 - 40) /
    // (100 - 40) = 0.5, so they get 30 and 40.
    const float t = childMinHeight == childMaxHeight
                        ? 0.0f
                        : std::clamp((height - childMinHeight) / (childMaxHeight - childMinHeight), 0.0f, 1.0f);
    const float extra = height > childMaxHeight && stretchableCountY > 0
                            ? (height - childMaxHeight) / float(stretchableCountY)
                            : 0.0f;
    int32_t lastMargin = 0;
    bool first = true;
    for (GUILayoutEntry* child : *entries)
    {
        const float size = Lerp(child->minHeight, child->maxHeight, t) + extra * float(child->stretchHeight);
        if (!IsSpace(child))
        {
            const int32_t top = child->get_margin()->get_top();
            start += float(std::max(lastMargin, first ? 0 : top));
            first = false;
            lastMargin = child->get_margin()->get_bottom();
        }
        // Rounds the child's rectangle but not the running position, for the same reason as in
        // SetHorizontal.
        child->SetVertical(Round(start), Round(size));
        start += size + spacing;
    }
}

// Prints the group's line, then its children between braces. s_Indent is shared by nested calls:
// it goes up by 4 for the children and back down afterwards, which puts the closing brace under
// the start of its own group.
script::String* GUILayoutGroup::ToString()
{
    std::u16string text = EntryLine();
    AppendAscii(text, std::string(" children min height ").append(Number(childMinHeight)).append(" {\n"));
    s_Indent += 4;
    for (GUILayoutEntry* child : *entries)
    {
        script::String* c = child->ToString();
        text.append(script::StringChars(c), script::StringChars(c) + script::StringLength(c));
        text.push_back(u'\n');
    }
    s_Indent -= 4;
    text.append(size_t(std::max(s_Indent, 0)), u' ');
    text.push_back(u'}');
    return script::StringNewUTF16(text.data(), int32_t(text.size()));
}

// ---- sizers ----

void GUIWordWrapSizer::Construct(GUIStyle* entryStyle, GUIContent* content, GUILayoutOptions options)
{
    GUILayoutEntry::Construct(0, 0, 0, 0, entryStyle);
    if (m_Content == nullptr) // a spare sizer keeps its own
        m_Content = script::New<GUIContent>();
    // Measuring happens after the request has returned, so the sizer keeps its own content instead
    // of the caller's object, which may hold another text by then.
    m_Content->ConstructCopy(content);
    ApplyOptions(options);
    // CalcHeight overwrites minHeight and maxHeight, so the limits from the options are saved
    // apart. Zero means that side was not given.
    forcedMinHeight = minHeight;
    forcedMaxHeight = maxHeight;
}

// Fills in only the limits the options left at 0, so a given width survives and text is not
// measured when both are known.
void GUIWordWrapSizer::CalcWidth()
{
    if (minWidth != 0.0f && maxWidth != 0.0f)
        return;
    float lo = 0, hi = 0;
    m_Style->CalcMinMaxWidth(m_Content, &lo, &hi);
    if (minWidth == 0.0f)
        minWidth = lo;
    if (maxWidth == 0.0f)
        maxWidth = hi;
}

void GUIWordWrapSizer::CalcHeight()
{
    if (forcedMinHeight != 0.0f && forcedMaxHeight != 0.0f)
        return;
    // Needs the width SetHorizontal has stored in rect. Before that it is 0, and the height would
    // be worked out for the wrong width.
    const float height = m_Style->CalcHeight(m_Content, rect.get_width());
    minHeight = forcedMinHeight != 0.0f ? forcedMinHeight : height;
    maxHeight = forcedMaxHeight != 0.0f ? forcedMaxHeight : height;
}

// Finds one size range for a button, then multiplies it up to the grid. A fixed size in the style
// comes first, then the options' limits divided by columns or rows, then the largest content.
void GUIGridSizer::Construct(script::ArrayOf<GUIContent*> contents, int32_t columns, GUIStyle* buttonStyle,
                             GUILayoutOptions options)
{
    // Here -1 marks a button limit that is still undecided, as opposed to 0, which marks an entry
    // limit the options did not give.
    minButtonWidth = maxButtonWidth = minButtonHeight = maxButtonHeight = -1;
    GUILayoutEntry::Construct(0, 0, 0, 0, GUIStyle::get_none());
    if (contents.Get() == nullptr || buttonStyle == nullptr)
        script::RaiseNullReference(nullptr);
    m_Count = contents.Length();
    xCount = columns;
    // The base was constructed with the none style; this takes over the button style's stretching
    // and style. The options follow so that they can override it.
    ApplyStyleSettings(buttonStyle);
    ApplyOptions(options);
    // Leaving here keeps the divisions below from running with no columns or no rows. The grid
    // then has just the limits its options gave.
    if (xCount == 0 || m_Count == 0)
        return;
    RectOffset* m = buttonStyle->get_margin();
    // Three columns with side margins of 4 and 6 have two gaps of 6, so 12 in all. A given width
    // of 312 then leaves (312 - 12) / 3 = 100 for a button.
    const float horizontalSpacing = float(std::max(m->get_left(), m->get_right()) * (xCount - 1));
    const float verticalSpacing = float(std::max(m->get_top(), m->get_bottom()) * (get_rows() - 1));
    if (buttonStyle->get_fixedWidth() != 0.0f)
        minButtonWidth = maxButtonWidth = buttonStyle->get_fixedWidth();
    if (buttonStyle->get_fixedHeight() != 0.0f)
        minButtonHeight = maxButtonHeight = buttonStyle->get_fixedHeight();
    if (minButtonWidth == -1.0f)
    {
        if (minWidth != 0.0f)
            minButtonWidth = (minWidth - horizontalSpacing) / float(xCount);
        if (maxWidth != 0.0f)
            maxButtonWidth = (maxWidth - horizontalSpacing) / float(xCount);
    }
    if (minButtonHeight == -1.0f)
    {
        if (minHeight != 0.0f)
            minButtonHeight = (minHeight - verticalSpacing) / float(get_rows());
        if (maxHeight != 0.0f)
            maxButtonHeight = (maxHeight - verticalSpacing) / float(get_rows());
    }
    // Measuring the contents is skipped when the style and the options have already settled all
    // four limits.
    if (minButtonWidth == -1.0f || maxButtonWidth == -1.0f || minButtonHeight == -1.0f ||
        maxButtonHeight == -1.0f)
    {
        float largestWidth = 0, largestHeight = 0;
        for (int32_t i = 0; i < m_Count; ++i)
        {
            const Vector2 size = buttonStyle->CalcSize(contents[i]);
            largestWidth = std::max(largestWidth, size.x);
            largestHeight = std::max(largestHeight, size.y);
        }
        // The content size fills a missing limit without crossing the other one: for content 100
        // wide and a maximum of 80, the minimum becomes 80. The minimum is settled first, since
        // the maximum below compares against it.
        if (minButtonWidth == -1.0f)
            minButtonWidth =
                maxButtonWidth != -1.0f ? std::min(largestWidth, maxButtonWidth) : largestWidth;
        if (maxButtonWidth == -1.0f)
            maxButtonWidth =
                minButtonWidth != -1.0f ? std::max(largestWidth, minButtonWidth) : largestWidth;
        if (minButtonHeight == -1.0f)
            minButtonHeight =
                maxButtonHeight != -1.0f ? std::min(largestHeight, maxButtonHeight) : largestHeight;
        if (maxButtonHeight == -1.0f)
        {
            // With no height option maxHeight is 0 here, so it picks up the button minimum and
            // passes it on. It is worked out anew for the whole grid below.
            if (minButtonHeight != -1.0f)
                maxHeight = std::max(maxHeight, minButtonHeight);
            maxButtonHeight = maxHeight;
        }
    }
    // The reverse of the division above: buttons 100 wide in three columns with 12 of spacing give
    // 312 again.
    minWidth = minButtonWidth * float(xCount) + horizontalSpacing;
    maxWidth = maxButtonWidth * float(xCount) + horizontalSpacing;
    minHeight = minButtonHeight * float(get_rows()) + verticalSpacing;
    maxHeight = maxButtonHeight * float(get_rows()) + verticalSpacing;
}

Rect GUIGridSizer::GetRect(script::ArrayOf<GUIContent*> contents, int32_t columns, GUIStyle* buttonStyle,
                           GUILayoutOptions options)
{
    const int32_t type = CurrentEventType();
    if (type == kUsedEvent)
        return kDummyRect;
    if (type == kLayoutEvent)
    {
        // Grid sizers are made new each time. SpareTree does not collect them, so there is no
        // spare list to draw from.
        auto* sizer = script::New<GUIGridSizer>();
        sizer->Construct(contents, columns, buttonStyle, options);
        GUILayoutUtility::s_Current->topLevel->Add(sizer);
        return Rect{0, 0, 0, 0};
    }
    return GUILayoutUtility::s_Current->topLevel->GetNext()->rect;
}

// ---- the layout utility ----

void GUILayoutUtility::LayoutCache::Construct()
{
    topLevel = script::New<GUILayoutGroup>();
    topLevel->Construct();
    layoutGroups = script::List<GUILayoutGroup*>::New();
    windows = script::New<GUILayoutGroup>();
    windows->Construct();
    // The root group lies at the bottom of the stack, so closing the last nested group brings
    // topLevel back to it.
    layoutGroups->Add(topLevel);
}

void GUILayoutUtility::StaticConstruct()
{
    s_StoredLayouts = script::Dictionary<int32_t, LayoutCache*>::New();
    s_StoredWindows = script::Dictionary<int32_t, LayoutCache*>::New();
    // s_Current is an object of its own, not one of the stored caches. SelectLayoutCache copies a
    // cache's references into it.
    s_Current = script::New<LayoutCache>();
    s_Current->Construct();
    s_SpareGroups = script::List<GUILayoutEntry*>::New();
    s_SpareEntries = script::List<GUILayoutEntry*>::New();
    s_SpareSizers = script::List<GUILayoutEntry*>::New();
}

// Finds or makes the owner's cache and points s_Current at its trees. The stored cache keeps the
// root group, while s_Current->topLevel moves as groups open and close, so selecting again starts
// from the root. The layoutGroups list is shared by both.
GUILayoutUtility::LayoutCache* GUILayoutUtility::SelectLayoutCache(int32_t instanceID, bool isWindow)
{
    // The maps and s_Current are built by the static constructor, so the class must be initialised
    // before they are read.
    script::ClassInit(script::ClassOf<GUILayoutUtility>());
    script::Dictionary<int32_t, LayoutCache*>* map = isWindow ? s_StoredWindows : s_StoredLayouts;
    LayoutCache* cache = nullptr;
    if (!map->TryGetValue(instanceID, cache) || cache == nullptr)
    {
        // A new owner: the caches of destroyed components go first, so
        // scenes that come and go do not grow the map.
        if (!isWindow)
            RemoveLayoutsOf([](int32_t id) { return ZazavEngine::Object::DoesObjectWithInstanceIDExist(id); });
        cache = script::New<LayoutCache>();
        cache->Construct();
        map->set_Item(instanceID, cache);
    }
    s_Current->topLevel = cache->topLevel;
    s_Current->layoutGroups = cache->layoutGroups;
    s_Current->windows = cache->windows;
    return cache;
}

namespace
{
// Past this many spares of a kind, or this deep a nesting, spent entries
// are left to the collector.
constexpr int32_t kMaxSpares = 1024;
// Also bounds the recursion of SpareTree on a very deep tree.
constexpr int kMaxSpareDepth = 64;

// m_Spare keeps an entry from getting into a list twice, which would later hand the same object to
// two requests. Clearing the style means a waiting spare does not hold on to it.
void Spare(script::List<GUILayoutEntry*>* spares, GUILayoutEntry* entry)
{
    if (spares == nullptr || entry->m_Spare || spares->get_Count() >= kMaxSpares)
        return;
    entry->m_Spare = true;
    entry->m_Style = nullptr;
    spares->Add(entry);
}

// A spent tree into the spares; only the layout utility's own classes (a
// sizer of another kind is not made new by these paths).
void SpareTree(GUILayoutGroup* group, int depth)
{
    if (group == nullptr || group->m_Spare || depth > kMaxSpareDepth)
        return;
    script::Class* groupClass = script::ClassOf<GUILayoutGroup>();
    script::Class* entryClass = script::ClassOf<GUILayoutEntry>();
    script::Class* sizerClass = script::ClassOf<GUIWordWrapSizer>();
    script::List<GUILayoutEntry*>* entries = group->entries;
    for (int32_t i = 0; entries != nullptr && i < entries->get_Count(); ++i)
    {
        GUILayoutEntry* child = entries->get_Item(i);
        if (child == nullptr)
            continue;
        // The class must match exactly, not merely derive from one of these: TakeSpare casts
        // without a check, so each list may hold only its own class.
        script::Class* k = script::ObjectGetClass(child);
        if (k == groupClass)
            SpareTree(static_cast<GUILayoutGroup*>(child), depth + 1);
        else if (k == entryClass)
            Spare(GUILayoutUtility::s_SpareEntries, child);
        else if (k == sizerClass)
            Spare(GUILayoutUtility::s_SpareSizers, child);
    }
    if (script::ObjectGetClass(group) != groupClass || entries == nullptr || group->margin == nullptr)
        return;
    // Drops the references to the children, which may by now be spares themselves and soon belong
    // to another tree.
    entries->Clear();
    Spare(GUILayoutUtility::s_SpareGroups, group);
}

// Takes from the end, so no other item has to move. Only the spare mark is reset; the other fields
// still hold old values, and the caller must construct the entry before using it.
template <class T> T* TakeSpare(script::List<GUILayoutEntry*>* spares)
{
    if (spares == nullptr || spares->get_Count() == 0)
        return nullptr;
    const int32_t last = spares->get_Count() - 1;
    auto* entry = static_cast<T*>(spares->get_Item(last));
    spares->RemoveAt(last);
    entry->m_Spare = false;
    return entry;
}

GUILayoutGroup* NewGroup()
{
    if (GUILayoutGroup* group = TakeSpare<GUILayoutGroup>(GUILayoutUtility::s_SpareGroups))
    {
        group->Reconstruct();
        return group;
    }
    auto* group = script::New<GUILayoutGroup>();
    group->Construct();
    return group;
}

// Unlike NewGroup, this returns an entry that is not constructed; the callers follow with
// ConstructWithOptions.
GUILayoutEntry* NewEntry()
{
    GUILayoutEntry* entry = TakeSpare<GUILayoutEntry>(GUILayoutUtility::s_SpareEntries);
    return entry != nullptr ? entry : script::New<GUILayoutEntry>();
}

// Starts an empty tree for a layout event. Cache and s_Current are both updated: the cache so that
// later events find the tree, s_Current so that the coming requests go into it.
void FreshTree(GUILayoutUtility::LayoutCache* cache)
{
    GUILayoutUtility::LayoutCache* current = GUILayoutUtility::s_Current;
    // The last layout event's tree is spent: nothing reads it past this one.
    GUILayoutGroup* spentTop = cache->topLevel;
    GUILayoutGroup* spentWindows = cache->windows;
    GUILayoutGroup* top = NewGroup();
    cache->topLevel = current->topLevel = top;
    cache->layoutGroups->Clear();
    cache->layoutGroups->Add(top);
    current->layoutGroups = cache->layoutGroups;
    GUILayoutGroup* windows = NewGroup();
    cache->windows = current->windows = windows;
    // The old trees are given up last, when neither the cache nor s_Current refers to them any
    // more. No spared group can then be reached as a live one.
    SpareTree(spentTop, 0);
    SpareTree(spentWindows, 0);
}
} // namespace

namespace
{
// The pass's beginning tolerates no current event: it is no layout event.
bool InLayoutEvent()
{
    Event* e = Event::get_current();
    return e != nullptr && e->get_type() == kLayoutEvent;
}
} // namespace

// Selects the owner's trees for the coming requests. Only a layout event replaces them; other
// events keep the recorded trees, whose rectangles they are about to read.
void GUILayoutUtility::Begin(int32_t instanceID)
{
    LayoutCache* cache = SelectLayoutCache(instanceID, false);
    if (InLayoutEvent())
        FreshTree(cache);
}

void GUILayoutUtility::BeginWindow(int32_t windowID, GUIStyle* windowStyle, GUILayoutOptions options)
{
    LayoutCache* cache = SelectLayoutCache(windowID, true);
    if (!InLayoutEvent())
        return;
    FreshTree(cache);
    GUILayoutGroup* top = cache->topLevel;
    // NewGroup has just reset the group, so the style, the ID and then the options are set afresh
    // for each layout event. The ID makes Layout size this tree by its own limits rather than the
    // screen.
    top->set_style(NoneIfNull(windowStyle));
    top->windowID = windowID;
    if (options.Get() != nullptr)
        top->ApplyOptions(options);
}

void GUILayoutUtility::LayoutSingleGroup(GUILayoutGroup* group)
{
    // CalcWidth overwrites the limits, so they are saved first and then applied to the result. An
    // area held to 200 whose children need 260 measures 260, and Clamp brings it back to 200.
    const float minW = group->minWidth, maxW = group->maxWidth;
    group->CalcWidth();
    group->SetHorizontal(group->rect.get_x(), Clamp(group->maxWidth, minW, maxW));
    const float minH = group->minHeight, maxH = group->maxHeight;
    group->CalcHeight();
    group->SetVertical(group->rect.get_y(), Clamp(group->maxHeight, minH, maxH));
}

void GUILayoutUtility::LayoutFreeGroups(GUILayoutGroup* group)
{
    for (GUILayoutEntry* child : *group->entries)
    {
        // The windows group is meant to hold areas, which are groups; an entry of another kind
        // raises an invalid cast.
        auto* area = dynamic_cast<GUILayoutGroup*>(child);
        if (area == nullptr)
            script::RaiseInvalidCast(script::ObjectGetClass(child), script::ClassOf<GUILayoutGroup>());
        LayoutSingleGroup(area);
    }
    // Rewinds the list so that later events fetch the areas from the first one again.
    group->ResetCursor();
}

void GUILayoutUtility::Layout()
{
    GUILayoutGroup* top = s_Current->topLevel;
    // An ordinary tree takes its natural size but at most the screen: 1920 pixels at 2 pixels per
    // point leave 960 points. A window's tree keeps to the limits its options set.
    if (top->windowID == -1)
    {
        const float ppp = GUIUtility::get_pixelsPerPoint();
        top->CalcWidth();
        // Both horizontal steps come before CalcHeight, since wrapped text gets its height from
        // the width placed here.
        top->SetHorizontal(0, std::min(float(Screen::get_width()) / ppp, top->maxWidth));
        top->CalcHeight();
        top->SetVertical(0, std::min(float(Screen::get_height()) / ppp, top->maxHeight));
    }
    else
        LayoutSingleGroup(top);
    LayoutFreeGroups(s_Current->windows);
}

// Unlike Layout, this gives the root the full screen size even when its contents need less, so
// stretching children can fill it.
void GUILayoutUtility::LayoutToScreen()
{
    GUILayoutGroup* top = s_Current->topLevel;
    const float ppp = GUIUtility::get_pixelsPerPoint();
    top->CalcWidth();
    top->SetHorizontal(0, float(Screen::get_width()) / ppp);
    top->CalcHeight();
    top->SetVertical(0, float(Screen::get_height()) / ppp);
    LayoutFreeGroups(s_Current->windows);
}

namespace
{
// Shared by groups and areas, which differ in the parent they are recorded under. A layout event
// records a new group; a used event gets a new one too, so nesting still works without asking for
// a recorded entry. Other events fetch the recorded group.
GUILayoutGroup* OpenGroup(GUILayoutGroup* parent, GUIStyle* groupStyle, GUILayoutOptions options, bool withOptions)
{
    const int32_t type = CurrentEventType();
    GUILayoutGroup* group = nullptr;
    if (type == kLayoutEvent || type == kUsedEvent)
    {
        group = NewGroup();
        group->set_style(NoneIfNull(groupStyle));
        if (withOptions && options.Get() != nullptr)
            group->ApplyOptions(options);
        parent->Add(group);
    }
    else
    {
        group = dynamic_cast<GUILayoutGroup*>(parent->GetNext());
        // Happens when the script's requests differ between events, for example when a label was
        // recorded where a group is now opened.
        if (group == nullptr)
        {
            const std::string text = "GUILayout: a mismatched layout group in event " + std::to_string(type) +
                                     ": the layout event recorded another kind of entry here.";
            script::RaiseArgument(text.c_str(), nullptr);
        }
        // The group's own requests must start from its first entry in each event, not where the
        // last event stopped.
        group->ResetCursor();
    }
    // Pushed on the stack and made the target of further requests; EndLayoutGroup undoes both, so
    // every opening needs one matching end.
    GUILayoutUtility::s_Current->layoutGroups->Add(group);
    GUILayoutUtility::s_Current->topLevel = group;
    return group;
}
} // namespace

GUILayoutGroup* GUILayoutUtility::BeginLayoutGroup(GUIStyle* groupStyle, GUILayoutOptions options)
{
    return OpenGroup(s_Current->topLevel, groupStyle, options, true);
}

GUILayoutGroup* GUILayoutUtility::BeginLayoutArea(GUIStyle* areaStyle)
{
    // An area is recorded under windows rather than the open group, so it takes no room there. It
    // still goes on the stack, and ending it returns to the group that was open before.
    return OpenGroup(s_Current->windows, areaStyle, GUILayoutOptions(), false);
}

void GUILayoutUtility::EndLayoutGroup()
{
    script::List<GUILayoutGroup*>* stack = s_Current->layoutGroups;
    if (stack->get_Count() == 0)
        script::RaiseCorlib("System", "InvalidOperationException", "Stack empty.");
    stack->RemoveAt(stack->get_Count() - 1);
    // Closing the root leaves topLevel null, and a later request for a rectangle then raises a
    // null reference.
    s_Current->topLevel = stack->get_Count() > 0 ? stack->get_Item(stack->get_Count() - 1) : nullptr;
}

Rect GUILayoutUtility::GetRect(GUIContent* content, GUIStyle* entryStyle, GUILayoutOptions options)
{
    return DoGetRect(content, entryStyle, options);
}

Rect GUILayoutUtility::GetRect(float width, float height, GUIStyle* entryStyle, GUILayoutOptions options)
{
    return DoGetRect(width, width, height, height, entryStyle, options);
}

Rect GUILayoutUtility::DoGetRect(GUIContent* content, GUIStyle* entryStyle, GUILayoutOptions options)
{
    GUIUtility::CheckOnGUI();
    const int32_t type = CurrentEventType();
    if (type == kUsedEvent)
        return GUILayoutEntry::kDummyRect;
    GUILayoutGroup* top = s_Current->topLevel;
    if (top == nullptr)
        script::RaiseNullReference(nullptr);
    if (type != kLayoutEvent)
        return top->GetNext()->rect;
    if (entryStyle == nullptr)
        script::RaiseNullReference(nullptr);
    // The height cannot be known until the layout has settled the width, so a sizer records the
    // content and measures it later.
    if (entryStyle->get_heightDependsOnWidth())
    {
        auto* sizer = TakeSpare<GUIWordWrapSizer>(GUILayoutUtility::s_SpareSizers);
        if (sizer == nullptr)
            sizer = script::New<GUIWordWrapSizer>();
        sizer->Construct(entryStyle, content, options);
        top->Add(sizer);
        return GUILayoutEntry::kDummyRect;
    }
    // The maximum sizes are passed to the measurement itself, so the style can take them into
    // account. Zero stands for no limit.
    Vector2 limit{0, 0};
    if (options.Get() != nullptr)
        for (int32_t i = 0; i < options.Length(); ++i)
        {
            GUILayoutOption* o = options[i];
            if (o->type == GUILayoutOption::maxWidth)
                limit.x = o->FloatValue();
            else if (o->type == GUILayoutOption::maxHeight)
                limit.y = o->FloatValue();
        }
    const Vector2 size = entryStyle->CalcSizeWithConstraints(content, limit);
    GUILayoutEntry* entry = NewEntry();
    // Minimum and maximum are the same measured size, so the entry stays at it unless the options
    // or the style's stretching say otherwise.
    entry->ConstructWithOptions(size.x, size.x, size.y, size.y, entryStyle, options);
    top->Add(entry);
    // No position exists yet during the layout event; the real rectangle comes from the replay
    // branch above in a later event.
    return GUILayoutEntry::kDummyRect;
}

Rect GUILayoutUtility::DoGetRect(float minW, float maxW, float minH, float maxH, GUIStyle* entryStyle,
                                 GUILayoutOptions options)
{
    const int32_t type = CurrentEventType();
    if (type == kUsedEvent)
        return GUILayoutEntry::kDummyRect;
    GUILayoutGroup* top = s_Current->topLevel;
    if (top == nullptr)
        script::RaiseNullReference(nullptr);
    if (type != kLayoutEvent)
        return top->GetNext()->rect;
    GUILayoutEntry* entry = NewEntry();
    entry->ConstructWithOptions(minW, maxW, minH, maxH, entryStyle, options);
    top->Add(entry);
    return GUILayoutEntry::kDummyRect;
}

// Gives the rectangle of the entry most recently fetched from the open group. The cursor already
// points to the next one, hence the - 1; just after a group is opened it is 0 and the dummy is
// returned.
Rect GUILayoutUtility::GetLastRect()
{
    const int32_t type = CurrentEventType();
    if (type == kLayoutEvent || type == kUsedEvent)
        return GUILayoutEntry::kDummyRect;
    GUILayoutGroup* top = s_Current->topLevel;
    if (top == nullptr || top->cursor == 0)
        return GUILayoutEntry::kDummyRect;
    return top->entries->get_Item(top->cursor - 1)->rect;
}

GUIStyle* GUILayoutUtility::get_spaceStyle()
{
    if (s_SpaceStyle == nullptr)
    {
        s_SpaceStyle = script::New<GUIStyle>();
        s_SpaceStyle->Construct();
    }
    // Set again on every call because the style object is shared and a change made elsewhere would
    // otherwise last.
    s_SpaceStyle->set_stretchWidth(false);
    return s_SpaceStyle;
}

void GUILayoutUtility::RemoveLayoutsOf(bool (*isAlive)(int32_t instanceID))
{
    if (s_StoredLayouts == nullptr)
        return;
    // Keys are collected first and removed afterwards, as removing while iterating over the map
    // would disturb the iteration.
    std::vector<int32_t> gone;
    for (const auto& entry : *s_StoredLayouts)
        if (!isAlive(entry.key))
            gone.push_back(entry.key);
    for (int32_t id : gone)
        s_StoredLayouts->Remove(id);
}

// Makes the layout classes known to the script runtime under the names given here, which can
// differ from the C++ ones: s_Current is registered as "current".
void RegisterGUILayoutClasses(script::ImageBuilder& image)
{
    constexpr uint32_t kField = script::kFieldPublic;
    using O = GUILayoutOption;
    image.Class<O>("ZazavEngine", "GUILayoutOption")
        .Sealed()
        .Field("type", &O::type, script::kFieldPrivate)
        .Field("value", &O::value, script::kFieldPrivate);
    using E = GUILayoutEntry;
    image.Class<E>("ZazavEngine", "GUILayoutEntry")
        .Field("minWidth", &E::minWidth, kField)
        .Field("maxWidth", &E::maxWidth, kField)
        .Field("minHeight", &E::minHeight, kField)
        .Field("maxHeight", &E::maxHeight, kField)
        .Field("rect", &E::rect, kField)
        .Field("stretchWidth", &E::stretchWidth, kField)
        .Field("stretchHeight", &E::stretchHeight, kField)
        .Field("m_Style", &E::m_Style, script::kFieldPrivate)
        .VirtualMethod("ToString", &E::ToString);
    using G = GUILayoutGroup;
    image.Class<G>("ZazavEngine", "GUILayoutGroup")
        .Parent<E>()
        .Field("entries", &G::entries, kField)
        .Field("isVertical", &G::isVertical, kField)
        .Field("resetCoords", &G::resetCoords, kField)
        .Field("spacing", &G::spacing, kField)
        .Field("windowID", &G::windowID, kField)
        .Field("margin", &G::margin, script::kFieldPrivate);
    using W = GUIWordWrapSizer;
    image.Class<W>("ZazavEngine", "GUIWordWrapSizer")
        .Parent<E>()
        .Sealed()
        .Field("m_Content", &W::m_Content, script::kFieldPrivate)
        .Field("forcedMinHeight", &W::forcedMinHeight, script::kFieldPrivate)
        .Field("forcedMaxHeight", &W::forcedMaxHeight, script::kFieldPrivate);
    using S = GUIGridSizer;
    image.Class<S>("ZazavEngine", "GUIGridSizer").Parent<E>().Sealed();
    using U = GUILayoutUtility;
    using C = U::LayoutCache;
    script::ClassBuilder utility = image.Class<U>("ZazavEngine", "GUILayoutUtility");
    image.Class<C>("ZazavEngine", "GUILayoutUtility/LayoutCache")
        .Sealed()
        .Field("topLevel", &C::topLevel, script::kFieldPrivate)
        .Field("layoutGroups", &C::layoutGroups, script::kFieldPrivate)
        .Field("windows", &C::windows, script::kFieldPrivate);
    // StaticConstruct is registered with the class, which ties it to the ClassInit call in
    // SelectLayoutCache.
    utility.Static("s_StoredLayouts", &U::s_StoredLayouts, script::kFieldPrivate | script::kFieldStatic)
        .Static("s_StoredWindows", &U::s_StoredWindows, script::kFieldPrivate | script::kFieldStatic)
        .Static("current", &U::s_Current, script::kFieldPrivate | script::kFieldStatic)
        .Static("s_SpaceStyle", &U::s_SpaceStyle, script::kFieldPrivate | script::kFieldStatic)
        .Static("s_SpareGroups", &U::s_SpareGroups, script::kFieldPrivate | script::kFieldStatic)
        .Static("s_SpareEntries", &U::s_SpareEntries, script::kFieldPrivate | script::kFieldStatic)
        .Static("s_SpareSizers", &U::s_SpareSizers, script::kFieldPrivate | script::kFieldStatic)
        .StaticConstructor(&U::StaticConstruct)
        .Method(ZZ_MEMBER(U, Layout))
        .Method(ZZ_MEMBER(U, LayoutToScreen))
        .Method(ZZ_MEMBER(U, EndLayoutGroup))
        .Method(ZZ_MEMBER(U, GetLastRect))
        .Property("spaceStyle", &U::get_spaceStyle);
}
} // namespace ZazavEngine
