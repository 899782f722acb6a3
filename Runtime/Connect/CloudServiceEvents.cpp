#include "Runtime/Connect/CloudServiceEvents.h"

#include <cinttypes>
#include <cstdio>

#include "Runtime/Connect/DeviceInfoSources.h"
#include "Runtime/Connect/JsonObjectWriter.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Math/Hash.h"

namespace ZazavEngine::CloudWebService
{
void CloudServiceEvent::WriteFields(JsonObjectWriter& writer) const
{
    writer.Transfer(ts, "ts");
}

void CloudServiceEvent::ToJsonString(const CloudServiceEvent& event, std::string& text, uint32_t version,
                                     const char* prefix)
{
    JsonObjectWriter writer;
    if (version == 0)
    {
        writer.Transfer(event.m_Name, "type");
        event.WriteFields(writer);
    }
    else
    {
        char type[256];
        if (prefix != nullptr)
            std::snprintf(type, sizeof type, "%s.%s.v%u", prefix, event.m_Name.c_str(), version);
        else
            std::snprintf(type, sizeof type, "%s.v%u", event.m_Name.c_str(), version);
        writer.Transfer(type, "type");
        writer.TransferObject("msg", [&event](JsonObjectWriter& msg) { event.WriteFields(msg); });
    }
    text = writer.ToString();
}
} // namespace ZazavEngine::CloudWebService

namespace ZazavEngine::Connect
{
void AppInstallEvent::WriteFields(JsonObjectWriter& writer) const
{
    CloudServiceEvent::WriteFields(writer);
    if (!zazavVersion.empty())
        writer.Transfer(zazavVersion, "zazav_ver");
    if (!appVersion.empty())
        writer.Transfer(appVersion, "app_ver");
}

void AppRunningEvent::WriteFields(JsonObjectWriter& writer) const
{
    CloudServiceEvent::WriteFields(writer);
    writer.Transfer(duration, "duration");
    if (focusDuration != 0)
        writer.Transfer(focusDuration, "focus_duration");
    if (playDuration != 0)
        writer.Transfer(playDuration, "play_duration");
    if (userDuration != 0)
        writer.Transfer(userDuration, "user_duration");
    writer.Transfer(localTimeOffset, "local_time_offset");
}

uint32_t DeviceInfoHash(const std::string& osVersion, const std::string& appVersion, const std::string& engineVersion,
                        bool debugBuild, const std::string& vrDeviceName, const std::string& vrDeviceModel)
{
    const std::string joined =
        osVersion + appVersion + engineVersion + (debugBuild ? "1" : "0") + vrDeviceName + vrDeviceModel;
    uint64_t first = 0x12345678, second = 0x12345678;
    ComputeHash128(joined.data(), joined.size(), &first, &second);
    return static_cast<uint32_t>(first);
}

DeviceInfoEvent::DeviceInfoEvent() : CloudServiceEvent("deviceInfo", 2)
{
    osVersion = GetOperatingSystemText();
    appVersion = GetApplicationVersion();
    engineVersion = GetEngineVersion();
    debugBuild = IsDebugBuild();
    vrDeviceName = GetVRDeviceName();
    vrDeviceModel = GetVRDeviceModel();
    ComputeHash();
}

DeviceInfoEvent::DeviceInfoEvent(const std::string& advertisingId, bool trackingEnabled)
    : CloudServiceEvent("deviceInfo", 2), adsId(advertisingId), adsTracking(trackingEnabled)
{
}

void DeviceInfoEvent::ComputeHash()
{
    deviceInfoHash = DeviceInfoHash(osVersion, appVersion, engineVersion, debugBuild, vrDeviceName, vrDeviceModel);
}

void DeviceInfoEvent::CollectDetails()
{
    make = "Apple";
    model = GetDeviceModel();
    cpu = GetProcessorArchitectureText();
    cpuCount = static_cast<uint32_t>(GetProcessorCount());
    cpuFrequency = static_cast<uint32_t>(GetProcessorFrequency());
    ram = static_cast<uint32_t>(GetSystemMemoryMB());
    vram = static_cast<uint32_t>(GetVideoMemoryMB());
    screen = GetScreenResolutionText();
    dpi = static_cast<uint32_t>(GetScreenDpi());
    platformId = static_cast<uint32_t>(GetPlatformId());
    language = GetSystemLanguageCode();
    sensors = GetSensorFlags();
    flags = GetBuildFlags();
    deviceId = GetDeviceUniqueIdentifier();
    appName = GetBundleIdentifier();
    appBuildVersion = GetBuildVersion();
    gfxName = GetGraphicsDeviceName();
    gfxVendor = GetGraphicsVendor();
    gfxVersion = GetGraphicsVersion();
    gfxDriver = GetGraphicsCaps().driverVersionString;
    gfxShader = static_cast<uint32_t>(GetGraphicsShaderLevel());
    gfxApi = static_cast<uint32_t>(GetGraphicsRendererId());
    gfxTextureFlags = GetTextureFormatFlags();
    gfxRenderTargetFlags = GetRenderTargetFormatFlags();
    gfxFeatureFlags = GetGraphicsFeatureFlags();
}

void DeviceInfoEvent::WriteFields(JsonObjectWriter& writer) const
{
    CloudServiceEvent::WriteFields(writer);
    if (!adsId.empty())
    {
        writer.Transfer(adsId, "adsid");
        writer.Transfer(adsTracking, "ads_tracking");
        return;
    }
    writer.Transfer(osVersion, "os_ver");
    writer.Transfer(appVersion, "app_ver");
    writer.Transfer(engineVersion, "engine_ver");
    writer.Transfer(debugBuild, "debug_build");
    if (!vrDeviceName.empty())
        writer.Transfer(vrDeviceName, "vr_device_name");
    if (!vrDeviceModel.empty())
        writer.Transfer(vrDeviceModel, "vr_device_model");
    if (!vrDevices.empty())
        writer.TransferArray("vr_devices", [this](JsonObjectWriter& array) {
            for (const std::string& name : vrDevices)
                array.Transfer(name, nullptr);
        });
    writer.Transfer(deviceInfoHash, "device_info_hash");
    writer.Transfer(make, "make");
    writer.Transfer(model, "model");
    writer.Transfer(cpu, "cpu");
    writer.Transfer(cpuCount, "cpu_count");
    writer.Transfer(cpuFrequency, "cpu_freq");
    writer.Transfer(ram, "ram");
    writer.Transfer(vram, "vram");
    writer.Transfer(screen, "screen");
    writer.Transfer(dpi, "dpi");
    writer.Transfer(platformId, "platformid");
    writer.Transfer(language, "lang");
    writer.Transfer(sensors, "sensors");
    writer.Transfer(flags, "flags");
    writer.Transfer(deviceId, "deviceid");
    writer.Transfer(appName, "app_name");
    writer.Transfer(appBuildVersion, "app_build_ver");
    writer.Transfer(gfxName, "gfx_name");
    writer.Transfer(gfxVendor, "gfx_vendor");
    writer.Transfer(gfxVersion, "gfx_ver");
    writer.Transfer(gfxDriver, "gfx_driver");
    writer.Transfer(gfxShader, "gfx_shader");
    writer.Transfer(gfxApi, "gfx_api");
    writer.Transfer(gfxTextureFlags, "gfx_tex");
    writer.Transfer(gfxRenderTargetFlags, "gfx_rt");
    writer.Transfer(gfxFeatureFlags, "gfx_flags");
}

void CommonHeader::ToJsonString(const CommonHeader& header, std::string& text)
{
    JsonObjectWriter writer;
    writer.Transfer(header.appid, "appid");
    writer.Transfer(header.userid, "userid");
    writer.Transfer(header.sessionid, "sessionid");
    writer.Transfer(header.platform, "platform");
    writer.Transfer(header.platformid, "platformid");
    writer.Transfer(header.sdkVersion, "sdk_ver");
    if (header.debugDevice)
        writer.Transfer(true, "debug_device");
    const struct
    {
        const std::string& value;
        const char* name;
    } optional[] = {
        {header.cloudUserId, "clouduserid"},   {header.cloudProjectId, "cloudprojectid"},
        {header.organizationId, "organizationid"}, {header.localProjectId, "localprojectid"},
        {header.machineId, "machineid"},       {header.deviceId, "deviceid"},
    };
    for (const auto& member : optional)
        if (!member.value.empty())
            writer.Transfer(member.value, member.name);
    text = writer.ToString();
}
} // namespace ZazavEngine::Connect
