// The patch flow's host in the game: engine objects and calls, the launch
// configuration, the account, the preference store and the download folder.
// The game data loader, the localised texts, the screens' notices and the
// engine's bundle cache have no game-side owner yet: data loads succeed at
// once, texts are their keys with their arguments put in, notices and the
// cache clean-up do nothing.

#include <ctime>
#include <filesystem>

#include "engine-api/Application.h"
#include "engine-api/DeviceServices.h"
#include "engine-api/GameObject.h"
#include "engine-api/PlayerPrefs.h"
#include "engine-api/Random.h"
#include "game/data/DataNodeSerializer.h"
#include "game/data/LaunchConfig.h"
#include "game/data/TextUtf.h"
#include "game/flow/TableAccess.h"
#include "game/services/LaunchContext.h"
#include "game/services/PatchScreen.h"
#include "game/services/assets/AssetEnvironment.h"
#include "game/services/assets/PlatformPaths.h"
#include "game/services/patch/PatchFlow.h"
#include "game/services/patch/PatchImage.h"
#include "game/shared/ComponentLookup.h"

namespace zz::game
{
namespace
{
// Loading, saving and deleting build their path from this one name, so all three keep meaning the
// same file.
constexpr const char* kContentVersionFile = "ContentVersion.json";
// The same root name as VersionCheckState::kRootName. Saving and loading have to agree on it, or a
// saved file would not be read back.
constexpr const char16_t* kContentVersionRoot = u"version";

// Only the pointer from c_str is passed on, so text after an embedded zero byte is lost.
script::String* S(const std::string& text)
{
    return script::StringNew(text.c_str());
}

// Looks up the launch context, the configuration and engine objects afresh on each call and keeps
// no pointer to them, so one that appears or changes later is picked up. One instance serves every
// caller of GetDefaultPatchFlowHost, so its fields outlive a single flow.
class GamePatchFlowHost final : public IPatchFlowHost
{
public:
    bool MarkerObjectExists() override { return ZazavEngine::GameObject::Find(S(PatchFlow::kMarkerObjectName)); }
    void CreateFlowObject(const char* name) override
    {
        ZazavEngine::GameObject* go = ZazavEngine::GameObject::New(S(name));
        if (go != nullptr)
            go->set_isStatic(true);
    }
    std::string LaunchContentUrl() override
    {
        // With no launch context the address is empty, the same answer as for a context without an
        // address, so the flow has one case to handle.
        LaunchContext* c = AppServices::GetLaunchContext();
        return c != nullptr ? c->get_contentUrl() : std::string();
    }
    std::string LaunchServerUrl() override
    {
        LaunchContext* c = AppServices::GetLaunchContext();
        return c != nullptr ? c->get_serverUrl() : std::string();
    }
    std::string ContentRoot() override
    {
        // The configuration and its address can each be absent; both are tested before the
        // dereference, and either gives an empty root.
        LaunchConfig* config = LaunchConfig::get_Instance();
        return config != nullptr && config->ContentUrl ? ToUtf8(*config->ContentUrl) : std::string();
    }
    bool AltMode() override { return LaunchConfig::get_AltMode(); }
    bool LoadLaunchConfig(const std::string& text) override { return LaunchConfig::LoadFromText(FromUtf8(text)); }
    std::string AccountId() override { return AppServices::GetAccountId(); }
    float RandomValue() override { return ZazavEngine::Random::get_value(); }

    void AllowScreenSleep(bool) override {}
    std::string Format(const std::string& key, const std::vector<std::string>& args) override
    {
        // The arguments are pairs of placeholder and value, appended to the key rather than put in
        // its place: "patch_size_question" with "{size}" and "12" gives "patch_size_question
        // {size} 12". The test i + 1 < size drops an unpaired last argument and, unlike size - 1,
        // does not wrap round for an empty list.
        std::string text = key;
        for (size_t i = 0; i + 1 < args.size(); i += 2)
            text += " " + args[i] + " " + args[i + 1];
        return text;
    }
    std::string FormatEpochSeconds(int64_t seconds) override
    {
        // The time is shown in UTC, not in the player's zone: 90060 seconds give "1970-01-02
        // 01:01". A four-digit year makes 16 characters, well inside the buffer.
        const std::time_t t = std::time_t(seconds);
        std::tm parts{};
        gmtime_r(&t, &parts);
        char buffer[32];
        std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M", &parts);
        return buffer;
    }
    void ShowNotice(const std::string&) override {}
    void ShowUpdateNotice(const std::string& text, Action openStore) override
    {
        // Hands over a single action, with null for the second, where ShowConfirm passes two.
        PatchScreen::ShowPopup(text, "", std::move(openStore), "", nullptr, 0);
    }
    void ShowConfirm(const std::string& text, Action first, Action second) override
    {
        PatchScreen::ShowPopup(text, "", std::move(first), "", std::move(second), 0);
    }
    void ShowPopup(const std::string& text, const std::string& firstLabel, Action first,
                   const std::string& secondLabel, Action second, int32_t style) override
    {
        PatchScreen::ShowPopup(text, firstLabel, std::move(first), secondLabel, std::move(second), style);
    }
    void ClosePopup() override { PatchScreen::ClosePopup(); }
    void OpenUrl(const std::string& url) override { ZazavEngine::Application::OpenURL(S(url)); }
    void Quit() override { ZazavEngine::Application::Quit(); }
    void PostWorking(bool) override {}
    void LogWarning(const std::string& text) override { ZazavEngine::Debug::LogWarning(S(text), nullptr); }

    void SetPatchedContent(bool raised) override { patchedContent = raised; }
    void StartDataLoad() override {}
    // 1 is the interface's value for done; 0 would keep the flow waiting for the load.
    int32_t DataLoadState() override { return 1; }
    bool LoadContentVersionFile(PatchVersionInfo& out) override
    {
        const std::string path = PlatformPaths::GetDataFilePath(kContentVersionFile);
        std::error_code ec;
        // The error_code overload makes a missing or unreadable path a plain false instead of an
        // exception; a first start without the file takes this way.
        if (!std::filesystem::is_regular_file(path, ec))
            return false;
        try
        {
            JsonDataNodeSerializer serializer;
            // Reads straight into the caller's object, so after a false result out may be partly
            // filled and must not be used.
            serializer.LoadFromFile(path, out, kContentVersionRoot);
            return true;
        }
        catch (...)
        {
            // A damaged file counts the same as a missing one, so the start carries on without a
            // local version.
            return false;
        }
    }
    void SaveContentVersionFile(const PatchVersionInfo* info) override
    {
        // Null leaves the saved file as it is; removing it is the job of DeleteContentVersionFile.
        if (info == nullptr)
            return;
        JsonDataNodeSerializer serializer;
        serializer.SaveToFile(PlatformPaths::GetDataFilePath(kContentVersionFile), *info, kContentVersionRoot, true);
    }
    void DeleteContentVersionFile() override
    {
        std::error_code ec;
        // Removing a file that does not exist is no error, and other failures end up in the
        // ignored ec, so this can be called at any time.
        std::filesystem::remove(PlatformPaths::GetDataFilePath(kContentVersionFile), ec);
    }
    void SetContentVersion(const std::string& version) override { contentVersion = version; }
    // "default" stands in only when no text is set; a text that is set but empty is returned
    // empty.
    std::string BuildTag() override { return LaunchContext::s_ConfigText.value_or("default"); }
    void CleanBundleCache() override {}

    std::string DownloadPath(const std::string& name) override { return PlatformPaths::GetDownloadPath(name); }
    std::string PlatformFolder() override { return PlatformPaths::GetPlatformFolder(Assets().Platform()); }
    void SetNoBackupFlag(const std::string& path) override { ZazavEngine::iOS::Device::SetNoBackupFlag(S(path)); }
    IPatchRecordStore& Prefs() override { return prefs; }
    // The caller owns the patcher it gets, while the object that receives the messages is shared
    // and outlives it.
    std::unique_ptr<PlatformPatcher> CreatePatcher() override
    {
        // The plug-in answers by messages to this object.
        EnsurePlatformPatcherObject();
        return PlatformPatcher::Create();
    }

    PlayerPrefsRecordStore prefs;
    bool patchedContent = false;
    std::string contentVersion;
};
} // namespace

// Built on the first call and kept until the program ends, which matters because PatchFlow stores
// the host as a reference.
IPatchFlowHost& GetDefaultPatchFlowHost()
{
    static GamePatchFlowHost host;
    return host;
}

bool PlayerPrefsRecordStore::HasKey(const std::string& key)
{
    return ZazavEngine::PlayerPrefs::HasKey(S(key));
}

// A missing key gives an empty string, just like a stored empty value; only HasKey tells them
// apart.
std::string PlayerPrefsRecordStore::GetString(const std::string& key)
{
    return lookup_detail::Utf8(ZazavEngine::PlayerPrefs::GetString(S(key), S("")));
}

void PlayerPrefsRecordStore::SetString(const std::string& key, const std::string& value)
{
    ZazavEngine::PlayerPrefs::SetString(S(key), S(value));
}

void PlayerPrefsRecordStore::DeleteKey(const std::string& key)
{
    ZazavEngine::PlayerPrefs::DeleteKey(S(key));
}

// SetString and DeleteKey do not call this, so code that changes several records can save once
// after the last one.
void PlayerPrefsRecordStore::Save()
{
    ZazavEngine::PlayerPrefs::Save();
}
} // namespace zz::game
