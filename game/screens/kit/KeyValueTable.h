#pragma once
// The game's table of named colours: (name, six-digit hexadecimal value)
// pairs in file order, read from a scrambled resource table file, and six
// cached colours chosen by a kind number. One instance, created on first use
// or by the start-up. A file cut short keeps the pairs read so far and logs
// one warning; the cached colours then fall back to the default colour.
// Main thread only.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine-api/Color.h"
#include "game/network/encoding/KernelText.h"

namespace zz::game
{
class GameBinaryReader;

class KeyValueTable
{
public:
    static constexpr const char16_t* kResourceName = u"ColorTable";
    static constexpr const char16_t* kBrightPrefix = u"TeamColor";
    static constexpr const char16_t* kDimPrefix = u"TeamColorDim";
    static constexpr const char16_t* kDefaultValue = u"FFFFFF";
    static constexpr const char* kReadWarning = "KeyValueTable: the colour table ends early; the names read so far stay";

    using Entry = std::pair<Text, Text>;

    std::optional<std::vector<Entry>> entries;
    std::optional<std::vector<ZazavEngine::Color>> colors;

    static KeyValueTable* GetKeyValueTable();
    static void CreateInstance();
    bool Load();
    bool LoadFile();
    bool ReadEntries(GameBinaryReader& reader);
    const std::optional<std::vector<Entry>>& GetEntries();
    Text GetValue(const Text& name);
    ZazavEngine::Color GetParsed(const Text& name);
    ZazavEngine::Color GetColor(int32_t index, bool bright);
    static int32_t GetColorIndexForKind(int32_t kind);
    ZazavEngine::Color GetColorForKind(int32_t kind) { return GetColor(GetColorIndexForKind(kind), true); }
    // Six hexadecimal digits as a colour: a non-digit or a missing one counts as 15.
    static ZazavEngine::Color ParseValue(const Text& value);

    // Whether the application plays (loads happen only then), and where the
    // read warning goes (the game log when null); replaceable in tests.
    static inline bool (*isPlaying)() = nullptr;
    static inline void (*warn)(const char* message) = nullptr;
    static void ResetForTests();

private:
    KeyValueTable();
    void CacheColors();
    static inline KeyValueTable* s_Instance = nullptr;
};
} // namespace zz::game
