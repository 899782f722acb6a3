// Feeds arbitrary bytes, read as a JSON push payload, to what a received
// remote notification goes through: the payload parse, then its user info
// converted to a script dictionary and back, as a script reading it would.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Scripting/ScriptingManagerAccess.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/iOSPlatform/NotificationConversions.h"
#include "Runtime/iOSPlatform/Notifications.h"
#include "engine-api/EngineApi.h"
#include "platform/ios/HostObjects.h"
#include "platform/scriptruntime/ScriptRuntime.h"

static bool Quiet(int, const char*, va_list)
{
    return false;
}

// The engine's image, which holds ZazavException.
static ScriptingImagePtr g_Engine = nullptr;
static ScriptingClassPtr NoClass(uint32_t)
{
    return nullptr;
}
static ScriptingImagePtr EngineImage()
{
    return g_Engine;
}
static const ScriptingManagerAccess kAccess = {&NoClass, &EngineImage};

// The platform's objects for a JSON value; nesting beyond 64 levels is cut
// (the system's own parser refuses such payloads).
static id FromJson(const rapidjson::Value& v, int depth)
{
    if (depth > 64)
        return nullptr;
    if (v.IsObject())
    {
        auto d = std::make_shared<NSDictionary>();
        for (auto it = v.MemberBegin(); it != v.MemberEnd(); ++it)
            if (id value = FromJson(it->value, depth + 1))
                d->setObject(std::string(it->name.GetString(), it->name.GetStringLength()), value);
        return d;
    }
    if (v.IsArray())
    {
        std::vector<id> items;
        for (const auto& e : v.GetArray())
            if (id value = FromJson(e, depth + 1))
                items.push_back(value);
        return std::make_shared<NSArray>(std::move(items));
    }
    if (v.IsString())
        return std::make_shared<NSString>(std::string(v.GetString(), v.GetStringLength()));
    if (v.IsBool())
        return NSNumber::numberWithBool(v.GetBool());
    if (v.IsInt64())
        return NSNumber::numberWithInteger(v.GetInt64());
    if (v.IsNumber())
        return NSNumber::numberWithDouble(v.GetDouble());
    return NSNull::null();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool once = []
    {
        SetConsoleHook(Quiet);
        engine_api::AddEngineApiImageRegistrar();
        const char* argv[] = {""};
        InitializeScriptingRuntime("Managed", "Managed", 1, argv);
        g_Engine = reinterpret_cast<ScriptingImagePtr>(script::AssemblyOpen(script::DomainGet(), "ZazavEngine.dll"));
        SetScriptingManagerAccess(&kAccess);
        return true;
    }();
    (void)once;
    rapidjson::Document doc;
    doc.Parse<rapidjson::kParseStopWhenDoneFlag>(reinterpret_cast<const char*>(data), size);
    if (doc.HasParseError() || !doc.IsObject())
        return 0;
    auto payload = As<NSDictionary>(FromJson(doc, 0));
    RemoteNotificationData* record = ParseRemoteNotification(payload);
    try
    {
        ScriptingObjectPtr table = ConvertDictionaryToScript(record->userInfo);
        ConvertDictionaryFromScript(table);
    }
    catch (const script::ManagedException&)
    {
        // "Invalid key/value type." raised into the (absent) calling script.
    }
    DeleteObjectWithLabel(record, kMemNewDelete);
    static int runs = 0;
    if (++runs % 256 == 0)
        script::Collect();
    return 0;
}
