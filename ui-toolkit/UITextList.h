#pragma once
// Components that work on text: the text list (paragraphs wrapped into one
// label and scrolled by a bar, the wheel or a drag), the symbol set (text
// sequences printed as atlas sprites) and the keyboard text field (keys of
// a hardware keyboard typed into a label while it is selected).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine-api/Color.h"
#include "engine-api/MonoBehaviour.h"
#include "engine-api/Vector2.h"
#include "ui-toolkit/GlyphData.h"
#include "ui-toolkit/GrowableList.h"

namespace script
{
class ImageBuilder;
class String;
} // namespace script

namespace zz::ui
{
class UIAtlas;
class UILabel;
class UIProgressBar;

// A symbol of a set: a character sequence and the sprite it prints as.
using TextSymbol = GlyphSymbol;

enum class TextListStyle : int32_t
{
    Text = 0,
    Chat = 1,
};

class TextParagraph final : public script::Object
{
public:
    script::String* text = nullptr;
    script::ArrayOf<script::String*> lines{};
    int32_t lineCount() const { return lines.Length(); }
};

class UITextList : public ZazavEngine::MonoBehaviour
{
public:
    static constexpr const char16_t* kLineSeparator = u"\n";

    UILabel* textLabel = nullptr;
    UIProgressBar* scrollBar = nullptr;
    TextListStyle style = TextListStyle::Text;
    int32_t paragraphHistory = 50;
    script::ArrayOf<char16_t> lineSeparators{};
    GrowableList<TextParagraph*>* paragraphs = nullptr;
    float scrollValueStorage = 0.0f;
    int32_t totalLines = 0;
    int32_t lastWidth = 0, lastHeight = 0;

    void Construct();
    bool isValid() const;
    int32_t lineHeight() const;
    int32_t scrollHeight() const;
    float get_scrollValue() const { return scrollValueStorage; }
    void set_scrollValue(float value);
    void Add(script::String* text);
    void Clear();
    void OnScroll(float delta);
    void OnDrag(ZazavEngine::Vector2 delta);
    void OnScrollBar();
    void Start();
    void Update();
    void Rebuild();
    void UpdateVisibleText();
    // The text the label shows: skip lines passed over, then capacity lines.
    static std::u16string VisibleLines(const std::vector<std::vector<std::u16string>>& paragraphs, int32_t skip,
                                       int32_t capacity);
};

class SymbolSet : public ZazavEngine::MonoBehaviour
{
public:
    static constexpr const char16_t* kPrefix = u":";
    static constexpr const char16_t* kSuffix = u":";

    UIAtlas* atlasValue = nullptr;
    std::vector<std::unique_ptr<GlyphSymbol>> symbols;

    UIAtlas* get_atlas() const { return atlasValue; }
    void set_atlas(UIAtlas* atlas);
    void AddSymbol(std::u16string_view sequence, std::u16string_view spriteName);
    GlyphSymbol* GetSymbol(std::u16string_view sequence, bool create);
    void MarkSymbolsChanged();
    GlyphSymbol* MatchSymbol(std::u16string_view text, int32_t offset, int32_t length);
};

class KeyboardTextField : public ZazavEngine::MonoBehaviour
{
public:
    static constexpr const char* kDefaultFunction = "OnTextSubmitted";
    static constexpr int32_t kReturn = 13, kEnter = 271, kBackspace = 8, kDelete = 127;
    static constexpr int32_t kCapsLock = 301, kRightShift = 303, kLeftShift = 304;

    bool selected = false;
    int32_t maxChars = 32;
    ZazavEngine::Color activeColor{1, 1, 1, 1};
    ZazavEngine::GameObject* eventReceiver = nullptr;
    script::String* functionName = nullptr;
    UILabel* label = nullptr;
    script::String* defaultText = nullptr;
    ZazavEngine::Color inactiveColor{1, 1, 1, 1};

    // Index key code - 32, without and with shift or caps lock.
    static const char16_t* const kPlain[96];
    static const char16_t* const kShifted[96];

    void Construct();
    script::String* get_text();
    void set_text(script::String* text);
    void ShowDefault();
    void Start();
    void OnSelect(bool isSelected);
    void Update();
};

void RegisterTextComponents(script::ImageBuilder& image);
} // namespace zz::ui
