#pragma once

// The device the host pretends to be, and the platform objects that answer
// from it: UIDevice, UIScreen, framework bundles, the system-control values
// ("hw.machine", the processor count) and the app bundle's Info.plist.
// The profile comes from SetDeviceProfile, else from the JSON file named by
// the environment variable ZZ_DEVICE_PROFILE, else the defaults below.
// Optional kits (Metal, AdSupport, GameController, GameKit, AVKit) are absent
// unless the profile lists them. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ios/HostObjects.h"

struct DeviceProfile
{
    std::string model = "iPhone7,2"; // "hw.machine"
    std::string name = "Zazav iPhone";
    std::string systemName = "iOS";
    std::string systemVersion = "10.3";
    std::string vendorIdentifier = "6F1D6A7E-3C52-4E8B-9D0A-1B2C3D4E5F60";
    std::string bundleIdentifier = "com.zazav.game"; // the main bundle's CFBundleIdentifier
    std::vector<std::string> languages = {"en"}; // "AppleLanguages"
    // Screen in points, and its scale.
    int screenWidth = 375;
    int screenHeight = 667;
    float screenScale = 2.0f;
    // UIKit's interface idiom: 0 phone, 1 pad; devices that do not answer
    // userInterfaceIdiom are read as 0.
    int idiom = 0;
    bool answersIdiom = true;
    // Sensors: the motion manager's accelerometer and gyroscope, the
    // location framework's compass (heading).
    bool accelerometer = true;
    bool gyroscope = true;
    bool compass = true;
    int processors = 0; // 0: the machine's own count
    // The newest OpenGL ES API the device offers (2 or 3).
    int maxGLESAPI = 3;
    // Optional kits present on the device ("Metal", "AdSupport", ...).
    std::vector<std::string> kits;
    // The advertising identifier when AdSupport is present.
    std::string advertisingIdentifier = "00000000-0000-0000-0000-000000000000";
    bool advertisingTrackingEnabled = false;
    // The reachability service's flags for the any-address (2 reachable,
    // 4 connection required, 0x40000 carrier data); unreadable when false.
    bool reachabilityReadable = true;
    uint32_t reachabilityFlags = 2;
    // Whether standard output is a usable console.
    bool console = true;

    bool HasKit(const std::string& kit) const;
};

const DeviceProfile& GetDeviceProfile();
void SetDeviceProfile(const DeviceProfile& profile);
// Reads a profile from JSON text (every member optional); false with a
// reason on malformed text, leaving `out` as it was.
bool ParseDeviceProfile(const std::string& json, DeviceProfile& out, std::string& error);

// Numeric version comparison: -1, 0 or 1 as "a" is below, equal to or above
// "b" ("10.0" is above "9.1").
int CompareVersions(const std::string& a, const std::string& b);

class UIDevice
{
public:
    static UIDevice& currentDevice();
    const std::string& name() const { return GetDeviceProfile().name; }
    const std::string& systemName() const { return GetDeviceProfile().systemName; }
    const std::string& systemVersion() const { return GetDeviceProfile().systemVersion; }
    const std::string& identifierForVendor() const { return GetDeviceProfile().vendorIdentifier; }
    bool respondsToUserInterfaceIdiom() const { return GetDeviceProfile().answersIdiom; }
    int userInterfaceIdiom() const { return GetDeviceProfile().idiom; }
    bool isGeneratingDeviceOrientationNotifications() const { return m_Orientation; }
    void beginGeneratingDeviceOrientationNotifications() { m_Orientation = true; }
    void endGeneratingDeviceOrientationNotifications() { m_Orientation = false; }

private:
    bool m_Orientation = false;
};

struct UIScreenBounds
{
    float width;
    float height;
};

class UIScreen
{
public:
    static UIScreen& mainScreen();
    UIScreenBounds bounds() const;
    float scale() const { return GetDeviceProfile().screenScale; }
};

// A framework or application bundle. Framework paths under
// "/System/Library/Frameworks/" answer only for kits the profile has;
// loading GameController.framework makes the class "GCController" exist.
class NSBundle : public NSObject
{
public:
    explicit NSBundle(std::string path) : m_Path(std::move(path)) {}
    const char* ClassName() const override { return "NSBundle"; }
    static std::shared_ptr<NSBundle> mainBundle();
    // Null when nothing is at the path.
    static std::shared_ptr<NSBundle> bundleWithPath(const std::string& path);
    const std::string& bundlePath() const { return m_Path; }
    bool load();
    bool unload();
    bool isLoaded() const { return m_Loaded; }
    // pathForResource:ofType:: <bundle>/<name>.<type> when that file
    // exists, else empty.
    std::string pathForResource(const std::string& name, const std::string& type) const;

private:
    std::string m_Path;
    bool m_Loaded = false;
};

// A symbol of a loaded framework ("MTLCreateSystemDefaultDevice"), or null.
void* HostLookupSymbol(const char* name);

// sysctlbyname: "hw.machine" only. Length query with a null buffer; answers
// 0 on success, -1 otherwise (as the system call does).
int HostSysctlByName(const char* name, char* buffer, size_t* length);
// sysctl with a management-information path: {6, 3} the processor count,
// {6, 5} physical memory. 0 on success.
int HostSysctl(const int* path, unsigned count, void* out, size_t* length);

// The reachability service for the IPv4 any-address; false when the flags
// cannot be read.
bool HostReachabilityFlags(uint32_t& flags);

// The app bundle's Info.plist (the JSON form of a property list at
// <bundle>/Info.plist); null for an absent key or file.
id InfoPlistValue(const std::string& key);
void ReloadInfoPlist();
