#pragma once
// The display texts of the current language by key. The built-in copy is
// read first; a downloaded copy later merges over it (its texts win). Keys
// and texts are stored trimmed; a missing key shows itself. Main thread only.
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>

#include "game/data/RowTableBase.h"

namespace zz::game {

class LocalizationTable : public DataTableBase {
public:
    static constexpr const char* kFileNameFormat = "LocalizationData_{0}";
    static constexpr const char* kNumberedKeyFormat = "NumberedText_{0}";
    static constexpr int32_t kMaxNumbered = 100;

    static LocalizationTable* get_Instance();
    static LocalizationTable* InstanceIfExists() { return s_Instance; }
    static void Load();
    static void Unload() {
        delete s_Instance;
        s_Instance = nullptr;
    }
    static Text GetFileName();
    static Text LanguageName(int32_t language);

    virtual void Init();
    void LoadDownloaded();
    void LoadBuiltIn() {}
    void ClearRows() override { LoadBuiltIn(); }
    void OnTableLoaded() override { OnLoaded(); }
    void OnLoaded() { CountNumbered(); }
    bool Read(GameBinaryReader& reader);

    Text Get(const Text& key);
    Text GetOrDefault(const Text& key, const Text& defaultValue);
    Text GetNumbered(int32_t number) { return Get(NumberedKey(number)); }
    int32_t PickNumbered() const;
    void CountNumbered();
    int32_t get_NumberedCount() const { return numberedCount_; }
    static Text NumberedKey(int32_t number);

    const std::optional<std::unordered_map<Text, Text>>& Entries() const { return entries_; }

    // The game settings' language (an enumeration value) and the engine's
    // integer random range; both can be replaced (tests, the settings).
    static inline std::function<int32_t()> s_Language;
    static inline std::function<int32_t(int32_t, int32_t)> s_RandomRange;

private:
    std::optional<std::unordered_map<Text, Text>> entries_;
    int32_t numberedCount_ = 0;
    static inline LocalizationTable* s_Instance = nullptr;
};

} // namespace zz::game
