// Section dispatch to the configuration listeners, the remote-settings
// store filled from "prefs", and the configuration request.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Connect/ConfigListeners.h"
#include "Runtime/Connect/JsonObjectReader.h"
#include "tests/support/LogCapture.h"

using namespace ZazavEngine::Connect;

namespace
{
std::vector<std::string> g_Calls;

void Listener(const void* tag, const char* section, JsonObjectReader& root)
{
    std::string value;
    root.Transfer(value, "marker");
    g_Calls.push_back(std::string(static_cast<const char*>(tag)) + ":" + section + ":" + value);
}

int g_Notified = 0;
void Notified()
{
    ++g_Notified;
}

struct RegistryHolder
{
    ConfigListenerRegistry* registry = ConfigListenerRegistry::Create();
    ~RegistryHolder() { registry->Release(); }
};
} // namespace

TEST(ConfigListeners, SectionsInNameOrderCallbacksInRegistrationOrder)
{
    RegistryHolder holder;
    ConfigListenerRegistry& r = *holder.registry;
    static const char a[] = "a", b[] = "b", c[] = "c";
    r.GetConfigListeners("connect").Register(&Listener, b);
    r.GetConfigListeners("connect").Register(&Listener, a);
    r.GetConfigListeners("analytics").Register(&Listener, c);
    r.GetConfigListeners("absent").Register(&Listener, c);
    r.GetConfigListeners("con").Register(&Listener, c);

    g_Calls.clear();
    EXPECT_TRUE(r.DispatchConfigSections(R"({"connect":{},"marker":"m","analytics":1,"con":null})"));
    EXPECT_EQ((std::vector<std::string>{"c:analytics:m", "c:con:m", "b:connect:m", "a:connect:m"}), g_Calls);

    g_Calls.clear();
    EXPECT_TRUE(r.DispatchConfigSections(R"({"unrelated":{}})"));
    EXPECT_TRUE(g_Calls.empty());
    LogCapture log;
    EXPECT_FALSE(r.DispatchConfigSections(R"({"connect":{)"));
    EXPECT_TRUE(g_Calls.empty());
    EXPECT_TRUE(log.Contains("JSON parse error: "));
}

TEST(ConfigListeners, PrefsFillTheStoreOnlyFromAnObject)
{
    RegistryHolder holder;
    RemoteSettingsStore store;
    store.Register(*holder.registry, &Notified);
    store.Register(*holder.registry, &Notified); // once only
    g_Notified = 0;

    ASSERT_TRUE(holder.registry->DispatchConfigSections(
        R"({"prefs":{"level":3,"speed":1.5,"big":4294967296,"on":true,"name":"zz","name":"second","gone":null,)"
        R"("list":[1],"obj":{}}})"));
    EXPECT_EQ(1, g_Notified);
    EXPECT_EQ(5u, store.Count());
    RemoteSettingValue v;
    ASSERT_TRUE(store.TryGet("level", v));
    EXPECT_EQ(RemoteSettingValue::kInteger, v.kind);
    EXPECT_EQ(3, v.integer);
    ASSERT_TRUE(store.TryGet("speed", v));
    EXPECT_EQ(RemoteSettingValue::kFloat, v.kind);
    EXPECT_EQ(1.5, v.real);
    ASSERT_TRUE(store.TryGet("big", v));
    EXPECT_EQ(RemoteSettingValue::kFloat, v.kind);
    ASSERT_TRUE(store.TryGet("on", v));
    EXPECT_EQ(RemoteSettingValue::kBoolean, v.kind);
    EXPECT_TRUE(v.boolean);
    ASSERT_TRUE(store.TryGet("name", v));
    EXPECT_EQ("zz", v.text) << "a repeated key keeps its first value";
    EXPECT_FALSE(store.TryGet("gone", v));

    for (const char* text : {R"({"prefs":[1,2]})", R"({"other":{}})", R"({"prefs":"x"})"})
    {
        holder.registry->DispatchConfigSections(text);
        EXPECT_EQ(5u, store.Count()) << text;
    }
    EXPECT_EQ(1, g_Notified);

    holder.registry->DispatchConfigSections(R"({"prefs":{}})");
    EXPECT_EQ(0u, store.Count());
    EXPECT_EQ(2, g_Notified);

    store.Unregister(*holder.registry);
    holder.registry->DispatchConfigSections(R"({"prefs":{"a":1}})");
    EXPECT_EQ(0u, store.Count());
}

TEST(ConfigListeners, RequestAddressAndHeaders)
{
    ConfigRequestInputs in;
    in.baseUrl = "http://127.0.0.1:8000";
    in.appId = "local.abc";
    in.sdkVersion = "u5.5.1p4";
    in.sessionId = 18446744073709551615ull;
    ConfigRequest request = BuildConfigRequest(in);
    EXPECT_EQ("http://127.0.0.1:8000/localproject.json", request.url);
    EXPECT_EQ("iPhonePlayer", request.headers["platform"]);
    EXPECT_EQ("8", request.headers["platformid"]);
    EXPECT_EQ("u5.5.1p4", request.headers["sdk_ver"]);
    EXPECT_EQ("18446744073709551615", request.headers["sessionid"]);
    EXPECT_EQ(0u, request.headers.count("If-None-Match"));

    in.cloudProjectId = "cloud-1";
    in.appId = "cloud-1";
    in.etag = "\"v2\"";
    request = BuildConfigRequest(in);
    EXPECT_EQ("http://127.0.0.1:8000/cloud-1.json", request.url);
    EXPECT_EQ("\"v2\"", request.headers["If-None-Match"]);
    EXPECT_EQ(9u, request.headers.size());
}
