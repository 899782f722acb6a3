#pragma once

// The online-services client: speaks for the application to the online
// services through one cloud service handler ("analytics"). The session
// tracker drives its life cycle (none, initialized, configuring, running,
// paused, stopped); while configuring it reads the cached configuration,
// downloads a fresh one with an ETag check and applies it; while running
// it hands its life-cycle events (appStart, appInstall, appUpdate,
// deviceInfo, appRunning, appStop) to the handler, which batches them.
//
// Threads: everything runs on the main thread except OnFileRead, which the
// handler calls on its worker. That one only parses the text and hands the
// document to the main thread, where the sections reach their listeners
// and the configuration is applied: the records the sends read are only
// ever written on the main thread.

#include <atomic>
#include <cstdint>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/CloudWebServices/CloudServiceHandler.h"
#include "Runtime/Connect/CloudServiceEvents.h"
#include "Runtime/Connect/ConfigListeners.h"
#include "Runtime/Connect/ConnectConfig.h"
#include "Runtime/Objects/AdsIdListenerList.h"

class JsonObjectReader;

namespace ZazavEngine::Connect
{
enum ConnectClientState : int32_t
{
    kClientNone = 0,
    kClientInitialized = 1,
    kClientConfiguring = 2,
    kClientRunning = 3,
    kClientPaused = 4,
    kClientStopped = 5,
};

// The values of the last deviceInfo check of this run.
struct AppInfoSnapshot
{
    std::string osVersion;
    std::string appVersion;
    std::string engineVersion;
    bool debugBuild = false;
};

// Copies the event's four values into the snapshot. When none changed, or
// the event's hash is the stored one, answers the stored hash; otherwise
// completes the event with the device's details and answers its hash.
uint32_t UpdateAppInfoHash(AppInfoSnapshot& snapshot, DeviceInfoEvent& event, uint32_t storedHash);

// Milliseconds, negative east of UTC.
int32_t LocalTimeOffsetMs(time_t now);

// The largest configuration text the client parses; a larger one is
// refused as a parse error.
constexpr size_t kMaxConfigBytes = 4u << 20;
constexpr const char* kConfigFileName = "config";

class BaseZazavConnectClient : public CloudWebService::ICloudServiceHandlerListener
{
public:
    typedef CloudWebService::CloudServiceHandler Handler;

    BaseZazavConnectClient();
    ~BaseZazavConnectClient() override;
    BaseZazavConnectClient(const BaseZazavConnectClient&) = delete;
    BaseZazavConnectClient& operator=(const BaseZazavConnectClient&) = delete;

    // The handler's answers. A download ends on the main thread; a file
    // read on the handler's worker.
    void OnDownloadFinished(const std::string& fileName, const std::string& etag, bool changed,
                            int32_t status) override;
    void OnFileRead(const std::string& fileName, const std::string& contents, bool ok) override;

    // The app id is the cloud project id, or "local.<local id>" without one.
    bool StartClient(const std::string& cloudProjectId, const std::string& localProjectId, uint32_t startFlags);
    bool StopClient();
    bool RequestStateChange(int32_t requested);
    // Stamps the event, writes its line and hands it to the handler when
    // immediate or running; otherwise it waits (at most the queue limit of
    // the configuration, the oldest dropped) until the next entry into
    // running.
    bool QueueEvent(CloudServiceEvent& event, const char* serviceName, int32_t protocolVersion, bool immediate);
    void OnSessionStateChanged(int32_t state, uint64_t sessionId, uint64_t elapsedMs);
    void SavePersistentValues();
    void RestorePersistentValues();
    // Main thread: takes the configuration's enabled flag and protocol
    // version and moves a configuring client on to running.
    void ApplyConfig();

    int32_t GetState() const { return m_State.load(std::memory_order_acquire); }
    int32_t GetProtocolVersion() const { return m_ProtocolVersion; }
    const std::string& GetAppId() const { return m_AppId; }
    const CommonHeader& GetCommonHeader() const { return m_CommonHeader; }
    const ConnectConfig& GetConnectConfig() const { return m_ConnectConfig.config; }
    const CloudWebService::DispatcherConfig& GetDispatcherConfig() const { return m_DispatcherConfig; }
    PersistentValues& GetPersistentValues() { return *m_PersistentValues; }
    ConfigListenerRegistry& GetConfigListenerRegistry() { return *m_ConfigListeners; }
    Handler* GetHandler() const { return m_Handler; }
    bool IsConfigApplied() const { return m_ConfigApplied; }
    bool IsServiceEnabled() const { return m_ServiceEnabled; }
    size_t GetPendingEventCount();
    // The waiting events' lines, oldest first.
    std::vector<std::string> GetPendingEventTexts();
    const std::string& GetConfigUrlOverride() const { return m_ConfigUrlOverride; }
    const std::string& GetEventUrlOverride() const { return m_EventUrlOverride; }
    void SetUrlOverrides(const std::string& configUrl, const std::string& eventUrl);

    // The service name, the prefix of wrapped event types.
    static constexpr const char* kServiceName = "analytics";

protected:
    virtual Handler* CreateCloudServiceHandler() = 0;
    virtual void OnEnterInitialized();
    virtual void OnEnterConfiguring();
    virtual void OnEnterRunning();
    virtual void OnLeaveRunning();
    virtual void OnEnterPaused();
    virtual void OnEnterStopped();
    virtual void SendAppRunningEvent();
    // After a running request a new session asks for the advertising id.
    virtual void RequestAdvertisingId() {}

    void SetPersistentValues(PersistentValues* values) { m_PersistentValues = values; }
    void SendDeviceInfoIfChanged(bool wasInstalled);
    void ReadCachedConfig();
    void RequestConfigDownload();
    void StoreState(int32_t state);
    void DiscardPendingEvents();

private:
    // The main thread's half of a file read: the parsed document (null when
    // the read failed).
    static void OnConfigReadOnMainThread(void* client);

    std::atomic<int32_t> m_State{kClientNone};
    int32_t m_ProtocolVersion = 0;
    const char* m_ServiceName = kServiceName;
    std::string m_AppId;
    std::string m_CloudProjectId;
    std::string m_LocalProjectId;
    uint64_t m_SessionId = 0;
    uint64_t m_SessionElapsedMs = 0;
    uint64_t m_FocusDurationMs = 0;
    uint64_t m_PlayDurationMs = 0;
    uint64_t m_UserDurationMs = 0;
    bool m_SessionChanged = false;
    bool m_PersistentDataPathAvailable = false;
    bool m_ConfigApplied = false;
    bool m_CachedConfigRead = false;
    bool m_ServiceEnabled = false;
    bool m_TransitionInProgress = false;
    std::string m_ConfigUrlOverride;
    std::string m_EventUrlOverride;
    CloudWebService::DispatcherConfig m_DispatcherConfig;
    Handler* m_Handler = nullptr;
    uint32_t m_StartFlags = 0;
    std::mutex m_PendingLock;
    AppInfoSnapshot m_AppInfoSnapshot;
    CommonHeader m_CommonHeader;
    ConfigListenerRegistry* m_ConfigListeners = nullptr;
    ConnectConfigState m_ConnectConfig;
    PersistentValues* m_PersistentValues = nullptr;
    std::deque<CloudWebService::QueuedEventRecord*> m_PendingEvents;
    bool m_PendingOverflowWarned = false;
    std::mutex m_ConfigReadLock;
    std::deque<std::unique_ptr<JsonObjectReader>> m_ConfigReads;
};

class ZazavConnectClient : public BaseZazavConnectClient, public IAdsIdListener
{
public:
    // Registers for session-state changes and the "prefs" section.
    ZazavConnectClient();
    ~ZazavConnectClient() override;

    // Queues a deviceInfo of the advertising form when an id came.
    void OnAdsIdReceived(const std::string& advertisingId, bool trackingEnabled, const std::string& error);
    void OnAdvertisingIdentifier(const CoreString& advertisingId, bool trackingEnabled,
                                 const CoreString& error) override;

    RemoteSettingsStore& GetRemoteSettings() { return m_RemoteSettings; }

protected:
    Handler* CreateCloudServiceHandler() override;
    void RequestAdvertisingId() override;

private:
    static void OnSessionState(const void* self, int32_t state, uint64_t sessionId, uint64_t elapsedMs);

    PersistentValues m_Values;
    RemoteSettingsStore m_RemoteSettings;
    bool m_RegisteredForSessionState = false;
};

// Queues the scripts' RemoteSettings.CallOnUpdate for the next drain.
void NotifyRemoteSettingsUpdated();
void RegisterRemoteSettingsListener(RemoteSettingsStore& store, ConfigListenerRegistry& registry);
void UnregisterRemoteSettingsListener(RemoteSettingsStore& store, ConfigListenerRegistry& registry);

// The one client, made on first use; destroyed at engine clean-up.
ZazavConnectClient& GetZazavConnectClient();
ZazavConnectClient* GetZazavConnectClientIfExists();
void DestroyZazavConnectClient();
} // namespace ZazavEngine::Connect
