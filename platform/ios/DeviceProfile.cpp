/*
 * Answers the platform's questions about the device, its frameworks and the app's property list
 * from one process-wide DeviceProfile. The profile is settled once, by SetDeviceProfile or on the
 * first read through GetDeviceProfile, and the objects here read it afresh at each call. Loading a
 * framework bundle records its path in a list shared by the bundle objects; HostLookupSymbol
 * consults that list, and the first load of AdSupport or GameController also registers a host
 * class. So a bundle has to be obtained and loaded before its symbol can be found. Info.plist has
 * a separate cache that lasts until ReloadInfoPlist.
 */
#include "platform/ios/DeviceProfile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include <rapidjson/document.h>

#include "platform/ios/GameController.h"
#include "platform/ios/SandboxFolders.h"
#include "platform/ios/SystemClasses.h"

namespace
{
const char kFrameworks[] = "/System/Library/Frameworks/";

struct ProfileState
{
    bool loaded = false;
    DeviceProfile profile;
};

ProfileState& State()
{
    // Allocated once and not deleted, so the reference stays valid even for code that runs during
    // static destruction.
    static auto* state = new ProfileState();
    return *state;
}

std::string ReadFile(const std::string& path, bool& ok)
{
    std::ifstream in(path, std::ios::binary);
    // Tells only whether the file opened: an empty file gives true with empty text, and the
    // caller's parser then decides.
    ok = bool(in);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Converts a JSON value to host objects, calling itself for array items and object members.
// IsNumber is also true for integers, so IsInt64 has to be tested first: 3 becomes an integer
// NSNumber, 3.5 a double, and an integer too large for 64 signed bits falls through to double.
id FromJson(const rapidjson::Value& v)
{
    if (v.IsString())
        return std::make_shared<NSString>(std::string(v.GetString(), v.GetStringLength()));
    if (v.IsBool())
        return NSNumber::numberWithBool(v.GetBool());
    if (v.IsInt64())
        return NSNumber::numberWithInteger(v.GetInt64());
    if (v.IsNumber())
        return NSNumber::numberWithDouble(v.GetDouble());
    if (v.IsArray())
    {
        std::vector<id> items;
        for (const auto& item : v.GetArray())
            items.push_back(FromJson(item));
        return std::make_shared<NSArray>(std::move(items));
    }
    if (v.IsObject())
    {
        auto d = std::make_shared<NSDictionary>();
        for (const auto& m : v.GetObject())
            d->setObject(m.name.GetString(), FromJson(m.value));
        return d;
    }
    // JSON null becomes the NSNull object, so an array keeps its item count and a present null
    // member differs from an absent key.
    return NSNull::null();
}

struct PlistState
{
    bool loaded = false;
    std::shared_ptr<NSDictionary> values;
};

PlistState& Plist()
{
    static auto* state = new PlistState();
    return *state;
}

// Only the address matters: it gives MTLCreateSystemDefaultDevice a non-null result that stays the
// same from call to call.
int CreateSystemDefaultDeviceMarker;
void* MTLCreateSystemDefaultDevice()
{
    return &CreateSystemDefaultDeviceMarker;
}
// Full paths of the loaded framework bundles, each held at most once because load() searches
// before it adds.
std::vector<std::string> g_LoadedKits;
} // namespace

bool DeviceProfile::HasKit(const std::string& kit) const
{
    return std::find(kits.begin(), kits.end(), kit) != kits.end();
}

const DeviceProfile& GetDeviceProfile()
{
    ProfileState& s = State();
    if (!s.loaded)
    {
        // Set before the file is read, so a bad file is reported once and not tried again. The
        // profile then keeps its defaults, since ParseDeviceProfile writes its output only on
        // success.
        s.loaded = true;
        if (const char* path = std::getenv("ZZ_DEVICE_PROFILE"))
        {
            bool ok = false;
            std::string text = ReadFile(path, ok), error;
            if (!ok || !ParseDeviceProfile(text, s.profile, error))
                std::fprintf(stderr, "device profile \"%s\" ignored: %s\n", path, ok ? error.c_str() : "unreadable");
        }
    }
    return s.profile;
}

void SetDeviceProfile(const DeviceProfile& profile)
{
    // Marking the state as loaded keeps a later GetDeviceProfile from reading the environment's
    // file over this profile.
    State().loaded = true;
    State().profile = profile;
}

bool ParseDeviceProfile(const std::string& json, DeviceProfile& out, std::string& error)
{
    rapidjson::Document doc;
    doc.Parse(json.c_str(), json.size());
    if (doc.HasParseError() || !doc.IsObject())
    {
        error = "not a JSON object";
        return false;
    }
    // The members are read into a copy of the caller's profile. An absent member keeps the value
    // it had there, and a failure halfway leaves the caller's object untouched.
    DeviceProfile p = out;
    // Read through const iterators: RapidJSON's mutable ones compare
    // ambiguously under C++20's reversed operators.
    const rapidjson::Document& root = doc;
    // The four readers share one convention: an absent key is a success that leaves the field
    // alone, and only a present value of the wrong type fails.
    auto text = [&](const char* key, std::string& field) {
        auto it = root.FindMember(key);
        if (it == root.MemberEnd())
            return true;
        if (!it->value.IsString())
            return false;
        field = it->value.GetString();
        return true;
    };
    auto list = [&](const char* key, std::vector<std::string>& field) {
        auto it = root.FindMember(key);
        if (it == root.MemberEnd())
            return true;
        if (!it->value.IsArray())
            return false;
        // A present list replaces the old one instead of adding to it, so "languages": [] removes
        // the default "en".
        field.clear();
        for (const auto& v : it->value.GetArray())
        {
            if (!v.IsString())
                return false;
            field.push_back(v.GetString());
        }
        return true;
    };
    auto number = [&](const char* key, auto& field) {
        auto it = root.FindMember(key);
        if (it == root.MemberEnd())
            return true;
        if (!it->value.IsNumber())
            return false;
        // Numbers pass through double and are cast to the field's own type, so 2.9 given for an
        // int field is stored as 2.
        field = static_cast<std::remove_reference_t<decltype(field)>>(it->value.GetDouble());
        return true;
    };
    auto flag = [&](const char* key, bool& field) {
        auto it = root.FindMember(key);
        if (it == root.MemberEnd())
            return true;
        if (!it->value.IsBool())
            return false;
        field = it->value.GetBool();
        return true;
    };
    bool ok = text("model", p.model) && text("name", p.name) && text("systemName", p.systemName) &&
              text("systemVersion", p.systemVersion) && text("vendorIdentifier", p.vendorIdentifier) &&
              list("languages", p.languages) && number("screenWidth", p.screenWidth) &&
              number("screenHeight", p.screenHeight) && number("screenScale", p.screenScale) &&
              number("processors", p.processors) && number("maxGLESAPI", p.maxGLESAPI) && list("kits", p.kits) &&
              text("advertisingIdentifier", p.advertisingIdentifier) &&
              flag("advertisingTrackingEnabled", p.advertisingTrackingEnabled) &&
              flag("reachabilityReadable", p.reachabilityReadable) && number("reachabilityFlags", p.reachabilityFlags) && flag("console", p.console) &&
              number("idiom", p.idiom) && flag("answersIdiom", p.answersIdiom) &&
              flag("accelerometer", p.accelerometer) && flag("gyroscope", p.gyroscope) && flag("compass", p.compass);
    if (!ok)
    {
        error = "a member has the wrong type";
        return false;
    }
    out = p;
    return true;
}

int CompareVersions(const std::string& a, const std::string& b)
{
    size_t i = 0, j = 0;
    while (i < a.size() || j < b.size())
    {
        // Each round compares one dotted part as a number, so "10.0" against "9.1" is settled by
        // 10 > 9. A part that one side lacks stays 0, which makes "9" equal to "9.0". Characters
        // other than digits are skipped.
        unsigned long x = 0, y = 0;
        for (; i < a.size() && a[i] != '.'; ++i)
            x = a[i] >= '0' && a[i] <= '9' ? x * 10 + unsigned(a[i] - '0') : x;
        for (; j < b.size() && b[j] != '.'; ++j)
            y = b[j] >= '0' && b[j] <= '9' ? y * 10 + unsigned(b[j] - '0') : y;
        if (x != y)
            return x < y ? -1 : 1;
        // Steps over the dot. On the shorter string the index runs past the end, where the bounds
        // checks keep it from being read.
        ++i;
        ++j;
    }
    return 0;
}

UIDevice& UIDevice::currentDevice()
{
    static auto* device = new UIDevice();
    return *device;
}

UIScreen& UIScreen::mainScreen()
{
    static auto* screen = new UIScreen();
    return *screen;
}

UIScreenBounds UIScreen::bounds() const
{
    const DeviceProfile& p = GetDeviceProfile();
    return UIScreenBounds{float(p.screenWidth), float(p.screenHeight)};
}

std::shared_ptr<NSBundle> NSBundle::mainBundle()
{
    return std::make_shared<NSBundle>(GetBundlePath());
}

std::shared_ptr<NSBundle> NSBundle::bundleWithPath(const std::string& path)
{
    const size_t prefix = sizeof kFrameworks - 1;
    if (path.compare(0, prefix, kFrameworks) == 0)
    {
        std::string file = path.substr(prefix);
        const std::string suffix = ".framework";
        // The length test comes first so that the subtraction cannot wrap, and it also refuses a
        // bare ".framework" with no kit name. "Metal.framework" passes and leaves "Metal" to look
        // up in the profile.
        if (file.size() <= suffix.size() || file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0)
            return nullptr;
        std::string kit = file.substr(0, file.size() - suffix.size());
        return GetDeviceProfile().HasKit(kit) ? std::make_shared<NSBundle>(path) : nullptr;
    }
    if (path == GetBundlePath())
        return std::make_shared<NSBundle>(path);
    return nullptr;
}

bool NSBundle::load()
{
    // The class is registered only when the path is not yet listed, so a second NSBundle for the
    // same framework just marks itself loaded. Paths outside the frameworks folder skip this
    // block.
    if (!m_Loaded && m_Path.compare(0, sizeof kFrameworks - 1, kFrameworks) == 0 &&
        std::find(g_LoadedKits.begin(), g_LoadedKits.end(), m_Path) == g_LoadedKits.end())
    {
        g_LoadedKits.push_back(m_Path);
        if (m_Path == std::string(kFrameworks) + "AdSupport.framework")
            RegisterHostClass("ASIdentifierManager", [] { return std::make_shared<ASIdentifierManager>(); });
        if (m_Path == std::string(kFrameworks) + "GameController.framework")
            RegisterHostClass("GCController", [] { return std::make_shared<GCController>(true, false, false); });
    }
    m_Loaded = true;
    return true;
}

std::string NSBundle::pathForResource(const std::string& name, const std::string& type) const
{
    if (name.empty() || name.find('/') != std::string::npos)
        return std::string();
    // With a bundle at "/app", the name "icon" and type "png" give "/app/icon.png"; an empty type
    // adds no dot.
    const std::string path = m_Path + "/" + name + (type.empty() ? "" : "." + type);
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? path : std::string();
}

bool NSBundle::unload()
{
    auto it = std::find(g_LoadedKits.begin(), g_LoadedKits.end(), m_Path);
    // Only a bundle object that is itself loaded takes the path off the list. A class that load()
    // registered is not unregistered here.
    if (m_Loaded && it != g_LoadedKits.end())
        g_LoadedKits.erase(it);
    m_Loaded = false;
    return true;
}

void* HostLookupSymbol(const char* name)
{
    const std::string metal = std::string(kFrameworks) + "Metal.framework";
    bool metalLoaded = std::find(g_LoadedKits.begin(), g_LoadedKits.end(), metal) != g_LoadedKits.end();
    if (name != nullptr && std::strcmp(name, "MTLCreateSystemDefaultDevice") == 0 && metalLoaded)
        return reinterpret_cast<void*>(&MTLCreateSystemDefaultDevice);
    return nullptr;
}

int HostSysctlByName(const char* name, char* buffer, size_t* length)
{
    if (name == nullptr || length == nullptr || std::strcmp(name, "hw.machine") != 0)
        return -1;
    const std::string& model = GetDeviceProfile().model;
    // The length query counts the terminator: "iPhone7,2" has 9 characters and answers 10.
    if (buffer == nullptr)
    {
        *length = model.size() + 1;
        return 0;
    }
    if (*length == 0)
        return -1;
    // A short buffer gets a cut but terminated string: length 5 receives "iPho" and a null. The
    // zero check above keeps the subtraction from wrapping.
    size_t n = std::min(*length - 1, model.size());
    std::memcpy(buffer, model.data(), n);
    buffer[n] = 0;
    *length = n + 1;
    return 0;
}

int HostSysctl(const int* path, unsigned count, void* out, size_t* length)
{
    if (path == nullptr || count != 2 || path[0] != 6 || out == nullptr || length == nullptr)
        return -1;
    if (path[1] == 3 && *length >= 4)
    {
        long online = sysconf(_SC_NPROCESSORS_ONLN);
        // A profile count of 0 or below falls back to the processors online on the host machine.
        int32_t n = GetDeviceProfile().processors > 0 ? GetDeviceProfile().processors : int32_t(online);
        std::memcpy(out, &n, 4);
        *length = 4;
        return 0;
    }
    if (path[1] == 5 && *length >= 8)
    {
        // This is 2147483648 bytes, one more than a signed 32-bit integer holds, hence the 64-bit
        // type before the shift.
        uint64_t bytes = uint64_t(2048) << 20;
        std::memcpy(out, &bytes, 8);
        *length = 8;
        return 0;
    }
    return -1;
}

bool HostReachabilityFlags(uint32_t& flags)
{
    const DeviceProfile& p = GetDeviceProfile();
    // Unreadable flags are written as 0, so the caller's variable does not keep an older value.
    flags = p.reachabilityReadable ? p.reachabilityFlags : 0;
    return p.reachabilityReadable;
}

id InfoPlistValue(const std::string& key)
{
    PlistState& s = Plist();
    if (!s.loaded)
    {
        // Set before reading, so a missing or malformed file answers null for every key without
        // being opened again until ReloadInfoPlist.
        s.loaded = true;
        bool ok = false;
        std::string text = ReadFile(GetBundlePath() + "/Info.plist", ok);
        rapidjson::Document doc;
        if (ok)
            doc.Parse(text.c_str(), text.size());
        if (ok && !doc.HasParseError() && doc.IsObject())
            s.values = As<NSDictionary>(FromJson(doc));
    }
    return s.values ? s.values->objectForKey(key) : nullptr;
}

void ReloadInfoPlist()
{
    Plist().loaded = false;
    // The values have to go too: if the next read fails, nothing replaces them and the old ones
    // would still be served.
    Plist().values.reset();
}
