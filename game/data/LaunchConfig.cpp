/*
 * Loads or defaults the launch configuration, answers typed reads of the launch options and starts
 * the game's services. LoadFromText and EnsureDefaults each install a new configuration and an
 * empty option store; the first fills the configuration from a document through Read, the second
 * lets the switches and endpoints reset themselves. Those two are process-wide objects outside the
 * configuration, so they outlive a Reset. Calls into the game above go through the one installed
 * services object, or a do-nothing one.
 */
#include "game/data/LaunchConfig.h"

#include <cstdio>
#include <exception>

#include "engine-api/Debug.h"
#include "game/data/DataNodeSerializer.h"
#include "game/data/TextUtf.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace zz::game {

namespace {
ILaunchServices& NoServices() {
    static ILaunchServices none;
    return none;
}

DataNode* Child(DataNode& node, TextView name) { return node.FindChild(name).get(); }
} // namespace

// The flag is not part of the node and keeps its value here; ResetFromLaunchOptions clears it.
void LaunchEndpoints::FromNode(DataNode* node) {
    if (node == nullptr) throw NullReferenceError("LaunchEndpoints: no endpoints section");
    api_ = DataNode::ReadValue<Text>(*node, apiKey, Text());
    socket_ = DataNode::ReadValue<Text>(*node, socketKey, Text());
}

void LaunchEndpoints::ResetFromLaunchOptions() {
    flag_ = false;
    api_ = LaunchConfig::GetString(apiKey, u"");
    socket_ = LaunchConfig::GetString(socketKey, u"");
}

ILaunchServices& LaunchConfig::Services() { return s_Services ? *s_Services : NoServices(); }

LaunchSwitches& LaunchConfig::Switches() {
    static LaunchSwitches switches;
    return switches;
}

LaunchEndpoints& LaunchConfig::Endpoints() {
    static LaunchEndpoints endpoints;
    return endpoints;
}

// Destroys the previous store, so a pointer taken earlier from get_LaunchOptions must not be used
// afterwards.
void LaunchConfig::NewOptions() { s_Options = std::make_unique<std::unordered_map<Text, Text, TextHash, std::equal_to<>>>(); }

const std::optional<Text>& LaunchConfig::get_ContentUrl() {
    if (!s_Current) throw InvalidOperationError("LaunchConfig: no launch configuration");
    return s_Current->ContentUrl;
}

bool LaunchConfig::LoadFromText(TextView text) {
    // Installed before parsing, so after a failure this object stays current with whatever fields
    // were already read. EnsureDefaults then does nothing until Reset is called.
    s_Current = std::make_unique<LaunchConfig>();
    s_IsLoaded = false;
    try {
        NewOptions();
        JsonDataNodeSerializer serializer;
        serializer.FromText(text, *s_Current, kRootName);
        s_IsLoaded = true;
        return true;
    } catch (const std::exception& e) {
        Services().LogException(std::string("LaunchConfig: ") + e.what());
        return false;
    }
}

void LaunchConfig::Read(DataNode* node) {
    if (node == nullptr) throw NullReferenceError("LaunchConfig: no document");
    // The test keeps an absent address as an empty optional, distinct from one the document gives.
    if (node->Attributes().Contains(contentUrlKey)) ContentUrl = DataNode::ReadValue<Text>(*node, contentUrlKey, Text());
    AltMode = DataNode::ReadValue<bool>(*node, altModeKey, false);
    SecondMode = DataNode::ReadValue<bool>(*node, secondModeKey, false);
    Switches().FromNode(Child(*node, switchesName));
    // Read last: when this section is missing the error comes after the flags and switches have
    // already been changed.
    Endpoints().FromNode(Child(*node, endpointsName));
}

void LaunchConfig::EnsureDefaults() {
    if (s_Current) return;
    s_IsLoaded = false;
    s_Current = std::make_unique<LaunchConfig>();
    // Must come before the endpoints reset, which reads the store through GetString. As the new
    // store is empty, both addresses become empty texts.
    NewOptions();
    Switches().ResetFromLaunchOptions();
    Endpoints().ResetFromLaunchOptions();
    s_IsLoaded = true;
}

// The options, switches and endpoints are left as they are; ResetForTests clears those too.
void LaunchConfig::Reset() {
    s_IsLoaded = false;
    s_Current.reset();
}

Text LaunchConfig::GetString(TextView key, TextView defaultValue) {
    if (!s_Options) return Text(defaultValue);
    auto it = s_Options->find(key);
    return it == s_Options->end() ? Text(defaultValue) : it->second;
}

// Escapes the UTF-8 bytes, not the UTF-16 units, so one character can give several escapes: "a
// b/é" becomes "a+b%2F%C3%A9".
Text LaunchConfig::GetEscapedString(TextView key, TextView defaultValue) {
    const std::string utf8 = ToUtf8(GetString(key, defaultValue));
    static const char kHex[] = "0123456789ABCDEF";
    Text out;
    // The byte must be unsigned, or the shift below could give a negative index into kHex for
    // bytes from 0x80 up.
    for (unsigned char c : utf8) {
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char16_t>(c);
        } else if (c == ' ') {
            out += u'+';
        } else {
            out += u'%';
            out += static_cast<char16_t>(kHex[c >> 4]);
            out += static_cast<char16_t>(kHex[c & 15]);
        }
    }
    return out;
}

int32_t LaunchConfig::GetInt(TextView key, int32_t defaultValue) {
    if (!s_Options) return defaultValue;
    auto it = s_Options->find(key);
    if (it == s_Options->end()) return defaultValue;
    TextView t = it->second;
    auto space = [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
    size_t i = 0, end = t.size();
    while (i < end && space(t[i])) ++i;
    while (end > i && space(t[end - 1])) --end;
    bool negative = false;
    if (i < end && (t[i] == u'+' || t[i] == u'-')) negative = t[i++] == u'-';
    // Blank text or a lone sign counts as unreadable.
    if (i == end) return defaultValue;
    int64_t value = 0;
    for (; i < end; ++i) {
        if (t[i] < u'0' || t[i] > u'9') return defaultValue;
        value = value * 10 + (t[i] - u'0');
        // 2147483648 passes because it is the magnitude of INT32_MIN; without a minus sign the
        // range check after the loop refuses it. Stopping here also keeps a long run of digits
        // from overflowing the 64-bit value.
        if (value > 2147483648LL) return defaultValue;
    }
    if (negative) value = -value;
    if (value > INT32_MAX || value < INT32_MIN) return defaultValue;
    return static_cast<int32_t>(value);
}

bool LaunchConfig::GetBool(TextView key, bool defaultValue) {
    if (!s_Options) return defaultValue;
    auto it = s_Options->find(key);
    if (it == s_Options->end()) return defaultValue;
    const TextView value = it->second, trueText = kTrueText;
    // Equal lengths keep the index inside trueText. Just the option's letters are folded, so
    // kTrueText itself must be lower case.
    if (value.size() == trueText.size()) {
        bool same = true;
        for (size_t i = 0; i < value.size() && same; ++i) {
            char16_t c = value[i];
            if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
            same = c == trueText[i];
        }
        if (same) return true;
    }
    // A present but unrecognised text such as "yes" gives false, not the default.
    return value == kTrueDigit;
}

void LaunchConfig::InitServices() {
    ILaunchServices& services = Services();
    if (!s_PrefabsPreloaded) {
        // Set before the call, so the preload is not repeated even if it throws.
        s_PrefabsPreloaded = true;
        services.PreloadUiPrefabs();
    }
    // Asked once so that the steps below agree. The text table is requested in either case, the
    // two objects just while playing.
    const bool playing = services.IsPlaying();
    if (playing) services.CoroutineHost();
    services.EnsureBuiltInTextTable(playing);
    if (playing) services.GetUiScreenManager();
}

void LaunchConfig::SetServices(ILaunchServices* services) {
    static bool warned = false;
    // Swapping one services object for another takes a null call in between. The pointer is not
    // owned, so the object must outlive its installation.
    if (services == nullptr || s_Services == nullptr || s_Services == services) {
        s_Services = services;
        return;
    }
    if (!warned) {
        warned = true;
        ZazavEngine::Debug::LogWarning(script::StringNew(kSecondServicesWarning));
    }
}

void LaunchConfig::ResetForTests() {
    Reset();
    s_Options.reset();
    ServerFeatureFlag = false;
    s_PrefabsPreloaded = false;
    s_LaunchContext = nullptr;
    s_Services = nullptr;
    // Assigning keeps the same static objects, so references handed out earlier stay valid and see
    // the fresh state.
    Switches() = LaunchSwitches();
    Endpoints() = LaunchEndpoints();
    LoadedHandler = nullptr;
}

} // namespace zz::game
