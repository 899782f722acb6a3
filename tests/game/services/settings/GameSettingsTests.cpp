// The game settings over the real preference store and the credential
// store, with a scripted device and a recording music-volume sink.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine-api/PlayerPrefs.h"
#include "game/flow/TableAccess.h"
#include "game/services/GameSettings.h"
#include "platform/ios/CredentialStore.h"
#include "platform/ios/SandboxFolders.h"
#include "platform/ios/UserDefaults.h"
#include "tests/game/flow/FlowWorld.h"

namespace
{
using namespace zz::game;
using ZazavEngine::PlayerPrefs;

// Stands in for the device and the music. Facts and system language are plain fields that a test
// sets before the first get_Instance, because first-start defaults are taken from them; the
// volumes applied are kept in order.
class FakeHost : public SettingsHost
{
public:
    DeviceFacts ReadDeviceFacts() override { return facts; }
    int32_t SystemLanguage() override { return systemLanguage; }
    void ApplyMusicVolume(float volume) override { applied.push_back(volume); }

    // Comfortably a high-end device by the table in the first test: 2000 x 6 = 12000 against the
    // limit of 8000, and 50 is the lowest third figure that still passes for an iPhone.
    DeviceFacts facts{"iPhone OS 9.3", 2000, 6, 50, 4000};
    int32_t systemLanguage = 10;
    std::vector<float> applied;
};

class GameSettingsTest : public flow_test::FlowWorld
{
protected:
    // The host goes in before any settings object exists, since making one may ask it for the
    // device facts and language. Dropping the instance and the tables then keeps values of an
    // earlier test out of this one.
    void SetUp() override
    {
        FlowWorld::SetUp();
        SettingsHost::Install(&host);
        GameSettings::ResetInstance();
        DropTables();
    }
    // ResetInstance frees the tables object.
    static void DropTables()
    {
        DataTableManager::ResetInstance();
    }
    // Undoes SetUp from the inside out: the settings go while the host is still installed, and the
    // host is uninstalled before the fixture that owns it is destroyed.
    void TearDown() override
    {
        GameSettings::ResetInstance();
        DropTables();
        SettingsHost::Install(nullptr);
        FlowWorld::TearDown();
    }
    // A file that cannot be opened gives an empty string and no error, so a test that looks for
    // the absence of some text has to check first that something was read.
    static std::string FileText(const std::string& path)
    {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static bool Has(const char* key) { return PlayerPrefs::HasKey(script::StringNew(key)); }
    // The fallback -99 is a number no test stores, so an absent key cannot pass for a stored 0 or
    // 1.
    static int Int(const char* key) { return PlayerPrefs::GetInt(script::StringNew(key), -99); }
    static std::string Str(const char* key)
    {
        // The fallback differs from the empty string, which lets a test tell a deleted key from
        // one stored as empty, as ClearAccount leaves it.
        return game_test::Utf8(PlayerPrefs::GetString(script::StringNew(key), script::StringNew("<none>")));
    }

    FakeHost host;
};

// The second row just passes, and the rows around it each change one figure to fall below a limit.
// On Android the third figure decides: 40 passes with tiny other values, 39 fails with large ones.
// Systems matching no known prefix are not low-end whatever their figures.
TEST_F(GameSettingsTest, LowEndTestFollowsThePrefixesAndLimits)
{
    struct Case
    {
        DeviceFacts facts;
        bool lowEnd;
    } cases[] = {
        {{"iPhone OS 9.3", 1500, 4, 50, 4000}, true},  // 6000 < 8000
        {{"iPhone OS 9.3", 2000, 4, 50, 4000}, false}, // exactly 8000
        {{"iPhone OS 9.3", 2000, 4, 49, 4000}, true},
        {{"iPhone OS 9.3", 2000, 4, 50, 3499}, true},
        {{"Android OS 6", 100, 1, 40, 100}, false},
        {{"Android OS 6", 5000, 8, 39, 8000}, true},
        {{"Windows 10", 5000, 8, 30, 8000}, true},
        {{"Mac OS X", 100, 1, 0, 0}, false},
        {{"iphone OS 9.3", 100, 1, 0, 0}, false}, // the prefix is compared with case
    };
    for (const Case& c : cases)
        EXPECT_EQ(GameSettings::IsLowEndDevice(c.facts), c.lowEnd) << c.facts.operatingSystem << " "
                                                                   << c.facts.processorFrequencyMHz;
}

TEST_F(GameSettingsTest, FirstStartTakesDefaultsAndStoresNothingUntilSave)
{
    // 1500 x 4 = 6000 lies under 8000, so this is a low-end device and high-quality effects must
    // default to off.
    host.facts = {"iPhone OS 9.3", 1500, 4, 50, 4000};
    host.systemLanguage = 14; // French
    DataTableManager::get_Instance()->constants =
        std::unordered_map<std::string, int32_t>{{"SettingDefaultA", 40}, {"SettingDefaultB", 75}};
    // Copies the raw constants into the fields that the settings read. It has to run before the
    // first get_Instance, which fixes the defaults; the percentages 40 and 75 then come out as 0.4
    // and 0.75.
    DataTableManager::get_Instance()->ApplyConstants();
    GameSettings* s = GameSettings::get_Instance();
    EXPECT_EQ(GameSettings::get_Instance(), s);
    EXPECT_FALSE(s->get_highQualityEffects());
    EXPECT_EQ(s->get_language(), GameLanguage::French);
    EXPECT_FLOAT_EQ(s->get_musicVolume(), 0.4f);
    EXPECT_FLOAT_EQ(s->get_soundVolume(), 0.75f);
    EXPECT_FALSE(s->get_vibration());
    EXPECT_EQ(s->get_parameterLevel(), 2);
    // Option 0 is the odd one out: it starts off, while 1 to 5 start on.
    EXPECT_FALSE(s->get_option(0));
    for (int i = 1; i < 6; ++i)
        EXPECT_TRUE(s->get_option(i));
    EXPECT_EQ(s->get_accountId(), "");
    // Taking defaults must leave the preferences untouched, so that a value the player has not
    // saved can still follow the device or the tables on a later start.
    EXPECT_TRUE(UserDefaultsKeys().empty());

    // Save writes the language by its name and the switches as 0 or 1, the same forms that are
    // read back at the next start.
    s->Save();
    EXPECT_EQ(Str(GameSettings::kKeyLanguage), "French");
    EXPECT_EQ(Int(GameSettings::kKeyHighQualityEffects), 0);
    EXPECT_EQ(Int(GameSettings::kKeyOptions[1]), 1);
    EXPECT_EQ(Int(GameSettings::kKeyParameterLevel), 2);
}

TEST_F(GameSettingsTest, VolumeDefaultsBeforeAnyConstantsFileAreTheTablesInitialOnes)
{
    // Unapplied constants do not count: the defaults are the applied fields.
    DataTableManager::get_Instance()->constants =
        std::unordered_map<std::string, int32_t>{{"SettingDefaultA", 10}, {"SettingDefaultB", 20}};
    GameSettings* s = GameSettings::get_Instance();
    // Had the unapplied 10 and 20 counted, the volumes would be 0.1 and 0.2.
    EXPECT_FLOAT_EQ(s->get_musicVolume(), 0.65f);
    EXPECT_FLOAT_EQ(s->get_soundVolume(), 1.0f);
}

TEST_F(GameSettingsTest, StoredValuesReadBackWithTheirRules)
{
    // The odd capitals show that the stored name is matched without regard to case.
    PlayerPrefs::SetString(script::StringNew(GameSettings::kKeyLanguage), script::StringNew("rUSSIAN"));
    PlayerPrefs::SetInt(script::StringNew(GameSettings::kKeyVibration), 2); // only 1 is true
    // Options 0 and 1 are stored as the opposite of their defaults, so a read that ignored the
    // preferences would fail on both.
    PlayerPrefs::SetInt(script::StringNew(GameSettings::kKeyOptions[0]), 1);
    PlayerPrefs::SetInt(script::StringNew(GameSettings::kKeyOptions[1]), 0);
    PlayerPrefs::SetInt(script::StringNew(GameSettings::kKeyParameterLevel), 0);
    PlayerPrefs::SetFloat(script::StringNew(GameSettings::kKeySoundVolume), 0.25f);
    GameSettings* s = GameSettings::get_Instance();
    EXPECT_EQ(s->get_language(), GameLanguage::Russian);
    EXPECT_FALSE(s->get_vibration());
    EXPECT_TRUE(s->get_option(0));
    EXPECT_FALSE(s->get_option(1));
    EXPECT_EQ(s->get_parameterLevel(), 0);
    EXPECT_FLOAT_EQ(s->get_soundVolume(), 0.25f);

    // Drops the instance so that the next get_Instance reads the changed key instead of returning
    // the object already made.
    GameSettings::ResetInstance();
    PlayerPrefs::SetString(script::StringNew(GameSettings::kKeyLanguage), script::StringNew("Klingon"));
    EXPECT_EQ(GameSettings::get_Instance()->get_language(), GameLanguage::English);
    // Types 0 and 2 are errors and warnings: an unknown language name becomes English silently.
    EXPECT_EQ(game_test::CountLog(0) + game_test::CountLog(2), 0);
}

// 22 lies between mapped numbers and -1 is out of range; both take the fallback, English.
TEST_F(GameSettingsTest, SystemLanguageTable)
{
    std::pair<int32_t, GameLanguage> table[] = {
        {10, GameLanguage::English}, {14, GameLanguage::French},     {15, GameLanguage::German},
        {21, GameLanguage::Italian}, {28, GameLanguage::Portuguese}, {30, GameLanguage::Russian},
        {34, GameLanguage::Spanish}, {22, GameLanguage::English},    {-1, GameLanguage::English},
    };
    for (auto [system, game] : table)
        EXPECT_EQ(GameSettings::MapSystemLanguage(system), game) << system;
}

TEST_F(GameSettingsTest, AccountValuesPersistAtOnceAndPasswordsStayInTheCredentialStore)
{
    const std::string secret = "hunter2-Zq9";
    GameSettings* s = GameSettings::get_Instance();
    s->SetAccountId("acc-17");
    s->SetPassword(secret.c_str());
    s->Save();
    // One SetAccountId fills the account key and the login key alike, and SetPassword does the
    // same for its two credentials.
    EXPECT_EQ(Str(GameSettings::kKeyAccountId), "acc-17");
    EXPECT_EQ(Str(GameSettings::kKeyLoginAccountId), "acc-17");
    EXPECT_EQ(AppServices::GetAccountId(), "acc-17");
    EXPECT_EQ(AppServices::GetPassword(), secret);
    std::string copy;
    // Asserted, not just expected, because after a failed copy the string could still hold the
    // value of an earlier one.
    ASSERT_EQ(CredentialCopy(GameSettings::kKeyPassword, copy), CredentialStatus::Success);
    EXPECT_EQ(copy, secret);
    ASSERT_EQ(CredentialCopy(GameSettings::kKeyLoginPassword, copy), CredentialStatus::Success);
    EXPECT_EQ(copy, secret);
    EXPECT_FALSE(Has(GameSettings::kKeyPassword));
    EXPECT_FALSE(Has(GameSettings::kKeyLoginPassword));

    // Neither the preferences file nor the log carries the secret; the
    // credential file is the owner's alone.
    std::string prefs = FileText(sandbox + "/Library/Preferences/defaults.txt");
    // Guards the search below: text from an unreadable file would be empty and would pass it.
    ASSERT_FALSE(prefs.empty());
    EXPECT_EQ(prefs.find(secret), std::string::npos);
    EXPECT_EQ(FileText(CredentialStorePath()).find(secret), std::string::npos);
    for (const auto& entry : game_test::Log())
        EXPECT_EQ(entry.text.find(secret), std::string::npos);
    struct stat st;
    ASSERT_EQ(stat(CredentialStorePath().c_str(), &st), 0);
    // The mask drops the file-type bits that st_mode also carries, leaving the permissions: read
    // and write for the owner, nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A new instance has to find the values in the two stores, which proves that they were written
    // and not just held in memory.
    GameSettings::ResetInstance();
    EXPECT_EQ(GameSettings::get_Instance()->get_password(), secret);
    EXPECT_EQ(GameSettings::get_Instance()->get_loginAccountId(), "acc-17");

    // Clearing stores empty strings and keeps the keys, unlike setting null further down, which
    // deletes them from both stores.
    GameSettings::get_Instance()->ClearAccount();
    EXPECT_TRUE(Has(GameSettings::kKeyAccountId));
    EXPECT_EQ(Str(GameSettings::kKeyAccountId), "");
    ASSERT_EQ(CredentialCopy(GameSettings::kKeyPassword, copy), CredentialStatus::Success);
    EXPECT_EQ(copy, "");

    AppServices::SetAccountId(nullptr);
    AppServices::SetPassword(nullptr);
    EXPECT_FALSE(Has(GameSettings::kKeyAccountId));
    EXPECT_FALSE(Has(GameSettings::kKeyLoginAccountId));
    EXPECT_EQ(CredentialCopy(GameSettings::kKeyPassword, copy), CredentialStatus::ItemNotFound);
    EXPECT_EQ(CredentialCopy(GameSettings::kKeyLoginPassword, copy), CredentialStatus::ItemNotFound);
    // The current instance must return empty text for a deleted credential, with no reset in
    // between.
    EXPECT_EQ(GameSettings::get_Instance()->get_loginPassword(), "");
}

TEST_F(GameSettingsTest, MusicVolumeReachesTheMusicAtOnceSoundOnlyStores)
{
    GameSettings* s = GameSettings::get_Instance();
    s->SetMusicVolume(0.3f);
    // Exactly one entry also shows that making the instance applied no volume by itself.
    ASSERT_EQ(host.applied.size(), 1u);
    EXPECT_FLOAT_EQ(host.applied[0], 0.3f);
    s->set_soundVolume(0.6f);
    EXPECT_EQ(host.applied.size(), 1u);
    // Both setters leave the preferences alone; Save has not been called.
    EXPECT_FALSE(Has(GameSettings::kKeyMusicVolume));
    EXPECT_FALSE(Has(GameSettings::kKeySoundVolume));
}

TEST(CredentialStoreTest, AddCopyUpdateDeleteAndOddBytes)
{
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/zz-credentials-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    // The sandbox root outlasts this test, which has no fixture to restore it, so the old one is
    // kept and put back at the end.
    std::string previous = GetSandboxRoot();
    SetSandboxRoot(pattern);
    // The length is given because the text contains a zero byte, at which the plain constructor
    // would stop after five characters. Space, newline and 0xff test the storage form as well.
    std::string odd("a b\nc\0d\xff", 8), out;
    EXPECT_EQ(CredentialAdd("k 1", odd), CredentialStatus::Success);
    // A refused add must leave the stored value alone; the copy that follows still yields the odd
    // bytes.
    EXPECT_EQ(CredentialAdd("k 1", "x"), CredentialStatus::DuplicateItem);
    EXPECT_EQ(CredentialCopy("k 1", out), CredentialStatus::Success);
    EXPECT_EQ(out, odd);
    // An update does not create an absent key, so callers have to choose between add and update.
    EXPECT_EQ(CredentialUpdate("missing", "x"), CredentialStatus::ItemNotFound);
    EXPECT_EQ(CredentialUpdate("k 1", "y"), CredentialStatus::Success);
    EXPECT_EQ(CredentialCopy("k 1", out), CredentialStatus::Success);
    EXPECT_EQ(out, "y");
    EXPECT_EQ(CredentialKeys(), std::vector<std::string>{"k 1"});
    EXPECT_EQ(CredentialDelete("k 1"), CredentialStatus::Success);
    EXPECT_EQ(CredentialDelete("k 1"), CredentialStatus::ItemNotFound);
    EXPECT_EQ(CredentialCopy("k 1", out), CredentialStatus::ItemNotFound);
    SetSandboxRoot(previous.c_str());
    std::filesystem::remove_all(pattern);
}
} // namespace
