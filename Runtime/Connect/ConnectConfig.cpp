/*
 * Keeps the client's configuration at built-in defaults until the remote "connect" section
 * overwrites it, and turns the values kept across restarts into JSON and back. After Subscribe, a
 * dispatch of that section reaches OnConnectSection, which enters the object and lets
 * ConnectConfig, SessionConfig and GroupingConfig each read their own level. The holder is written
 * in place through the registered pointer, so it must stay alive at the same address until
 * Unsubscribe.
 */
#include "Runtime/Connect/ConnectConfig.h"

#include "Runtime/Connect/ConfigListeners.h"
#include "Runtime/Connect/JsonObjectReader.h"
#include "Runtime/Connect/JsonObjectWriter.h"

namespace ZazavEngine::Connect
{
// Transfers go straight into the members with no check for zero, unlike the timeout and delays in
// SessionConfig::Read.
void GroupingConfig::Read(JsonObjectReader& reader)
{
    reader.Transfer(maxNumInQueue, "max_num_in_queue");
    reader.Transfer(maxNumInGroup, "max_num_in_group");
    reader.Transfer(minWaitNumInGroup, "min_wait_num_in_group");
    reader.Transfer(maxTimeoutInSec, "max_timeout_in_sec");
    reader.Transfer(archivedSessionExpiryTimeInSec, "archived_session_expiry_time_in_sec");
    reader.Transfer(maxContinuousRequest, "max_continuous_request");
    reader.Transfer(maxContinuousRequestTimeoutInSec, "max_continuous_request_timeout_in_sec");
}

void SessionConfig::SetDefaults()
{
    resumeTimeoutInSec = 1800;
    // Emptied first because insert appends and the constructors repeat this call: building one
    // ConnectConfigState runs it three times, which would otherwise leave 18 delays instead of 6.
    retryDelaysInSec.clear();
    retryDelaysInSec.insert(retryDelaysInSec.end(), {1, 2, 30, 60, 120, 300});
    grouping = GroupingConfig();
}

// The limit of 20 counts positions before zeros are dropped: {0, 5, 0, 10} becomes {5, 10}, while
// 20 zeros followed by a 7 keep nothing and leave the old list.
void SessionConfig::SetRetryDelays(const std::vector<int32_t>& delays)
{
    std::vector<int32_t> kept;
    for (size_t i = 0; i < delays.size() && i < kMaxRetryDelays; ++i)
        if (delays[i] != 0)
            kept.push_back(delays[i]);
    if (!kept.empty())
        retryDelaysInSec = std::move(kept);
}

void SessionConfig::Read(JsonObjectReader& reader)
{
    // Read into a local that starts at 0, so an absent member and an explicit zero both keep the
    // current timeout.
    int32_t resume = 0;
    reader.Transfer(resume, "resume_timeout_in_sec");
    if (resume != 0)
        resumeTimeoutInSec = resume;
    std::vector<int32_t> delays;
    reader.Transfer(delays, "dispatch_retry_in_sec");
    SetRetryDelays(delays);
    reader.TransferObject("grouping", "GroupingConfig", [this](JsonObjectReader& r) { grouping.Read(r); });
}

void ConnectConfig::SetDefaults()
{
    enabled = true;
    eventsEndPoint = "https://events.zazav.net/v1/events";
    newEventsEndPoint = "https://collect.zazav.net/v1/events";
    configUrl = "https://config.zazav.net";
    protocolVersion = -1;
    appRunningEventTimeoutInSec = 3600;
    session.SetDefaults();
}

// configUrl is the one member not read, so the remote section cannot change it.
void ConnectConfig::Read(JsonObjectReader& reader)
{
    reader.Transfer(enabled, "enabled");
    reader.Transfer(eventsEndPoint, "events_end_point");
    reader.Transfer(newEventsEndPoint, "events_new_end_point");
    reader.Transfer(protocolVersion, "protocol_version");
    reader.Transfer(appRunningEventTimeoutInSec, "app_running_event_timeout_in_sec");
    reader.TransferObject("session", "SessionConfig", [this](JsonObjectReader& r) { session.Read(r); });
}

namespace
{
// The reader stands on the document's root, hence the step into "connect". Casting const away is
// legal because Subscribe registers a non-const holder.
void OnConnectSection(const void* state, const char*, JsonObjectReader& root)
{
    ConnectConfig& config = const_cast<ConnectConfigState*>(static_cast<const ConnectConfigState*>(state))->config;
    root.TransferObject("connect", "ConfigValue", [&config](JsonObjectReader& r) { config.Read(r); });
}
} // namespace

void ConnectConfig::Subscribe(ConnectConfigState& state, ConfigListenerRegistry& registry)
{
    if (state.subscribed)
        return;
    // The flag takes Register's own answer, so after a refusal a later call tries again.
    state.subscribed = registry.GetConfigListeners("connect").Register(&OnConnectSection, &state);
}

void ConnectConfig::Unsubscribe(ConnectConfigState& state, ConfigListenerRegistry& registry)
{
    if (!state.subscribed)
        return;
    registry.GetConfigListeners("connect").Unregister(&OnConnectSection, &state);
    state.subscribed = false;
}

void BasePersistentValues::Reset()
{
    configEtag.clear();
    appInfoHash = 0;
    appInstalled = false;
}

void BasePersistentValues::Read(JsonObjectReader& reader)
{
    reader.Transfer(configEtag, "config_etag");
    reader.Transfer(appInfoHash, "app_info_hash");
    reader.Transfer(appInstalled, "app_installed");
    reader.Transfer(engineVersion, "engine_ver");
    reader.Transfer(appVersion, "app_ver");
}

void BasePersistentValues::Write(JsonObjectWriter& writer) const
{
    writer.Transfer(configEtag, "config_etag");
    writer.Transfer(appInfoHash, "app_info_hash");
    writer.Transfer(appInstalled, "app_installed");
    writer.Transfer(engineVersion, "engine_ver");
    writer.Transfer(appVersion, "app_ver");
}

void PersistentValues::Reset()
{
    BasePersistentValues::Reset();
    customEventTime = 0;
    customEventCount = 0;
}

void PersistentValues::Read(JsonObjectReader& reader)
{
    BasePersistentValues::Read(reader);
    reader.Transfer(customEventTime, "custom_event_time");
    reader.Transfer(customEventCount, "custom_event_count");
}

// The base members are written first and so lead the text. Names here must match those in Read, or
// a saved value is not found on the next load.
void PersistentValues::Write(JsonObjectWriter& writer) const
{
    BasePersistentValues::Write(writer);
    writer.Transfer(customEventTime, "custom_event_time");
    writer.Transfer(customEventCount, "custom_event_count");
}

void PersistentValues::ToJsonString(const PersistentValues& values, std::string& text)
{
    JsonObjectWriter writer;
    values.Write(writer);
    text = writer.ToString();
}

// Nothing is reset beforehand, so members absent from the text keep what values already held. True
// means the text was not empty, not that it parsed.
bool PersistentValues::FromJsonString(PersistentValues& values, const std::string& text)
{
    if (text.empty())
        return false;
    JsonObjectReader reader(text);
    values.Read(reader);
    return true;
}
} // namespace ZazavEngine::Connect
