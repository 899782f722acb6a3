#pragma once

// The player's settings and this device's account credentials. A lazy
// singleton: the first access creates it, stores it, then loads every value
// from the engine's preferences (defaults from the device, the data tables
// and GameConstants). Setters change memory only; Save writes every field;
// SetAccountId / SetPassword / ClearAccount persist at once.
//
// Both copies of the password live in the platform's credential store
// (platform/ios/CredentialStore), never in the preferences, and are never
// logged. Main thread only.

#include <cstdint>
#include <string>

namespace zz::game
{
enum class GameLanguage : int32_t
{
    English = 0,
    French = 1,
    German = 2,
    Italian = 3,
    Spanish = 4,
    Japanese = 5,
    Russian = 6,
    Portuguese = 7,
    ChineseSimplified = 8,
    ChineseTraditional = 9,
    Korean = 10,
};
// The value's name ("English", ...); an unnamed value gives its number.
std::string GameLanguageName(GameLanguage language);
// The value whose name matches without regard to case (ASCII); false when none does.
bool TryParseGameLanguage(const std::string& text, GameLanguage& out);

// The game's static constants read as settings defaults.
struct GameConstants
{
    static inline bool vibrationDefault = false;
    static inline bool spareFlagDefault = false;
    static inline int32_t parameterLevelDefault = 2;
    static inline bool optionDefaults[6] = {false, true, true, true, true, true};
};

// What the low-end test reads of the device.
struct DeviceFacts
{
    std::string operatingSystem;
    int32_t processorFrequencyMHz = 0;
    int32_t processorCount = 0;
    int32_t graphicsShaderLevel = 0;
    int32_t systemMemoryMB = 0;
};

// Where the settings meet their neighbours: the device (the engine's
// SystemInfo and Application by default) and the audio manager's music
// volume (the game's audio installs its host; without one a no-op). Tests
// install fakes.
class SettingsHost
{
public:
    virtual ~SettingsHost() = default;
    virtual DeviceFacts ReadDeviceFacts();
    virtual int32_t SystemLanguage();
    virtual void ApplyMusicVolume(float volume);

    static SettingsHost& Current();
    // Null restores the engine-backed host; the host must outlive its use.
    static void Install(SettingsHost* host);
};

class GameSettings
{
public:
    // The preference keys. The two login keys equal the web API's user-id
    // and password field names.
    static constexpr const char* kKeyLanguage = "Settings.Language";
    static constexpr const char* kKeyMusicVolume = "Settings.MusicVolume";
    static constexpr const char* kKeySoundVolume = "Settings.SoundVolume";
    static constexpr const char* kKeyHighQualityEffects = "Settings.HighQualityEffects";
    static constexpr const char* kKeyVibration = "Settings.Vibration";
    static constexpr const char* kKeySpareFlag = "Settings.SpareFlag";
    static constexpr const char* kKeyParameterLevel = "Settings.ParameterLevel";
    static constexpr const char* kKeyOptions[6] = {"Settings.OptionA", "Settings.OptionB", "Settings.OptionC",
                                                   "Settings.OptionD", "Settings.OptionE", "Settings.OptionF"};
    static constexpr const char* kKeyAccountId = "Settings.AccountId";
    static constexpr const char* kKeyPassword = "Settings.Password";
    static constexpr const char* kKeyLoginAccountId = "userId";
    static constexpr const char* kKeyLoginPassword = "password";
    // Operating-system prefixes of the low-end test.
    static constexpr const char* kOsPrefix1 = "iPhone OS";
    static constexpr const char* kOsPrefix2 = "Android OS";
    static constexpr const char* kOsPrefix3 = "Windows";

    static GameSettings* get_Instance();
    // Forgets the instance (tests, restart); the next access loads afresh.
    static void ResetInstance();

    GameLanguage get_language() const { return language; }
    void set_language(GameLanguage value) { language = value; }
    float get_musicVolume() const { return musicVolume; }
    void SetMusicVolume(float value);
    float get_soundVolume() const { return soundVolume; }
    void set_soundVolume(float value) { soundVolume = value; }
    bool get_highQualityEffects() const { return highQualityEffects; }
    void set_highQualityEffects(bool value) { highQualityEffects = value; }
    bool get_vibration() const { return vibration; }
    void set_vibration(bool value) { vibration = value; }
    bool get_spareFlag() const { return spareFlag; }
    void set_spareFlag(bool value) { spareFlag = value; }
    int32_t get_parameterLevel() const { return parameterLevel; }
    void set_parameterLevel(int32_t value) { parameterLevel = value; }
    bool get_option(int index) const { return options[index]; }
    void set_option(int index, bool value) { options[index] = value; }

    const std::string& get_accountId() const { return accountId; }
    const std::string& get_password() const { return password; }
    const std::string& get_loginAccountId() const { return loginAccountId; }
    const std::string& get_loginPassword() const { return loginPassword; }
    // Null deletes both keys and empties both fields.
    void SetAccountId(const char* id);
    void SetPassword(const char* value);
    void ClearAccount();

    void Load();
    void Save();

    static bool IsLowEndDevice();
    static bool IsLowEndDevice(const DeviceFacts& facts);
    static GameLanguage MapSystemLanguage();
    static GameLanguage MapSystemLanguage(int32_t systemLanguage);

    float musicVolume = 0.0f;
    float soundVolume = 0.0f;
    bool highQualityEffects = true;
    bool vibration = false;
    bool spareFlag = false;
    int32_t parameterLevel = 2;
    bool options[6] = {false, true, true, true, true, true};
    std::string accountId;
    std::string password;
    GameLanguage language = GameLanguage::English;
    std::string loginAccountId;
    std::string loginPassword;

private:
    static inline GameSettings* s_Instance = nullptr;
};
} // namespace zz::game
