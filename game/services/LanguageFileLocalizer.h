#pragma once

// The UI toolkit's language component: one language file (lines of
// key = value) loaded at a time into a dictionary, the chosen language kept
// in the preferences, text lookups for labels and popup lists. Separate
// from the game's own localisation table. One live instance per run.
//
// Its neighbours come through LanguageHost (the engine's preferences and
// resources, the toolkit's UI-root broadcast, the behaviour's game object);
// the default host uses the preferences only (no resources, no roots): no
// scene holds the component yet. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace zz::game
{
// A text asset: its name and its bytes.
struct LanguageFile
{
    std::string name;
    std::string bytes;
};
using LanguageFileRef = std::shared_ptr<const LanguageFile>;

class LanguageFileLocalizer;

class LanguageHost
{
public:
    virtual ~LanguageHost() = default;
    virtual std::optional<std::string> GetStoredLanguage(const char* key);
    virtual void StoreLanguage(const char* key, const std::string& name);
    virtual void DeleteStoredLanguage(const char* key);
    // Resources.Load of a text asset by name; null when there is none.
    virtual LanguageFileRef LoadResource(const std::string& name);
    // UIRoot.Broadcast(message, localizer) to every UI root.
    virtual void Broadcast(const char* message, LanguageFileLocalizer* localizer);
    // The component's game object: destroyed (a second copy on wake), kept across loads.
    virtual void DestroyObjectOf(LanguageFileLocalizer* localizer);
    virtual void KeepAcrossLoads(LanguageFileLocalizer* localizer);

    static LanguageHost& Current();
    static void Install(LanguageHost* host); // null restores the default
};

// ByteReader.ReadDictionary: lines of key = value (UTF-8), comment lines and
// lines without exactly two non-empty pieces skipped, "\n" in a value turned
// into a line feed, a later key replacing an earlier one.
std::unordered_map<std::string, std::string> ReadLanguageDictionary(const std::string& bytes);

class LanguageFileLocalizer
{
public:
    static constexpr const char* kPrefKey = "Language";
    static constexpr const char* kDefaultLanguage = "English";
    static constexpr const char* kObjectName = "Localization";
    static constexpr const char* kBroadcastMessage = "OnLocalize";
    // A key with this suffix wins over the plain key (the device's variant).
    static constexpr const char* kKeySuffix = " Mobile";

    // The live instance; made (and woken) when there is none.
    static LanguageFileLocalizer* get_Instance();
    static bool get_IsActive() { return s_Instance != nullptr; }
    // The key itself when no instance can be had.
    static std::string Localize(const std::string& key);
    // Forgets and frees the instance (tests, restart).
    static void ResetInstance();

    const std::string& get_CurrentLanguage() const { return currentLanguage; }
    void set_CurrentLanguage(const std::string& name);
    void Load(const LanguageFileRef& asset);
    void Set(const std::string& name, std::unordered_map<std::string, std::string> entries);
    std::string Get(const std::string& key) const;

    void Awake();
    void OnEnable();
    void OnDestroy();

    std::string startingLanguage = kDefaultLanguage;
    std::vector<LanguageFileRef> languages; // null entries allowed
    // The loaded entries; change them through Set (lookups read a resolved
    // copy made there).
    std::unordered_map<std::string, std::string> dictionary;
    std::string currentLanguage;
    int loads = 0;

    static inline LanguageFileLocalizer* s_Instance = nullptr;

private:
    void Resolve();
    void Clear();
    // Every key's answer with the suffixed entry already preferred: one lookup per Get.
    std::unordered_map<std::string, std::string> m_Resolved;
};

// The toolkit's popup list as the language popup uses it.
class LanguagePopupList
{
public:
    virtual ~LanguagePopupList() = default;
    virtual void ClearItems() = 0;
    virtual void AddItem(const std::string& item) = 0;
    virtual void SetValue(const std::string& value) = 0;
    virtual std::string GetValue() const = 0;
};

// Lists the localizer's language files in the popup next to it and switches
// the language when the player picks another entry.
class LanguageSelectionPopup
{
public:
    // Start: the popup list found on the same game object (null when none).
    void Start(LanguagePopupList* popup);
    // The popup's change handler; `current` is UIPopupList.current.
    void OnChange(const LanguagePopupList* current);
    LanguagePopupList* popup = nullptr;
    bool registered = false;
};
} // namespace zz::game
