/*
 * Provides the GUI controls without explicit positions. A control call wraps its text in a
 * content, asks GUILayoutUtility or GUIGridSizer for a rectangle that fits the content, style and
 * options, and passes that rectangle to the matching method of GUI. Begin calls open a layout
 * group that becomes the place where following controls are put, so they need their End calls in
 * nested order. An area opens a GUI clip group as well, and both have to be closed together.
 */
#include "engine-api/GUILayout.h"

#include <algorithm>

#include "engine-api/Event.h"
#include "engine-api/GUISkin.h"
#include "engine-api/GUIUtility.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
namespace
{
constexpr int32_t kLayoutEvent = 8, kUsedEvent = 12;

int32_t CurrentEventType()
{
    Event* e = Event::get_current();
    if (e == nullptr)
        script::RaiseNullReference(nullptr);
    return e->get_type();
}

// CurrentSkin raises when there is no usable skin, so the result can be used directly.
GUISkin* Skin()
{
    return GUI::CurrentSkin();
}

// Space needs this because the layout calls take their options as an array.
GUILayoutOptions One(GUILayoutOption* option)
{
    GUILayoutOptions options = GUILayoutOptions::New(1);
    options[0] = option;
    return options;
}

void BeginGroup(GUIContent* content, GUIStyle* style, GUILayoutOptions options, bool vertical)
{
    GUILayoutGroup* group = GUILayoutUtility::BeginLayoutGroup(style, options);
    // The group exists before its direction is known, so this has to be set before any child asks
    // for a rectangle. Space reads it too.
    group->isVertical = vertical;
    // A plain group has neither style nor content and draws nothing, which also means that it
    // takes no control id. Both tests compare pointers with the shared none objects.
    if (style != GUIStyle::get_none() || content != GUIContent::get_none())
        GUI::Box(group->rect, content, style);
}
} // namespace

GUILayoutOption* GUILayout::Width(float width)
{
    return GUILayoutOption::Float(GUILayoutOption::fixedWidth, width);
}

GUILayoutOption* GUILayout::Height(float height)
{
    return GUILayoutOption::Float(GUILayoutOption::fixedHeight, height);
}

GUILayoutOption* GUILayout::MinWidth(float minWidth)
{
    return GUILayoutOption::Float(GUILayoutOption::minWidth, minWidth);
}

GUILayoutOption* GUILayout::ExpandWidth(bool expand)
{
    // False is stored as an explicit 0, which is different from leaving the option out.
    return GUILayoutOption::Int(GUILayoutOption::stretchWidth, expand ? 1 : 0);
}

void GUILayout::Label(script::String* text, GUILayoutOptions options)
{
    // The content is the shared one, so no other text may be wrapped until the label has been
    // drawn.
    DoLabel(GUIContent::TempText(text), Skin()->get_label(), options);
}

void GUILayout::Label(script::String* text, GUIStyle* style, GUILayoutOptions options)
{
    DoLabel(GUIContent::TempText(text), style, options);
}

void GUILayout::DoLabel(GUIContent* content, GUIStyle* style, GUILayoutOptions options)
{
    // The rectangle is measured with the same content and style that are then drawn; using others
    // would make the space and the picture disagree.
    GUI::Label(GUILayoutUtility::GetRect(content, style, options), content, style);
}

bool GUILayout::Button(script::String* text, GUILayoutOptions options)
{
    return DoButton(GUIContent::TempText(text), Skin()->get_button(), options);
}

bool GUILayout::DoButton(GUIContent* content, GUIStyle* style, GUILayoutOptions options)
{
    return GUI::Button(GUILayoutUtility::GetRect(content, style, options), content, style);
}

bool GUILayout::Toggle(bool value, script::String* text, GUILayoutOptions options)
{
    return DoToggle(value, GUIContent::TempText(text), Skin()->get_toggle(), options);
}

bool GUILayout::DoToggle(bool value, GUIContent* content, GUIStyle* style, GUILayoutOptions options)
{
    return GUI::Toggle(GUILayoutUtility::GetRect(content, style, options), value, content, style);
}

int32_t GUILayout::Toolbar(int32_t selected, script::ArrayOf<script::String*> texts, GUILayoutOptions options)
{
    if (texts.Get() == nullptr)
        script::RaiseNullReference(nullptr);
    // Separate contents are needed here, because the single shared one would end up holding the
    // last text for every button.
    return DoToolbar(selected, GUIContent::TempTexts(texts), Skin()->get_button(), options);
}

int32_t GUILayout::DoToolbar(int32_t selected, script::ArrayOf<GUIContent*> contents, GUIStyle* style,
                             GUILayoutOptions options)
{
    GUIStyle *first = nullptr, *middle = nullptr, *last = nullptr;
    // A null style is replaced by the skin's button here, so the measuring below never sees null.
    // GUI::Toolbar repeats the lookup from the same style when it draws.
    GUI::FindGridStyles(&style, &first, &middle, &last, script::StringNew("left"), script::StringNew("mid"),
                        script::StringNew("right"));
    if (contents.Get() == nullptr)
        script::RaiseNullReference(nullptr);
    const int32_t n = contents.Length();
    // A single button uses the plain style for every role, which matches how the grid draws a lone
    // button.
    GUIStyle* current = n > 1 ? first : style;
    GUIStyle* next = n > 1 ? middle : style;
    GUIStyle* end = n > 1 ? last : style;
    // Starts with the outer left margin; the loop adds the gaps and finally the outer right
    // margin.
    int32_t margins = current->get_margin()->get_left();
    float largestWidth = 0, largestHeight = 0;
    for (int32_t i = 0; i < n; ++i)
    {
        if (i == n - 2)
        {
            current = next;
            next = end;
        }
        if (i == n - 1)
            current = end;
        // The largest width and height are tracked separately and may come from different buttons.
        const Vector2 size = current->CalcSize(contents[i]);
        largestWidth = std::max(largestWidth, size.x);
        largestHeight = std::max(largestHeight, size.y);
        margins += i == n - 1 ? current->get_margin()->get_right()
                              : std::max(current->get_margin()->get_right(), next->get_margin()->get_left());
    }
    // The grid gives its buttons equal widths, so the widest one sets the size for all. Texts 40,
    // 60 and 50 wide with every margin at 4 need 4 + 4 + 4 + 4 for margins plus 3 * 60, which is
    // 196.
    const float width = float(margins) + float(n) * largestWidth;
    return GUI::Toolbar(GUILayoutUtility::GetRect(width, largestHeight, style, options), selected, contents, style);
}

int32_t GUILayout::SelectionGrid(int32_t selected, script::ArrayOf<script::String*> texts, int32_t xCount,
                                 GUILayoutOptions options)
{
    if (texts.Get() == nullptr)
        script::RaiseNullReference(nullptr);
    return DoSelectionGrid(selected, GUIContent::TempTexts(texts), xCount, Skin()->get_button(), options);
}

int32_t GUILayout::DoSelectionGrid(int32_t selected, script::ArrayOf<GUIContent*> contents, int32_t xCount,
                                   GUIStyle* style, GUILayoutOptions options)
{
    // Sizing and drawing have to get the same contents, column count and style, or the buttons
    // would not fit the reserved rectangle.
    return GUI::SelectionGrid(GUIGridSizer::GetRect(contents, xCount, style, options), selected, contents, xCount,
                              style);
}

void GUILayout::Space(float pixels)
{
    GUIUtility::CheckOnGUI();
    GUILayoutGroup* top = GUILayoutUtility::s_Current->topLevel;
    if (top == nullptr)
        script::RaiseNullReference(nullptr);
    // The space runs along the direction of the enclosing group and is zero across it. The fixed
    // option pins that length: Space(10) in a vertical group asks for a height of 10 and a width
    // of 0.
    if (top->isVertical)
        GUILayoutUtility::GetRect(0, pixels, GUILayoutUtility::get_spaceStyle(), One(Height(pixels)));
    else
        GUILayoutUtility::GetRect(pixels, 0, GUILayoutUtility::get_spaceStyle(), One(Width(pixels)));
}

void GUILayout::BeginHorizontal(GUILayoutOptions options)
{
    // The none objects mark the group as invisible, so the shared helper skips its background.
    BeginHorizontal(GUIContent::get_none(), GUIStyle::get_none(), options);
}

void GUILayout::BeginHorizontal(GUIContent* content, GUIStyle* style, GUILayoutOptions options)
{
    BeginGroup(content, style, options, false);
}

void GUILayout::BeginVertical(GUILayoutOptions options)
{
    BeginVertical(GUIContent::get_none(), GUIStyle::get_none(), options);
}

void GUILayout::BeginVertical(GUIStyle* style, GUILayoutOptions options)
{
    BeginVertical(GUIContent::get_none(), style, options);
}

void GUILayout::BeginVertical(GUIContent* content, GUIStyle* style, GUILayoutOptions options)
{
    BeginGroup(content, style, options, true);
}

void GUILayout::BeginArea(Rect screenRect)
{
    BeginArea(screenRect, GUIContent::get_none(), GUIStyle::get_none());
}

void GUILayout::BeginArea(Rect screenRect, GUIContent* content, GUIStyle* style)
{
    GUIUtility::CheckOnGUI();
    // Called on every event, not just layout, because the group's rectangle is needed further down
    // each time.
    GUILayoutGroup* group = GUILayoutUtility::BeginLayoutArea(style);
    if (CurrentEventType() == kLayoutEvent)
    {
        group->resetCoords = true;
        // Equal minimum and maximum leave the layout no freedom, so the area keeps the requested
        // size whatever it contains.
        group->minWidth = group->maxWidth = screenRect.get_width();
        group->minHeight = group->maxHeight = screenRect.get_height();
        const Rect before = group->rect;
        // Moves the top-left corner and keeps the right and bottom edges: a group at (0, 0) sized
        // 300 by 200 with a corner of (10, 20) becomes 290 by 180. The requested size travels in
        // the limits above.
        group->rect = Rect::MinMaxRect(screenRect.get_x(), screenRect.get_y(), before.get_x() + before.get_width(),
                                       before.get_y() + before.get_height());
    }
    // Opened after the layout group, since it takes the rectangle from it. Controls inside are
    // then placed relative to the area's corner.
    GUI::BeginGroup(group->rect, content, style);
}

void GUILayout::EndArea()
{
    GUIUtility::CheckOnGUI();
    if (CurrentEventType() == kUsedEvent)
        return;
    // Closes what BeginArea opened: first the layout group, then the clip pushed by
    // GUI::BeginGroup.
    GUILayoutUtility::EndLayoutGroup();
    GUI::EndGroup();
}

void RegisterGUILayout(script::ImageBuilder& image)
{
    using L = GUILayout;
    constexpr uint32_t kStatic = script::kMethodPublic | script::kMethodHideBySig | script::kMethodStatic;
    using Options = GUILayoutOptions;
    // The casts select one overload for names that have several, and the Do methods are registered
    // as private helpers.
    image.Class<L>("ZazavEngine", "GUILayout")
        .Method(ZZ_MEMBER(L, Width))
        .Method(ZZ_MEMBER(L, Height))
        .Method(ZZ_MEMBER(L, MinWidth))
        .Method(ZZ_MEMBER(L, ExpandWidth))
        .Method("Label", static_cast<void (*)(script::String*, Options)>(&L::Label), kStatic)
        .Method("Label", static_cast<void (*)(script::String*, GUIStyle*, Options)>(&L::Label), kStatic)
        .Method("DoLabel", &L::DoLabel, script::kMethodPrivate | script::kMethodStatic)
        .Method(ZZ_MEMBER(L, Button))
        .Method("DoButton", &L::DoButton, script::kMethodPrivate | script::kMethodStatic)
        .Method(ZZ_MEMBER(L, Toggle))
        .Method("DoToggle", &L::DoToggle, script::kMethodPrivate | script::kMethodStatic)
        .Method(ZZ_MEMBER(L, Toolbar))
        .Method("DoToolbar", &L::DoToolbar, script::kMethodPrivate | script::kMethodStatic)
        .Method(ZZ_MEMBER(L, SelectionGrid))
        .Method("DoSelectionGrid", &L::DoSelectionGrid, script::kMethodPrivate | script::kMethodStatic)
        .Method(ZZ_MEMBER(L, Space))
        .Method("BeginHorizontal", static_cast<void (*)(Options)>(&L::BeginHorizontal), kStatic)
        .Method("BeginHorizontal", static_cast<void (*)(GUIContent*, GUIStyle*, Options)>(&L::BeginHorizontal),
                kStatic)
        .Method(ZZ_MEMBER(L, EndHorizontal))
        .Method("BeginVertical", static_cast<void (*)(Options)>(&L::BeginVertical), kStatic)
        .Method("BeginVertical", static_cast<void (*)(GUIStyle*, Options)>(&L::BeginVertical), kStatic)
        .Method("BeginVertical", static_cast<void (*)(GUIContent*, GUIStyle*, Options)>(&L::BeginVertical), kStatic)
        .Method(ZZ_MEMBER(L, EndVertical))
        .Method("BeginArea", static_cast<void (*)(Rect)>(&L::BeginArea), kStatic)
        .Method("BeginArea", static_cast<void (*)(Rect, GUIContent*, GUIStyle*)>(&L::BeginArea), kStatic)
        .Method(ZZ_MEMBER(L, EndArea));
}
} // namespace ZazavEngine
