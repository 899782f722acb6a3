#pragma once

// The content patching flow: at start-up, before the menus, it asks the
// servers for their status, the launch configuration, the content version
// and the manifest, asks the player before large downloads, has the
// archives fetched, checked and unpacked, and reloads the game data. A small
// state machine of six states; the patch screen drives it once a frame and
// reads its context. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "game/data/DataRecords.h"
#include "game/services/BackgroundTask.h"
#include "game/services/PlatformPatcher.h"

namespace zz::game
{
// Everything the flow reaches beyond itself. The default host reaches the
// game's and the engine's own; tests give a recording one.
class IPatchFlowHost
{
public:
    using Action = std::function<void()>;
    virtual ~IPatchFlowHost() = default;

    // The marker object that tells a flow already runs, and the flow's own
    // static object.
    virtual bool MarkerObjectExists() = 0;
    virtual void CreateFlowObject(const char* name) = 0;

    // Launch values: the context's two addresses, the configuration's
    // content root and alternative mode, and loading a configuration text.
    virtual std::string LaunchContentUrl() = 0;
    virtual std::string LaunchServerUrl() = 0;
    virtual std::string ContentRoot() = 0;
    virtual bool AltMode() = 0;
    virtual bool LoadLaunchConfig(const std::string& text) = 0;
    virtual std::string AccountId() = 0;
    virtual float RandomValue() = 0;

    // The screen: sleep, texts, notices and the popup.
    virtual void AllowScreenSleep(bool allow) = 0;
    virtual std::string Format(const std::string& key, const std::vector<std::string>& args) = 0;
    virtual std::string FormatEpochSeconds(int64_t seconds) = 0;
    virtual void ShowNotice(const std::string& text) = 0;
    virtual void ShowUpdateNotice(const std::string& text, Action openStore) = 0;
    virtual void ShowConfirm(const std::string& text, Action first, Action second) = 0;
    virtual void ShowPopup(const std::string& text, const std::string& firstLabel, Action first,
                           const std::string& secondLabel, Action second, int32_t style) = 0;
    virtual void ClosePopup() = 0;
    virtual void OpenUrl(const std::string& url) = 0;
    virtual void Quit() = 0;
    // Event 920: true while the flow works alone, false while it waits.
    virtual void PostWorking(bool alone) = 0;
    virtual void LogWarning(const std::string& text) = 0;

    // Game data and the content version.
    virtual void SetPatchedContent(bool raised) = 0;
    virtual void StartDataLoad() = 0;
    // 0 while loading, 1 done, 2 failed.
    virtual int32_t DataLoadState() = 0;
    virtual bool LoadContentVersionFile(PatchVersionInfo& out) = 0;
    virtual void SaveContentVersionFile(const PatchVersionInfo* info) = 0;
    virtual void DeleteContentVersionFile() = 0;
    virtual void SetContentVersion(const std::string& version) = 0;
    virtual std::string BuildTag() = 0;
    virtual void CleanBundleCache() = 0;

    // Files: where an entry's archive goes, the platform folder of the
    // content server, the backup flag; the preference store; the patcher.
    virtual std::string DownloadPath(const std::string& name) = 0;
    virtual std::string PlatformFolder() = 0;
    virtual void SetNoBackupFlag(const std::string& path) = 0;
    virtual IPatchRecordStore& Prefs() = 0;
    virtual std::unique_ptr<PlatformPatcher> CreatePatcher() = 0;
};

// The game's host (engine objects, settings, the asset paths).
IPatchFlowHost& GetDefaultPatchFlowHost();

class PatchFlow;

struct PatchContext
{
    std::optional<PatchVersionInfo> localInfo;
    std::optional<PatchVersionInfo> remoteInfo;
    std::optional<PatchManifest> manifest;
    int32_t currentIndex = 0;
    std::string errorDetail;
    std::string statusText;
    std::string currentEntryName;
    float entryProgress = 0;
    int32_t resultCode = 0;

    std::string LocalVersion() const;
    std::string RemoteVersion() const;
};

class PatchState
{
public:
    enum Status : int32_t
    {
        kIdle = 0,
        kRunning = 1,
        kSucceeded = 2,
        kFailed = 3,
    };
    static constexpr float kTimeout = 15.0f;
    static constexpr int32_t kAttempts = 2;
    static constexpr const char* kQueryMarker = "?";
    static constexpr const char* kNoCacheParameter = "?nocache=";
    static constexpr const char* kAccountParameter = "&account=";

    explicit PatchState(PatchFlow& flow) : flow(flow) {}
    virtual ~PatchState() = default;

    virtual int32_t Id() const = 0;
    virtual bool ShowProgress() const { return false; }
    virtual int32_t Current() const { return 0; }
    virtual int32_t Total() const { return 1; }
    virtual void Enter() { status = kIdle; }
    virtual void Start();
    virtual void Update();
    virtual void OnSuccess(const std::string* text) = 0;
    virtual void OnFailed() {}

    int32_t Status() const { return status; }
    int32_t ResultCode() const { return resultCode; }
    const std::string& StatusText() const { return statusText; }
    // Starts a GET of the address (nothing for an empty one).
    void Send(const std::string& address);
    void OnRequestDone(int32_t result, const std::string& text);

    int32_t status = kIdle;
    PatchFlow& flow;
    int32_t resultCode = 0;
    std::string url;
    std::string statusText;

protected:
    PatchContext& Context();
    IPatchFlowHost& Host();
    // Requests outliving a restart answer nobody.
    std::shared_ptr<int32_t> m_Generation = std::make_shared<int32_t>(0);
};

class ServerStatusState final : public PatchState
{
public:
    static constexpr int32_t kId = 0;
    static constexpr const char16_t* kStatusKey = u"status";
    static constexpr const char16_t* kConfigKey = u"config";
    static constexpr const char16_t* kStoreKey = u"store";
    static constexpr const char16_t* kStartKey = u"start";
    static constexpr const char16_t* kEndKey = u"end";
    static constexpr const char16_t* kMessageKey = u"message";
    static constexpr int32_t kStatusOpen = 0;
    static constexpr int32_t kStatusMaintenance = 5;
    static constexpr int32_t kStatusUpdateRequired = 6;
    static constexpr int32_t kStatusUpdateAvailable = 7;

    using PatchState::PatchState;
    int32_t Id() const override { return kId; }
    void Enter() override;
    void OnSuccess(const std::string* text) override;
    void OpenStore();
    void OnLater();

    int32_t attempts = 0;
    std::string configText;
    std::string storeUrl;
};

class ServerConfigState final : public PatchState
{
public:
    static constexpr int32_t kId = 1;
    static constexpr int32_t kMaxRetries = 2;
    using PatchState::PatchState;
    int32_t Id() const override { return kId; }
    void Enter() override;
    void OnSuccess(const std::string* text) override;
    void OnFailed() override;

    int32_t attempts = 0;
};

class VersionCheckState final : public PatchState
{
public:
    static constexpr int32_t kId = 3;
    static constexpr const char* kPath = "version.json";
    static constexpr const char16_t* kRootName = u"version";
    static constexpr const char* kResetTagPrefix = "PatchResetTag_";
    using PatchState::PatchState;
    int32_t Id() const override { return kId; }
    void Enter() override;
    void OnSuccess(const std::string* text) override;
    std::string ResetTagKey();
    void ClearDownloadedContent();
    static void DeleteFolderContents(const std::string& path);
};

class ManifestState final : public PatchState
{
public:
    static constexpr int32_t kId = 4;
    static constexpr const char* kPath = "manifest.json";
    static constexpr const char16_t* kRootName = u"manifest";
    // 5 MiB less 4 bytes: larger totals ask first.
    static constexpr int64_t kAskThreshold = 5242876;
    static constexpr const char* kFallbackQuestion = "Download %s MB of new content?";
    using PatchState::PatchState;
    int32_t Id() const override { return kId; }
    void Enter() override;
    void OnSuccess(const std::string* text) override;
    int64_t PendingDownloadSize(const PatchManifest& manifest);
    void DecideDownload(int64_t totalBytes);
    void OnDownloadConfirmed();
    void OnQuit();
};

class DownloadState final : public PatchState
{
public:
    static constexpr int32_t kId = 5;
    // Archives kept in an install folder are left out of its size.
    static constexpr const char* kArchiveSuffix = ".zip";
    // Entries whose name holds this (any case) hold game data.
    static constexpr const char* kDataEntryMarker = "data";
    static constexpr const char* kSizeMismatchWarning = "Patch folder size mismatch: %s stored %lld measured %lld (%lld)";

    using PatchState::PatchState;
    int32_t Id() const override { return kId; }
    bool ShowProgress() const override { return true; }
    int32_t Current() const override { return processed; }
    int32_t Total() const override { return total; }
    void Enter() override;
    void Start() override;
    void OnSuccess(const std::string* text) override;

    // One frame of the download routine; false once it has ended.
    bool StepRoutine();
    bool IsRoutineRunning() const { return m_Routine.step != Routine::kIdle; }

    std::string GetEntryUrl(const std::string& name);
    std::string GetArchivePath(const PatchManifestEntry& entry);
    std::string GetInstallFolder(const PatchManifestEntry& entry);
    void OnEntryInstalled(const PatchManifestEntry& entry, const std::string& folder);
    void ForgetEntry(const PatchManifestEntry& entry);

    // Bytes of every file under the folder, any depth, archives left out;
    // ok false (and 0) when the folder is missing or cannot be listed.
    static int64_t TryGetFolderSize(const std::string& folder, bool& ok);
    // The archive's length and CRC-32 both match the entry; a read error
    // is a mismatch.
    static bool IsArchiveReusable(const std::string& archivePath, const PatchRecord& entry);

    int32_t processed = 0;
    std::set<std::string> installedFolders;
    int32_t total = 0;

private:
    struct Routine
    {
        enum Step
        {
            kIdle,
            kNextEntry,
            kMeasuring,
            kEndOfFrame,
            kDownloading,
            kSizingFolders,
            kClosing,
            kFinishing,
        };
        Step step = kIdle;
        std::unique_ptr<PlatformPatcher> patcher;
        std::vector<PatchManifestEntry> entries;
        size_t next = 0;
        PatchManifestEntry entry;
        std::string folder;
        std::unique_ptr<BackgroundTask<std::string, int64_t>> task;
        std::map<std::string, int64_t> sizes;
        std::vector<std::string> foldersToSize;
        size_t nextFolder = 0;
    };
    void StartEntry();
    void TryReuseOrDownload();
    void StartSizingFolders();
    Routine m_Routine;
};

class LoadDataState final : public PatchState
{
public:
    static constexpr int32_t kId = 6;
    // A failed data load: the run reports it.
    static constexpr int32_t kDataLoadFailed = 15;
    using PatchState::PatchState;
    int32_t Id() const override { return kId; }
    void Enter() override;
    void Start() override;
    void Update() override;
    void OnSuccess(const std::string* text) override;
};

class PatchFlow
{
public:
    enum Phase : int32_t
    {
        kStartRun = 0,
        kRunning = 1,
        kIdle = 2,
        kCompleted = 3,
        kEnded = 4,
    };
    static constexpr const char* kMarkerObjectName = "PatchFlowMarker";
    static constexpr const char* kObjectName = "PatchFlow";
    static constexpr const char* kLocalVersionKey = "PatchLocalVersion";
    static constexpr const char* kUnknownStateWarning = "PatchFlow: no state ";
    // Status texts and the other localised keys.
    static constexpr const char* kRequestStatusKey = "patch_status_connecting";
    static constexpr const char* kDownloadStatusKey = "patch_status_downloading";
    static constexpr const char* kDataStatusKey = "patch_status_loading";
    static constexpr const char* kMaintenanceKey = "patch_maintenance";
    static constexpr const char* kMaintenanceStart = "{start}";
    static constexpr const char* kMaintenanceEnd = "{end}";
    static constexpr const char* kUpdateRequiredKey = "patch_update_required";
    static constexpr const char* kUpdateAvailableKey = "patch_update_available";
    static constexpr const char* kConfigErrorKey = "patch_config_error";
    static constexpr const char* kSizeQuestionKey = "patch_size_question";
    static constexpr const char* kSizePlaceholder = "{size}";
    static constexpr const char* kDownloadLabelKey = "patch_download";
    static constexpr const char* kQuitLabelKey = "patch_quit";
    // Content-server addresses use forward slashes only.
    static constexpr const char* kReplacedText = "\\";
    static constexpr const char* kReplacementText = "/";

    // None when the marker object exists (the flow runs already).
    static std::unique_ptr<PatchFlow> Create(IPatchFlowHost& host = GetDefaultPatchFlowHost());
    explicit PatchFlow(IPatchFlowHost& host);

    void Restart();
    // The engine's per-frame callback: the state machine, then the routines
    // the states run as coroutines.
    void Update();
    bool IsFinished() const { return phase > kIdle; }
    bool IsSucceeded() const { return phase == kCompleted; }
    PatchContext& Context() { return context; }
    bool ShowProgress() const { return currentState != nullptr && currentState->ShowProgress(); }
    int32_t CurrentCount() const { return currentState != nullptr ? currentState->Current() : 0; }
    int32_t TotalCount() const { return currentState != nullptr ? currentState->Total() : 1; }
    float EntryProgress() const { return context.entryProgress; }
    void ChangeState(int32_t id);
    void Complete();
    std::string BuildServerUrl(const std::string& path);
    PatchState* GetState(int32_t id);
    IPatchFlowHost& Host() { return host; }

    PatchContext context;
    PatchState* currentState = nullptr;
    std::map<int32_t, std::unique_ptr<PatchState>> states;
    int32_t phase = kStartRun;

private:
    void InitStates();
    void AddState(std::unique_ptr<PatchState> state);
    void Tick();
    IPatchFlowHost& host;
};

// The preference store as the patch records' store.
class PlayerPrefsRecordStore final : public IPatchRecordStore
{
public:
    bool HasKey(const std::string& key) override;
    std::string GetString(const std::string& key) override;
    void SetString(const std::string& key, const std::string& value) override;
    void DeleteKey(const std::string& key) override;
    void Save() override;
};
} // namespace zz::game
