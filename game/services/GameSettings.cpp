/*
 * Moves settings between one in-memory object and two stores: engine preferences for ordinary
 * values, the credential store for passwords. Load and Save share keys and matching helpers, so a
 * value is read in the form it was written, a boolean as 0 or 1 and a language as its name. Device
 * facts, the system language and music volume changes go through the current SettingsHost, so a
 * replacement must be installed before the first access if it is to supply defaults. AppServices
 * forwards account calls to the same object.
 */
#include "game/services/GameSettings.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "engine-api/Application.h"
#include "engine-api/PlayerPrefs.h"
#include "engine-api/SystemInfo.h"
#include "game/flow/TableAccess.h"
#include "platform/ios/CredentialStore.h"

namespace zz::game
{
namespace
{
using ZazavEngine::PlayerPrefs;

struct LanguageName
{
    GameLanguage value;
    const char* name;
};
// These names are also the stored form of the language, so renaming one makes Load fall back to
// English for players who saved the old name.
constexpr LanguageName kLanguageNames[] = {
    {GameLanguage::English, "English"},
    {GameLanguage::French, "French"},
    {GameLanguage::German, "German"},
    {GameLanguage::Italian, "Italian"},
    {GameLanguage::Spanish, "Spanish"},
    {GameLanguage::Japanese, "Japanese"},
    {GameLanguage::Russian, "Russian"},
    {GameLanguage::Portuguese, "Portuguese"},
    {GameLanguage::ChineseSimplified, "ChineseSimplified"},
    {GameLanguage::ChineseTraditional, "ChineseTraditional"},
    {GameLanguage::Korean, "Korean"},
};

script::String* Managed(const std::string& s) { return script::StringNewLength(s.data(), s.size()); }

// Copies the engine string up to its first zero byte and frees the intermediate C buffer; a null
// buffer reads as empty.
std::string Native(script::String* s)
{
    char* text = script::StringToCString(s);
    std::string out = text != nullptr ? text : "";
    std::free(text);
    return out;
}

std::string ReadString(const char* key, const std::string& defaultValue)
{
    return Native(PlayerPrefs::GetString(script::StringNew(key), Managed(defaultValue)));
}

// Only a stored 1 is true.
bool ReadBool(const char* key, bool defaultValue)
{
    return PlayerPrefs::GetInt(script::StringNew(key), defaultValue ? 1 : 0) == 1;
}

void WriteBool(const char* key, bool value) { PlayerPrefs::SetInt(script::StringNew(key), value ? 1 : 0); }
void WriteString(const char* key, const std::string& value) { PlayerPrefs::SetString(script::StringNew(key), Managed(value)); }

// Any status but success reads as empty, so callers can't tell a missing credential from an empty
// one.
std::string ReadSecret(const char* key)
{
    std::string value;
    return CredentialCopy(key, value) == CredentialStatus::Success ? value : std::string();
}

// A refused write is raised like the preference store's own refusal.
void WriteSecret(const char* key, const std::string& value)
{
    if (CredentialStore(key, value) != CredentialStatus::Success)
        throw std::runtime_error("Could not store credential");
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

SettingsHost g_DefaultHost;
SettingsHost* g_Host = &g_DefaultHost;
} // namespace

std::string GameLanguageName(GameLanguage language)
{
    for (const auto& entry : kLanguageNames)
        if (entry.value == language)
            return entry.name;
    // TryParseGameLanguage doesn't read numbers, so a value saved this way loads as English.
    return std::to_string(static_cast<int32_t>(language));
}

bool TryParseGameLanguage(const std::string& text, GameLanguage& out)
{
    for (const auto& entry : kLanguageNames)
    {
        // Equal lengths keep the index below within both strings and rule out prefix matches.
        if (std::strlen(entry.name) != text.size())
            continue;
        bool same = true;
        for (size_t i = 0; i < text.size() && same; ++i)
        {
            char a = text[i], b = entry.name[i];
            if (a >= 'A' && a <= 'Z')
                a = static_cast<char>(a - 'A' + 'a');
            if (b >= 'A' && b <= 'Z')
                b = static_cast<char>(b - 'A' + 'a');
            same = a == b;
        }
        if (same)
        {
            out = entry.value;
            return true;
        }
    }
    return false;
}

DeviceFacts SettingsHost::ReadDeviceFacts()
{
    using ZazavEngine::SystemInfo;
    DeviceFacts facts;
    facts.operatingSystem = Native(SystemInfo::get_operatingSystem());
    facts.processorFrequencyMHz = SystemInfo::get_processorFrequency();
    facts.processorCount = SystemInfo::get_processorCount();
    facts.graphicsShaderLevel = SystemInfo::get_graphicsShaderLevel();
    facts.systemMemoryMB = SystemInfo::get_systemMemorySize();
    return facts;
}

int32_t SettingsHost::SystemLanguage() { return ZazavEngine::Application::get_systemLanguage(); }

void SettingsHost::ApplyMusicVolume(float) {}

SettingsHost& SettingsHost::Current() { return *g_Host; }
void SettingsHost::Install(SettingsHost* host) { g_Host = host != nullptr ? host : &g_DefaultHost; }

GameSettings* GameSettings::get_Instance()
{
    if (s_Instance == nullptr)
    {
        // Stored before loading: code reached while loading sees this object.
        s_Instance = new GameSettings();
        s_Instance->Load();
    }
    return s_Instance;
}

// Deletes without saving: changes not yet passed to Save are lost, and pointers or string
// references taken from the old object dangle.
void GameSettings::ResetInstance()
{
    delete s_Instance;
    s_Instance = nullptr;
}

// Takes effect at once through the host but isn't stored until Save. Load assigns the field
// directly, so loading doesn't notify the host.
void GameSettings::SetMusicVolume(float value)
{
    musicVolume = value;
    SettingsHost::Current().ApplyMusicVolume(value);
}

void GameSettings::Load()
{
    std::string languageText = ReadString(kKeyLanguage, GameLanguageName(MapSystemLanguage()));
    DataTableManager* tables = DataTableManager::get_Instance();
    // The volume defaults are the tables' applied constants (0.65 and 1.0
    // before any constants file).
    musicVolume = PlayerPrefs::GetFloat(script::StringNew(kKeyMusicVolume), tables->get_SettingDefaultA());
    soundVolume = PlayerPrefs::GetFloat(script::StringNew(kKeySoundVolume), tables->get_SettingDefaultB());
    vibration = ReadBool(kKeyVibration, GameConstants::vibrationDefault);
    // The device is queried even when a choice is stored, because the default is computed before
    // the lookup.
    highQualityEffects = ReadBool(kKeyHighQualityEffects, !IsLowEndDevice());
    GameLanguage parsed = GameLanguage::English;
    language = TryParseGameLanguage(languageText, parsed) ? parsed : GameLanguage::English;
    accountId = ReadString(kKeyAccountId, "");
    password = ReadSecret(kKeyPassword);
    loginAccountId = ReadString(kKeyLoginAccountId, "");
    loginPassword = ReadSecret(kKeyLoginPassword);
    spareFlag = ReadBool(kKeySpareFlag, GameConstants::spareFlagDefault);
    parameterLevel = PlayerPrefs::GetInt(script::StringNew(kKeyParameterLevel), GameConstants::parameterLevelDefault);
    for (int i = 0; i < 6; ++i)
        options[i] = ReadBool(kKeyOptions[i], GameConstants::optionDefaults[i]);
}

// Empty account fields are written as empty texts, so a Save after SetAccountId(nullptr) brings
// the deleted keys back with empty values.
void GameSettings::Save()
{
    WriteString(kKeyLanguage, GameLanguageName(language));
    PlayerPrefs::SetFloat(script::StringNew(kKeyMusicVolume), musicVolume);
    PlayerPrefs::SetFloat(script::StringNew(kKeySoundVolume), soundVolume);
    WriteBool(kKeyHighQualityEffects, highQualityEffects);
    WriteBool(kKeyVibration, vibration);
    WriteString(kKeyAccountId, accountId);
    // WriteSecret throws on refusal, which ends Save here with the values above already handed to
    // the preferences and the rest not.
    WriteSecret(kKeyPassword, password);
    WriteString(kKeyLoginAccountId, loginAccountId);
    WriteSecret(kKeyLoginPassword, loginPassword);
    WriteBool(kKeySpareFlag, spareFlag);
    PlayerPrefs::SetInt(script::StringNew(kKeyParameterLevel), parameterLevel);
    for (int i = 0; i < 6; ++i)
        WriteBool(kKeyOptions[i], options[i]);
}

void GameSettings::SetAccountId(const char* id)
{
    if (id == nullptr)
    {
        PlayerPrefs::DeleteKey(script::StringNew(kKeyAccountId));
        PlayerPrefs::DeleteKey(script::StringNew(kKeyLoginAccountId));
        accountId.clear();
        loginAccountId.clear();
        return;
    }
    WriteString(kKeyAccountId, id);
    WriteString(kKeyLoginAccountId, id);
    accountId = id;
    loginAccountId = id;
}

void GameSettings::SetPassword(const char* value)
{
    if (value == nullptr)
    {
        CredentialDelete(kKeyPassword);
        CredentialDelete(kKeyLoginPassword);
        password.clear();
        loginPassword.clear();
        return;
    }
    // The store comes before the fields: if a write is refused, the exception leaves both fields
    // as they were.
    WriteSecret(kKeyPassword, value);
    WriteSecret(kKeyLoginPassword, value);
    password = value;
    loginPassword = value;
}

void GameSettings::ClearAccount()
{
    // Empty texts, unlike null, keep the keys; they load the same as absent ones, since the
    // defaults are empty too.
    SetAccountId("");
    SetPassword("");
}

bool GameSettings::IsLowEndDevice() { return IsLowEndDevice(SettingsHost::Current().ReadDeviceFacts()); }

bool GameSettings::IsLowEndDevice(const DeviceFacts& facts)
{
    const std::string& os = facts.operatingSystem;
    if (StartsWith(os, kOsPrefix1))
    {
        // Widened to 64 bits before multiplying so the product can't overflow. Four cores at 1800
        // MHz give 7200, low-end; at 2400 MHz they give 9600, and the shader and memory limits
        // decide.
        int64_t power = static_cast<int64_t>(facts.processorFrequencyMHz) * facts.processorCount;
        if (power < 8000 || facts.graphicsShaderLevel < 50 || facts.systemMemoryMB < 3500)
            return true;
    }
    if (StartsWith(os, kOsPrefix2) || StartsWith(os, kOsPrefix3))
        return facts.graphicsShaderLevel < 40;
    // Reached by iPhones that pass every limit and by unrecognised systems; both get high-quality
    // effects by default.
    return false;
}

GameLanguage GameSettings::MapSystemLanguage() { return MapSystemLanguage(SettingsHost::Current().SystemLanguage()); }

// The codes are the engine's own numbering, not GameLanguage's: French is 14 here and 1 in the
// enum. Japanese, Korean and both Chinese values have no case, so such devices default to English
// until another language is saved.
GameLanguage GameSettings::MapSystemLanguage(int32_t systemLanguage)
{
    switch (systemLanguage)
    {
    case 10: return GameLanguage::English;
    case 14: return GameLanguage::French;
    case 15: return GameLanguage::German;
    case 21: return GameLanguage::Italian;
    case 28: return GameLanguage::Portuguese;
    case 30: return GameLanguage::Russian;
    case 34: return GameLanguage::Spanish;
    default: return GameLanguage::English;
    }
}
} // namespace zz::game

namespace zz::game
{
// Returned by value, so the text outlives a later ResetInstance. Whichever of these four calls
// comes first may be what creates and loads the settings.
std::string AppServices::GetAccountId() { return GameSettings::get_Instance()->get_accountId(); }
void AppServices::SetAccountId(const char* id) { GameSettings::get_Instance()->SetAccountId(id); }
std::string AppServices::GetPassword() { return GameSettings::get_Instance()->get_password(); }
void AppServices::SetPassword(const char* password) { GameSettings::get_Instance()->SetPassword(password); }
} // namespace zz::game
