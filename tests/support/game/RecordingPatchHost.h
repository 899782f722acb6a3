/*
 * Stands in for the player, the device and the servers while the patch flow runs, so a test can
 * drive the flow by setting fields and then read what it did. Calls from the flow either answer
 * from a field or append to a list, and dialog callbacks are parked in first and second until the
 * test invokes them. CreatePatcher gives each patcher an InstantBackend that writes into the
 * host's own patchUrls and patcherReleases, so those results outlive the patcher. VersionJson and
 * ManifestJson produce server texts by running real records through the game's serializer.
 */
#pragma once

// A recording host of the content patching flow: launch values, texts and
// screens, game data and version files are fields and lists the tests set
// and read; downloads go to a folder of the test's; the patch backend
// answers at once ("bad..." entries fail with code 12). The JSON of version
// records and manifests as the servers send them.

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "game/data/DataNodeSerializer.h"
#include "game/data/TextUtf.h"
#include "game/services/patch/PatchFlow.h"

namespace zz::game
{
namespace fs = std::filesystem;

// Preferences held in a map. Reading an absent key goes through operator[], so it yields an empty
// string and also creates the entry, after which HasKey answers true for it.
class MemoryStore : public IPatchRecordStore
{
public:
    bool HasKey(const std::string& key) override { return values.count(key) != 0; }
    std::string GetString(const std::string& key) override { return values[key]; }
    void SetString(const std::string& key, const std::string& value) override { values[key] = value; }
    void DeleteKey(const std::string& key) override { values.erase(key); }
    // Writes show in values at once; Save only counts, so a test can tell whether the flow asked
    // for its records to be stored.
    void Save() override { ++saves; }
    std::map<std::string, std::string> values;
    int saves = 0;
};

// Answers each download at once: an entry named "bad..." fails with code
// 12, others are "unpacked" (a file written into the install folder).
class InstantBackend : public IPatchBackend
{
public:
    // The callbacks run inside Start, on the caller's stack, so the patcher hears the outcome
    // before Start returns. A failing entry still returns true: the start itself worked and the
    // error travels through CallbackError.
    bool Start(PlatformPatcher& patcher, const std::string& url, const std::string& path, int32_t, int32_t id) override
    {
        urls->push_back(url);
        const std::string name = fs::path(path).filename().string();
        // Searching from position 0 only makes this a prefix test: "bad1.zip" fails, "notbad.zip"
        // unpacks.
        if (name.rfind("bad", 0) == 0)
        {
            // The fields are joined by colons as id, code, path and message. Id 3 with path
            // "d/bad.zip" gives "3:12:d/bad.zip:broken: archive", where the message holds a colon
            // of its own.
            patcher.CallbackError(std::to_string(id) + ":12:" + path + ":broken: archive");
            return true;
        }
        // The folder has to exist before the stream opens, because the stream is not checked. The
        // temporary stream closes at the end of its statement, so the file is complete before the
        // callbacks run.
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(fs::path(path).parent_path() / (name + ".unpacked")) << "content of " << name;
        patcher.CallbackProgress(std::to_string(id) + ":0.5");
        patcher.CallbackFinished(std::to_string(id));
        return true;
    }
    void Cancel(int32_t) override {}
    void Release() override { ++*releases; }
    // Both pointers are borrowed and start unset; CreatePatcher fills them before the backend is
    // handed on, and Start and Release dereference them unchecked.
    std::vector<std::string>* urls;
    int* releases;
};

class RecordingHost : public IPatchFlowHost
{
public:
    explicit RecordingHost(const std::string& downloads) : downloads(downloads) {}

    bool MarkerObjectExists() override { return markerExists; }
    void CreateFlowObject(const char* name) override { objects.push_back(name); }
    std::string LaunchContentUrl() override { return contentUrl; }
    std::string LaunchServerUrl() override { return serverUrl; }
    std::string ContentRoot() override { return contentRoot; }
    bool AltMode() override { return false; }
    bool LoadLaunchConfig(const std::string& text) override
    {
        configTexts.push_back(text);
        return acceptConfig;
    }
    std::string AccountId() override { return account; }
    float RandomValue() override { return 0.25f; }
    void AllowScreenSleep(bool allow) override { sleepAllowed = allow; }
    // Joins key and arguments with bars, so Format("k", {"1", "2"}) gives "k|1|2" and a test can
    // check both without a text table.
    std::string Format(const std::string& key, const std::vector<std::string>& args) override
    {
        std::string text = key;
        for (const std::string& a : args)
            text += "|" + a;
        return text;
    }
    std::string FormatEpochSeconds(int64_t seconds) override { return std::to_string(seconds); }
    void ShowNotice(const std::string& text) override { notices.push_back(text); }
    // Replaces first only; second still holds whatever an earlier confirm or popup left there.
    void ShowUpdateNotice(const std::string& text, Action openStore) override
    {
        notices.push_back(text);
        first = std::move(openStore);
    }
    void ShowConfirm(const std::string& text, Action a, Action b) override
    {
        notices.push_back(text);
        first = std::move(a);
        second = std::move(b);
    }
    void ShowPopup(const std::string& text, const std::string&, Action a, const std::string&, Action b,
                   int32_t) override
    {
        popups.push_back(text);
        first = std::move(a);
        second = std::move(b);
    }
    void ClosePopup() override { ++popupCloses; }
    void OpenUrl(const std::string& url) override { opened.push_back(url); }
    void Quit() override { ++quits; }
    void PostWorking(bool alone) override { working.push_back(alone); }
    void LogWarning(const std::string& text) override { warnings.push_back(text); }
    void SetPatchedContent(bool raised) override { patched = raised; }
    void StartDataLoad() override { ++dataLoads; }
    int32_t DataLoadState() override { return dataLoadState; }
    // An unset localVersion means there is no file: the answer is false and out stays untouched.
    bool LoadContentVersionFile(PatchVersionInfo& out) override
    {
        if (!localVersion)
            return false;
        out.version = FromUtf8(*localVersion);
        return true;
    }
    // "(none)" covers both a null info and an info without a version, while an empty savedVersion
    // is also the state before the first save.
    void SaveContentVersionFile(const PatchVersionInfo* info) override
    {
        savedVersion = info != nullptr && info->version ? ToUtf8(*info->version) : "(none)";
    }
    void DeleteContentVersionFile() override { ++versionFileDeletes; }
    void SetContentVersion(const std::string& version) override { contentVersion = version; }
    std::string BuildTag() override { return "tag"; }
    void CleanBundleCache() override { ++cacheCleans; }
    std::string DownloadPath(const std::string& name) override { return (fs::path(downloads) / name).string(); }
    std::string PlatformFolder() override { return "Desktop"; }
    void SetNoBackupFlag(const std::string& path) override { noBackup.push_back(path); }
    // The same store is returned on each call, so records survive from one flow to the next on the
    // same host.
    IPatchRecordStore& Prefs() override { return store; }
    // The backend points into this host, so the host must outlive each patcher it creates. Urls
    // and releases of successive patchers add up in the same fields.
    std::unique_ptr<PlatformPatcher> CreatePatcher() override
    {
        auto backend = std::make_unique<InstantBackend>();
        backend->urls = &patchUrls;
        backend->releases = &patcherReleases;
        return std::make_unique<PlatformPatcher>(std::move(backend));
    }

    std::string downloads;
    bool markerExists = false;
    std::string contentUrl, serverUrl, contentRoot = "http://content.test/root/", account;
    bool acceptConfig = true;
    std::optional<std::string> localVersion;
    int32_t dataLoadState = 1;
    bool sleepAllowed = true, patched = false;
    std::vector<std::string> objects, configTexts, notices, popups, opened, warnings, noBackup, patchUrls;
    std::vector<bool> working;
    // Callbacks of the latest dialog; a new dialog overwrites them, so a test invokes them before
    // the next one opens.
    Action first, second;
    int popupCloses = 0, quits = 0, dataLoads = 0, versionFileDeletes = 0, cacheCleans = 0, patcherReleases = 0;
    std::string savedVersion, contentVersion;
    MemoryStore store;
};

// Taking the root name from VersionCheckState keeps this text in step with that constant.
inline std::string VersionJson(const std::string& version, const std::string& marker)
{
    PatchVersionInfo info;
    info.version = FromUtf8(version);
    info.marker = FromUtf8(marker);
    JsonDataNodeSerializer s;
    return ToUtf8(s.ToText(info, VersionCheckState::kRootName, false));
}

// Each entry gets the same crc, and its name serves as both key and field: {{"a.zip", 10}} gives
// one entry of size 10 and crc 7.
inline std::string ManifestJson(const std::vector<std::pair<std::string, int64_t>>& entries, int32_t crc = 7)
{
    PatchManifest manifest;
    for (const auto& [name, size] : entries)
    {
        PatchManifestEntry e;
        e.name = FromUtf8(name);
        e.size = size;
        e.crc = crc;
        manifest.Entries().Add(e.name, e);
    }
    JsonDataNodeSerializer s;
    return ToUtf8(s.ToText(manifest, ManifestState::kRootName, false));
}

} // namespace zz::game
