#pragma once

// What the remote configuration reaches: a registry from section name to
// the callbacks that read that section, the remote-settings store filled
// from "prefs", and the configuration request's address and headers.

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "Runtime/Objects/CallbackArray.h"

class JsonObjectReader;

namespace ZazavEngine::Connect
{
// (section name, reader on the document's root object).
typedef CallbackArrayT<const char*, JsonObjectReader&> ConfigSectionCallbacks;

// Reference-counted: created with one reference, destroyed with its arrays
// when the last one is released.
class ConfigListenerRegistry
{
public:
    static ConfigListenerRegistry* Create() { return new ConfigListenerRegistry(); }
    void AddRef() { m_References.fetch_add(1, std::memory_order_acq_rel); }
    void Release()
    {
        if (m_References.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }

    // Inserts an empty array first when the name is new.
    ConfigSectionCallbacks& GetConfigListeners(const std::string& section);

    // Every registered section the root object holds, in name order, to its
    // callbacks in registration order. Text that does not parse logs
    // "JSON parse error: %s" and reaches nobody. Answers whether it parsed.
    bool DispatchConfigSections(const std::string& text);
    // The same over a document already parsed (positioned on its root).
    bool DispatchConfigSections(JsonObjectReader& root);

private:
    ConfigListenerRegistry() = default;
    ~ConfigListenerRegistry() = default;

    std::atomic<int32_t> m_References{1};
    std::map<std::string, ConfigSectionCallbacks> m_Sections;
};

struct RemoteSettingValue
{
    enum Kind : int32_t
    {
        kInteger = 0,
        kFloat = 1,
        kBoolean = 2,
        kString = 3,
    };
    Kind kind = kInteger;
    int32_t integer = 0;
    double real = 0.0;
    bool boolean = false;
    std::string text;
};

class RemoteSettingsStore
{
public:
    typedef void (*UpdateNotifier)();

    // Registers the "prefs" listener once; the notifier runs after each
    // refill (the client queues the scripts' update through it).
    void Register(ConfigListenerRegistry& registry, UpdateNotifier notifier);
    void Unregister(ConfigListenerRegistry& registry);

    // A "prefs" member that is an object empties the store and refills it
    // in document order (a repeated key keeps its first value); integers
    // outside the 32-bit range are kept as floating point, nulls, arrays
    // and objects are left out. Anything else leaves the store.
    bool Fill(JsonObjectReader& root);

    bool TryGet(const std::string& key, RemoteSettingValue& out) const;
    size_t Count() const;
    void Clear();

private:
    static void OnSection(const void* self, const char* section, JsonObjectReader& root);

    mutable std::mutex m_Mutex;
    std::map<std::string, RemoteSettingValue> m_Values;
    UpdateNotifier m_Notifier = nullptr;
    bool m_Registered = false;
};

struct ConfigRequest
{
    std::string url;
    std::map<std::string, std::string> headers;
};

struct ConfigRequestInputs
{
    std::string baseUrl;
    std::string cloudProjectId;
    std::string appId;
    std::string cloudUserId;
    std::string deviceId;
    std::string sdkVersion;
    std::string localProjectId;
    uint64_t sessionId = 0;
    std::string etag;
};

// "<base>/<app id>.json", or "<base>/localproject.json" without a cloud
// project id; "If-None-Match" only once an ETag is stored.
ConfigRequest BuildConfigRequest(const ConfigRequestInputs& inputs);
} // namespace ZazavEngine::Connect
