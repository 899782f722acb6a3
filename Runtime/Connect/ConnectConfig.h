#pragma once

// The online-services client's two small records: the configuration (end
// points, session, retry and grouping limits) with built-in defaults that
// the remote "connect" section updates member by member, and the values
// that survive a restart, saved as compact JSON.

#include <cstdint>
#include <string>
#include <vector>

class JsonObjectReader;
class JsonObjectWriter;

namespace ZazavEngine::Connect
{
class ConfigListenerRegistry;
struct ConnectConfigState;
constexpr size_t kMaxRetryDelays = 20;

struct GroupingConfig
{
    uint32_t maxNumInQueue = 300;
    uint32_t maxNumInGroup = 30;
    uint32_t minWaitNumInGroup = 1;
    uint32_t maxTimeoutInSec = 300;
    uint32_t archivedSessionExpiryTimeInSec = 2592000;
    uint32_t maxContinuousRequest = 20;
    uint32_t maxContinuousRequestTimeoutInSec = 60;

    void Read(JsonObjectReader& reader);
};

struct SessionConfig
{
    SessionConfig() { SetDefaults(); }
    void SetDefaults();
    void Read(JsonObjectReader& reader);
    // The first 20 values, zeros dropped; an empty result keeps the list.
    void SetRetryDelays(const std::vector<int32_t>& delays);

    int32_t resumeTimeoutInSec = 1800;
    std::vector<int32_t> retryDelaysInSec;
    GroupingConfig grouping;
};

struct ConnectConfig
{
    ConnectConfig() { SetDefaults(); }
    void SetDefaults();
    // The "connect" section; absent members keep their values.
    void Read(JsonObjectReader& reader);

    // The "connect" section's listener, which reads that section into the
    // holder's record; the holder's flag makes both idempotent.
    static void Subscribe(ConnectConfigState& state, ConfigListenerRegistry& registry);
    static void Unsubscribe(ConnectConfigState& state, ConfigListenerRegistry& registry);

    bool enabled = true;
    std::string eventsEndPoint;
    std::string newEventsEndPoint;
    std::string configUrl;
    int32_t protocolVersion = -1;
    uint32_t appRunningEventTimeoutInSec = 3600;
    SessionConfig session;
};

// The client's copy of the configuration with its listener flag.
struct ConnectConfigState
{
    ConnectConfigState() { config.SetDefaults(); }

    bool subscribed = false;
    ConnectConfig config;
};

class BasePersistentValues
{
public:
    virtual ~BasePersistentValues() = default;
    // The tag, hash and install marker go; the versions stay.
    virtual void Reset();
    virtual void Read(JsonObjectReader& reader);
    virtual void Write(JsonObjectWriter& writer) const;

    std::string configEtag;
    uint32_t appInfoHash = 0;
    bool appInstalled = false;
    std::string engineVersion;
    std::string appVersion;
};

class PersistentValues : public BasePersistentValues
{
public:
    void Reset() override;
    void Read(JsonObjectReader& reader) override;
    void Write(JsonObjectWriter& writer) const override;

    static void ToJsonString(const PersistentValues& values, std::string& text);
    // False, and nothing changed, for an empty text; text that does not
    // parse reads as an empty object.
    static bool FromJsonString(PersistentValues& values, const std::string& text);

    uint64_t customEventTime = 0;
    uint32_t customEventCount = 0;
};

constexpr const char* kPersistentValuesKey = "zazav.analytics_values";
constexpr const char* kPersistentValuesFileName = "values";
} // namespace ZazavEngine::Connect
