#include "Runtime/Connect/ZazavConnectClient.h"

// Sections: state changes and their entry actions; configuration (cache,
// download, dispatch, apply); events; persistent values; session changes;
// the concrete client and its holder.


#include <algorithm>
#include <cstdio>
#include <ctime>

#include "Runtime/CloudWebServices/CloudWebServicesManager.h"
#include "Runtime/Connect/DeviceInfoSources.h"
#include "Runtime/Connect/JsonObjectReader.h"
#include "Runtime/Connect/MainThreadCallbackQueue.h"
#include "Runtime/Connect/ZazavConnectService.h"
#include "Runtime/Connect/ZazavConnectSettings.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Utilities/CommandLine.h"
#include "platform/ios/UserDefaults.h"

namespace ZazavEngine::Connect
{
using CloudWebService::QueuedEventRecord;

namespace
{
ZazavConnectClient* g_Client = nullptr;
} // namespace

int32_t LocalTimeOffsetMs(time_t now)
{
    tm local{};
    tm utc{};
    if (localtime_r(&now, &local) == nullptr || gmtime_r(&now, &utc) == nullptr)
        return 0;
    const time_t fromLocal = mktime(&local);
    const time_t fromUtc = mktime(&utc);
    if (fromLocal == time_t(-1) || fromUtc == time_t(-1))
        return 0;
    return int32_t(difftime(fromUtc, fromLocal) * 1000.0);
}

uint32_t UpdateAppInfoHash(AppInfoSnapshot& snapshot, DeviceInfoEvent& event, uint32_t storedHash)
{
    const bool unchanged = snapshot.osVersion == event.osVersion && snapshot.appVersion == event.appVersion &&
                           snapshot.engineVersion == event.engineVersion && snapshot.debugBuild == event.debugBuild;
    snapshot.osVersion = event.osVersion;
    snapshot.appVersion = event.appVersion;
    snapshot.engineVersion = event.engineVersion;
    snapshot.debugBuild = event.debugBuild;
    if (unchanged || event.deviceInfoHash == storedHash)
        return storedHash;
    event.CollectDetails();
    return event.deviceInfoHash;
}

BaseZazavConnectClient::BaseZazavConnectClient() : m_ConfigListeners(ConfigListenerRegistry::Create()) {}

BaseZazavConnectClient::~BaseZazavConnectClient()
{
    GetMainThreadCallbackQueue().RemoveAll(this);
    DiscardPendingEvents();
    if (m_Handler != nullptr)
    {
        m_Handler->SetListener(nullptr);
        m_Handler->Release();
        m_Handler = nullptr;
    }
    m_ConfigListeners->Release();
}

void BaseZazavConnectClient::SetUrlOverrides(const std::string& configUrl, const std::string& eventUrl)
{
    if (!configUrl.empty())
        m_ConfigUrlOverride = configUrl;
    if (!eventUrl.empty())
        m_EventUrlOverride = eventUrl;
}

// ---- state changes ----

void BaseZazavConnectClient::StoreState(int32_t state)
{
    int32_t current = m_State.load(std::memory_order_acquire);
    while (!m_State.compare_exchange_weak(current, state, std::memory_order_acq_rel))
    {
    }
}

bool BaseZazavConnectClient::RequestStateChange(int32_t requested)
{
    if (m_TransitionInProgress)
        return false;
    const int32_t current = GetState();
    if (requested == current || requested < kClientNone || requested > kClientStopped)
        return false;
    int32_t next = requested;
    switch (current)
    {
    case kClientNone:
    case kClientStopped:
        if (requested != kClientInitialized)
            return false;
        break;
    case kClientInitialized:
        if (requested == kClientPaused || requested == kClientNone)
            return false;
        if (requested == kClientRunning)
            next = kClientConfiguring;
        break;
    case kClientConfiguring:
        if (requested == kClientRunning && !m_ServiceEnabled)
            next = kClientPaused;
        break;
    case kClientPaused:
        if (requested == kClientRunning && !(m_ConfigApplied && !m_SessionChanged))
            next = kClientConfiguring;
        break;
    default:
        break;
    }
    if (next == kClientNone)
        return false;
    m_TransitionInProgress = true;
    switch (next)
    {
    case kClientInitialized: OnEnterInitialized(); break;
    case kClientConfiguring: OnEnterConfiguring(); break;
    case kClientRunning: OnEnterRunning(); break;
    case kClientPaused: OnEnterPaused(); break;
    case kClientStopped: OnEnterStopped(); break;
    default: break;
    }
    m_TransitionInProgress = false;
    return true;
}

bool BaseZazavConnectClient::StartClient(const std::string& cloudProjectId, const std::string& localProjectId,
                                         uint32_t startFlags)
{
    m_AppId = cloudProjectId.empty() ? "local." + localProjectId : cloudProjectId;
    m_CloudProjectId = cloudProjectId;
    m_LocalProjectId = localProjectId;
    m_StartFlags = startFlags;
    RequestStateChange(kClientInitialized);
    return true;
}

bool BaseZazavConnectClient::StopClient()
{
    if (GetState() == kClientNone || m_Handler == nullptr || m_TransitionInProgress)
        return false;
    RequestStateChange(kClientStopped);
    ConnectConfig::Unsubscribe(m_ConnectConfig, *m_ConfigListeners);
    // The manager keeps the handler; answers that arrive after the stop
    // must not reach a client that may be gone by then.
    m_Handler->SetListener(nullptr);
    m_Handler->Release();
    m_Handler = nullptr;
    return true;
}

void BaseZazavConnectClient::OnEnterInitialized()
{
    StoreState(kClientInitialized);
    m_ConfigApplied = false;
    m_CommonHeader.appid = m_AppId;
    m_CommonHeader.userid = GetCloudUserId();
    m_CommonHeader.sdkVersion = std::string("u") + kEngineVersionText;
    m_CommonHeader.platform = "iPhonePlayer";
    m_CommonHeader.platformid = 8;
    m_CommonHeader.localProjectId = m_LocalProjectId;
    m_CommonHeader.deviceId = GetDeviceUniqueIdentifier();
    m_PersistentDataPathAvailable = !GetPersistentDataPath().empty();
    if (m_Handler == nullptr)
    {
        m_Handler = CreateCloudServiceHandler();
        if (m_Handler != nullptr)
            m_Handler->AddRef();
    }
    ConnectConfig::Subscribe(m_ConnectConfig, *m_ConfigListeners);
    if (m_Handler != nullptr)
    {
        m_Handler->Initialize(m_AppId, m_StartFlags);
        m_Handler->SetListener(this);
    }
}

void BaseZazavConnectClient::OnEnterRunning()
{
    StoreState(kClientRunning);
    bool newSession = false;
    if (m_SessionChanged || m_SessionId != m_CommonHeader.sessionid)
    {
        if (m_Handler != nullptr)
            m_Handler->StartNewSession();
        m_CommonHeader.sessionid = m_SessionId;
        newSession = true;
    }
    m_CommonHeader.debugDevice = IsDebugBuild();
    const ConnectConfig& config = m_ConnectConfig.config;
    const GroupingConfig& grouping = config.session.grouping;
    if (m_Handler != nullptr)
    {
        std::string header;
        CommonHeader::ToJsonString(m_CommonHeader, header);
        m_Handler->SetCommonHeader(header, int32_t(grouping.maxNumInQueue), int32_t(grouping.maxTimeoutInSec));
    }
    m_DispatcherConfig.format = m_ProtocolVersion != 0 ? 2 : 1;
    m_DispatcherConfig.maxEventsPerRequest = int32_t(grouping.maxNumInGroup);
    m_DispatcherConfig.expirySeconds = int32_t(grouping.archivedSessionExpiryTimeInSec);
    m_DispatcherConfig.continuousLimit = int32_t(grouping.maxContinuousRequest);
    m_DispatcherConfig.continuousDelaySeconds = int32_t(grouping.maxContinuousRequestTimeoutInSec);
    m_DispatcherConfig.jsonUrl = !m_EventUrlOverride.empty() ? m_EventUrlOverride : config.eventsEndPoint;
    m_DispatcherConfig.linesUrl = config.newEventsEndPoint;
    m_DispatcherConfig.retryDelays = config.session.retryDelaysInSec;
    if (m_Handler != nullptr)
    {
        CloudWebService::WWWRestHeaderMap headers;
        if (IsDebugBuild())
            headers["debug_device"] = "true";
        m_Handler->SetDispatcherConfig(m_DispatcherConfig, headers);
    }
    PersistentValues& values = *m_PersistentValues;
    const bool wasInstalled = values.appInstalled;
    if (newSession)
    {
        AppStartEvent start;
        QueueEvent(start, m_ServiceName, m_ProtocolVersion, true);
        if (!wasInstalled)
        {
            AppInstallEvent install;
            install.zazavVersion = kEngineVersionText;
            install.appVersion = ApplicationIdentity::GetShortVersion();
            QueueEvent(install, m_ServiceName, m_ProtocolVersion, true);
            values.appInstalled = true;
        }
    }
    SendDeviceInfoIfChanged(wasInstalled);
    SavePersistentValues();
    {
        std::lock_guard<std::mutex> lock(m_PendingLock);
        for (QueuedEventRecord* record : m_PendingEvents)
        {
            if (m_Handler != nullptr)
                m_Handler->QueueEvent(record);
            CloudWebService::ReleaseEventRecord(record);
        }
        m_PendingEvents.clear();
        m_PendingOverflowWarned = false;
    }
    m_SessionChanged = false;
}

void BaseZazavConnectClient::SendDeviceInfoIfChanged(bool wasInstalled)
{
    PersistentValues& values = *m_PersistentValues;
    DeviceInfoEvent event;
    const uint32_t hash = UpdateAppInfoHash(m_AppInfoSnapshot, event, values.appInfoHash);
    if (hash == values.appInfoHash)
        return;
    values.appInfoHash = hash;
    const std::string appVersion = ApplicationIdentity::GetShortVersion();
    bool updateQueued = false;
    if (wasInstalled)
    {
        AppUpdateEvent update;
        const bool engineChanged = values.engineVersion != kEngineVersionText;
        const bool appChanged = values.appVersion != appVersion;
        if (engineChanged)
            update.zazavVersion = kEngineVersionText;
        if (appChanged)
            update.appVersion = appVersion;
        if (appChanged || engineChanged)
        {
            QueueEvent(update, m_ServiceName, m_ProtocolVersion, true);
            updateQueued = true;
        }
    }
    QueueEvent(event, m_ServiceName, m_ProtocolVersion, true);
    if (updateQueued || !wasInstalled)
    {
        values.engineVersion = kEngineVersionText;
        values.appVersion = appVersion;
    }
}

void BaseZazavConnectClient::OnLeaveRunning()
{
    SendAppRunningEvent();
    SavePersistentValues();
}

void BaseZazavConnectClient::SendAppRunningEvent()
{
    const uint64_t seconds = m_SessionElapsedMs / 1000u;
    if (seconds == 0)
        return;
    AppRunningEvent event(uint32_t(seconds), uint32_t(m_FocusDurationMs / 1000u), uint32_t(m_PlayDurationMs / 1000u),
                          uint32_t(m_UserDurationMs / 1000u));
    event.localTimeOffset = LocalTimeOffsetMs(time(nullptr));
    QueueEvent(event, m_ServiceName, m_ProtocolVersion, false);
}

void BaseZazavConnectClient::OnEnterPaused()
{
    OnLeaveRunning();
    StoreState(kClientPaused);
    if (m_Handler != nullptr)
    {
        m_Handler->Flush();
        m_Handler->PauseSession(true);
    }
}

void BaseZazavConnectClient::OnEnterStopped()
{
    if (GetState() == kClientRunning)
        OnLeaveRunning();
    AppStopEvent stop;
    QueueEvent(stop, m_ServiceName, m_ProtocolVersion, true);
    if (m_Handler != nullptr)
        m_Handler->Flush();
    StoreState(kClientStopped);
    if (m_Handler != nullptr)
    {
        m_Handler->StopSession();
        m_Handler->StopDispatcher();
    }
}

// ---- configuration ----

void BaseZazavConnectClient::OnEnterConfiguring()
{
    const int32_t previous = GetState();
    StoreState(kClientConfiguring);
    if (previous == kClientPaused && !m_ConfigApplied)
        return;
    m_ConfigApplied = false;
    if (m_CachedConfigRead)
        RequestConfigDownload();
    else
        ReadCachedConfig();
}

void BaseZazavConnectClient::ReadCachedConfig()
{
    if (m_Handler != nullptr)
        m_Handler->ReadFileAsync(kConfigFileName);
}

void BaseZazavConnectClient::RequestConfigDownload()
{
    if (m_ConfigUrlOverride.empty())
        m_ConfigUrlOverride = m_ConnectConfig.config.configUrl;
    ConfigRequestInputs inputs;
    inputs.baseUrl = m_ConfigUrlOverride;
    inputs.cloudProjectId = m_CloudProjectId;
    inputs.appId = m_AppId;
    inputs.cloudUserId = m_CommonHeader.cloudUserId;
    inputs.deviceId = GetDeviceUniqueIdentifier();
    inputs.sdkVersion = m_CommonHeader.sdkVersion;
    inputs.localProjectId = m_LocalProjectId;
    inputs.sessionId = m_SessionId;
    inputs.etag = m_PersistentValues->configEtag;
    const ConfigRequest request = BuildConfigRequest(inputs);
    if (m_Handler == nullptr)
        return;
    const CloudWebService::WWWRestHeaderMap headers(request.headers.begin(), request.headers.end());
    m_Handler->DownloadFile(kConfigFileName, request.url, &headers);
}

void BaseZazavConnectClient::OnDownloadFinished(const std::string&, const std::string& etag, bool, int32_t)
{
    if (GetState() == kClientStopped)
        return;
    if (!etag.empty())
        m_PersistentValues->configEtag = etag;
    ReadCachedConfig();
}

void BaseZazavConnectClient::OnFileRead(const std::string&, const std::string& contents, bool ok)
{
    if (GetState() == kClientStopped)
        return;
    // Parsing is the costly half and touches nothing shared; the sections
    // are read into the client's records on the main thread.
    std::unique_ptr<JsonObjectReader> document;
    if (ok)
    {
        if (contents.size() > kMaxConfigBytes)
        {
            char reason[96];
            std::snprintf(reason, sizeof reason, "configuration of %zu bytes is larger than %zu", contents.size(),
                          kMaxConfigBytes);
            LogErrorF("JSON parse error: %s", reason);
        }
        else
            document = std::make_unique<JsonObjectReader>(contents);
    }
    {
        std::lock_guard<std::mutex> lock(m_ConfigReadLock);
        m_ConfigReads.push_back(std::move(document));
    }
    GetMainThreadCallbackQueue().Append(&OnConfigReadOnMainThread, this);
}

void BaseZazavConnectClient::OnConfigReadOnMainThread(void* argument)
{
    BaseZazavConnectClient* client = static_cast<BaseZazavConnectClient*>(argument);
    std::unique_ptr<JsonObjectReader> document;
    {
        std::lock_guard<std::mutex> lock(client->m_ConfigReadLock);
        if (client->m_ConfigReads.empty())
            return;
        document = std::move(client->m_ConfigReads.front());
        client->m_ConfigReads.pop_front();
    }
    if (client->GetState() == kClientStopped)
        return;
    if (document != nullptr)
        client->m_ConfigListeners->DispatchConfigSections(*document);
    if (client->m_CachedConfigRead)
    {
        client->ApplyConfig();
        return;
    }
    client->m_CachedConfigRead = true;
    client->RestorePersistentValues();
    client->RequestConfigDownload();
}

void BaseZazavConnectClient::ApplyConfig()
{
    m_ServiceEnabled = m_ConnectConfig.config.enabled;
    if (!m_ServiceEnabled)
        DiscardPendingEvents();
    if (m_ConnectConfig.config.protocolVersion >= 0)
        m_ProtocolVersion = m_ConnectConfig.config.protocolVersion;
    m_ConfigApplied = true;
    if (GetState() == kClientConfiguring)
        RequestStateChange(kClientRunning);
}

// ---- events ----

void BaseZazavConnectClient::DiscardPendingEvents()
{
    std::lock_guard<std::mutex> lock(m_PendingLock);
    for (QueuedEventRecord* record : m_PendingEvents)
        CloudWebService::ReleaseEventRecord(record);
    m_PendingEvents.clear();
}

size_t BaseZazavConnectClient::GetPendingEventCount()
{
    std::lock_guard<std::mutex> lock(m_PendingLock);
    return m_PendingEvents.size();
}

std::vector<std::string> BaseZazavConnectClient::GetPendingEventTexts()
{
    std::lock_guard<std::mutex> lock(m_PendingLock);
    std::vector<std::string> texts;
    for (const QueuedEventRecord* record : m_PendingEvents)
        texts.push_back(record->text);
    return texts;
}

bool BaseZazavConnectClient::QueueEvent(CloudServiceEvent& event, const char* serviceName, int32_t protocolVersion,
                                        bool immediate)
{
    event.ts = ZazavConnectService::WallTimeMs();
    std::string text;
    CloudServiceEvent::ToJsonString(event, text, uint32_t(protocolVersion), serviceName);
    const int32_t mark = protocolVersion == m_ProtocolVersion ? 0 : (protocolVersion != 0 ? 2 : 1);
    QueuedEventRecord* record = CloudWebService::NewEventRecord(text, uint32_t(event.GetPriority()), mark);
    if (m_Handler != nullptr && (immediate || GetState() == kClientRunning))
    {
        const bool queued = m_Handler->QueueEvent(record);
        CloudWebService::ReleaseEventRecord(record);
        return queued;
    }
    std::lock_guard<std::mutex> lock(m_PendingLock);
    // Bounded by the configuration's queue limit: a client that never
    // runs must not grow without end.
    const size_t limit = std::max<size_t>(m_ConnectConfig.config.session.grouping.maxNumInQueue, 1);
    while (m_PendingEvents.size() >= limit)
    {
        if (!m_PendingOverflowWarned)
        {
            LogWarningF("Online services: more than %zu events wait for the client to run; dropping the oldest",
                        limit);
            m_PendingOverflowWarned = true;
        }
        CloudWebService::ReleaseEventRecord(m_PendingEvents.front());
        m_PendingEvents.pop_front();
    }
    m_PendingEvents.push_back(record);
    return true;
}

// ---- persistent values ----

void BaseZazavConnectClient::SavePersistentValues()
{
    std::string text;
    PersistentValues::ToJsonString(*m_PersistentValues, text);
    if (m_PersistentDataPathAvailable)
    {
        if (m_Handler != nullptr)
            m_Handler->SaveFile(kPersistentValuesFileName, text);
    }
    else
        UserDefaultsSetString(kPersistentValuesKey, text.c_str());
}

void BaseZazavConnectClient::RestorePersistentValues()
{
    std::string text;
    if (m_PersistentDataPathAvailable)
    {
        if (m_Handler != nullptr)
            m_Handler->ReadFile(kPersistentValuesFileName, text);
    }
    else
        text = UserDefaultsGetString(kPersistentValuesKey, "");
    if (!text.empty())
        PersistentValues::FromJsonString(*m_PersistentValues, text);
}

// ---- session changes ----

void BaseZazavConnectClient::OnSessionStateChanged(int32_t state, uint64_t sessionId, uint64_t elapsedMs)
{
    m_SessionChanged = sessionId != m_SessionId;
    m_SessionId = sessionId;
    m_SessionElapsedMs = elapsedMs;
    if (state == kSessionPaused)
    {
        RequestStateChange(kClientPaused);
        return;
    }
    if (state == kSessionNone)
    {
        StopClient();
        return;
    }
    if (state != kSessionStarted && state != kSessionResumed)
        return;
    const int32_t current = GetState();
    if (current == kClientNone || current == kClientStopped)
    {
        // A build whose connected services are off sends nothing: its
        // default addresses lie outside this machine.
        ZazavConnectSettings* settings = GetZazavConnectSettings();
        if (settings == nullptr || !settings->m_Enabled)
            return;
        if (settings->m_TestMode)
            SetUrlOverrides(settings->m_TestConfigUrl, settings->m_TestEventUrl);
        else if (!IsInteractiveSession())
            return;
        StartClient(GetCloudProjectId(), GetLocalProjectId(), 0);
    }
    if (state == kSessionResumed && !m_SessionChanged)
    {
        RequestStateChange(kClientRunning);
        return;
    }
    if (!RequestStateChange(kClientRunning))
        return;
    ZazavConnectSettings* settings = GetZazavConnectSettings();
    if (settings != nullptr && settings->m_ZazavAdsSettings.m_Enabled && IsInteractiveSession())
        RequestAdvertisingId();
}

// ---- the client ----

ZazavConnectClient::ZazavConnectClient()
{
    SetPersistentValues(&m_Values);
    m_RegisteredForSessionState = GetSessionStateCallbacks().Register(&OnSessionState, this);
    RegisterRemoteSettingsListener(m_RemoteSettings, GetConfigListenerRegistry());
}

ZazavConnectClient::~ZazavConnectClient()
{
    if (m_RegisteredForSessionState)
        GetSessionStateCallbacks().Unregister(&OnSessionState, this);
    UnregisterRemoteSettingsListener(m_RemoteSettings, GetConfigListenerRegistry());
    StopClient();
    m_RemoteSettings.Clear();
}

void ZazavConnectClient::OnSessionState(const void* self, int32_t state, uint64_t sessionId, uint64_t elapsedMs)
{
    static_cast<ZazavConnectClient*>(const_cast<void*>(self))->OnSessionStateChanged(state, sessionId, elapsedMs);
}

BaseZazavConnectClient::Handler* ZazavConnectClient::CreateCloudServiceHandler()
{
    CloudWebServicesManager* manager = GetCloudWebServicesManager();
    return manager != nullptr ? manager->GetServiceHandler(CloudWebService::kCloudServiceAnalytics) : nullptr;
}

void ZazavConnectClient::RequestAdvertisingId()
{
    AdsIdListenerList::Request(AdsIdListenerList::Get(), this);
}

void ZazavConnectClient::OnAdsIdReceived(const std::string& advertisingId, bool trackingEnabled,
                                         const std::string& error)
{
    if (!error.empty() || advertisingId.empty())
        return;
    DeviceInfoEvent event(advertisingId, trackingEnabled);
    QueueEvent(event, kServiceName, GetProtocolVersion(), false);
}

void ZazavConnectClient::OnAdvertisingIdentifier(const CoreString& advertisingId, bool trackingEnabled,
                                                 const CoreString& error)
{
    OnAdsIdReceived(std::string(advertisingId.c_str(), advertisingId.size()), trackingEnabled,
                    std::string(error.c_str(), error.size()));
}

namespace
{
void CallScriptsOnUpdate(void*)
{
    // Before the scripts are loaded nobody listens.
    if (GetMonoManagerIfExists() == nullptr || ScriptingDomainGet() == nullptr)
        return;
    ScriptingInvocation call("ZazavEngine.dll", "ZazavEngine", "RemoteSettings", "CallOnUpdate");
    if (call.method != nullptr)
        call.Invoke(); // an exception is logged there
}
} // namespace

void NotifyRemoteSettingsUpdated()
{
    GetMainThreadCallbackQueue().Append(&CallScriptsOnUpdate, nullptr);
}

void RegisterRemoteSettingsListener(RemoteSettingsStore& store, ConfigListenerRegistry& registry)
{
    store.Register(registry, &NotifyRemoteSettingsUpdated);
}

void UnregisterRemoteSettingsListener(RemoteSettingsStore& store, ConfigListenerRegistry& registry)
{
    store.Unregister(registry);
}

ZazavConnectClient& GetZazavConnectClient()
{
    if (g_Client == nullptr)
        g_Client = new ZazavConnectClient();
    return *g_Client;
}

ZazavConnectClient* GetZazavConnectClientIfExists()
{
    return g_Client;
}

void DestroyZazavConnectClient()
{
    delete g_Client;
    g_Client = nullptr;
}
} // namespace ZazavEngine::Connect
