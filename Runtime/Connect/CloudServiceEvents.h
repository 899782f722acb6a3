#pragma once

// The records the online services upload. Each event writes its own
// members, "ts" always first; ToJsonString wraps them in the envelope the
// dispatcher sends as one line. Events are short-lived stack values: only
// their text is queued.

#include <cstdint>
#include <string>
#include <vector>

class JsonObjectWriter;

namespace ZazavEngine::CloudWebService
{
class CloudServiceEvent
{
public:
    CloudServiceEvent(const char* name, int32_t priority) : m_Name(name), m_Priority(priority) {}
    virtual ~CloudServiceEvent() = default;
    CloudServiceEvent(const CloudServiceEvent&) = delete;
    CloudServiceEvent& operator=(const CloudServiceEvent&) = delete;

    virtual void WriteFields(JsonObjectWriter& writer) const;

    // Version 0: {"type": name, members...}. Otherwise {"type":
    // "prefix.name.vN" (or "name.vN"), "msg": {members...}}. Replaces text.
    static void ToJsonString(const CloudServiceEvent& event, std::string& text, uint32_t version,
                             const char* prefix = nullptr);

    const std::string& GetName() const { return m_Name; }
    // Bit 0: send the pending group at once; bit 1: archive it at once.
    int32_t GetPriority() const { return m_Priority; }

    // Milliseconds since 1970, set when queued.
    uint64_t ts = 0;

private:
    std::string m_Name;
    int32_t m_Priority;
};
} // namespace ZazavEngine::CloudWebService

namespace ZazavEngine::Connect
{
using CloudWebService::CloudServiceEvent;

class AppInstallEvent : public CloudServiceEvent
{
public:
    AppInstallEvent() : CloudServiceEvent("appInstall", 1) {}
    void WriteFields(JsonObjectWriter& writer) const override;

    // Each written only when not empty.
    std::string zazavVersion;
    std::string appVersion;

protected:
    explicit AppInstallEvent(const char* name) : CloudServiceEvent(name, 1) {}
};

class AppUpdateEvent : public AppInstallEvent
{
public:
    AppUpdateEvent() : AppInstallEvent("appUpdate") {}
};

class AppStartEvent : public CloudServiceEvent
{
public:
    AppStartEvent() : CloudServiceEvent("appStart", 1) {}
};

class AppStopEvent : public CloudServiceEvent
{
public:
    AppStopEvent() : CloudServiceEvent("appStop", 1) {}
};

class AppRunningEvent : public CloudServiceEvent
{
public:
    AppRunningEvent(uint32_t duration, uint32_t focusDuration, uint32_t playDuration, uint32_t userDuration)
        : CloudServiceEvent("appRunning", 0), duration(duration), focusDuration(focusDuration),
          playDuration(playDuration), userDuration(userDuration)
    {
    }
    void WriteFields(JsonObjectWriter& writer) const override;

    uint32_t duration;
    uint32_t focusDuration;
    uint32_t playDuration;
    uint32_t userDuration;
    // Milliseconds east of UTC, set by the sender.
    int32_t localTimeOffset = 0;
};

class DeviceInfoEvent : public CloudServiceEvent
{
public:
    // The full form: reads the six values that decide whether the device
    // changed and hashes them.
    DeviceInfoEvent();
    // The advertising form; an empty identifier falls back to the full
    // form's members.
    DeviceInfoEvent(const std::string& advertisingId, bool trackingEnabled);

    // Fills the rest of the description from the device.
    void CollectDetails();
    // Re-hashes after the six values were set by hand (tests, tools).
    void ComputeHash();
    void WriteFields(JsonObjectWriter& writer) const override;

    std::string adsId;
    bool adsTracking = false;

    std::string osVersion;
    std::string appVersion;
    std::string engineVersion;
    bool debugBuild = false;
    std::string vrDeviceName;
    std::string vrDeviceModel;
    std::vector<std::string> vrDevices;
    uint32_t deviceInfoHash = 0;

    std::string make;
    std::string model;
    std::string cpu;
    uint32_t cpuCount = 0;
    uint32_t cpuFrequency = 0;
    uint32_t ram = 0;
    uint32_t vram = 0;
    std::string screen;
    uint32_t dpi = 0;
    uint32_t platformId = 0;
    std::string language;
    uint32_t sensors = 0;
    uint32_t flags = 0;
    std::string deviceId;
    std::string appName;
    std::string appBuildVersion;
    std::string gfxName;
    std::string gfxVendor;
    std::string gfxVersion;
    std::string gfxDriver;
    uint32_t gfxShader = 0;
    uint32_t gfxApi = 0;
    uint32_t gfxTextureFlags = 0;
    uint32_t gfxRenderTargetFlags = 0;
    uint32_t gfxFeatureFlags = 0;
};

// SpookyHash V2 (both seeds 0x12345678) of the six values joined, low 32
// bits of the first half.
uint32_t DeviceInfoHash(const std::string& osVersion, const std::string& appVersion, const std::string& engineVersion,
                        bool debugBuild, const std::string& vrDeviceName, const std::string& vrDeviceModel);

// The batch header; created zeroed.
struct CommonHeader
{
    std::string appid;
    std::string userid;
    uint64_t sessionid = 0;
    std::string platform;
    uint32_t platformid = 0;
    std::string sdkVersion;
    bool debugDevice = false;
    std::string cloudUserId;
    std::string cloudProjectId;
    std::string organizationId;
    std::string localProjectId;
    std::string machineId;
    std::string deviceId;

    static void ToJsonString(const CommonHeader& header, std::string& text);
};
} // namespace ZazavEngine::Connect
