#pragma once
// The toolkit's text widget: its text wrapped and cut to its rectangle by
// the static text engine, in a bitmap font (UIFont) or an engine font. It
// lays out lazily (setters mark it, the next read rebuilds), reacts to a
// text that does not fit by shrinking, cutting or resizing itself, and draws
// an optional shadow or outline as copies under the text. The engine-font
// branch reaches the font through KiteText's installed engine-font calls.
#include <cstdint>
#include <string>

#include "engine-api/Color.h"
#include "engine-api/Vector2.h"
#include "ui-toolkit/KiteText.h"
#include "ui-toolkit/UIWidget.h"

namespace ZazavEngine
{
class Font;
}

namespace zz::ui
{
class UIFont;
class UIGeometry;
class UISpriteArray;

enum class LabelOverflow : int32_t
{
    ShrinkContent = 0,
    TruncateContent = 1,
    ResizeToText = 2,
    ResizeHeightToText = 3,
};

enum class LabelEffect : int32_t
{
    None = 0,
    Shadow = 1,
    Outline = 2,
};

class UILabel : public UIWidget
{
public:
    static constexpr int32_t kMaxFontSize = 144;
    static constexpr int32_t kUnbounded = 1000000;
    static constexpr const char* kFontObsolete = "Use UILabel.bitmapFont instead";
    static constexpr const char* kShrinkObsolete = "Use 'overflowMethod == UILabel.Overflow.ShrinkContent' instead";
    static constexpr const char* kPercentSuffix = "%";
    static constexpr const char* kWidthObsolete = "Use 'width' instead";
    static constexpr const char* kHeightObsolete = "Use 'height' instead";
    // Between the label's name and instance id in its symbol child's name.
    static constexpr const char* kSymbolSeparator = " Symbols ";

    // Saved data.
    int32_t crispMode = 1;
    ZazavEngine::Font* engineFontValue = nullptr;
    UIFont* bitmapFontValue = nullptr;
    script::String* textValue = nullptr;
    int32_t fontSizeValue = 16;
    int32_t fontStyleValue = 0;
    bool parseMarkupValue = true;
    int32_t maxLineCountValue = 0;
    LabelEffect effectStyleValue = LabelEffect::None;
    ZazavEngine::Color effectColorValue{0, 0, 0, 1};
    SymbolMode symbolModeValue = SymbolMode::Plain;
    ZazavEngine::Vector2 effectDistanceValue{1, 1};
    LabelOverflow overflowValue = LabelOverflow::ShrinkContent;
    ZazavEngine::Material* materialValue = nullptr;
    bool useGradientValue = false;
    ZazavEngine::Color gradientTopValue{1, 1, 1, 1};
    ZazavEngine::Color gradientBottomValue{0.7f, 0.7f, 0.7f, 1};
    int32_t characterSpacingValue = 0;
    int32_t lineSpacingValue = 0;
    bool balanceLinesValue = false;
    bool storedShrink = false;
    int32_t storedLineWidth = 0;
    int32_t storedLineHeight = 0;
    float storedWidth = 0;
    bool storedMultiLine = true;

    // Runtime state.
    ZazavEngine::Font* activeFont = nullptr;
    bool textDirtyValue = true;
    std::u16string processed;
    bool premultiply = false;
    ZazavEngine::Vector2 textSizeValue{0, 0};
    float scale = 1;
    int32_t printedFontSize = 0;
    int32_t lastWidth = 0, lastHeight = 0;
    float baselineFactorValue = 1;
    script::String* extraTextValue = nullptr;
    // The child that draws the symbols, made on the first layout that sees one.
    UISpriteArray* symbolWidget = nullptr;
    // The symbol widget's lists as the text engine's symbol target.
    SymbolTarget symbolLists{};

    // Counts every Wrap LayoutText makes (the shrink benchmark reads it).
    static inline int64_t wrapCount = 0;

    script::String* get_text() const { return textValue; }
    void set_text(script::String* value);
    void set_text(const char* value) { set_text(value != nullptr ? script::StringNew(value) : nullptr); }
    std::u16string_view textView() const;
    UIFont* get_bitmapFont() const { return bitmapFontValue; }
    void set_bitmapFont(UIFont* value);
    ZazavEngine::Font* get_engineFont() const { return engineFontValue; }
    void set_engineFont(ZazavEngine::Font* value);
    bool hasFont() const;
    // The bitmap font when set, else the engine font.
    ZazavEngine::Object* get_anyFont() const;
    void set_anyFont(ZazavEngine::Object* value);
    int32_t get_fontSize();
    void set_fontSize(int32_t value);
    int32_t get_fontStyle() const { return fontStyleValue; }
    void set_fontStyle(int32_t value);
    bool get_parseMarkup() const { return parseMarkupValue; }
    void set_parseMarkup(bool value);
    SymbolMode get_symbolMode() const { return symbolModeValue; }
    void set_symbolMode(SymbolMode value);
    LabelOverflow get_overflowMethod() const { return overflowValue; }
    void set_overflowMethod(LabelOverflow value);
    int32_t get_maxLineCount() const { return maxLineCountValue; }
    void set_maxLineCount(int32_t value);
    bool get_multiLine() const { return maxLineCountValue != 1; }
    void set_multiLine(bool value);
    LabelEffect get_effectStyle() const { return effectStyleValue; }
    void set_effectStyle(LabelEffect value);
    ZazavEngine::Color get_effectColor() const { return effectColorValue; }
    void set_effectColor(ZazavEngine::Color value);
    ZazavEngine::Vector2 get_effectDistance() const { return effectDistanceValue; }
    void set_effectDistance(ZazavEngine::Vector2 value);
    bool get_useGradient() const { return useGradientValue; }
    void set_useGradient(bool value);
    ZazavEngine::Color get_gradientTop() const { return gradientTopValue; }
    void set_gradientTop(ZazavEngine::Color value);
    ZazavEngine::Color get_gradientBottom() const { return gradientBottomValue; }
    void set_gradientBottom(ZazavEngine::Color value);
    int32_t get_characterSpacing() const { return characterSpacingValue; }
    void set_characterSpacing(int32_t value);
    int32_t get_lineSpacing() const { return lineSpacingValue; }
    void set_lineSpacing(int32_t value);
    bool get_balanceLines() const { return balanceLinesValue; }
    void set_balanceLines(bool value);
    bool get_textDirty() const { return textDirtyValue; }
    void set_textDirty(bool value);
    bool get_shrinkToFit() const { return overflowValue == LabelOverflow::ShrinkContent; }
    void set_shrinkToFit(bool value);
    float fontPixelSize();
    const std::u16string& processedText();
    script::String* get_processedText();
    ZazavEngine::Vector2 get_textSize();

    ZazavEngine::Material* get_material() override;
    void set_material(ZazavEngine::Material* value) override;
    void set_alpha(float value) override;
    void NotifyChanged() override;
    void SnapToPixels() override;
    void ApplyAnchors() override;
    void OnActivate() override;
    void OnDisable() override;
    void OnRectStart() override;
    script::ArrayOf<ZazavEngine::Vector3> localCornerPoints() override;
    script::ArrayOf<ZazavEngine::Vector3> worldCornerPoints() override;
    ZazavEngine::Vector4 drawRect() override;
    void BuildGeometry(GrowableList<ZazavEngine::Vector3>* positions, GrowableList<ZazavEngine::Vector2>* texCoords,
                       GrowableList<ZazavEngine::Color32>* colors) override;

    void LayoutText() { LayoutText(false); }
    void LayoutText(bool fromOldData);
    void RelayoutAndRequest();
    void ApplyToTextEngine() { ApplyToTextEngine(widthValue, heightValue); }
    void ApplyToTextEngine(int32_t width, int32_t height);
    void FitToText();
    int32_t CharacterIndexAt(ZazavEngine::Vector2 localPoint);
    // The character a key moves to from index: up (273), down (274), Home (278), End (279).
    int32_t StepCharacterIndex(int32_t index, int32_t key);
    int32_t FitFromEnd(std::u16string_view text);
    bool Wrap(std::u16string_view text, std::u16string& result) { return Wrap(text, result, kUnbounded); }
    bool Wrap(std::u16string_view text, std::u16string& result, int32_t height);
    // The caret (and, when start and end differ, the highlight) of a text
    // field editing this label's text; the caret geometry must be given.
    void BuildCursorGeometry(int32_t start, int32_t end, UIGeometry* caret, UIGeometry* highlight,
                             ZazavEngine::Color caretColor, ZazavEngine::Color highlightColor);
    void EnsureSymbolWidget();
    ZazavEngine::Vector2 OffsetToPivot(GrowableList<ZazavEngine::Vector3>* positions, int32_t start);
    void AddEffectCopy(GrowableList<ZazavEngine::Vector3>* positions, GrowableList<ZazavEngine::Vector2>* texCoords,
                       GrowableList<ZazavEngine::Color32>* colors, int32_t start, int32_t end, float x, float y);
    void ShowProgressPercent(float value);
    // A progress bar's change callback: the running bar's value, two decimals.
    void ShowProgressValue();
    // A popup list's change callback: the running popup's value (its text when localised).
    void ShowPopupSelection();

    // The engine's font-texture-rebuilt notification (global, naming the font).
    static void OnFontTextureRebuilt(ZazavEngine::Font* font);

    static void Register(script::ImageBuilder& image);
    static void ResetStatics();

private:
    void Relayout()
    {
        contentChanged = true;
        textDirtyValue = true;
    }
    void WatchFont(ZazavEngine::Font* font);
    bool FontPremultiplied();
};
} // namespace zz::ui
