/*
 * Gathers the facts about the application, device and graphics that the online services report, as
 * plain text, numbers and bit masks. Most getters ask a settings object, the graphics capabilities
 * or the platform at the time of the call and fall back to an empty text or zero when the source
 * is absent. The cloud user id is the exception: it is found or generated once, cached in the
 * settings object and saved in the user defaults. The mask builders take the capabilities as an
 * argument, and thin getters pass them the current ones.
 */
#include "Runtime/Connect/DeviceInfoSources.h"

#include <sys/random.h>
#include <sys/utsname.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <random>

#include "Runtime/Connect/ConnectSettingsRecords.h"
#include "Runtime/Connect/ZazavConnectSettings.h"
#include "Runtime/Files/DataFolders.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Runtime/VR/VRDevice.h"
#include "Runtime/VR/VRModule.h"
#include "platform/ios/CoreMotion.h"
#include "platform/ios/DeviceInfo.h"
#include "platform/ios/UserDefaults.h"

namespace ZazavEngine::Connect
{
namespace
{
SystemLanguageCodeSource g_LanguageSource = nullptr;

// Treats one fixed placeholder like an empty id, so either one sends GetCloudUserId on to its next
// source.
bool IsAbsentUserId(const std::string& id)
{
    return id.empty() || id == "00000000000000000000000000000000";
}

// Constructing a std::string from a null pointer is undefined, so null becomes an empty text here.
std::string Text(const char* text)
{
    return text != nullptr ? std::string(text) : std::string();
}

// Checks both ends of the table before indexing; a format number outside it counts as unsupported.
bool TextureSupported(const GraphicsCaps& caps, int format)
{
    return format >= 0 && format < static_cast<int>(std::size(caps.textureFormatSupport)) &&
           caps.textureFormatSupport[format];
}

bool RenderTargetSupported(const GraphicsCaps& caps, int format)
{
    return format >= 0 && format < static_cast<int>(std::size(caps.renderTextureFormatSupport)) &&
           caps.renderTextureFormatSupport[format];
}
} // namespace

std::string GetEngineVersion()
{
    return kEngineVersionText;
}

std::string GetPlatformName()
{
    return "iPhonePlayer";
}

int32_t GetPlatformId()
{
    return 8;
}

bool IsDebugBuild()
{
    const BuildSettings* build = GetBuildSettingsIfExists();
    return build != nullptr && build->IsDebugBuild();
}

std::string GetBuildVersion()
{
    const BuildSettings* build = GetBuildSettingsIfExists();
    return build != nullptr ? std::string(build->GetVersion().c_str()) : std::string();
}

std::string GetPlayerSettingsBundleIdentifier()
{
    const PlayerSettings* player = GetPlayerSettingsIfExists();
    return player != nullptr ? std::string(player->bundleIdentifier.c_str()) : std::string();
}

std::string GetCloudProjectId()
{
    const PlayerSettings* player = GetPlayerSettingsIfExists();
    return player != nullptr ? std::string(player->cloudProjectId.c_str()) : std::string();
}

std::string GetLocalProjectId()
{
    const PlayerSettings* player = GetPlayerSettingsIfExists();
    if (player == nullptr)
        return std::string();
    // Each word is split lowest byte first, the order in which GuidToString joins the bytes again,
    // so the result does not depend on the machine's byte order.
    uint8_t bytes[16];
    for (int w = 0; w < 4; ++w)
        for (int b = 0; b < 4; ++b)
            bytes[w * 4 + b] = static_cast<uint8_t>(player->productGUID.data[w] >> (8 * b));
    return GuidToString(bytes);
}

std::string GetBundleIdentifier()
{
    return ApplicationIdentity::GetBundleIdentifier();
}

std::string GetApplicationVersion()
{
    return ApplicationIdentity::GetShortVersion();
}

ZazavConnectSettings* GetZazavConnectSettings()
{
    return GetZazavConnectSettingsIfExists();
}

// Tries the cached id, the user defaults and the older values file in turn, and generates an id
// only when all of them fail. The cache is a reference into the settings, so each assignment
// already stores the result for the next call.
std::string GetCloudUserId(ZazavConnectSettings& settings)
{
    std::string& cache = settings.m_CloudUserId;
    if (!cache.empty())
        return cache;
    cache = UserDefaultsGetString(kCloudUserIdKey, "");
    if (!IsAbsentUserId(cache))
        return cache;
    cache = ReadOldAnalyticsUserId();
    if (!IsAbsentUserId(cache))
    {
        // Copied to the user defaults so that the next start finds the id there and no longer
        // needs the old file.
        UserDefaultsSetString(kCloudUserIdKey, cache.c_str());
        return cache;
    }
    uint8_t guid[16];
    GenerateGuid(guid);
    cache = GuidToString(guid);
    // The store writes through, so the new id is saved at once.
    UserDefaultsSetString(kCloudUserIdKey, cache.c_str());
    return cache;
}

// Without a settings object there is nowhere to cache an id, so none is generated or saved.
std::string GetCloudUserId()
{
    ZazavConnectSettings* settings = GetZazavConnectSettings();
    return settings != nullptr ? GetCloudUserId(*settings) : std::string();
}

std::string GetPersistentDataPath()
{
    return GetPersistentDataFolder();
}

std::string GetVRDeviceName()
{
    const VRDevice* device = GetVRDevice();
    return device != nullptr && device->GetActive() ? device->GetDeviceName() : std::string();
}

std::string GetVRDeviceModel()
{
    const VRDevice* device = GetVRDevice();
    return device != nullptr && device->GetActive() ? device->GetDeviceModel() : std::string();
}

// The platform is asked for the identifier only after the ads record is found and enabled.
std::string GetAdvertisingIdIfAdsEnabled()
{
    const ZazavAdsSettings* ads = GetZazavAdsSettings();
    if (ads == nullptr || !ads->m_Enabled)
        return std::string();
    return Text(::GetAdvertisingIdentifier());
}

std::string GetDeviceUniqueIdentifier()
{
    return Text(GetVendorIdentifier());
}

std::string GetDeviceModel()
{
    return Text(::GetDeviceModel());
}

std::string GetOperatingSystemText()
{
    return Text(GetSystemName()) + " " + Text(GetSystemVersion());
}

std::string GetProcessorArchitectureText()
{
    utsname name{};
    if (uname(&name) != 0 || name.machine[0] == '\0')
        return "UNKNOWN";
    return name.machine;
}

int32_t GetProcessorCount()
{
    // The leading :: picks the platform's function; without it the name would resolve to this one
    // and recurse without end.
    return ::GetProcessorCount();
}

int32_t GetProcessorFrequency()
{
    return 0;
}

int32_t GetSystemMemoryMB()
{
    return GetSystemMemorySizeMB();
}

std::string GetSystemLanguageCode()
{
    return g_LanguageSource != nullptr ? g_LanguageSource() : std::string();
}

// The pointer is plain and unlocked, so install the source before another thread can ask for the
// language. Null removes it, and the getter answers with an empty text.
void SetSystemLanguageCodeSource(SystemLanguageCodeSource source)
{
    g_LanguageSource = source;
}

std::string GetScreenResolutionText()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    const unsigned width = screen != nullptr ? static_cast<unsigned>(screen->GetWidth()) : 0u;
    const unsigned height = screen != nullptr ? static_cast<unsigned>(screen->GetHeight()) : 0u;
    // Two 10-digit numbers, the separator and the terminator need 24 bytes, so 32 always suffice.
    // Without a screen manager the text is "0 x 0".
    char text[32];
    std::snprintf(text, sizeof text, "%u x %u", width, height);
    return text;
}

int32_t GetScreenDpi()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? static_cast<int32_t>(screen->GetDPI()) : 0;
}

int32_t GetVideoMemoryMB()
{
    return static_cast<int32_t>(GetGraphicsCaps().videoMemoryMB);
}

std::string GetGraphicsDeviceName()
{
    return GetGraphicsCaps().rendererName;
}

std::string GetGraphicsVendor()
{
    return GetGraphicsCaps().vendorName;
}

std::string GetGraphicsApiText()
{
    return GetGraphicsCaps().deviceVersionString;
}

// Cuts the first occurrence of api out of version together with the one character before it: "ab
// cd ef" without "cd" has its match at 3 and gives "ab ef".
std::string StripGraphicsApiText(const std::string& version, const std::string& api)
{
    if (api.empty())
        return version;
    const size_t at = version.find(api);
    // A match at 0 would make at - 1 wrap around and keep the whole text as the first part; a
    // match at 1 would leave nothing in front. Both return the version unchanged.
    if (at == std::string::npos || at < 2)
        return version;
    return version.substr(0, at - 1) + version.substr(at + api.size());
}

std::string GetGraphicsVersion()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    return StripGraphicsApiText(caps.fixedVersionString, caps.deviceVersionString);
}

int32_t GetGraphicsShaderLevel()
{
    return GetGraphicsCaps().graphicsShaderLevel;
}

int32_t GetGraphicsRendererId()
{
    return IsGfxDevicePresent() ? GetGfxDevice().GetRenderer() : 0;
}

uint32_t TextureFormatFlagsFrom(const GraphicsCaps& caps)
{
    // The position in this list decides the bit, entry i setting bit i + 1, and bit 0 is always
    // set. Support for just 12 and 34 gives 1 + 2 + 8 = 11. Inserting or reordering entries would
    // change the meaning of the later bits.
    static const int kFormats[] = {12, 33, 34, 36, 47, 57, 20, 17, 18};
    uint32_t flags = 1;
    for (size_t i = 0; i < std::size(kFormats); ++i)
        if (TextureSupported(caps, kFormats[i]))
            flags |= 1u << (i + 1);
    return flags;
}

uint32_t RenderTargetFormatFlagsFrom(const GraphicsCaps& caps)
{
    // Same scheme as the texture formats, and the order is deliberately not numeric: format 3 sets
    // bit 2 and format 2 sets bit 3. With all seven supported the mask is 255.
    static const int kFormats[] = {1, 3, 2, 11, 8, 14, 13};
    uint32_t flags = 1;
    for (size_t i = 0; i < std::size(kFormats); ++i)
        if (RenderTargetSupported(caps, kFormats[i]))
            flags |= 1u << (i + 1);
    return flags;
}

uint32_t GraphicsFeatureFlagsFrom(const GraphicsCaps& caps, bool renderThread)
{
    // Bits 0 and 14 are set unconditionally, so the smallest mask is 16385; instancing alone adds
    // 8 and gives 16393. Bits 6, 7, 8 and 12 stay clear, and bit 5 cannot appear without bit 4.
    uint32_t flags = 1u | (1u << 14);
    const auto set = [&flags](int bit, bool on) {
        if (on)
            flags |= 1u << bit;
    };
    set(1, caps.npot == 2);
    set(2, caps.supportsComputeShaders);
    set(3, caps.hasInstancing);
    set(4, caps.rendersToCubemap);
    set(5, caps.hasNativeShadowMap && caps.rendersToCubemap);
    // Sparse textures, the two vertex channel formats and GPU timers are not
    // capabilities this engine's devices report.
    set(9, caps.supportsSRGB);
    set(10, caps.hasMultiSample);
    set(11, caps.has2DArrayTextures);
    set(13, caps.has3DTextures);
    set(15, renderThread);
    return flags;
}

uint32_t BuildFlagsFrom(const GraphicsCaps& caps)
{
    // The four fixed bits make 0xC0000840; a native depth texture and shadow map together raise it
    // to 0xC3000840. Bit 31 is in use, so keep the value unsigned.
    uint32_t flags = (1u << 6) | (1u << 11) | (1u << 30) | (1u << 31);
    if (caps.hasNativeDepthTexture)
        flags |= 1u << 24;
    if (caps.hasNativeShadowMap)
        flags |= 1u << 25;
    return flags;
}

uint32_t GetTextureFormatFlags()
{
    return TextureFormatFlagsFrom(GetGraphicsCaps());
}

uint32_t GetRenderTargetFormatFlags()
{
    return RenderTargetFormatFlagsFrom(GetGraphicsCaps());
}

uint32_t GetGraphicsFeatureFlags()
{
    return GraphicsFeatureFlagsFrom(GetGraphicsCaps(), GetGfxThreadingMode() == 1);
}

uint32_t GetBuildFlags()
{
    return BuildFlagsFrom(GetGraphicsCaps());
}

uint32_t GetSensorFlags()
{
    // Bits 1 and 2 are fixed, giving 6. A device with a heading sensor whose model starts with
    // "iPhone" adds 8 and 32, which makes 46.
    uint32_t flags = (1u << 1) | (1u << 2);
    if (CLLocationManagerHeadingAvailable())
        flags |= 1u << 3;
    const std::string model = Text(::GetDeviceModel());
    if (model.rfind("iPhone", 0) == 0)
        flags |= 1u << 5;
    return flags;
}

// Joins four bytes at a time, lowest first, and writes each word's lowest nibble first. The bytes
// 78 56 34 12 form 0x12345678 and come out as "87654321", so within each byte the two digits
// appear swapped compared with usual hex.
std::string GuidToString(const uint8_t bytes[16])
{
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(32);
    for (int word = 0; word < 4; ++word)
    {
        uint32_t value = 0;
        for (int b = 0; b < 4; ++b)
            value |= static_cast<uint32_t>(bytes[word * 4 + b]) << (8 * b);
        for (int nibble = 0; nibble < 8; ++nibble)
            text += kHex[(value >> (4 * nibble)) & 0xF];
    }
    return text;
}

// Fills all 16 bytes with random bits and sets no version or variant fields.
void GenerateGuid(uint8_t bytes[16])
{
    size_t filled = 0;
    while (filled < 16)
    {
        // getrandom may deliver fewer bytes than requested, so the loop asks for the rest; an
        // error ends it.
        const ssize_t got = getrandom(bytes + filled, 16 - filled, 0);
        if (got <= 0)
            break;
        filled += static_cast<size_t>(got);
    }
    if (filled < 16)
    {
        // Continues from the first unfilled byte, keeping what getrandom already delivered.
        std::random_device device;
        for (; filled < 16; ++filled)
            bytes[filled] = static_cast<uint8_t>(device());
    }
}
} // namespace ZazavEngine::Connect
