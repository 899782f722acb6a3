/*
 * Picks which of a style's eight states a control shows, paints its background, text and image,
 * and measures content with the same style settings. The draw methods round the rect to whole
 * pixels, choose a state through SelectState, paint the background, then hand padding, text
 * generator and layout to DrawContent. Text selections and carets go between background and
 * content, so glyphs end up above the highlight. Measuring, cursor and drawing calls all build
 * their text through GetTextGenerator, which keeps hit tests in line with what is painted. The
 * clip rect is shared drawing state, so a helper that narrows it puts the visible rect back before
 * it finishes.
 */
#include "Runtime/IMGUI/GUIStyleDraw.h"

#include <algorithm>
#include <cmath>

#include "Runtime/IMGUI/GUIClipResources.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Text/TextRenderingModule.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"

using TextRendering::Font;
using TextRendering::TextMeshGenerator;

namespace
{
// Kept as an instance ID and resolved on each use, so no font pointer is held between calls. 0
// means no default is set.
int32_t g_DefaultFont = 0;

// Share of the free space that goes before the content, indexed by alignment as a three by three
// grid read row by row. Index 5 gives 1 and 0.5: against the right edge, halfway down.
constexpr float kHorizontal[9] = {0, 0.5f, 1, 0, 0.5f, 1, 0, 0.5f, 1};
constexpr float kVertical[9] = {0, 0, 0, 0.5f, 0.5f, 0.5f, 1, 1, 1};

// The type test has to come before the static_cast, because an ID may belong to an object of
// another type. Such an ID gives null, just like one that finds no object, so callers need a
// single check.
template <class T> T* Resolve(int32_t id)
{
    Object* object = DereferenceInstanceID(id);
    return object != nullptr && object->Is<T>() ? static_cast<T*>(object) : nullptr;
}

Texture* ResolveTexture(int32_t id)
{
    return id != 0 ? Resolve<Texture>(id) : nullptr;
}

ColorRGBAf Mul(const ColorRGBAf& a, const ColorRGBAf& b)
{
    return ColorRGBAf(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a);
}

// Rects that don't overlap give a size of zero, never a negative one. Spans 0 to 10 and 20 to 30
// give x 20 and width 0, which DrawContent takes as nothing to draw.
GUIRectf Intersect(const GUIRectf& a, const GUIRectf& b)
{
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    return GUIRectf{x0, y0, std::max(x1 - x0, 0.0f), std::max(y1 - y0, 0.0f)};
}

float Clamp01(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}

// Gives the texture's own pixel size, before any scaling. An ID that doesn't resolve to a texture
// counts as zero by zero, which the layout code reads as having no image.
Vector2f ImageSize(const NativeGUIContent& content)
{
    Texture* image = ResolveTexture(content.image);
    return image != nullptr ? Vector2f(float(image->GetDataWidth()), float(image->GetDataHeight()))
                            : Vector2f(0.0f, 0.0f);
}

// A null generator, from a missing font or from text that was not requested, takes up no space.
Vector2f TextSize(TextMeshGenerator* generator)
{
    return generator != nullptr ? Vector2f(generator->GetTextRect().width, generator->GetTextRect().height)
                                : Vector2f(0.0f, 0.0f);
}

// The measuring colour: GUI colour x content colour x normal text colour,
// alpha halved while disabled.
ColorRGBAf MeasureColor(const GUIStyle& style, const GUIState& state)
{
    // The measuring calls receive no hover, active or focus flags, so the normal state's text
    // colour stands in whichever state is on screen.
    ColorRGBAf c = Mul(Mul(state.color, state.contentColor), style.states[kStyleNormal].textColor);
    if (!state.enabled)
        c.a *= 0.5f;
    return c;
}

// Sets the clip rect before it looks for a texture, so the visible rect is in force afterwards
// even for a style without a background.
void DrawBackground(const GUIStyle& style, const GUIState& state, const GUIRectf& r, const GUIStyleState& s)
{
    SetGUIClipRect(state.clip.GetVisibleRect());
    Texture* background = ResolveTexture(s.background);
    if (background == nullptr)
        return;
    ColorRGBAf color = Mul(state.color, state.backgroundColor);
    if (!state.enabled)
        color.a *= 0.5f;
    // Overflow lets the background reach outside the control without moving its content. With 2 on
    // each side, a rect at 10, 10 of 100 by 20 is painted at 8, 8 with 104 by 24.
    const RectOffset& o = style.overflow;
    const GUIRectf rect{r.x - float(o.left), r.y - float(o.top), r.width + float(o.left + o.right),
                        r.height + float(o.top + o.bottom)};
    DrawGUITextureClipped(rect, background, color, style.border.left, style.border.right, style.border.top,
                          style.border.bottom);
}

void DrawContent(GUIStyle& style, GUIState& state, const GUIRectf& r, const NativeGUIContent& content,
                 const GUIStyleState& s)
{
    // The image takes the GUI and content colours alone, while the text is also multiplied by the
    // chosen state's text colour. Both lose half their alpha when the GUI is disabled.
    ColorRGBAf tint = Mul(state.color, state.contentColor);
    ColorRGBAf textColor = Mul(s.textColor, tint);
    if (!state.enabled)
    {
        tint.a *= 0.5f;
        textColor.a *= 0.5f;
    }
    const GUIRectf c = GUIStyleContentRect(style, r);
    // Image position 2 shows no text and 3 shows no image. The generator gets the full rect r, not
    // c, because GetTextGenerator takes the padding off itself; passing c would subtract it twice.
    TextMeshGenerator* generator = nullptr;
    if (style.imagePosition != 2 && !content.text.empty())
        generator = style.GetTextGenerator(state, r, content, textColor);
    const Vector2f imageSize = style.imagePosition != 3 ? ImageSize(content) : Vector2f(0.0f, 0.0f);
    const GUIImageTextLayout layout =
        LayoutImageAndText(c, imageSize, TextSize(generator), style.imagePosition, style.alignment, style.contentOffset);
    const GUIRectf& visible = state.clip.GetVisibleRect();
    // The tighter clip is used just when the style asks for it and the laid out content is larger
    // than the content rect in some direction. Content that fits is drawn under the plain visible
    // rect.
    bool clipped = false;
    if (style.textClipping != 0 && (c.width < layout.totalSize.x || c.height < layout.totalSize.y))
    {
        // The clip follows the content offset and the clip offset, then is cut to the visible rect
        // so that a scrolled style can't paint outside its group. If nothing is left, text and
        // image are both skipped.
        GUIRectf clip = c;
        clip.x += style.contentOffset.x + style.clipOffset.x;
        clip.y += style.contentOffset.y + style.clipOffset.y;
        clip = Intersect(clip, visible);
        if (clip.width <= 0.0f || clip.height <= 0.0f)
            return;
        SetGUIClipRect(clip);
        clipped = true;
    }
    else
        SetGUIClipRect(visible);
    if (generator != nullptr && layout.textRect.width != 0.0f)
        DrawGUIText(style, layout.textRect, *generator, textColor);
    if (layout.imageRect.width != 0.0f)
        DrawGUITextureClipped(layout.imageRect, ResolveTexture(content.image), tint, 0, 0, 0, 0);
    // Later drawing relies on the clip rect being the visible one, so the narrowed one must not
    // outlive this call.
    if (clipped)
        SetGUIClipRect(visible);
}

void DrawQuad(const GUIState& state, float x, float y, float w, float h, const ColorRGBAf& color)
{
    // A flat rectangle is the white texture tinted with the colour, with zero borders. It is cut
    // by the clip rect in force, so callers set that up first.
    DrawGUITextureClipped(GUIRectf{x, y, w, h}, GetBuiltinWhiteTexture(), color, 0, 0, 0, 0);
    (void)state;
}

// Clip of a selection: with text clipping, the content rect cut to the
// visible rect; left and width of the lines come from it.
bool BeginSelectionClip(const GUIStyle& style, const GUIState& state, const GUIRectf& rect, float& left,
                        float& width)
{
    const GUIRectf& visible = state.clip.GetVisibleRect();
    SetGUIClipRect(visible);
    const GUIRectf c = GUIStyleContentRect(style, rect);
    left = c.x;
    width = c.width;
    // Without text clipping the lines span the whole content rect and the visible clip stays in
    // place. The false result tells callers that they have no clip to put back.
    if (style.textClipping == 0)
        return false;
    GUIRectf clip = Intersect(c, visible);
    clip.x += style.contentOffset.x + style.clipOffset.x;
    clip.y += style.contentOffset.y + style.clipOffset.y;
    left = clip.x;
    width = clip.width;
    SetGUIClipRect(clip);
    return true;
}

void DrawSelection(GUIStyle& style, GUIState& state, const GUIRectf& rect, const NativeGUIContent& content, int32_t a,
                   int32_t b, const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor)
{
    if (!state.enabled)
        return;
    float left = 0.0f, width = 0.0f;
    const bool clipped = BeginSelectionClip(style, state, rect, left, width);
    const float lineHeight = style.GetLineHeight();
    const Vector2f clipOffset = style.clipOffset;
    // GetCursorPixelPosition adds the clip offset to its result. Taking it off again leaves the
    // text position plus the content offset, which is where DrawContent lays out the text.
    auto position = [&](int32_t index) {
        return style.GetCursorPixelPosition(state, rect, content, index) - clipOffset;
    };
    // Equal indices mean a caret: a quad one pixel wide and one line high. Otherwise the range is
    // highlighted, and the indices may come in either order since min and max sort them.
    if (a == b)
    {
        // A caret after the last character can land on the right edge of the control, where it
        // would be cut away. Moving it one pixel left keeps it inside.
        Vector2f p = position(a);
        if (size_t(a) == content.text.size() && p.x >= rect.x + rect.width)
            p.x -= 1.0f;
        DrawQuad(state, p.x, p.y, 1.0f, lineHeight, Mul(cursorColor, state.color));
    }
    else
    {
        const ColorRGBAf color = Mul(selectionColor, state.color);
        const Vector2f p = position(std::min(a, b)), q = position(std::max(a, b));
        // Both ends on one line need a single quad. The extra pixel makes the highlight take in
        // the column at the end position.
        if (p.y == q.y)
            DrawQuad(state, p.x, p.y, q.x - p.x + 1.0f, lineHeight, color);
        else
        {
            // A range over several lines takes up to three quads: the first line from its start to
            // the right edge, a block of full lines, and the last line up to its end. With line
            // height 16, a start at y 0 and an end at y 48, the block runs from 16 for 32 pixels,
            // which is two lines. For neighbouring lines the block's height is zero.
            DrawQuad(state, p.x, p.y, left + width - p.x, lineHeight, color);
            DrawQuad(state, left, p.y + lineHeight, width, q.y - p.y - lineHeight, color);
            // An end at the left edge means that no character of the last line is selected, so
            // that line gets no quad.
            if (q.x != left)
                DrawQuad(state, left, q.y, q.x - left + 1.0f, lineHeight, color);
        }
    }
    if (clipped)
        SetGUIClipRect(state.clip.GetVisibleRect());
}

void DrawCompositionUnderline(GUIStyle& style, GUIState& state, const GUIStyleState& s, const GUIRectf& rect,
                              const NativeGUIContent& content, int32_t a, int32_t b)
{
    if (!state.enabled)
        return;
    float left = 0.0f, width = 0.0f;
    const bool clipped = BeginSelectionClip(style, state, rect, left, width);
    const ColorRGBAf color = Mul(Mul(s.textColor, state.color), state.contentColor);
    const Vector2f clipOffset = style.clipOffset;
    const Vector2f p = style.GetCursorPixelPosition(state, rect, content, std::min(a, b)) - clipOffset;
    const Vector2f q = style.GetCursorPixelPosition(state, rect, content, std::max(a, b)) - clipOffset;
    // The small amount taken off endY absorbs rounding in the y positions, so that the loop
    // doesn't run once more for the line that holds the end.
    const float endY = q.y - 0.01f, L = style.GetLineHeight();
    // The underline is 3 percent of the line height but at least one pixel thick, and its bottom
    // sits at 95 percent of the line. For a height of 20 that is thickness 1 at offset 18.
    const float t = std::max(L * 0.03f, 1.0f), o = L * 0.95f - t;
    float x = p.x, y = p.y;
    const float step = std::ceil(L);
    // Underlines each line before the last, the first from the start position and later ones from
    // the left edge. A line height of zero, as with no font, would never move y forward, so the
    // step is tested too.
    while (y < endY && step > 0.0f)
    {
        DrawQuad(state, x, y + o, left + width - x + 1.0f, t, color);
        y += step;
        x = left;
    }
    // The line that holds the end is drawn after the loop and stops at q.x. If the range lies on
    // one line the loop body doesn't run, and x is still the start position.
    DrawQuad(state, x, y + o, q.x - x + 1.0f, t, color);
    if (clipped)
        SetGUIClipRect(state.clip.GetVisibleRect());
}
} // namespace

// Padding can exceed the rect, in which case width or height comes out negative. Nothing is
// clamped here, so LayoutImageAndText has to cope with such sizes.
GUIRectf GUIStyleContentRect(const GUIStyle& style, const GUIRectf& r)
{
    const RectOffset& p = style.padding;
    return GUIRectf{r.x + float(p.left), r.y + float(p.top), r.width - float(p.left) - float(p.right),
                    r.height - float(p.top) - float(p.bottom)};
}

// Asks for a texture that resolves, not just for an ID other than zero, so a state whose texture
// is gone counts as having no background.
bool GUIStyleStateHasBackground(const GUIStyleState& state)
{
    return ResolveTexture(state.background) != nullptr;
}

// Later tests overwrite earlier ones, so active beats focused and focused beats hover. A state
// becomes a candidate only if it has a background, which means that a state with nothing but its
// own text colour is never chosen over normal. Active also needs hover: a control held down with
// the mouse moved off it doesn't show as pressed.
const GUIStyleState& GUIStyle::SelectState(const GUIState& state, bool hover, bool active,
                                         bool on, bool focused) const
{
    const GUIStyle& style = *this;
    // The four on states follow the four plain ones in the same order, so adding the base picks
    // the matching entry: 4 + 1 is kStyleOnHover.
    const int base = on ? kStyleOnNormal : kStyleNormal;
    const GUIStyleState& hoverState = style.states[base + kStyleHover];
    const GUIStyleState& focusedState = style.states[base + kStyleFocused];
    const GUIStyleState& activeState = style.states[base + kStyleActive];
    const GUIStyleState* candidate = nullptr;
    if (hover && GUIStyleStateHasBackground(hoverState))
        candidate = &hoverState;
    // A focused control without a focused background borrows the hover background, even when the
    // mouse is elsewhere.
    if (focused)
    {
        if (GUIStyleStateHasBackground(focusedState))
            candidate = &focusedState;
        else if (GUIStyleStateHasBackground(hoverState))
            candidate = &hoverState;
    }
    if (hover && active && GUIStyleStateHasBackground(activeState))
        candidate = &activeState;
    // Disabled controls ignore the candidate and drop to the resting states, where on still counts
    // if it has a background.
    if (state.enabled && candidate != nullptr)
        return *candidate;
    if (on && GUIStyleStateHasBackground(style.states[kStyleOnNormal]))
        return style.states[kStyleOnNormal];
    return style.states[kStyleNormal];
}

void GUIStyle::Draw(GUIState& state, const GUIRectf& rect, const NativeGUIContent& content, bool hover,
                  bool active, bool on, bool focused)
{
    GUIStyle& style = *this;
    // A fixed size other than zero replaces the width or height that was passed in, while the
    // position stays the caller's.
    const float w = style.fixedWidth != 0.0f ? style.fixedWidth : rect.width;
    const float h = style.fixedHeight != 0.0f ? style.fixedHeight : rect.height;
    // The edges are rounded, not the width, so that controls sharing an edge meet without a gap.
    // With x 10.4 and width 20.3 the edges are 10 and 31, which gives a width of 21.
    const float x = std::floor(rect.x + 0.5f), y = std::floor(rect.y + 0.5f);
    const float right = std::floor(rect.x + w + 0.5f), bottom = std::floor(rect.y + h + 0.5f);
    const GUIRectf r{x, y, right - x, bottom - y};
    const GUIRectf& visible = state.clip.GetVisibleRect();
    // Skips a control wholly above or below the visible rect before any textures or text are
    // looked up. The test is vertical; sideways the clip rect does the cutting.
    if (bottom < visible.y || y > visible.y + visible.height)
        return;
    // hoverAllowed is turned off while a window or modal lies between the mouse and this control,
    // so a covered control doesn't light up.
    const GUIStyleState& s =
        style.SelectState(state, hover && state.keyboard->hoverAllowed, active, on, focused);
    DrawBackground(style, state, r, s);
    DrawContent(style, state, r, content, s);
}

void GUIStyle::DrawWithTextSelection(GUIState& state, const GUIRectf& rect,
                                   const NativeGUIContent& content, bool hover, bool active, bool on, bool focused,
                                   int32_t first, int32_t last, const ColorRGBAf& cursorColor,
                                   const ColorRGBAf& selectionColor, bool composition)
{
    GUIStyle& style = *this;
    const float w = style.fixedWidth != 0.0f ? style.fixedWidth : rect.width;
    const float h = style.fixedHeight != 0.0f ? style.fixedHeight : rect.height;
    // Position and size are rounded separately here: x 10.4 with width 20.3 gives 10 and 20, where
    // Draw gives 10 and 21.
    const GUIRectf r{std::floor(rect.x + 0.5f), std::floor(rect.y + 0.5f), std::floor(w + 0.5f),
                     std::floor(h + 0.5f)};
    const GUIStyleState& s = style.SelectState(state, hover, active, on, focused);
    DrawBackground(style, state, r, s);
    // Selection and caret appear just for the focused control, and before the content so that the
    // text is painted over them.
    if (focused)
    {
        if (composition)
        {
            // During composition first and last mark the text being composed, so it is underlined
            // instead of highlighted. Passing last twice makes DrawSelection draw a plain caret at
            // its end.
            DrawCompositionUnderline(style, state, s, r, content, first, last);
            DrawSelection(style, state, r, content, last, last, cursorColor, selectionColor);
        }
        else
            DrawSelection(style, state, r, content, first, last, cursorColor, selectionColor);
    }
    DrawContent(style, state, r, content, s);
}

// Draws the caret alone, under whatever clip rect is already set. The rect is used unrounded, so
// the caller has to pass the one the text was drawn with.
void GUIStyle::DrawCursor(GUIState& state, const GUIRectf& rect, const NativeGUIContent& content,
                        int32_t index, const ColorRGBAf& color)
{
    GUIStyle& style = *this;
    if (!state.enabled)
        return;
    const Vector2f p = style.GetCursorPixelPosition(state, rect, content, index) - style.clipOffset;
    DrawQuad(state, p.x, p.y, 1.0f, style.GetLineHeight(), Mul(color, state.color));
}

// Scales the image to the room left by the text, joins the two into one block, places that block
// by alignment, then splits it again. Take a 100 by 20 rect at the origin, a 40 by 40 image and 50
// by 16 text, image position 0 and alignment 4. The scale is 0.5, the block is 70 by 20 and starts
// at x 15; the image goes there and the text at x 36, y 2.
GUIImageTextLayout LayoutImageAndText(const GUIRectf& c, Vector2f imageSize, Vector2f textSize, int32_t imagePosition,
                                      int32_t alignment, Vector2f offset)
{
    GUIImageTextLayout out;
    float iw = imageSize.x, ih = imageSize.y;
    const float tw = textSize.x, th = textSize.y;
    // Both sizes are divisors below, so an image with a zero side skips the scaling.
    if (iw > 0.0f && ih > 0.0f)
    {
        // Images shrink to fit but never grow. In positions 0 and 1 the text is served first, and
        // if it leaves no room the scale clamps to 0 and the image disappears.
        float k = 1.0f;
        if (imagePosition == 0)
            k = Clamp01(std::min(c.height / ih, (c.width - tw) / iw));
        else if (imagePosition == 1)
            k = Clamp01(std::min(c.width / iw, (c.height - th) / ih));
        else if (imagePosition == 2)
            k = std::min(std::min(c.height / ih, c.width / iw), 1.0f);
        iw = std::floor(iw * k + 0.5f);
        ih = std::floor(ih * k + 0.5f);
    }
    Vector2f total;
    switch (imagePosition)
    {
    case 0: total = Vector2f(iw + tw, std::max(ih, th)); break;
    case 1: total = Vector2f(std::max(iw, tw), ih + th); break;
    case 2: total = Vector2f(iw, ih); break;
    case 3: total = Vector2f(tw, th); break;
    // An unknown image position returns before any rect or size has been assigned.
    default: return out;
    }
    out.totalSize = total;
    // An alignment outside the table falls back to the upper left instead of reading past the
    // arrays.
    const bool known = alignment >= 0 && alignment < 9;
    const float hf = known ? kHorizontal[alignment] : 0.0f, vf = known ? kVertical[alignment] : 0.0f;
    const float x = std::floor(offset.x + c.x + hf * (c.width - total.x) + 0.5f);
    const float y = std::floor(offset.y + c.y + vf * (c.height - total.y) + 0.5f);
    switch (imagePosition)
    {
    case 0:
        if (iw > 0.0f)
            out.imageRect = GUIRectf{x, y + (total.y - ih) * 0.5f, iw, ih};
        // The text starts one pixel after the image. That pixel isn't part of totalSize, so
        // centring and the clipping test don't count it.
        if (tw > 0.0f)
            out.textRect = GUIRectf{iw > 0.0f ? x + iw + 1.0f : x, y + (total.y - th) * 0.5f, tw, th};
        break;
    case 1:
        // With the image above the text, each is centred within the wider of the two, whatever the
        // alignment; alignment moves the block as a whole.
        if (iw > 0.0f)
            out.imageRect = GUIRectf{std::floor(x + (total.x - iw) * 0.5f + 0.5f), y, iw, ih};
        if (tw > 0.0f)
            out.textRect = GUIRectf{std::floor(x + (total.x - tw) * 0.5f + 0.5f), y + ih, tw, th};
        break;
    case 2:
        if (iw > 0.0f)
            out.imageRect = GUIRectf{std::floor(x + (total.x - iw) * 0.5f + 0.5f), y, iw, ih};
        break;
    default:
        if (tw > 0.0f)
            out.textRect = GUIRectf{x, y, tw, th};
        break;
    }
    return out;
}

// Tries the style's own font, then the GUI default, then the built-in one. An ID that no longer
// resolves to a font falls through to the next choice, so callers still have to handle null only
// for the last step.
Font* GUIStyle::GetFont() const
{
    const GUIStyle& style = *this;
    if (Font* font = style.font != 0 ? Resolve<Font>(style.font) : nullptr)
        return font;
    if (Font* font = g_DefaultFont != 0 ? Resolve<Font>(g_DefaultFont) : nullptr)
        return font;
    return GetBuiltinDefaultFont();
}

// Takes the control's full rect and removes the padding itself. Null means no font, or wrapped
// text in a style that shows just its image. Callers in this file use the returned generator
// without freeing it.
TextMeshGenerator* GUIStyle::GetTextGenerator(const GUIState& state, const GUIRectf& rect,
                                            const NativeGUIContent& content, const ColorRGBAf& color)
{
    GUIStyle& style = *this;
    const GUIRectf c = GUIStyleContentRect(style, rect);
    Font* font = style.GetFont();
    if (font == nullptr)
        return nullptr;
    // Stays 0 unless the style wraps, so the rect's width has no influence on unwrapped text.
    float wrapWidth = 0.0f;
    if (style.wordWrap)
    {
        if (style.imagePosition == 2)
            return nullptr;
        wrapWidth = c.width;
        const Vector2f image = ImageSize(content);
        if (style.imagePosition == 0 && image.x > 0.0f && image.y > 0.0f)
        {
            // An image beside the text narrows the wrap width by its scaled width. A 40 by 40
            // image in a 100 by 20 content rect scales to 20, leaving 80 for the text.
            const float k = Clamp01(std::min(c.height / image.y, c.width / image.x));
            wrapWidth -= std::floor(image.x * k + 0.5f);
        }
    }
    TextRendering::TextMeshRequest request;
    // The request points into the content's string instead of copying it, so the string has to
    // stay alive and unchanged during the call.
    request.text = reinterpret_cast<const uint16_t*>(content.text.data());
    request.length = int32_t(content.text.size());
    request.font = font;
    request.anchor = style.alignment;
    request.alignment = TextRendering::kAutomaticAlignment;
    request.richText = style.richText;
    request.pixelCorrect = true;
    const float channels[4] = {color.r, color.g, color.b, color.a};
    // Clamping must come before the cast, since a float outside the range of uint8_t has no
    // defined conversion. The added half rounds to nearest, so 0.5 becomes 128.
    for (int i = 0; i < 4; ++i)
        request.color[i] = uint8_t(Clamp01(channels[i]) * 255.0f + 0.5f);
    request.size = style.fontSize;
    request.style = style.fontStyle;
    request.wrapWidth = wrapWidth;
    request.tabSize = 16;
    request.lineSpacing = 1;
    request.pixelScale = state.pixelsPerPoint;
    return TextMeshGenerator::Get(request);
}

float GUIStyle::GetLineHeight() const
{
    const GUIStyle& style = *this;
    Font* font = style.GetFont();
    if (font == nullptr)
        return 0.0f;
    // Line spacing belongs to the font's own size and is scaled to the style's size, capped at
    // 500. A spacing of 20 at font size 16 becomes 40 at style size 32. If either size is 0 the
    // spacing is used as it is, which also avoids dividing by zero.
    if (style.fontSize != 0 && font->GetFontSize() != 0)
        return float(std::min(style.fontSize, 500)) * font->GetLineSpacing() / float(font->GetFontSize());
    return font->GetLineSpacing();
}

Vector2f GUIStyle::CalcSize(const GUIState& state, const NativeGUIContent& content,
                          Vector2f constraints)
{
    GUIStyle& style = *this;
    // Fixed sizes already include the padding, so with both set no text needs to be generated.
    if (style.fixedWidth != 0.0f && style.fixedHeight != 0.0f)
        return Vector2f(style.fixedWidth, style.fixedHeight);
    Vector2f text(0.0f, 0.0f);
    if (!content.text.empty() && style.imagePosition != 2)
        text = TextSize(style.GetTextGenerator(state, GUIRectf{}, content, MeasureColor(style, state)));
    const Vector2f image =
        content.image != 0 && style.imagePosition != 3 ? ImageSize(content) : Vector2f(0.0f, 0.0f);
    const float tw = text.x, th = text.y, W = image.x, H = image.y, Mx = constraints.x, My = constraints.y;
    Vector2f size(0.0f, 0.0f);
    switch (style.imagePosition)
    {
    // Image beside text: the image shrinks in proportion until the pair meets the constraints,
    // where 0 or less means no limit. A 64 by 32 image with text 40 wide and a width limit of 80
    // becomes 40 by 20, for a total width of 80.
    case 0: {
        float w2 = W, h2 = H;
        if (W > 0.0f)
        {
            auto widthLimit = [&] {
                w2 = Mx - tw;
                h2 = H * w2 / W;
            };
            // When both limits are exceeded, the smaller ratio of limit to image size decides
            // which one sets the scale. H is above a positive My here, so dividing by it is fine.
            if (My > 0.0f && H > My)
            {
                if (Mx > 0.0f && tw + W > Mx && Mx / W <= My / H)
                    widthLimit();
                else
                {
                    w2 = W * My / H;
                    h2 = My;
                }
            }
            else if (Mx > 0.0f && tw + W > Mx)
                widthLimit();
        }
        size = Vector2f(tw + w2, std::max(h2, th));
        break;
    }
    case 1: {
        float w2 = W, h2 = H;
        if (H > 0.0f)
        {
            // Image above text: the text keeps its height and the image gets the rest. A 64 by 32
            // image over text 12 high with a height limit of 28 becomes 32 by 16.
            if (My > 0.0f && th + H > My)
            {
                if (Mx > 0.0f && W > Mx && Mx / W <= My / H)
                {
                    w2 = Mx;
                    h2 = H * Mx / W;
                }
                else
                {
                    w2 = W * (My - th) / H;
                    h2 = My - th;
                }
            }
            else if (Mx > 0.0f && Mx < tw)
            {
                w2 = Mx;
                h2 = W > 0.0f ? H * Mx / W : H;
            }
        }
        size = Vector2f(std::max(w2, tw), th + h2);
        break;
    }
    case 2: size = Vector2f(W, H); break;
    case 3: size = Vector2f(tw, th); break;
    default: break;
    }
    // Empty content still gets the height of one line, so an empty text field doesn't collapse to
    // its padding.
    if (style.imagePosition != 2 && content.image == 0 && content.text.empty())
        size.y = style.GetLineHeight();
    size.x = style.fixedWidth != 0.0f ? style.fixedWidth
                                      : size.x + float(style.padding.left) + float(style.padding.right);
    size.y = style.fixedHeight != 0.0f ? style.fixedHeight
                                       : size.y + float(style.padding.top) + float(style.padding.bottom);
    return size;
}

float GUIStyle::CalcHeight(const GUIState& state, const NativeGUIContent& content, float width)
{
    GUIStyle& style = *this;
    if (style.fixedHeight != 0.0f)
        return style.fixedHeight;
    const float image = ImageSize(content).y;
    // The rect supplies the wrap width. Its height of 1000 matters just for wrapped text beside an
    // image, where a small height would shrink the image and widen the space for the text.
    const float text =
        content.text.empty()
            ? 0.0f
            : TextSize(style.GetTextGenerator(state, GUIRectf{0, 0, width, 1000}, content,
                                                MeasureColor(style, state)))
                  .y;
    float h = 0.0f;
    switch (style.imagePosition)
    {
    case 0: h = std::max(image, text); break;
    case 1: h = image + text; break;
    case 2: h = image; break;
    case 3: h = text; break;
    default: break;
    }
    return h + float(style.padding.top) + float(style.padding.bottom);
}

void GUIStyle::CalcMinMaxWidth(const GUIState& state, const NativeGUIContent& content, float& minWidth,
                             float& maxWidth)
{
    GUIStyle& style = *this;
    if (style.fixedWidth != 0.0f)
    {
        minWidth = maxWidth = style.fixedWidth;
        return;
    }
    // The results are rebuilt from zero, so whatever the caller had in the two references is lost.
    // Without the text module the text adds nothing.
    minWidth = maxWidth = 0.0f;
    if (TextRendering::GetITextRendering() != nullptr && !content.text.empty())
    {
        // The text has to be measured on one line, and the empty rect would give a useless wrap
        // width. Wrapping is therefore switched off in the style itself for this one call and must
        // be restored right after.
        const bool wrap = style.wordWrap;
        style.wordWrap = false;
        const float tw = TextSize(style.GetTextGenerator(state, GUIRectf{}, content, ColorRGBAf(1, 1, 1, 1))).x;
        style.wordWrap = wrap;
        maxWidth = tw;
        // Wrapped text may be squeezed down to 32 pixels, or to its own width if that is smaller.
        // Text 120 wide with padding 4 on both sides gives a minimum of 40 and a maximum of 128.
        minWidth = wrap ? std::min(tw, 32.0f) : tw;
    }
    const float iw = ImageSize(content).x;
    // An image alone replaces the text widths, an image above the text sets a lower bound for
    // both, and an image beside it adds to both.
    if (iw > 0.0f)
    {
        if (style.imagePosition == 2)
            minWidth = maxWidth = iw;
        else if (style.imagePosition == 1)
        {
            minWidth = std::max(minWidth, iw);
            maxWidth = std::max(maxWidth, iw);
        }
        else if (style.imagePosition == 0)
        {
            minWidth += iw;
            maxWidth += iw;
        }
    }
    const float pad = float(style.padding.left) + float(style.padding.right);
    minWidth += pad;
    maxWidth += pad;
}

Vector2f GUIStyle::GetCursorPixelPosition(const GUIState& state, const GUIRectf& rect,
                                        const NativeGUIContent& content, int32_t index)
{
    GUIStyle& style = *this;
    TextMeshGenerator* generator = style.GetTextGenerator(state, rect, content, MeasureColor(style, state));
    if (generator == nullptr)
        return Vector2f(0.0f, 0.0f);
    // The result includes both offsets. Callers that draw at this position take the clip offset
    // off again.
    return generator->GetCursorPosition(GUIStyleContentRect(style, rect), index) + style.contentOffset +
           style.clipOffset;
}

int32_t GUIStyle::GetCursorStringIndex(const GUIState& state, const GUIRectf& rect,
                                     const NativeGUIContent& content, Vector2f point)
{
    GUIStyle& style = *this;
    TextMeshGenerator* generator = style.GetTextGenerator(state, rect, content, MeasureColor(style, state));
    if (generator == nullptr)
        return 0;
    // The reverse of GetCursorPixelPosition: the offsets added there are removed from the point
    // before the lookup, so a click on a drawn character finds that character.
    return generator->GetCursorIndexAtPosition(GUIStyleContentRect(style, rect),
                                               point - style.contentOffset - style.clipOffset);
}

int32_t GUIStyle::GetNumCharactersThatFitWithinWidth(const std::u16string& text, float width)
{
    GUIStyle& style = *this;
    Font* font = style.GetFont();
    if (font == nullptr)
        return 0;
    // The width is that of the whole control, so the horizontal padding comes off first: 100 with
    // padding 4 on both sides leaves 92 for the text.
    return TextRendering::FindCharacterAtWidth(*font, reinterpret_cast<const uint16_t*>(text.data()),
                                               int32_t(text.size()), style.fontSize, style.fontStyle,
                                               width - float(style.padding.left + style.padding.right));
}

void SetGUIDefaultFont(int32_t fontInstanceID)
{
    g_DefaultFont = fontInstanceID;
}

int32_t GetGUIDefaultFont()
{
    return g_DefaultFont;
}
