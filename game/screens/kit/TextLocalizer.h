#pragma once
// The game's entry point for display text: a key looked up in the
// localisation table, (placeholder, value) pairs substituted in array order,
// then colour names in brackets turned into colour codes of the named colour
// table and character-code tokens ("{U+41}") into the characters they name.
// Also the label that shows its key's text and the row texts. Main thread only.
#include <cstdint>
#include <optional>
#include <vector>

#include "game/network/encoding/KernelText.h"
#include "ui-toolkit/UILabel.h"

namespace zz::game
{
class ITableTextLocalizer;
class StageRecord;

class TextLocalizer
{
public:
    // "{U+" then hexadecimal digits then "}".
    static constexpr const char16_t* kCodeMarker = u"{U+";
    // One-unit and many-units keys: days, hours, minutes, seconds.
    static constexpr const char16_t* kUnitKeys[4][2] = {{u"TimeUnit.Day", u"TimeUnit.Days"},
                                                       {u"TimeUnit.Hour", u"TimeUnit.Hours"},
                                                       {u"TimeUnit.Minute", u"TimeUnit.Minutes"},
                                                       {u"TimeUnit.Second", u"TimeUnit.Seconds"}};

    using Pairs = std::vector<std::optional<Text>>;

    bool loaded = false;

    static TextLocalizer* GetTextLocalizer();
    static void Reload();
    // The instance, created without the table load GetTextLocalizer runs.
    static TextLocalizer* InstanceNoLoad();
    Text Format(const Text& key, const Pairs& pairs = {});
    Text PostProcess(const Text& text);
    void Load();
    void Unload();
    Text GetTimeUnit(int32_t seconds, int32_t& count, Text& text);

    // The table load's hooks (the data-table manager's pass).
    static ITableTextLocalizer& TableHooks();
    static void ResetForTests();

private:
    static inline TextLocalizer* s_Instance = nullptr;
};

// Every occurrence of `what` replaced, scanning on after each value; an
// empty `what` replaces nothing.
void ReplaceAll(Text& text, const Text& what, const Text& with);

class LocalizedLabel : public zz::ui::UILabel
{
public:
    static constexpr const char* kPlaceholder = "???";
    static constexpr const char16_t* kPrefix = u"* ";

    script::String* textKeyValue = nullptr;
    bool keyFound = true;

    script::String* get_textKey() const { return textKeyValue; }
    void set_textKey(script::String* value);
    void set_textKey(const char* value) { set_textKey(value != nullptr ? script::StringNew(value) : nullptr); }
    bool Localize();
    void ShowKeyText(bool prefixed);
    void Awake();

    // Whether the application plays; replaceable in tests.
    static inline bool (*isPlaying)() = nullptr;
    static void Register(script::ImageBuilder& image);
};

struct RowText
{
    static constexpr const char16_t* kKey = u"RowText.Name";
    static constexpr const char16_t* kPlaceholder = u"{name}";
    static Text ForRow(const StageRecord* row);
    static Text ForId(int32_t id);
};
} // namespace zz::game
