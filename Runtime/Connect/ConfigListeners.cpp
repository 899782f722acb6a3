#include "Runtime/Connect/ConfigListeners.h"

#include <cinttypes>
#include <cstdio>

#include "Runtime/Connect/JsonObjectReader.h"

namespace ZazavEngine::Connect
{
ConfigSectionCallbacks& ConfigListenerRegistry::GetConfigListeners(const std::string& section)
{
    return m_Sections[section];
}

bool ConfigListenerRegistry::DispatchConfigSections(const std::string& text)
{
    JsonObjectReader reader(text);
    return DispatchConfigSections(reader);
}

bool ConfigListenerRegistry::DispatchConfigSections(JsonObjectReader& root)
{
    if (!root.IsValid())
        return false;
    for (auto& [name, callbacks] : m_Sections)
        if (root.HasMember(name.c_str()))
            callbacks.Invoke(name.c_str(), root);
    return true;
}

void RemoteSettingsStore::Register(ConfigListenerRegistry& registry, UpdateNotifier notifier)
{
    m_Notifier = notifier;
    if (m_Registered)
        return;
    m_Registered = registry.GetConfigListeners("prefs").Register(&OnSection, this);
}

void RemoteSettingsStore::Unregister(ConfigListenerRegistry& registry)
{
    if (!m_Registered)
        return;
    registry.GetConfigListeners("prefs").Unregister(&OnSection, this);
    m_Registered = false;
}

void RemoteSettingsStore::OnSection(const void* self, const char* section, JsonObjectReader& root)
{
    if (std::string(section) != "prefs")
        return;
    const_cast<RemoteSettingsStore*>(static_cast<const RemoteSettingsStore*>(self))->Fill(root);
}

bool RemoteSettingsStore::Fill(JsonObjectReader& root)
{
    std::map<std::string, RemoteSettingValue> values;
    const bool isObject = root.TransferObject("prefs", nullptr, [&values](JsonObjectReader& prefs) {
        prefs.ForEachMember([&values](const std::string& key, const JsonObjectReader::MemberValue& member) {
            RemoteSettingValue v;
            switch (member.type)
            {
            case JsonObjectReader::MemberValue::kInt32:
                v.kind = RemoteSettingValue::kInteger;
                v.integer = member.integer;
                break;
            case JsonObjectReader::MemberValue::kNumber:
                v.kind = RemoteSettingValue::kFloat;
                v.real = member.real;
                break;
            case JsonObjectReader::MemberValue::kBoolean:
                v.kind = RemoteSettingValue::kBoolean;
                v.boolean = member.boolean;
                break;
            case JsonObjectReader::MemberValue::kString:
                v.kind = RemoteSettingValue::kString;
                v.text = member.text;
                break;
            default:
                return; // null, arrays and objects have no kind
            }
            values.emplace(key, std::move(v)); // a repeated key keeps its first value
        });
    });
    if (!isObject)
        return false;
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Values.swap(values);
    if (m_Notifier != nullptr)
        m_Notifier();
    return true;
}

bool RemoteSettingsStore::TryGet(const std::string& key, RemoteSettingValue& out) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    const auto it = m_Values.find(key);
    if (it == m_Values.end())
        return false;
    out = it->second;
    return true;
}

size_t RemoteSettingsStore::Count() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Values.size();
}

void RemoteSettingsStore::Clear()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Values.clear();
}

ConfigRequest BuildConfigRequest(const ConfigRequestInputs& inputs)
{
    ConfigRequest request;
    request.url = inputs.baseUrl + (inputs.cloudProjectId.empty() ? std::string("/localproject.json")
                                                                  : "/" + inputs.appId + ".json");
    auto& h = request.headers;
    h["platform"] = "iPhonePlayer";
    h["clouduserid"] = inputs.cloudUserId;
    h["platformid"] = "8";
    h["deviceid"] = inputs.deviceId;
    h["sdk_ver"] = inputs.sdkVersion;
    h["localprojectid"] = inputs.localProjectId;
    h["appid"] = inputs.appId;
    char session[32];
    std::snprintf(session, sizeof session, "%" PRIu64, inputs.sessionId);
    h["sessionid"] = session;
    if (!inputs.etag.empty())
        h["If-None-Match"] = inputs.etag;
    return request;
}
} // namespace ZazavEngine::Connect
