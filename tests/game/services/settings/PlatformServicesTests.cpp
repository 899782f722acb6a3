// The clipboard helper over the clipboard plug-in, and the Android bridge,
// inert on the iOS player and driven through a recording Java side.

#include "game/network/encoding/KernelErrors.h"
#include "game/services/AndroidPluginBridge.h"
#include "game/services/ClipboardHelper.h"
#include "platform/ios/UIPasteboard.h"
#include "tests/game/flow/FlowWorld.h"

namespace
{
using namespace zz::game;
using game_test::CountLog;
using game_test::Log;

// The bridge and the listener keep their state in statics, so TearDown resets each one. The
// backend and the handlers refer to locals of a test and must not be left for the next.
class PlatformServicesTest : public flow_test::FlowWorld
{
protected:
    void TearDown() override
    {
        ClipboardHelper::DestroyInstance();
        // Without an override the bridge goes back to the platform that the engine reports.
        AndroidPluginBridge::platformOverride = nullptr;
        AndroidPluginBridge::InstallBackend(nullptr);
        AndroidPluginBridge::listenerCreated = false;
        AndroidPluginListener::SetDataHandler(nullptr);
        AndroidPluginListener::SetCountHandler(nullptr);
        AndroidPluginListener::SetTextAHandler(nullptr);
        FlowWorld::TearDown();
    }
};

TEST_F(PlatformServicesTest, ClipboardReadsNoneWhenEmptyAndWritesNoneAsEmpty)
{
    // A null string empties the pasteboard, which GetText reports as no value, not as an empty
    // string.
    UIPasteboard::generalPasteboard().setString(nullptr);
    ClipboardHelper* helper = ClipboardHelper::Instance();
    EXPECT_EQ(ClipboardHelper::Instance(), helper);
    EXPECT_EQ(helper->GetText(), std::nullopt);
    helper->SetText(std::string("code-123"));
    EXPECT_EQ(UIPasteboard::generalPasteboard().string()->str(), "code-123");
    // set_text changes just the helper's own copy. The pasteboard keeps "code-123", and GetText
    // reads it from there again.
    helper->set_text(std::string("local only"));
    EXPECT_EQ(UIPasteboard::generalPasteboard().string()->str(), "code-123");
    EXPECT_EQ(helper->GetText(), std::optional<std::string>("code-123"));
    helper->SetText(std::nullopt);
    EXPECT_EQ(UIPasteboard::generalPasteboard().string()->str(), "");
    ClipboardHelper::DestroyInstance();
    // get_text returns the held copy, which a new instance does not have yet, even though the
    // pasteboard now holds an empty string.
    EXPECT_EQ(ClipboardHelper::Instance()->get_text(), std::nullopt);
}

// Writes each call as one line of text, in order, so that a test can compare a whole exchange
// including opening and releasing the class.
class RecordingJava : public AndroidJavaBackend
{
public:
    void* OpenClass(const std::string& name) override
    {
        calls.push_back("open " + name);
        // Serves as a handle that is not null; the other methods ignore it.
        return this;
    }
    void ReleaseClass(void*) override { calls.push_back("release"); }
    void CallStaticVoid(void*, const std::string& method, const std::vector<std::string>& args) override
    {
        std::string line = method;
        for (const auto& a : args)
            line += " " + a;
        // Recorded before the throw, so a failed call still shows up in the list.
        calls.push_back(line);
        if (method == "notifyPlugin" && failNotify)
            throw InvalidOperationError("java.lang.NoSuchMethodError");
    }
    int32_t CallStaticInt(void*, const std::string& method) override
    {
        calls.push_back(method);
        return 7;
    }
    int64_t CallStaticLong(void*, const std::string& method) override
    {
        calls.push_back(method);
        // Too big for 32 bits, and its low 32 bits are zero: a narrowed result would come out as
        // 0, the same as an inert bridge.
        return 1LL << 40;
    }
    std::vector<std::string> calls;
    bool failNotify = false;
};

TEST_F(PlatformServicesTest, TheBridgeIsInertOnTheIPhonePlayer)
{
    RecordingJava java;
    AndroidPluginBridge::InstallBackend(&java);
    // The engine reports the iPhone player here.
    EXPECT_FALSE(AndroidPluginBridge::IsAndroid());
    // Off Android the calls do nothing and the queries give 0 or no value, although a backend is
    // installed.
    AndroidPluginBridge::EnsureListener();
    AndroidPluginBridge::SendObject("x");
    AndroidPluginBridge::SendTextList({"a", "b"});
    AndroidPluginBridge::Notify();
    AndroidPluginBridge::SendFlag(true);
    AndroidPluginBridge::SendNumber(5);
    EXPECT_EQ(AndroidPluginBridge::QueryValueA(), 0);
    EXPECT_EQ(AndroidPluginBridge::QueryValueB(), 0);
    EXPECT_EQ(AndroidPluginBridge::QueryText(), std::nullopt);
    EXPECT_EQ(AndroidPluginBridge::QueryNumber(), 0);
    EXPECT_FALSE(AndroidPluginBridge::listenerCreated);
    EXPECT_TRUE(java.calls.empty());

    // From here on the bridge takes itself to be on Android, and the same calls reach the backend.
    AndroidPluginBridge::platformOverride = [] { return AndroidPluginBridge::kAndroidPlayer; };
    AndroidPluginBridge::SendTextList({"a", "b", "c"});
    EXPECT_EQ(AndroidPluginBridge::QueryNumber(), 1LL << 40);
    java.failNotify = true;
    // The Java error passes through to the caller, but the class must be released first; the last
    // "release" below checks that.
    EXPECT_THROW(AndroidPluginBridge::Notify(), InvalidOperationError);
    // Every call opens and releases the class for itself, and the text list travels as one
    // argument joined with bars.
    std::vector<std::string> expected{"open " + std::string(AndroidPluginBridge::kClassB), "sendTextList a|b|c",
                                      "release", "open " + std::string(AndroidPluginBridge::kClassB), "queryNumber",
                                      "release", "open " + std::string(AndroidPluginBridge::kClassB), "notifyPlugin",
                                      "release"};
    EXPECT_EQ(java.calls, expected);
}

TEST_F(PlatformServicesTest, ListenerDecodesDataAndCounts)
{
    AndroidPluginListener listener;
    std::vector<JsonObjectRef> data;
    int dataCalls = 0;
    AndroidPluginListener::SetDataHandler([&](const JsonObjectRef& o) {
        ++dataCalls;
        data.push_back(o);
    });
    listener.OnData("{\"a\":1}");
    listener.OnData("[1,2]");
    // Broken JSON throws before the handler runs, so the count stays at two. The array before it
    // is valid but no object, and reaches the handler as null.
    EXPECT_THROW(listener.OnData("{"), FormatError);
    ASSERT_EQ(dataCalls, 2);
    ASSERT_NE(data[0], nullptr);
    EXPECT_EQ(data[1], nullptr);

    std::vector<int32_t> counts;
    AndroidPluginListener::SetCountHandler([&](int32_t n) { counts.push_back(n); });
    // Named strings, because OnCount takes a pointer, with null counting as 0. A leading blank and
    // a minus sign are accepted; trailing letters throw and the handler is not called.
    std::string five = " 5", minus = "-12", bad = "12x";
    listener.OnCount(&five);
    listener.OnCount(&minus);
    listener.OnCount(nullptr);
    EXPECT_THROW(listener.OnCount(&bad), FormatError);
    EXPECT_EQ(counts, (std::vector<int32_t>{5, -12, 0}));

    std::string seen;
    AndroidPluginListener::SetTextAHandler([&](const std::string& t) { seen = t; });
    Log().clear();
    listener.OnTextA("hello");
    listener.OnTextB("unhandled");
    EXPECT_EQ(seen, "hello");
    // Both texts are logged, though B has no handler. The log was cleared above, so entry 0 is the
    // one for A.
    ASSERT_EQ(CountLog(3), 2);
    EXPECT_EQ(Log()[0].text, std::string(AndroidPluginListener::kPrefixTextA) + "hello");
}
} // namespace
