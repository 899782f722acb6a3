// Feeds arbitrary bytes, read as a push payload, to what a received remote
// notification goes through: the payload parse, then its user info converted
// to a script dictionary and back, as a script reading it would. The bytes
// build the platform objects directly (dictionaries, arrays, texts, numbers
// of any type code, data, dates, nulls and an unsupported class), so every
// shape the system's own payload parser could hand over is reachable.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Scripting/ScriptingManagerAccess.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/iOSPlatform/NotificationConversions.h"
#include "Runtime/iOSPlatform/Notifications.h"
#include "engine-api/EngineApi.h"
#include "platform/ios/HostObjects.h"
#include "platform/ios/LocalNotifications.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace
{
bool Quiet(int, const char*, va_list)
{
    return false;
}

// The engine's image, which holds ZazavException.
ScriptingImagePtr g_Engine = nullptr;
ScriptingClassPtr NoClass(uint32_t)
{
    return nullptr;
}
ScriptingImagePtr EngineImage()
{
    return g_Engine;
}
const ScriptingManagerAccess kAccess = {&NoClass, &EngineImage};

struct Reader
{
    const uint8_t* p;
    size_t n;
    uint8_t Byte()
    {
        if (n == 0)
            return 0;
        --n;
        return *p++;
    }
    std::string Text()
    {
        size_t length = Byte() % 24;
        if (length > n)
            length = n;
        std::string s(reinterpret_cast<const char*>(p), length);
        p += length;
        n -= length;
        return s;
    }
    int64_t Integer()
    {
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v = (v << 8) | Byte();
        return int64_t(v);
    }
};

// Keys mostly from the payload's own vocabulary.
std::string Key(Reader& r)
{
    static const char* const kKeys[] = {"aps", "alert", "body", "show-view", "badge", "sound", "user"};
    const uint8_t b = r.Byte();
    return b < 0xC0 ? kKeys[b % 7] : r.Text();
}

id Value(Reader& r, int depth)
{
    if (r.n == 0 || depth > 12)
        return nullptr;
    switch (r.Byte() % 8)
    {
    case 0: {
        auto d = std::make_shared<NSDictionary>();
        for (int count = r.Byte() % 6; count > 0; --count)
        {
            std::string key = Key(r);
            if (id v = Value(r, depth + 1))
                d->setObject(key, v);
        }
        return d;
    }
    case 1: {
        std::vector<id> items;
        for (int count = r.Byte() % 6; count > 0; --count)
            if (id v = Value(r, depth + 1))
                items.push_back(v);
        return std::make_shared<NSArray>(std::move(items));
    }
    case 2:
        return std::make_shared<NSString>(r.Text());
    case 3: {
        static const char kCodes[] = "cCiIsSlLqQfd";
        const char code = kCodes[r.Byte() % 12];
        const int64_t integer = r.Integer();
        return NSNumber::numberWithCode(code, integer, double(integer) / 7.0);
    }
    case 4: {
        const std::string bytes = r.Text();
        return std::make_shared<NSData>(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }
    case 5:
        return NSDate::dateWithTimeIntervalSinceReferenceDate(double(int32_t(r.Integer())));
    case 6:
        return NSNull::null();
    default:
        return std::make_shared<NSURL>(r.Text());
    }
}
} // namespace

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
    Reader reader{data, size};
    // The top level is always a dictionary, as a payload is.
    auto payload = std::make_shared<NSDictionary>();
    while (reader.n > 0)
    {
        std::string key = Key(reader);
        if (id v = Value(reader, 1))
            payload->setObject(key, v);
    }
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
