/*
 * Turns the text of a language file into key and value pairs and answers label lookups from them.
 * A language choice enters through set_CurrentLanguage, which finds the file in the list or
 * through the host, and Load parses it. Set then stores the choice, rebuilds the lookup copy and
 * tells the UI, in that order. The live object is kept in s_Instance, which get_Instance fills on
 * demand and Awake claims for the first component to wake. The popup class feeds the player's pick
 * into the same setter.
 */
#include "game/services/LanguageFileLocalizer.h"

#include <cstdlib>

#include "engine-api/PlayerPrefs.h"

namespace zz::game
{
namespace
{
LanguageHost g_DefaultHost;
LanguageHost* g_Host = &g_DefaultHost;

// An all-blank string gives an empty one. Otherwise the result runs from the first to the last
// non-blank: " a b " has b = 1 and e = 3, so substr(1, 3) gives "a b" with its inner space kept.
std::string Trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return std::string();
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

std::string Native(script::String* s)
{
    char* text = script::StringToCString(s);
    std::string out = text != nullptr ? text : "";
    // The C buffer belongs to this function, so the text is copied into out before it is freed;
    // freeing null does nothing.
    std::free(text);
    return out;
}
} // namespace

std::optional<std::string> LanguageHost::GetStoredLanguage(const char* key)
{
    using ZazavEngine::PlayerPrefs;
    // Testing the key first keeps "never stored" (no value) apart from a stored empty string,
    // since GetString alone would give "" for both.
    if (!PlayerPrefs::HasKey(script::StringNew(key)))
        return std::nullopt;
    return Native(PlayerPrefs::GetString(script::StringNew(key), script::StringNew("")));
}

void LanguageHost::StoreLanguage(const char* key, const std::string& name)
{
    ZazavEngine::PlayerPrefs::SetString(script::StringNew(key), script::StringNewLength(name.data(), name.size()));
}

void LanguageHost::DeleteStoredLanguage(const char* key) { ZazavEngine::PlayerPrefs::DeleteKey(script::StringNew(key)); }
LanguageFileRef LanguageHost::LoadResource(const std::string&) { return nullptr; }
void LanguageHost::Broadcast(const char*, LanguageFileLocalizer*) {}
void LanguageHost::DestroyObjectOf(LanguageFileLocalizer*) {}
void LanguageHost::KeepAcrossLoads(LanguageFileLocalizer*) {}
LanguageHost& LanguageHost::Current() { return *g_Host; }
// The host is held as a bare pointer and is not freed here, so an installed host must outlive its
// use or be replaced by installing null first.
void LanguageHost::Install(LanguageHost* host) { g_Host = host != nullptr ? host : &g_DefaultHost; }

std::unordered_map<std::string, std::string> ReadLanguageDictionary(const std::string& bytes)
{
    std::unordered_map<std::string, std::string> out;
    size_t i = 0;
    // A UTF-8 byte order mark would otherwise become part of the first key, and lookups of that
    // key would miss.
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        i = 3;
    while (i < bytes.size())
    {
        // Control characters before a line are skipped.
        while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 32)
            ++i;
        size_t end = bytes.find_first_of("\r\n", i);
        if (end == std::string::npos)
            end = bytes.size();
        std::string line = bytes.substr(i, end - i);
        i = end;
        // The comment test looks at the very start of the line, so a line with spaces before "//"
        // is not taken as a comment.
        if (line.empty() || line.rfind("//", 0) == 0)
            continue;
        // Only the first '=' splits the line: "a = b = c" gives the key "a" and the value "b = c".
        size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        std::string key = Trim(line.substr(0, eq)), value = Trim(line.substr(eq + 1));
        if (key.empty() || value.empty())
            continue;
        // The two characters backslash and n become one line feed, and the search resumes just
        // after it.
        for (size_t at = value.find("\\n"); at != std::string::npos; at = value.find("\\n", at + 1))
            value.replace(at, 2, 1, '\n');
        out[key] = value;
    }
    return out;
}

LanguageFileLocalizer* LanguageFileLocalizer::get_Instance()
{
    if (s_Instance == nullptr)
    {
        // Awake sets s_Instance before it chooses a language, so a listener that calls
        // get_Instance during the first broadcast gets this object and does not make another.
        auto* made = new LanguageFileLocalizer();
        made->Awake();
        if (s_Instance != made)
            delete made;
    }
    return s_Instance;
}

std::string LanguageFileLocalizer::Localize(const std::string& key)
{
    LanguageFileLocalizer* instance = get_Instance();
    return instance != nullptr ? instance->Get(key) : key;
}

void LanguageFileLocalizer::ResetInstance()
{
    delete s_Instance;
    s_Instance = nullptr;
}

void LanguageFileLocalizer::Awake()
{
    LanguageHost& host = LanguageHost::Current();
    // A second component asks the host to destroy its object and leaves before touching the
    // language, so the stored choice and the live dictionary stay as they are.
    if (s_Instance != nullptr && s_Instance != this)
    {
        host.DestroyObjectOf(this);
        return;
    }
    s_Instance = this;
    host.KeepAcrossLoads(this);
    set_CurrentLanguage(host.GetStoredLanguage(kPrefKey).value_or(startingLanguage));
    // currentLanguage is still empty when neither the stored nor the starting language could be
    // loaded on a fresh instance; the first listed file then serves as the fallback.
    if (currentLanguage.empty() && !languages.empty() && languages[0] != nullptr)
        set_CurrentLanguage(languages[0]->name);
}

void LanguageFileLocalizer::OnEnable()
{
    if (s_Instance == nullptr)
        s_Instance = this;
}

void LanguageFileLocalizer::OnDestroy()
{
    // A rejected second copy is also destroyed, and this test keeps it from clearing the pointer
    // to the live one.
    if (s_Instance == this)
        s_Instance = nullptr;
}

// Files in the list win over a host resource of the same name. When neither has the name, or the
// name is empty, the entries are dropped and the preference is deleted, so the next start does not
// ask for a missing language again.
void LanguageFileLocalizer::set_CurrentLanguage(const std::string& name)
{
    if (name == currentLanguage)
        return;
    startingLanguage = name;
    LanguageHost& host = LanguageHost::Current();
    if (!name.empty())
    {
        for (const LanguageFileRef& file : languages)
            if (file != nullptr && file->name == name)
            {
                Load(file);
                return;
            }
        if (LanguageFileRef resource = host.LoadResource(name))
        {
            Load(resource);
            return;
        }
    }
    Clear();
    host.DeleteStoredLanguage(kPrefKey);
}

void LanguageFileLocalizer::Load(const LanguageFileRef& asset)
{
    ++loads;
    // The asset is used without a null test; both calls in set_CurrentLanguage have already made
    // one.
    Set(asset->name, ReadLanguageDictionary(asset->bytes));
}

void LanguageFileLocalizer::Set(const std::string& name, std::unordered_map<std::string, std::string> entries)
{
    currentLanguage = name;
    LanguageHost& host = LanguageHost::Current();
    host.StoreLanguage(kPrefKey, name);
    dictionary = std::move(entries);
    // Resolve must run before the broadcast, because listeners that call Get in answer to it read
    // m_Resolved and would otherwise show the old language.
    Resolve();
    host.Broadcast(kBroadcastMessage, this);
}

void LanguageFileLocalizer::Clear()
{
    dictionary.clear();
    m_Resolved.clear();
}

void LanguageFileLocalizer::Resolve()
{
    const std::string suffix = kKeySuffix;
    // With "Title" = "A" and "Title Mobile" = "B", both keys answer "B". The loop walks dictionary
    // and not m_Resolved, as inserting into the map being walked could invalidate the iterator.
    // Hash order does not matter, since a plain key has just one suffixed form that can replace
    // it.
    m_Resolved = dictionary;
    // B + suffix answers for B (and "X Mobile Mobile" for "X Mobile").
    for (const auto& [key, value] : dictionary)
        if (key.size() > suffix.size() && key.compare(key.size() - suffix.size(), suffix.size(), suffix) == 0)
            m_Resolved[key.substr(0, key.size() - suffix.size())] = value;
}

std::string LanguageFileLocalizer::Get(const std::string& key) const
{
    // A missing key comes back as its own text, so a label shows the key instead of going blank.
    auto it = m_Resolved.find(key);
    return it != m_Resolved.end() ? it->second : key;
}

void LanguageSelectionPopup::Start(LanguagePopupList* list)
{
    popup = list;
    LanguageFileLocalizer* localizer = LanguageFileLocalizer::get_Instance();
    if (popup != nullptr && localizer != nullptr && !localizer->languages.empty())
    {
        popup->ClearItems();
        for (const LanguageFileRef& file : localizer->languages)
            if (file != nullptr)
                popup->AddItem(file->name);
        // The value is set after the items are in. Should the list report this as a change,
        // set_CurrentLanguage returns at once because the name is already current.
        popup->SetValue(localizer->get_CurrentLanguage());
    }
    registered = popup != nullptr;
}

void LanguageSelectionPopup::OnChange(const LanguagePopupList* current)
{
    LanguageFileLocalizer* localizer = LanguageFileLocalizer::get_Instance();
    if (localizer != nullptr && current != nullptr)
        localizer->set_CurrentLanguage(current->GetValue());
}
} // namespace zz::game
