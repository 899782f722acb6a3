// Index: text and fonts; the other properties; text engine settings and
// layout; geometry and effects; queries; lifecycle; registration.
#include "ui-toolkit/UILabel.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "engine-api/Font.h"
#include "engine-api/GameObject.h"
#include "engine-api/Material.h"
#include "engine-api/MathUtil.h"
#include "engine-api/TimeScreen.h"
#include "engine-api/TextGenerator.h"
#include "engine-api/Transform.h"
#include "ui-toolkit/GrowableList.h"
#include "ui-toolkit/KiteMath.h"
#include "ui-toolkit/KiteTools.h"
#include "ui-toolkit/UIAtlas.h"
#include "ui-toolkit/UIFont.h"
#include "ui-toolkit/UIGeometry.h"
#include "ui-toolkit/UIPopupList.h"
#include "ui-toolkit/UIProgressBar.h"
#include "ui-toolkit/UIRoot.h"
#include "ui-toolkit/UISpriteArray.h"
#include "engine-api/Quaternion.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace zz::ui
{
using namespace ZazavEngine;

namespace
{
bool Alive(ZazavEngine::Object* o) { return ZazavEngine::Object::op_Implicit(o); }

// Null gives an empty view, so a label without text and one with an empty string compare as equal.
std::u16string_view View(script::String* s)
{
    if (s == nullptr)
        return {};
    const char16_t* c = script::StringChars(s);
    return c != nullptr ? std::u16string_view(c, size_t(script::StringLength(s))) : std::u16string_view{};
}

// Exact float comparison: a change of any size in one channel counts as different.
bool SameColor(Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// The labels listening for their engine font's texture rebuilds, and the
// character queries' scratch lists (emptied after each use).
GrowableList<UIWidget*>* s_Watchers = nullptr;
GrowableList<Vector3>* scratchPoints = nullptr;
GrowableList<int32_t>* scratchIndices = nullptr;
// Whether OnFontTextureRebuilt is on the engine's rebuilt event: while any
// label watches a font.
bool s_Listening = false;

// Keeps at most one subscription for all labels together. If the delegate class is not there yet,
// s_Listening stays unchanged and a later call tries again.
void ListenForRebuilds(bool on)
{
    if (on == s_Listening || Font::s_TextureRebuiltClass == nullptr)
        return;
    // A new delegate is made for removal too, so removing relies on the event matching handlers by
    // function and not by object identity.
    script::Delegate* handler = script::DelegateFromFunctionPointer(
        Font::s_TextureRebuiltClass, reinterpret_cast<const void*>(&UILabel::OnFontTextureRebuilt));
    if (on)
        Font::add_textureRebuilt(handler);
    else
        Font::remove_textureRebuilt(handler);
    s_Listening = on;
}
} // namespace

// ---- text and fonts ----

std::u16string_view UILabel::textView() const { return View(textValue); }

void UILabel::set_text(script::String* value)
{
    // Null and empty count as the same text: a change to either stores an empty string, and a
    // label already without text is left alone.
    if (value == nullptr || script::StringLength(value) == 0)
    {
        if (textView().empty())
            return;
        textValue = script::StringNew("");
    }
    else
    {
        // Equal characters in another string object do not cause a new layout.
        if (textView() == View(value))
            return;
        textValue = value;
    }
    Relayout();
    RelayoutAndRequest();
}

void UILabel::set_bitmapFont(UIFont* value)
{
    if (value == bitmapFontValue)
        return;
    // A font that merely wraps an engine font is not kept: its engine font is taken instead, which
    // leaves bitmapFontValue null.
    if (Alive(value) && value->isDynamic())
    {
        set_engineFont(value->get_dynamicFont());
        return;
    }
    // Has to come before the assignment below, because set_engineFont clears bitmapFontValue. It
    // also detaches the label from its panel, so the other branch does that itself.
    if (Alive(engineFontValue))
        set_engineFont(nullptr);
    else
        DetachFromPanel();
    bitmapFontValue = value;
    NotifyChanged();
}

void UILabel::set_engineFont(Font* value)
{
    if (value == engineFontValue)
        return;
    // The old font is given up, and the label leaves its panel, while the old font is still in
    // place.
    WatchFont(nullptr);
    DetachFromPanel();
    engineFontValue = value;
    // The two kinds of font exclude each other; setting one drops the other.
    bitmapFontValue = nullptr;
    Relayout();
    // Must come before RelayoutAndRequest, which asks for glyphs only through activeFont.
    WatchFont(value);
    RelayoutAndRequest();
    if (activeFont != nullptr)
        UIWidget::NotifyChanged();
}

bool UILabel::hasFont() const { return Alive(bitmapFontValue) || Alive(engineFontValue); }

// A live bitmap font takes precedence over the engine font, as it does in the size, material and
// text settings.
ZazavEngine::Object* UILabel::get_anyFont() const
{
    if (Alive(bitmapFontValue))
        return bitmapFontValue;
    return engineFontValue;
}

void UILabel::set_anyFont(ZazavEngine::Object* value)
{
    if (value != nullptr && script::ObjectIsInstance(value, script::ClassOf<UIFont>()))
    {
        set_bitmapFont(static_cast<UIFont*>(value));
        return;
    }
    // Only the engine's own font class: a subclass or another object is no engine font here.
    const bool engine = value != nullptr && script::ObjectGetClass(value) == script::ClassOf<Font>();
    set_engineFont(engine ? static_cast<Font*>(value) : nullptr);
}

// Moves this label from the watchers of one font to those of another. The old entry is removed
// whenever activeFont changes, so a label is listed at most once, and a null font just ends the
// watching.
void UILabel::WatchFont(Font* font)
{
    if (font == activeFont)
        return;
    if (activeFont != nullptr && s_Watchers != nullptr)
        for (int32_t i = 0; i < s_Watchers->size; ++i)
            if (s_Watchers->buffer[i] == this)
            {
                s_Watchers->RemoveAt(i);
                break;
            }
    activeFont = font;
    if (font != nullptr)
    {
        if (s_Watchers == nullptr)
            s_Watchers = GrowableList<UIWidget*>::New();
        s_Watchers->Add(this);
    }
    // Decided anew after each change: the first watcher subscribes to the rebuild event and the
    // last one to leave unsubscribes.
    ListenForRebuilds(s_Watchers != nullptr && s_Watchers->size > 0);
}

void UILabel::OnFontTextureRebuilt(Font* font)
{
    if (s_Watchers == nullptr || font == nullptr)
        return;
    // Walks the live list by index, so nothing called from here may add or remove watchers. The
    // cast holds because WatchFont, which fills the list, adds labels.
    for (int32_t i = 0; i < s_Watchers->size; ++i)
    {
        auto* label = static_cast<UILabel*>(s_Watchers->buffer[i]);
        // A rebuild can move glyphs within the font's texture, so labels on that font have to
        // produce their texture coordinates again.
        if (label != nullptr && label->activeFont == font)
            label->NotifyChanged();
    }
}

// A bitmap font's own default size wins; a size set on the label is stored but has no effect until
// that font is gone.
int32_t UILabel::get_fontSize()
{
    return Alive(bitmapFontValue) ? bitmapFontValue->get_defaultSize() : fontSizeValue;
}

void UILabel::set_fontSize(int32_t value)
{
    // Clamped before the comparison, so repeating a value beyond the maximum does not lay the text
    // out again. A size of -5 becomes 0, for which LayoutText produces no text.
    value = std::clamp(value, 0, kMaxFontSize);
    if (value == fontSizeValue)
        return;
    fontSizeValue = value;
    Relayout();
    RelayoutAndRequest();
}

void UILabel::set_fontStyle(int32_t value)
{
    if (value == fontStyleValue)
        return;
    fontStyleValue = value;
    Relayout();
    RelayoutAndRequest();
}

// Engine fonts have no pixel size of their own and count as 1.
float UILabel::fontPixelSize() { return Alive(bitmapFontValue) ? bitmapFontValue->get_pixelSize() : 1.0f; }

// ---- the other properties ----

void UILabel::set_parseMarkup(bool value)
{
    if (value != parseMarkupValue)
        parseMarkupValue = value, Relayout();
}
void UILabel::set_symbolMode(SymbolMode value)
{
    if (value != symbolModeValue)
        symbolModeValue = value, Relayout();
}
void UILabel::set_overflowMethod(LabelOverflow value)
{
    if (value != overflowValue)
        overflowValue = value, Relayout();
}
void UILabel::set_maxLineCount(int32_t value)
{
    // Negative limits become 0, the value set_multiLine uses for multi-line text.
    value = std::max(value, 0);
    if (value == maxLineCountValue)
        return;
    maxLineCountValue = value;
    Relayout();
    // In shrink mode the limit affects the size at which the text fits, so the layout is redone at
    // once.
    if (overflowValue == LabelOverflow::ShrinkContent)
        SnapToPixels();
}
void UILabel::set_multiLine(bool value)
{
    // Written as a line limit: 0 for multi-line, 1 for a single line. Switching modes therefore
    // discards a limit such as 3.
    if (get_multiLine() != value)
        maxLineCountValue = value ? 0 : 1, Relayout();
}
void UILabel::set_effectStyle(LabelEffect value)
{
    if (value != effectStyleValue)
        effectStyleValue = value, Relayout();
}
void UILabel::set_effectColor(Color value)
{
    if (SameColor(value, effectColorValue))
        return;
    effectColorValue = value;
    // Without an effect the colour is not drawn, so it is stored without a new layout.
    if (effectStyleValue != LabelEffect::None)
        Relayout();
}
void UILabel::set_effectDistance(Vector2 value)
{
    const float dx = value.x - effectDistanceValue.x, dy = value.y - effectDistanceValue.y;
    // Compares the squared length of the change, so moves shorter than 0.00001 are ignored.
    if (dx * dx + dy * dy < 1e-10f)
        return;
    effectDistanceValue = value;
    Relayout();
}
void UILabel::set_useGradient(bool value)
{
    if (value != useGradientValue)
        useGradientValue = value, NotifyChanged();
}
void UILabel::set_gradientTop(Color value)
{
    if (SameColor(value, gradientTopValue))
        return;
    gradientTopValue = value;
    // The gradient colours matter only while the gradient is on; they are kept for when it is
    // turned on.
    if (useGradientValue)
        NotifyChanged();
}
void UILabel::set_gradientBottom(Color value)
{
    if (SameColor(value, gradientBottomValue))
        return;
    gradientBottomValue = value;
    if (useGradientValue)
        NotifyChanged();
}
void UILabel::set_characterSpacing(int32_t value)
{
    // NotifyChanged marks the text dirty as well, so the new spacing also leads to new wrapping at
    // the next read.
    if (value != characterSpacingValue)
        characterSpacingValue = value, NotifyChanged();
}
void UILabel::set_lineSpacing(int32_t value)
{
    if (value != lineSpacingValue)
        lineSpacingValue = value, NotifyChanged();
}
void UILabel::set_balanceLines(bool value)
{
    if (value != balanceLinesValue)
        balanceLinesValue = value, NotifyChanged();
}
void UILabel::set_textDirty(bool value)
{
    // True asks for a new layout; false merely drops the request, so the next read keeps the text
    // laid out before.
    if (value)
        Relayout();
    else
        textDirtyValue = false;
}
void UILabel::set_shrinkToFit(bool value)
{
    // False does nothing, as the mode used before shrinking is not recorded.
    if (value)
        set_overflowMethod(LabelOverflow::ShrinkContent);
}

// The label's own material comes first, then the bitmap font's, then the engine font's. The last
// is asked for through a callback, and while that is not set the result is null.
Material* UILabel::get_material()
{
    if (Alive(materialValue))
        return materialValue;
    if (Alive(bitmapFontValue))
        return bitmapFontValue->get_material();
    if (Alive(engineFontValue) && KiteText::engineFontCalls.material)
        return KiteText::engineFontCalls.material(engineFontValue);
    return nullptr;
}

void UILabel::set_material(Material* value)
{
    if (value == materialValue)
        return;
    // Called on both sides of the swap, so the first notice is given with the old material still
    // in place and the second with the new one.
    NotifyChanged();
    materialValue = value;
    NotifyChanged();
}

void UILabel::set_alpha(float value)
{
    UIWidget::set_alpha(value);
    // Symbols are drawn by a separate widget, which would not fade with the text otherwise.
    if (Alive(symbolWidget))
        symbolWidget->set_alpha(value);
}

bool UILabel::FontPremultiplied() { return Alive(bitmapFontValue) && bitmapFontValue->premultipliedAlpha(); }

// Lays the text out on demand. The result refers to the label's own buffer, so the next layout
// overwrites what a caller still holds.
const std::u16string& UILabel::processedText()
{
    // Compares against the size of the last layout, so a resize that set no flag still wraps the
    // text again.
    if (widthValue != lastWidth || heightValue != lastHeight)
    {
        lastWidth = widthValue;
        lastHeight = heightValue;
        textDirtyValue = true;
    }
    if (textDirtyValue)
        LayoutText(false);
    return processed;
}

script::String* UILabel::get_processedText()
{
    const std::u16string& p = processedText();
    return script::StringNewUTF16(p.data(), int32_t(p.size()));
}

Vector2 UILabel::get_textSize()
{
    if (textDirtyValue)
        LayoutText(false);
    return textSizeValue;
}

// ---- text engine settings and layout ----

void UILabel::ApplyToTextEngine(int32_t width, int32_t height)
{
    // KiteText keeps its settings in statics shared by the labels, so measuring, wrapping or
    // printing for a label has to follow this call. Callers that need a different region or markup
    // setting override it afterwards.
    KiteText::fontSize = printedFontSize;
    KiteText::fontStyle = fontStyleValue;
    KiteText::regionWidth = width;
    KiteText::regionHeight = height;
    KiteText::useGradient = useGradientValue;
    KiteText::gradientTop = gradientTopValue;
    KiteText::gradientBottom = gradientBottomValue;
    KiteText::parseMarkup = parseMarkupValue;
    KiteText::premultipliedAlpha = premultiply;
    KiteText::symbolMode = symbolModeValue;
    KiteText::lineLimit = maxLineCountValue;
    KiteText::balanceLines = balanceLinesValue;
    KiteText::characterSpacing = float(characterSpacingValue);
    KiteText::lineSpacing = float(lineSpacingValue);
    // Combines the shrink factor with the bitmap font's pixel size: 0.5 with a pixel size of 2
    // gives 1.
    KiteText::fontScale = Alive(bitmapFontValue) ? scale * bitmapFontValue->get_pixelSize() : scale;
    KiteText::baselineFactor = baselineFactorValue;
    if (Alive(bitmapFontValue))
    {
        // Resolved gives the font that is really used, which may itself wrap an engine font. Each
        // branch clears the other font pointer, so the previous label's font cannot remain in
        // effect.
        UIFont* last = bitmapFontValue->Resolved();
        if (last->isDynamic())
        {
            KiteText::engineFont = last->get_dynamicFont();
            KiteText::bitmapFont = nullptr;
        }
        else
        {
            KiteText::bitmapFont = last->get_textFont();
            KiteText::engineFont = nullptr;
        }
    }
    else
    {
        KiteText::engineFont = engineFontValue;
        KiteText::bitmapFont = nullptr;
    }
    // Labels that are not crisp draw at density 1: the last crisp label's
    // density would otherwise leak into them.
    float density = 1.0f;
    // Crisp drawing needs an engine font and mode 2; without a live root the density stays 1.
    if (crispMode == 2 && Alive(engineFontValue))
        if (UIRoot* root = uiRoot(); Alive(root))
            density = root->PixelScaleFor(Screen::get_height());
    KiteText::densityScale = density;
    // The pivot's column decides the line alignment and its row plays no part; the default covers
    // the centre column.
    switch (pivotValue)
    {
    case PivotPoint::TopLeft:
    case PivotPoint::Left:
    case PivotPoint::BottomLeft: KiteText::alignment = LineAlignment::Left; break;
    case PivotPoint::TopRight:
    case PivotPoint::Right:
    case PivotPoint::BottomRight: KiteText::alignment = LineAlignment::Right; break;
    default: KiteText::alignment = LineAlignment::Center; break;
    }
    // The child widget for symbols is made on demand, when symbols are on and the text contains
    // angle brackets.
    if (symbolModeValue != SymbolMode::Off && !Alive(symbolWidget) && !processed.empty())
    {
        const size_t open = textView().find(u'<'), close = processed.find(u'>');
        if (open != std::u16string_view::npos && close != std::u16string::npos && open < close)
            EnsureSymbolWidget();
    }
    if (Alive(symbolWidget))
    {
        // Emptied each time the settings are applied, so symbols from an earlier print do not pile
        // up.
        symbolWidget->ClearArrays();
        symbolLists = SymbolTarget{symbolWidget->arrayPositions, symbolWidget->arrayTexCoords,
                                   symbolWidget->arrayColors};
        // KiteText keeps this address, so symbolLists has to outlive the call. Labels without a
        // symbol widget set null, or their symbols would go to the previous label's arrays.
        KiteText::symbolTarget = &symbolLists;
    }
    else
        KiteText::symbolTarget = nullptr;
    KiteText::ApplySettings();
}

// Wraps the source text into processed and leaves printedFontSize, scale and textSizeValue as the
// settings that go with it. In shrink mode it tries smaller sizes until the text fits; in the
// resize modes it changes the label's own size instead. Without a live font it returns with the
// dirty flag untouched, so the layout is still due once a font is set.
void UILabel::LayoutText(bool fromOldData)
{
    if (!hasFont())
        return;
    contentChanged = true;
    // Cleared at the start, so a getter called during the layout does not begin another one.
    textDirtyValue = false;
    int32_t regionWidth = fromOldData ? (storedLineWidth != 0 ? storedLineWidth : kUnbounded) : widthValue;
    int32_t regionHeight = fromOldData ? (storedLineHeight != 0 ? storedLineHeight : kUnbounded) : heightValue;
    // Old data carried the font size in the transform's x scale: a scale of 24 means size 24. The
    // scale is set back to 1 once the layout is finished.
    const int32_t startSize =
        std::abs(fromOldData ? MathUtil::RoundToInt(transformRef()->get_localScale().x) : get_fontSize());
    printedFontSize = startSize;
    scale = 1;
    // A label without width, or with a negative height, gets empty text instead of a wrap attempt.
    if (regionWidth < 1 || regionHeight < 0)
    {
        processed.clear();
        return;
    }
    ApplyToTextEngine(widthValue, heightValue);
    (void)regionWidth, (void)regionHeight;
    // An axis that adapts to the text is unbounded while wrapping; its size is taken from the
    // result afterwards. ResizeHeightToText keeps the label's width as the wrap limit.
    if (overflowValue == LabelOverflow::ResizeToText)
    {
        KiteText::regionWidth = kUnbounded;
        KiteText::regionHeight = kUnbounded;
    }
    else if (overflowValue == LabelOverflow::ResizeHeightToText)
        KiteText::regionHeight = kUnbounded;
    // Size 0 cannot be printed, so the text is left empty with a neutral scale. This also keeps
    // the division by startSize below away from zero.
    if (printedFontSize < 1)
    {
        transformRef()->set_localScale(Vector3{1, 1, 1});
        processed.clear();
        scale = 1;
        return;
    }
    const bool crisp = Alive(engineFontValue) && crispMode == 2;
    const float pixel = Alive(bitmapFontValue) ? bitmapFontValue->get_pixelSize() : 1.0f;
    const std::u16string_view text = textView();
    // Goes down in steps of 2: from 20 to 18, 16 and so on. A crisp label asks for glyphs of the
    // smaller size, while others keep size 20 and draw it at a scale of 18 / 20 = 0.9.
    for (int32_t ps = startSize;; ps -= 2)
    {
        if (crisp)
        {
            printedFontSize = ps;
            KiteText::fontSize = ps;
        }
        else
        {
            scale = float(ps) / float(startSize);
            KiteText::fontScale = scale * pixel;
        }
        // The size or scale has just changed, so the settings are applied again before each
        // attempt.
        KiteText::ApplySettings(false);
        ++wrapCount;
        const bool fits = KiteText::Wrap(text, processed, false);
        // Below size 3 the smallest size tried is final: finishing keeps the
        // printed size and the pivot offset in step with the text.
        if (fits || overflowValue != LabelOverflow::ShrinkContent || ps < 3)
            break;
    }
    // Finish.
    textSizeValue = KiteText::MeasureText(processed);
    // Odd sizes grow by one, 57 to 58, so half the size, as used by a centred pivot, is a whole
    // number.
    auto even = [](int32_t v) { return (v & 1) != 0 ? v + 1 : v; };
    if (overflowValue == LabelOverflow::ResizeToText)
    {
        // The text sets the size but cannot push it below the minimum: with a minimum of 80, text
        // 57 wide leaves the label at 80.
        widthValue = even(std::max(minimumWidth(), MathUtil::RoundToInt(textSizeValue.x)));
        heightValue = even(std::max(minimumHeight(), MathUtil::RoundToInt(textSizeValue.y)));
    }
    else if (overflowValue == LabelOverflow::ResizeHeightToText)
        heightValue = even(std::max(minimumHeight(), MathUtil::RoundToInt(textSizeValue.y)));
    if (fromOldData)
    {
        set_width(MathUtil::RoundToInt(textSizeValue.x));
        set_height(MathUtil::RoundToInt(textSizeValue.y));
        transformRef()->set_localScale(Vector3{1, 1, 1});
    }
    // The size this text was laid out for: the next read does not lay it out again.
    lastWidth = widthValue;
    lastHeight = heightValue;
    // The resize modes may have changed the size, and the symbols have to cover the same area as
    // the text.
    if (Alive(symbolWidget))
    {
        symbolWidget->set_width(widthValue);
        symbolWidget->set_height(heightValue);
    }
}

// Lays the text out now rather than at the next read, then asks the watched engine font for its
// glyphs. The request names no size or style, so the layout, which loads both into KiteText, goes
// first.
void UILabel::RelayoutAndRequest()
{
    if (!hasFont())
        return;
    LayoutText(false);
    if (activeFont != nullptr)
        KiteText::RequestGlyphs(activeFont, textView());
}

// Gives the label the size of its text, whatever the overflow mode. With a pixel size of 0.5 and
// text 62 wide, the width becomes 31 and is then raised to 32.
void UILabel::FitToText()
{
    if (!hasFont())
        return;
    LayoutText(false);
    const float pixel = fontPixelSize();
    auto even = [](int32_t v) { return (v & 1) != 0 ? v + 1 : v; };
    set_width(even(MathUtil::RoundToInt(pixel * textSizeValue.x)));
    set_height(even(MathUtil::RoundToInt(pixel * textSizeValue.y)));
}

// ---- geometry and effects ----

Vector2 UILabel::OffsetToPivot(GrowableList<Vector3>* positions, int32_t start)
{
    // Moves printed vertices to where the pivot puts the text, rounded to whole units.
    // Horizontally, a width of 100 with a centred pivot gives -50. Vertically, text 20 high in a
    // label 40 high gives 20 - 10 = 10, half the text's height, so the text is centred around the
    // pivot.
    const Vector2 p = pivotFraction();
    const float w = float(widthValue), h = float(heightValue);
    const float fx = MathUtil::Round(MathUtil::Lerp(0, -w, p.x));
    const float fy = MathUtil::Round(MathUtil::Lerp(h, 0, p.y) + MathUtil::Lerp(textSizeValue.y - h, 0, p.y));
    // Only vertices from start on are moved, as earlier ones in the list are already placed.
    // Without a list, just the offset is worked out.
    if (positions != nullptr)
        for (int32_t i = std::max(start, 0); i < positions->size; ++i)
        {
            positions->buffer[i].x += fx;
            positions->buffer[i].y += fy;
        }
    return Vector2{fx, fy};
}

// Appends an unchanged copy of the vertices from start to end, then shifts the originals and gives
// them the effect colour. The effect thus takes the earlier place in the list and the plain text
// the later one.
void UILabel::AddEffectCopy(GrowableList<Vector3>* positions, GrowableList<Vector2>* texCoords,
                            GrowableList<Color32>* colors, int32_t start, int32_t end, float x, float y)
{
    Color c = effectColorValue;
    // The effect fades along with the label.
    c.a *= effectiveAlpha;
    if (FontPremultiplied())
        c = KiteTools::ApplyPMA(c);
    const Color32 c32 = Color32::FromColor(c);
    // The end is fixed by the caller, so the vertices appended here are not visited by the loop as
    // the lists grow.
    for (int32_t i = start; i < end; ++i)
    {
        positions->Add(positions->buffer[i]);
        if (texCoords != nullptr)
            texCoords->Add(texCoords->buffer[i]);
        if (colors != nullptr)
            colors->Add(colors->buffer[i]);
        positions->buffer[i].x += x;
        positions->buffer[i].y += y;
        if (colors != nullptr)
            colors->buffer[i] = c32;
    }
}

// Appends the label's vertices to the given lists: wrapped text is printed, moved to the pivot,
// then doubled for a shadow or copied four times for an outline. The symbol widget's arrays are
// filled by the same print call.
void UILabel::BuildGeometry(GrowableList<Vector3>* positions, GrowableList<Vector2>* texCoords,
                            GrowableList<Color32>* colors)
{
    if (!hasFont() || positions == nullptr)
        return;
    // Comes before the settings are applied, because a pending layout can still change the width,
    // height and printed size they use.
    const std::u16string& text = processedText();
    if (Alive(symbolWidget))
    {
        const size_t open = text.find(u'<');
        // The child is shown only for an opening bracket with a closing one after it: "a<b>" shows
        // it, "a>b<" hides it.
        const bool showSymbols = symbolModeValue != SymbolMode::Off && open != std::u16string::npos &&
                                 text.find(u'>', open + 1) != std::u16string::npos;
        symbolWidget->ClearArrays();
        symbolWidget->gameObjectRef()->SetActive(showSymbols);
    }
    // The lists may already hold vertices, so the pivot offset and the effects work from here on.
    const int32_t start = positions->size;
    Color col{color.r, color.g, color.b, effectiveAlpha};
    if (FontPremultiplied())
        col = KiteTools::ApplyPMA(col);
    const float pixel = fontPixelSize();
    const int32_t symbolStart = Alive(symbolWidget) ? symbolWidget->arrayPositions->size : 0;
    ApplyToTextEngine(widthValue, heightValue);
    KiteText::tint = col;
    KiteText::PrintText(text, positions, texCoords, colors);
    OffsetToPivot(positions, start);
    if (Alive(symbolWidget))
    {
        // The symbols get the same offset as the text, which keeps them in their places within the
        // lines.
        OffsetToPivot(symbolWidget->arrayPositions, symbolStart);
        symbolWidget->NotifyChanged();
    }
    if (effectStyleValue == LabelEffect::None)
        return;
    // Each pass copies the previous one's text to the end: the text draws last, over its copies.
    const int32_t end = positions->size;
    // The distance is given in font pixels, so it is scaled like the glyphs.
    const float dx = pixel * effectDistanceValue.x, dy = pixel * effectDistanceValue.y;
    const int32_t n = end - start;
    AddEffectCopy(positions, texCoords, colors, start, end, dx, -dy);
    if (effectStyleValue != LabelEffect::Outline)
        return;
    // The remaining corners of the outline. With start 0 and 40 vertices, the shadow pass turns 0
    // to 39 into an effect copy, and these passes treat 40, 80 and 120 onwards the same way; the
    // plain text ends up at 160 to 199.
    const float passes[3][2] = {{-dx, dy}, {dx, dy}, {-dx, -dy}};
    int32_t from = end;
    for (const auto& pass : passes)
    {
        AddEffectCopy(positions, texCoords, colors, from, from + n, pass[0], pass[1]);
        from += n;
    }
}

Vector4 UILabel::drawRect()
{
    // The resize modes change the width and height during layout, so a pending one has to run
    // before the base class reads them. The two corner queries below do the same.
    if (textDirtyValue)
        LayoutText(false);
    return UIWidget::drawRect();
}

script::ArrayOf<Vector3> UILabel::localCornerPoints()
{
    if (textDirtyValue)
        LayoutText(false);
    return UIWidget::localCornerPoints();
}

script::ArrayOf<Vector3> UILabel::worldCornerPoints()
{
    if (textDirtyValue)
        LayoutText(false);
    return UIWidget::worldCornerPoints();
}

// ---- queries ----

int32_t UILabel::CharacterIndexAt(Vector2 localPoint)
{
    if (!hasFont())
        return 0;
    const std::u16string& text = processedText();
    if (text.empty())
        return 0;
    ApplyToTextEngine(widthValue, heightValue);
    if (scratchPoints == nullptr)
        scratchPoints = GrowableList<Vector3>::New();
    if (scratchIndices == nullptr)
        scratchIndices = GrowableList<int32_t>::New();
    GrowableList<Vector3>* points = scratchPoints;
    GrowableList<int32_t>* indices = scratchIndices;
    // Yields a list of points and, in parallel, the character index each belongs to. Once the
    // points are moved to the pivot, they can be compared with a point in the label's own space.
    KiteText::PrintCharacterPoints(text, points, indices);
    int32_t result = 0;
    if (points->size > 0)
    {
        OffsetToPivot(points, 0);
        const int32_t nearest = KiteText::FindNearestCharacter(points, localPoint);
        // The nearest point's position in the list is not itself a character index, so it is
        // translated through indices; a position past their end gives 0.
        result = nearest < indices->size ? indices->buffer[nearest] : 0;
    }
    points->Clear();
    indices->Clear();
    return result;
}

// Finds the character reached from index by a navigation key. It takes the point of the current
// character, moves it in the key's direction and looks for the nearest character there.
int32_t UILabel::StepCharacterIndex(int32_t index, int32_t key)
{
    if (!hasFont())
        return index;
    const std::u16string& text = processedText();
    if (text.empty())
        return 0;
    ApplyToTextEngine(widthValue, heightValue);
    if (scratchPoints == nullptr)
        scratchPoints = GrowableList<Vector3>::New();
    if (scratchIndices == nullptr)
        scratchIndices = GrowableList<int32_t>::New();
    GrowableList<Vector3>* points = scratchPoints;
    GrowableList<int32_t>* indices = scratchIndices;
    KiteText::PrintCharacterPoints(text, points, indices);
    // -1 stands for no other character found and leads to the fallbacks at the end.
    int32_t result = -1;
    if (points->size > 0)
    {
        OffsetToPivot(points, 0);
        for (int32_t i = 0; i < indices->size && i < points->size; ++i)
        {
            if (indices->buffer[i] != index)
                continue;
            Vector3 p = points->buffer[i];
            // One line's distance: size 20 with a line spacing of 4 moves the point by 24. The
            // sideways keys move it by 1000, far enough to land at the end of an ordinary line.
            const float line = float(get_fontSize() + lineSpacingValue);
            if (key == 273)
                p.y += line;
            else if (key == 274)
                p.y -= line;
            else if (key == 278)
                p.x -= 1000;
            else if (key == 279)
                p.x += 1000;
            const int32_t nearest = KiteText::FindNearestCharacter(points, Vector2{p.x, p.y});
            // Landing on the same character again is no move, so result stays -1.
            if (nearest < indices->size && indices->buffer[nearest] != index)
                result = indices->buffer[nearest];
            break;
        }
    }
    points->Clear();
    indices->Clear();
    if (result >= 0)
        return result;
    // With nothing further in that direction, the up and leftward keys go to the start of the text
    // and the down and rightward keys to its end. An unknown key leaves the index as it was.
    if (key == 273 || key == 278)
        return 0;
    if (key == 274 || key == 279)
        return int32_t(text.size());
    return index;
}

// Fills the caret quad and, for a selection, the highlight quads. Old content is cleared even if
// the label has no font, so a caret from an earlier text does not stay on show. A null highlight
// means the selection is not drawn.
void UILabel::BuildCursorGeometry(int32_t start, int32_t end, UIGeometry* caret, UIGeometry* highlight,
                                  Color caretColor, Color highlightColor)
{
    if (caret == nullptr)
        return;
    caret->Clear();
    if (highlight != nullptr)
        highlight->Clear();
    if (!hasFont())
        return;
    const std::u16string& text = processedText();
    ApplyToTextEngine(widthValue, heightValue);
    // Untextured quads: the atlas's centre texel, the colour with the rect's alpha.
    auto finish = [&](UIGeometry* g, int32_t from, Color c) {
        // The same offset as the printed text gets, so the caret lines up with the characters. One
        // texture coordinate and one colour are added for each vertex to keep the three lists
        // equally long.
        OffsetToPivot(g->verts, from);
        c.a *= effectiveAlpha;
        const Color32 c32 = Color32::FromColor(c);
        for (int32_t i = from; i < g->verts->size; ++i)
        {
            g->uvs->Add(Vector2{0.5f, 0.5f});
            g->cols->Add(c32);
        }
    };
    const int32_t caretStart = caret->verts->size;
    // An equal start and end is a plain caret without a selection.
    if (start != end && highlight != nullptr)
    {
        const int32_t highlightStart = highlight->verts->size;
        KiteText::PrintCursor(text, start, end, caret->verts, highlight->verts);
        finish(highlight, highlightStart, highlightColor);
    }
    else
        KiteText::PrintCursor(text, start, end, caret->verts, nullptr);
    finish(caret, caretStart, caretColor);
}

int32_t UILabel::FitFromEnd(std::u16string_view text)
{
    ApplyToTextEngine(widthValue, heightValue);
    // Overridden after the settings are applied, which would put the label's own values back.
    // Brackets are then measured as plain characters, as an input field shows them.
    KiteText::parseMarkup = false;
    KiteText::symbolMode = SymbolMode::Off;
    return KiteText::FitFromEnd(text);
}

bool UILabel::Wrap(std::u16string_view text, std::u16string& result, int32_t height)
{
    // Takes the width from the label but the height from the caller, and the font size from the
    // last layout. The wrapped text goes to result, so the label's own processed text stays as it
    // is.
    ApplyToTextEngine(widthValue, height);
    return KiteText::Wrap(text, result);
}

// Rounds to a whole percent: 0.456 becomes 46, followed by the suffix.
void UILabel::ShowProgressPercent(float value)
{
    const std::string t = std::to_string(MathUtil::RoundToInt(value * 100)) + kPercentSuffix;
    set_text(t.c_str());
}

void UILabel::ShowProgressValue()
{
    // Reads the bar from a static, so it serves as a bar's callback without arguments; without a
    // live bar the text is kept.
    UIProgressBar* bar = UIProgressBar::activeBar;
    if (!Alive(bar))
        return;
    char digits[32];
    // Fixed notation with two decimals, so 0.5 reads 0.50. to_chars writes no terminating zero;
    // one byte of the buffer is held back for it.
    const auto out = std::to_chars(digits, digits + sizeof(digits) - 1, bar->get_value(), std::chars_format::fixed, 2);
    *out.ptr = 0;
    set_text(digits);
}

void UILabel::ShowPopupSelection()
{
    UIPopupList* popup = UIPopupList::current;
    if (!Alive(popup))
        return;
    script::String* value = popup->get_value();
    // Translation needs the list's flag, an installed localize hook and a value; otherwise the
    // value is shown as it is.
    if (popup->isLocalized && UIPopupList::localize != nullptr && value != nullptr)
        value = UIPopupList::localize(value);
    set_text(value);
}

// ---- lifecycle ----

void UILabel::NotifyChanged()
{
    // A notice of any change also makes the text dirty, so the next read wraps it again before the
    // geometry is built.
    contentChanged = true;
    textDirtyValue = true;
    UIWidget::NotifyChanged();
    if (Alive(symbolWidget))
        symbolWidget->NotifyChanged();
}

// Finds or creates the child object whose sprite array draws the symbols, then gives it the
// label's pivot, depth and size. After this symbolWidget is set, so ApplyToTextEngine does not ask
// for it again.
void UILabel::EnsureSymbolWidget()
{
    GameObject* own = gameObjectRef();
    char* ownName = script::StringToCString(own->get_name());
    // The instance ID keeps labels of the same name apart, and the fixed pattern lets a child made
    // earlier be found again instead of made twice.
    const std::string name = std::string(ownName != nullptr ? ownName : "") + kSymbolSeparator +
                             std::to_string(own->GetInstanceID());
    // The C string is a separate allocation and is released here, after name has taken its own
    // copy.
    std::free(ownName);
    script::String* childName = script::StringNew(name.c_str());
    Transform* found = transformRef()->Find(childName);
    GameObject* child = Alive(found) ? found->get_gameObject() : nullptr;
    if (child == nullptr)
    {
        child = KiteTools::AddChild(own);
        child->set_name(childName);
        // A new child sits exactly on the label, on the same layer, so symbol positions can use
        // the label's coordinates.
        Transform* t = child->get_transform();
        t->set_localPosition(Vector3{0, 0, 0});
        t->set_localRotation(Quaternion::get_identity());
        t->set_localScale(Vector3{1, 1, 1});
        child->set_layer(own->get_layer());
    }
    UISpriteArray* array = child->GetComponent<UISpriteArray>();
    if (!Alive(array))
        array = child->AddComponent<UISpriteArray>();
    symbolWidget = array;
    array->set_pivotRaw(pivotValue);
    array->set_depth(depthValue);
    array->set_width(widthValue);
    array->set_height(heightValue);
    array->set_atlas(KiteText::symbolAtlas());
    // A child found again may have been hidden by BuildGeometry when the text had no symbols.
    child->SetActive(true);
}

void UILabel::OnActivate()
{
    UIWidget::OnActivate();
    // Older data kept a dynamic font wrapper in the bitmap font's place.
    if (Alive(bitmapFontValue) && bitmapFontValue->isDynamic() && !Alive(engineFontValue))
    {
        // Font, size and style are read from the wrapper before it is dropped.
        engineFontValue = bitmapFontValue->get_dynamicFont();
        fontSizeValue = bitmapFontValue->get_defaultSize();
        fontStyleValue = bitmapFontValue->get_dynamicFontStyle();
        bitmapFontValue = nullptr;
    }
    // Needed at each activation, because OnDisable ends the watching.
    WatchFont(engineFontValue);
}

void UILabel::OnDisable()
{
    // The shared watcher list would otherwise keep pointing at a label that is no longer in use.
    WatchFont(nullptr);
    UIWidget::OnDisable();
}

void UILabel::OnRectStart()
{
    UIWidget::OnRectStart();
    // Old fields are carried over once: a stored width of 120.4 becomes a line width of 120, and
    // the reset to 0 keeps a second start from repeating it.
    if (storedWidth > 0)
    {
        storedLineWidth = MathUtil::RoundToInt(storedWidth);
        storedWidth = 0;
    }
    // An old single-line flag turns into a line limit of 1, and is then set to true so that it
    // does not override a limit chosen later.
    if (!storedMultiLine)
    {
        maxLineCountValue = 1;
        storedMultiLine = true;
    }
    Material* m = get_material();
    Shader* s = Alive(m) ? m->get_shader() : nullptr;
    // Worked out afresh from the shader's name; without a live material or shader it stays false.
    premultiply = false;
    if (Alive(s))
    {
        char* c = script::StringToCString(s->get_name());
        premultiply = c != nullptr && std::string(c).find(UIAtlas::kPremultipliedMarker) != std::string::npos;
        std::free(c);
    }
    RelayoutAndRequest();
}

void UILabel::ApplyAnchors()
{
    // With both top and bottom anchored, the anchors decide the height and a label that sets its
    // own would work against them. The mode is switched before the base class applies the anchors,
    // and it stays switched.
    if (overflowValue == LabelOverflow::ResizeHeightToText && anchorTop->HasTarget() && anchorBottom->HasTarget())
        overflowValue = LabelOverflow::ShrinkContent;
    else if (overflowValue == LabelOverflow::ResizeToText && isAnchoredAllSides())
        overflowValue = LabelOverflow::ShrinkContent;
    UIWidget::ApplyAnchors();
}

// Rounds the position to whole units, sets the scale to 1 and brings the size in line with the
// text. A label without a font is left to the base class.
void UILabel::SnapToPixels()
{
    if (!hasFont())
    {
        UIWidget::SnapToPixels();
        return;
    }
    Transform* t = transformRef();
    const Vector3 p = t->get_localPosition();
    t->set_localPosition(
        Vector3{MathUtil::Round(p.x), MathUtil::Round(p.y), MathUtil::Round(p.z)});
    t->set_localScale(Vector3{1, 1, 1});
    if (overflowValue == LabelOverflow::ResizeToText)
    {
        FitToText();
        return;
    }
    const LabelOverflow kept = overflowValue;
    // Laid out in shrink mode whatever the label's own mode, so the text is made to fit the
    // present size and the size is left alone. The mode is put back right after.
    overflowValue = LabelOverflow::ShrinkContent;
    LayoutText(false);
    overflowValue = kept;
    int32_t minW = minimumWidth(), minH = minimumHeight();
    // With a bitmap font, neither side may be smaller than the font's default size.
    if (Alive(bitmapFontValue))
        minW = minH = bitmapFontValue->get_defaultSize();
    if (widthValue < minW)
        set_width(minW);
    if (heightValue < minH)
        set_height(minH);
}

// ---- registration ----

void UILabel::ResetStatics()
{
    // The list and the flag are reset together: if s_Listening stayed true, the next label to
    // watch a font would not subscribe to the rebuild event.
    s_Watchers = nullptr;
    s_Listening = false;
    scratchPoints = nullptr;
    scratchIndices = nullptr;
    wrapCount = 0;
    KiteText::symbolTarget = nullptr;
    KiteText::symbolSource = nullptr;
}

void UILabel::Register(script::ImageBuilder& image)
{
    UIFont::Register(image);
    script::ClassBuilder b = image.Class<UILabel>("", "UILabel").Parent<UIWidget>();
    GrowableList<UILabel*>::Register(image, "GrowableList`1[UILabel]");
    image.Enum<LabelOverflow>("", "UILabel/Overflow")
        .Constant("ShrinkContent", 0)
        .Constant("TruncateContent", 1)
        .Constant("ResizeToText", 2)
        .Constant("ResizeHeightToText", 3);
    image.Enum<SymbolMode>("", "SymbolMode").Constant("Off", 0).Constant("Plain", 1).Constant("Tinted", 2);
    image.Enum<LabelEffect>("", "UILabel/Effect").Constant("None", 0).Constant("Shadow", 1).Constant("Outline", 2);
    using L = UILabel;
    // The strings are the names seen by scripts and can differ from the C++ ones: MakePixelPerfect
    // runs SnapToPixels, AssumeNaturalSize runs FitToText and printedSize reads get_textSize.
    // Renaming a C++ member is harmless as long as its string stays.
    b.Field("keepCrispText", &L::crispMode, script::kFieldPublic)
        .Field("mTrueTypeFont", &L::engineFontValue, script::kFieldPrivate)
        .Field("mFont", &L::bitmapFontValue, script::kFieldPrivate)
        .Field("mText", &L::textValue, script::kFieldPrivate)
        .Field("mFontSize", &L::fontSizeValue, script::kFieldPrivate)
        .Field("mFontStyle", &L::fontStyleValue, script::kFieldPrivate)
        .Field("mEncoding", &L::parseMarkupValue, script::kFieldPrivate)
        .Field("mMaxLineCount", &L::maxLineCountValue, script::kFieldPrivate)
        .Field("mEffectStyle", &L::effectStyleValue, script::kFieldPrivate)
        .Field("mEffectColor", &L::effectColorValue, script::kFieldPrivate)
        .Field("mSymbols", &L::symbolModeValue, script::kFieldPrivate)
        .Field("mEffectDistance", &L::effectDistanceValue, script::kFieldPrivate)
        .Field("mOverflow", &L::overflowValue, script::kFieldPrivate)
        .Field("mMaterial", &L::materialValue, script::kFieldPrivate)
        .Field("mApplyGradient", &L::useGradientValue, script::kFieldPrivate)
        .Field("mGradientTop", &L::gradientTopValue, script::kFieldPrivate)
        .Field("mGradientBottom", &L::gradientBottomValue, script::kFieldPrivate)
        .Field("mSpacingX", &L::characterSpacingValue, script::kFieldPrivate)
        .Field("mSpacingY", &L::lineSpacingValue, script::kFieldPrivate)
        .Field("mBalanceLines", &L::balanceLinesValue, script::kFieldPrivate)
        .Field("mShrinkToFit", &L::storedShrink, script::kFieldPrivate)
        .Field("mMaxLineWidth", &L::storedLineWidth, script::kFieldPrivate)
        .Field("mMaxLineHeight", &L::storedLineHeight, script::kFieldPrivate)
        .Field("mLineWidth", &L::storedWidth, script::kFieldPrivate)
        .Field("mMultiline", &L::storedMultiLine, script::kFieldPrivate)
        .Field("mActiveTTF", &L::activeFont, script::kFieldPrivate)
        .Field("mExtraText", &L::extraTextValue, script::kFieldPrivate)
        .Static("mWatchers", &s_Watchers, script::kFieldPrivate | script::kFieldStatic)
        .Static("mTempVerts", &scratchPoints, script::kFieldPrivate | script::kFieldStatic)
        .Static("mTempIndices", &scratchIndices, script::kFieldPrivate | script::kFieldStatic)
        .Property("text", &L::get_text, static_cast<void (L::*)(script::String*)>(&L::set_text))
        .Property("bitmapFont", &L::get_bitmapFont, &L::set_bitmapFont)
        .Property("trueTypeFont", &L::get_engineFont, &L::set_engineFont)
        .Property("fontSize", &L::get_fontSize, &L::set_fontSize)
        .Property("overflowMethod", &L::get_overflowMethod, &L::set_overflowMethod)
        .Property("maxLineCount", &L::get_maxLineCount, &L::set_maxLineCount)
        .Property("effectStyle", &L::get_effectStyle, &L::set_effectStyle)
        .Property("processedText", &L::get_processedText)
        .Property("anyFont", &L::get_anyFont, &L::set_anyFont)
        .Property("multiLine", &L::get_multiLine, &L::set_multiLine)
        .Property("textDirty", &L::get_textDirty, &L::set_textDirty)
        .Property("effectColor", &L::get_effectColor, &L::set_effectColor)
        .Property("effectDistance", &L::get_effectDistance, &L::set_effectDistance)
        .Method("BuildCursorGeometry", &L::BuildCursorGeometry)
        .Property("printedSize", &L::get_textSize)
        .Method("MakePixelPerfect", &L::SnapToPixels)
        .Method("ShowPopupSelection", &L::ShowPopupSelection)
        .Method("ShowProgressValue", &L::ShowProgressValue)
        .Method("AssumeNaturalSize", &L::FitToText);
}
} // namespace zz::ui
