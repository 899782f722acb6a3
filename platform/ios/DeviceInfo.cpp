#include "platform/ios/DeviceInfo.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <sys/xattr.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ios/BackupExclusion.h"
#include "platform/ios/DeviceProfile.h"
#include "platform/ios/HostObjects.h"
#include "platform/ios/SandboxFolders.h"
#include "platform/ios/SystemClasses.h"
#include "platform/ios/UserDefaults.h"

namespace
{
std::atomic<int32_t> g_ProcessorCountOverride{0};
std::atomic<int32_t> g_ProcessorCount{-1};

// Kept texts: null until known. Never freed while the process runs, except
// the advertising identifier's, which follows the platform's answer.
struct Kept
{
    char* bundle = nullptr;
    char* documents = nullptr;
    char* library = nullptr;
    char* caches = nullptr;
    char* model = nullptr;
    char* name = nullptr;
    char* systemName = nullptr;
    char* systemVersion = nullptr;
    char* vendor = nullptr;
    char* language = nullptr;
    char* advertising = nullptr;
    std::string lastAdvertising;
    int32_t generation = 0;
    float dpi = -1.0f;
    bool fontsFixed = false;
    const char* fonts[16] = {};
};

Kept& K()
{
    static auto* kept = new Kept();
    return *kept;
}

char* Copy(const std::string& text)
{
    char* out = static_cast<char*>(std::malloc(text.size() + 1));
    std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

const char* KeepOnce(char*& slot, bool answered, const std::string& text)
{
    if (slot == nullptr && answered)
        slot = Copy(text);
    return slot;
}

// The number after the comma of a model identifier.
int NumberAfterComma(const char* model)
{
    const char* comma = std::strchr(model, ',');
    return comma != nullptr ? std::atoi(comma + 1) : 0;
}

bool Begins(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

id GetAdvertisingManager()
{
    auto bundle = NSBundle::bundleWithPath("/System/Library/Frameworks/AdSupport.framework");
    if (!bundle || !bundle->load())
        return nullptr;
    if (!HostClassExists("ASIdentifierManager"))
        return nullptr;
    return ASIdentifierManager::sharedManager();
}
} // namespace

int32_t GetProcessorCount()
{
    int32_t forced = g_ProcessorCountOverride.load(std::memory_order_relaxed);
    if (forced > 0)
        return forced;
    int32_t kept = g_ProcessorCount.load(std::memory_order_relaxed);
    if (kept > 0)
        return kept;
    int path[2] = {6, 3};
    int32_t n = 0;
    size_t length = sizeof n;
    if (HostSysctl(path, 2, &n, &length) != 0 || n <= 0)
        return 1;
    g_ProcessorCount.store(n, std::memory_order_relaxed);
    return n;
}

void SetProcessorCountOverride(int32_t count)
{
    g_ProcessorCountOverride.store(count, std::memory_order_relaxed);
}

const char* GetBundlePathUTF8()
{
    return KeepOnce(K().bundle, true, GetBundlePath());
}

const char* GetDocumentsPath()
{
    std::string folder;
    bool answered = GetDocumentsFolder(folder);
    return KeepOnce(K().documents, answered, folder);
}

const char* GetLibraryPath()
{
    return KeepOnce(K().library, true, GetLibraryFolder());
}

const char* GetCachesPath()
{
    std::string folder;
    bool answered = GetCachesFolder(folder);
    return KeepOnce(K().caches, answered, folder);
}

bool SetExcludeFromBackup(const char* path, bool exclude)
{
    if (path == nullptr || path[0] == '\0')
        return false;
    int result = 0;
    if (exclude)
    {
        const unsigned char one = 1;
        result = setxattr(path, kBackupExclusionAttribute, &one, 1, 0);
    }
    else
        result = removexattr(path, kBackupExclusionAttribute);
    // A file system without attributes has no backups to leave out of.
    return result == 0 || errno == ENOTSUP || errno == EOPNOTSUPP;
}

const char* const* GetFallbackFontNames()
{
    Kept& k = K();
    if (!k.fontsFixed)
    {
        static const char* const kFonts[] = {"Hiragino Kaku Gothic ProN", "Heiti TC", "Heiti SC",
                                             "Apple SD Gothic Neo", ".Sukhumvit Set UI", "AppleGothic",
                                             "Noto Sans Yi", "Helvetica", "Helvetica Neue", "Arial Hebrew",
                                             "Kohinoor Devanagari", "Kohinoor Bangla", "Kohinoor Telugu",
                                             "Lao Sangam MN", ".LastResort"};
        const size_t n = sizeof kFonts / sizeof kFonts[0];
        for (size_t i = 0; i < n; ++i)
            k.fonts[i] = kFonts[i];
        k.fonts[n] = nullptr;
        const char* language = GetPreferredLanguage();
        if (language != nullptr && Begins(language, "ko"))
        {
            const char* first[] = {"Apple SD Gothic Neo", "Hiragino Kaku Gothic ProN", "Heiti TC", "Heiti SC"};
            std::memcpy(k.fonts, first, sizeof first);
        }
        else if (language != nullptr && Begins(language, "zh"))
        {
            const char* first[] = {"Heiti TC", "Heiti SC", "Hiragino Kaku Gothic ProN", "Apple SD Gothic Neo"};
            std::memcpy(k.fonts, first, sizeof first);
        }
        k.fontsFixed = true;
    }
    return k.fonts;
}

const char* GetDeviceModel()
{
    Kept& k = K();
    if (k.model != nullptr)
        return k.model;
    size_t length = 0;
    if (HostSysctlByName("hw.machine", nullptr, &length) != 0)
        return nullptr;
    std::vector<char> buffer(length + 1);
    length = buffer.size();
    if (HostSysctlByName("hw.machine", buffer.data(), &length) != 0)
        return nullptr;
    buffer.back() = 0;
    k.model = Copy(buffer.data());
    return k.model;
}

int32_t DeviceGenerationFromModel(const char* m)
{
    if (m == nullptr)
        return 0;
    const int n = NumberAfterComma(m);
    if (std::strcmp(m, "iPhone2,1") == 0)
        return 3;
    if (Begins(m, "iPhone3,"))
        return 8;
    if (Begins(m, "iPhone4,"))
        return 11;
    if (Begins(m, "iPhone5,"))
        return n > 2 ? 17 : 13;
    if (Begins(m, "iPhone6,"))
        return 18;
    if (Begins(m, "iPhone7,2"))
        return 21;
    if (Begins(m, "iPhone7,1"))
        return 22;
    if (Begins(m, "iPhone8,1"))
        return 25;
    if (Begins(m, "iPhone8,2"))
        return 26;
    if (Begins(m, "iPhone8,4"))
        return 29;
    if (Begins(m, "iPhone9,1") || Begins(m, "iPhone9,3"))
        return 31;
    if (Begins(m, "iPhone9,2") || Begins(m, "iPhone9,4"))
        return 32;
    if (std::strcmp(m, "iPod4,1") == 0)
        return 9;
    if (Begins(m, "iPod5,"))
        return 14;
    if (Begins(m, "iPod7,"))
        return 33;
    if (Begins(m, "iPad2,"))
        return n > 4 ? 15 : 10;
    if (Begins(m, "iPad3,"))
        return n > 3 ? 16 : 12;
    if (Begins(m, "iPad4,"))
        return n >= 7 ? 23 : n < 4 ? 19 : 20;
    if (Begins(m, "iPad5,") && (n == 1 || n == 2))
        return 28;
    if (Begins(m, "iPad5,") && n >= 3)
        return 24;
    if (Begins(m, "iPad6,") && (n == 7 || n == 8))
        return 27;
    if (Begins(m, "iPad6,") && (n == 3 || n == 4))
        return 30;
    if (Begins(m, "iPhone"))
        return 10001;
    if (Begins(m, "iPad"))
        return 10002;
    if (Begins(m, "iPod"))
        return 10003;
    return 0;
}

float DeviceDPIForGeneration(int32_t g)
{
    switch (g)
    {
    case 3: case 15: return 163.0f;
    case 10: return 132.0f;
    case 12: case 16: case 19: case 24: case 27: case 30: case 10002: return 264.0f;
    case 22: case 26: case 32: return 401.0f;
    case 8: case 9: case 11: case 13: case 14: case 17: case 18: case 20: case 21: case 23: case 25: case 28:
    case 29: case 31: case 33: case 10001: case 10003: return 326.0f;
    default: return 0.0f;
    }
}

int32_t GetDeviceGeneration()
{
    Kept& k = K();
    if (k.generation == 0)
        k.generation = DeviceGenerationFromModel(GetDeviceModel());
    return k.generation;
}

bool IsLargeTabletGeneration()
{
    int32_t g = GetDeviceGeneration();
    return g == 27 || g == 30;
}

float GetDeviceDPI()
{
    Kept& k = K();
    if (k.dpi < 0.0f)
        k.dpi = DeviceDPIForGeneration(GetDeviceGeneration());
    return k.dpi;
}

const char* GetDeviceName()
{
    const std::string& text = UIDevice::currentDevice().name();
    return KeepOnce(K().name, !text.empty(), text);
}

const char* GetSystemName()
{
    const std::string& text = UIDevice::currentDevice().systemName();
    return KeepOnce(K().systemName, !text.empty(), text);
}

const char* GetSystemVersion()
{
    const std::string& text = UIDevice::currentDevice().systemVersion();
    return KeepOnce(K().systemVersion, !text.empty(), text);
}

const char* GetVendorIdentifier()
{
    const std::string& text = UIDevice::currentDevice().identifierForVendor();
    return KeepOnce(K().vendor, !text.empty(), text);
}

const char* GetDeviceVendorId()
{
    return GetVendorIdentifier();
}

const char* GetPreferredLanguage()
{
    Kept& k = K();
    if (k.language != nullptr)
        return k.language;
    auto languages = As<NSArray>(NSUserDefaults::standardUserDefaults().objectForKey("AppleLanguages"));
    auto first = languages && languages->count() > 0 ? As<NSString>(languages->objectAtIndex(0)) : nullptr;
    return KeepOnce(k.language, first != nullptr, first ? first->str() : std::string());
}

const char* GetAdvertisingIdentifier()
{
    Kept& k = K();
    if (auto manager = As<ASIdentifierManager>(GetAdvertisingManager()))
    {
        const std::string now = manager->advertisingIdentifier();
        if (k.advertising == nullptr || now != k.lastAdvertising)
        {
            std::free(k.advertising);
            k.advertising = Copy(now);
            k.lastAdvertising = now;
        }
    }
    return k.advertising;
}

bool IsAdvertisingTrackingEnabled()
{
    auto manager = As<ASIdentifierManager>(GetAdvertisingManager());
    return manager != nullptr && manager->isAdvertisingTrackingEnabled();
}

void ResetDeviceInfoCache()
{
    Kept& k = K();
    for (char** slot : {&k.bundle, &k.documents, &k.library, &k.caches, &k.model, &k.name, &k.systemName,
                        &k.systemVersion, &k.vendor, &k.language, &k.advertising})
    {
        std::free(*slot);
        *slot = nullptr;
    }
    k.lastAdvertising.clear();
    k.generation = 0;
    k.dpi = -1.0f;
    k.fontsFixed = false;
    g_ProcessorCount.store(-1);
}

int32_t GetSystemMemorySizeMB()
{
    static const int32_t s_MB = []
    {
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGESIZE);
        if (pages <= 0 || pageSize <= 0)
            return int32_t(0);
        return int32_t((static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(pageSize)) >> 20);
    }();
    return s_MB;
}
