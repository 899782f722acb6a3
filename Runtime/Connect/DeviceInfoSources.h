#pragma once

// The small read-only values with which the online services describe the
// device, the application and the project: the client's common header and
// configuration request, the deviceInfo event and the hardware statistics
// read them. The persistent cloud user id is the one with logic of its own.
// Main thread.

#include <cstdint>
#include <string>

#include "Runtime/GfxDevice/GraphicsCaps.h"

class ZazavConnectSettings;

namespace ZazavEngine::Connect
{

constexpr const char* kCloudUserIdKey = "zazav.cloud_userid";
constexpr const char* kEngineVersionText = "5.5.1p4";

std::string GetEngineVersion();
std::string GetPlatformName();
int32_t GetPlatformId();

bool IsDebugBuild();
// Empty when the build settings do not exist.
std::string GetBuildVersion();
std::string GetPlayerSettingsBundleIdentifier();
std::string GetCloudProjectId();
// The player settings' product GUID as GUID text; empty without settings.
std::string GetLocalProjectId();
std::string GetBundleIdentifier();
std::string GetApplicationVersion();
ZazavConnectSettings* GetZazavConnectSettings();

// The cached id, else the preference (32 zeros count as absent), else the
// user id of the earlier analytics values, else a new GUID text saved at
// once. Empty only without a settings manager to cache it in.
std::string GetCloudUserId();
std::string GetCloudUserId(ZazavConnectSettings& settings);

// The application's persistent data folder; empty when there is none.
std::string GetPersistentDataPath();
// The active VR device's texts; empty without an active device.
std::string GetVRDeviceName();
std::string GetVRDeviceModel();

// The system advertising identifier when ads are enabled, else empty.
std::string GetAdvertisingIdIfAdsEnabled();
std::string GetDeviceUniqueIdentifier();
std::string GetDeviceModel();
std::string GetOperatingSystemText();
std::string GetProcessorArchitectureText();
int32_t GetProcessorCount();
int32_t GetProcessorFrequency();
int32_t GetSystemMemoryMB();
std::string GetSystemLanguageCode();
std::string GetScreenResolutionText();
// Truncated; 0 without a screen manager.
int32_t GetScreenDpi();
int32_t GetVideoMemoryMB();
std::string GetGraphicsDeviceName();
std::string GetGraphicsVendor();
std::string GetGraphicsVersion();
std::string GetGraphicsApiText();
int32_t GetGraphicsShaderLevel();
// 0 when no graphics device exists.
int32_t GetGraphicsRendererId();

uint32_t GetTextureFormatFlags();
uint32_t GetRenderTargetFormatFlags();
uint32_t GetGraphicsFeatureFlags();
uint32_t GetSensorFlags();
uint32_t GetBuildFlags();

// The same masks from a given capabilities record.
uint32_t TextureFormatFlagsFrom(const GraphicsCaps& caps);
uint32_t RenderTargetFormatFlagsFrom(const GraphicsCaps& caps);
uint32_t GraphicsFeatureFlagsFrom(const GraphicsCaps& caps, bool renderThread);
uint32_t BuildFlagsFrom(const GraphicsCaps& caps);
// The version text less the API text and the one character before it, when
// the API text occurs at index 2 or later.
std::string StripGraphicsApiText(const std::string& version, const std::string& api);

// 16 bytes as four little-endian 32-bit words, each written least
// significant nibble first.
std::string GuidToString(const uint8_t bytes[16]);
void GenerateGuid(uint8_t bytes[16]);

// The language code comes from the platform layer above this module, which
// installs it at start-up; without it the code is empty.
typedef std::string (*SystemLanguageCodeSource)();
void SetSystemLanguageCodeSource(SystemLanguageCodeSource source);
} // namespace ZazavEngine::Connect
