// The game's native plug-ins on the iOS stand-ins: messages to scripts,
// string hand-over and logging, the application controller, local
// notifications, Game Center verification (checked with Python's json and
// base64) and the clipboard entry points.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "Libraries/Plugins/iOS/LocalNotificationObj.h"
#include "Libraries/Plugins/iOS/PluginEntryPoints.h"
#include "Libraries/Plugins/iOS/TQAppController.h"
#include "Libraries/Plugins/iOS/TQUtils.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scenes/SceneManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/iOSPlatform/ScriptMessageQueue.h"
#include "platform/ios/DeviceProfile.h"
#include "platform/ios/GameKit.h"
#include "platform/ios/HostApplication.h"
#include "platform/ios/UIAlertView.h"
#include "platform/ios/UIPasteboard.h"
#include "platform/threads/PlatformThread.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// Sends messages, strings, notifications, Game Center calls and clipboard text through the
// plug-in's entry points, then checks what reached scripts, the host services and standard error.
// A script message waits in a queue until DispatchScriptMessages hands it to RecordDelivery, which
// appends to g_Deliveries; Drain() does that dispatch and takes the records away. Host services,
// the device profile and the shared notification object are process-wide, so the fixture resets
// them around every test. Log text comes from StderrCapture, and reading it ends the capture, so
// tests read it after the calls they want to see.
struct Delivery
{
    std::string object, method, text;
    // Filled in at the moment of delivery, so it tells which thread ran the handler, not which one
    // sent the message.
    bool onMain;
};
std::vector<Delivery> g_Deliveries;

// Installed by SetUp as the function that delivers script messages. It copies the name, method and
// text into strings, so a record outlives the pointers passed in. The list has no lock and relies
// on dispatch happening on one thread.
bool RecordDelivery(GameObject& target, const char* method, const char* text)
{
    g_Deliveries.push_back({target.GetName(), method, text, PlatformCurrentThreadIsMain()});
    return true;
}

// Standard error into a file while alive.
class StderrCapture
{
public:
    StderrCapture()
    {
        // Text buffered before the capture still goes to the real standard error.
        std::fflush(stderr);
        // A second descriptor to the real standard error, which Text() puts back.
        m_Saved = dup(2);
        m_File = std::tmpfile();
        // Redirecting the descriptor rather than the stream also catches writes from other threads
        // and code that bypasses stdio.
        dup2(fileno(m_File), 2);
    }
    // Restores standard error even when a failed ASSERT leaves the test early. After an explicit
    // Text() call, m_Saved is -1 and nothing more happens.
    ~StderrCapture() { Text(); }
    // The first call ends the capture, reads the file and keeps its contents; later calls return
    // the same string. Output written after the first call goes to the real standard error and is
    // not in the result.
    std::string Text()
    {
        if (m_Saved >= 0)
        {
            // Has to come before the descriptor is switched back, or buffered text would miss the
            // file.
            std::fflush(stderr);
            dup2(m_Saved, 2);
            close(m_Saved);
            m_Saved = -1;
            // Both descriptors share one file offset, which stands at the end of the captured
            // text, so reading has to start over from the beginning.
            std::rewind(m_File);
            char buf[4096];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, m_File)) > 0)
                m_Text.append(buf, n);
            std::fclose(m_File);
        }
        return m_Text;
    }

private:
    int m_Saved = -1;
    FILE* m_File = nullptr;
    std::string m_Text;
};

// Counts overlapping matches too, because the search resumes one character after each hit: "aa" is
// found twice in "aaa".
size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Gives each test a new object world with one scene and one message receiver, named
// "GameController", plus host services in their starting state.
class PluginTest : public testing::Test
{
protected:
    void SetUp() override
    {
        BeginTestObjectWorld();
        Transform::RegisterClass();
        FinishTestObjectWorld();
        CreateRuntimeSceneManager();
        GetRuntimeSceneManager()->CreateAndActivateEmptyScene();
        m_Receiver = MakeTestGameObject("GameController");
        g_Deliveries.clear();
        SetSendScriptMessageFunction(&RecordDelivery);
        // Messages left over from earlier work are delivered to the recorder and then thrown away,
        // so the first Drain() of a test returns only its own.
        DispatchScriptMessages();
        g_Deliveries.clear();
        HostNotificationServices::shared().Reset();
        GameKitServer::shared().Reset();
        UIAlertView::ResetShown();
        LocalNotificationObj::ResetShared();
        // Back to the default profile before the classes are registered. RegisterGameKitProfile
        // adds to the current profile, so a system version set by an earlier test would otherwise
        // carry over.
        SetDeviceProfile(DeviceProfile());
        RegisterNotificationClasses();
        RegisterGameKitProfile();
    }
    void TearDown() override
    {
        LocalNotificationObj::ResetShared();
        GameKitServer::shared().Reset();
        HostNotificationServices::shared().Reset();
        // Pending messages are used up while the recorder is still installed and the receiver
        // still exists; the scene and objects go afterwards.
        DispatchScriptMessages();
        SetSendScriptMessageFunction(nullptr);
        DestroyRootHierarchies();
        DestroyRuntimeSceneManager();
        DestroyAllTestObjects();
        EndTestObjectWorld();
    }
    // Adds the kit to a copy of the current profile and stores it before registering the classes.
    // A second call in the same test would list the kit twice.
    static void RegisterGameKitProfile()
    {
        DeviceProfile p = GetDeviceProfile();
        p.kits.push_back("GameKit");
        SetDeviceProfile(p);
        RegisterGameKitClasses();
    }
    // Dispatches on the calling thread, then returns the records and empties the list, so each
    // call yields only what arrived since the previous one.
    std::vector<Delivery> Drain()
    {
        DispatchScriptMessages();
        std::vector<Delivery> out = g_Deliveries;
        g_Deliveries.clear();
        return out;
    }
    GameObject* m_Receiver = nullptr;
};

TEST_F(PluginTest, MessagesFromAWorkerArriveInOrderOnTheMainThread)
{
    std::thread worker([] {
        for (const char* text : {"one", "two", "three"})
            TQUtils::sendMessage_to_withMethod(text, "GameController", "OnAnswer");
    });
    // All three messages are queued once the worker has ended, so a single Drain() must return
    // exactly three.
    worker.join();
    auto got = Drain();
    ASSERT_EQ(got.size(), 3u);
    const char* expected[] = {"one", "two", "three"};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(got[i].text, expected[i]);
        EXPECT_EQ(got[i].method, "OnAnswer");
        EXPECT_TRUE(got[i].onMain);
    }
}

TEST_F(PluginTest, StringsHandOverAndMainThreadHops)
{
    EXPECT_EQ(TQUtils::createNSString(nullptr), "");
    EXPECT_EQ(TQUtils::createNSString("h\xc3\xa9"), "h\xc3\xa9");
    // Null stays null here, whereas createNSString turns it into an empty string.
    EXPECT_EQ(TQUtils::makeStringCopy(nullptr), nullptr);
    char* copy = TQUtils::makeStringCopy(std::string("abc"));
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "abc");
    // The copy belongs to the caller and is released with free().
    std::free(copy);

    int ran = 0;
    // Already on the main thread, so the block runs before the call returns and no tick is needed.
    TQUtils::runOnMainThread([&] { ++ran; });
    EXPECT_EQ(ran, 1);
    // From another thread the block is only queued. The call must not wait for it, since the main
    // thread is blocked in join() here; the count stays 1 until Tick() runs the block.
    std::thread([&] { TQUtils::runOnMainThread([&] { ++ran; }); }).join();
    EXPECT_EQ(ran, 1);
    HostRunLoop::main().Tick();
    EXPECT_EQ(ran, 2);

    auto d = std::make_shared<NSDictionary>();
    d->setObject("a\"b", std::make_shared<NSString>("x/y"));
    d->setObject("n", NSNumber::numberWithInt(-3));
    d->setObject("t", NSNumber::numberWithBool(true));
    // Quotes and slashes are both escaped, and the boolean comes out as true rather than 1.
    EXPECT_EQ(TQUtils::jsonFromDictionary(d), "{\"a\\\"b\":\"x\\/y\",\"n\":-3,\"t\":true}");
    // Raw data has no JSON form, and one such value turns the whole result into an empty string
    // instead of dropping just that key.
    d->setObject("bad", std::make_shared<NSData>(std::vector<uint8_t>{1}));
    EXPECT_EQ(TQUtils::jsonFromDictionary(d), "");
}

TEST_F(PluginTest, LogInfoAddsStandardErrorOnceFromManyThreads)
{
    StderrCapture err;
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([i] { TQUtils::logInfo("log line %d of many", i); });
    for (auto& t : threads)
        t.join();
    std::string text = err.Text();
    EXPECT_EQ(TQUtils::LogSetupCount(), 1);
    // A line that was lost, written twice or split by another thread's output would not count as
    // exactly one.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(Count(text, "log line " + std::to_string(i) + " of many"), 1u) << text;
}

TEST_F(PluginTest, AppControllerRegistersAndAnswersURLs)
{
    // The class name is a global that the override replaces, so it is kept and put back once the
    // controller has been made.
    std::string previous = appDelegateClassName;
    TQAppControllerOverrideAppDelegate();
    EXPECT_EQ(appDelegateClassName, "TQAppController");
    // Creating the object by name shows that the name set by the override is one the host can
    // really instantiate.
    auto controller = std::dynamic_pointer_cast<TQAppController>(MakeHostObject("TQAppController"));
    ASSERT_NE(controller, nullptr);
    appDelegateClassName = previous;

    HostNotificationServices& app = HostNotificationServices::shared();
    controller->registerNotificationsAtLaunch();
    EXPECT_EQ(app.registeredSettingsTypes, std::vector<uint32_t>{7});
    EXPECT_TRUE(app.olderRegistrations.empty());

    // Before system 8.0 the older remote registration takes the same mask.
    app.Reset();
    DeviceProfile old = GetDeviceProfile();
    old.systemVersion = "7.1";
    SetDeviceProfile(old);
    // Registered again after the version change, so that the available classes match system 7.1
    // when the controller chooses its path.
    RegisterNotificationClasses();
    controller->registerNotificationsAtLaunch();
    EXPECT_TRUE(app.registeredSettingsTypes.empty());
    EXPECT_EQ(app.olderRegistrations, std::vector<uint32_t>{7});

    // As plain text "10.0" sorts before "8.0", so that row passes only if versions are compared as
    // numbers. "9.3.5" adds a third component.
    struct Version
    {
        const char* version;
        int remote;
    } versions[] = {{"7.1", 0}, {"8.0", 1}, {"10.0", 1}, {"9.3.5", 1}};
    for (const Version& v : versions)
    {
        // Sets the counter back to zero, so each row sees only its own registration.
        app.Reset();
        DeviceProfile p = GetDeviceProfile();
        p.systemVersion = v.version;
        SetDeviceProfile(p);
        controller->didRegisterUserNotificationSettings(UIApplication::sharedApplication(), nullptr);
        EXPECT_EQ(app.remoteRegistrations, v.remote) << v.version;
    }

    StderrCapture err;
    UIApplication& application = UIApplication::sharedApplication();
    EXPECT_TRUE(controller->openURL(application, std::make_shared<NSURL>("wxabc123://pay?x=1"), nullptr, nullptr));
    EXPECT_TRUE(controller->openURL(application, std::make_shared<NSURL>("wb99://share"), nullptr, nullptr));
    // Accepted like the other two but not logged as a share callback, so the log is what tells the
    // routes apart.
    EXPECT_TRUE(controller->openURL(application, std::make_shared<NSURL>("zazav://open"), nullptr, nullptr));
    std::string text = err.Text();
    EXPECT_NE(text.find("callback from weixin share. url=wxabc123://pay?x=1"), std::string::npos);
    EXPECT_NE(text.find("callback from weibo share. url=wb99://share"), std::string::npos);
    EXPECT_EQ(text.find("zazav://open"), std::string::npos);

    controller->msg("No network");
    ASSERT_EQ(UIAlertView::Shown().size(), 1u);
    auto alert = UIAlertView::Shown()[0];
    EXPECT_EQ(alert->title->str(), "...");
    EXPECT_EQ(alert->message->str(), "No network");
    // The mark at the end is the full-width form, so an ASCII exclamation mark would not match.
    EXPECT_EQ(alert->cancelButtonTitle->str(), "Error！");
    EXPECT_TRUE(alert->otherButtonTitles.empty());
    EXPECT_EQ(alert->delegate, controller.get());
}

TEST_F(PluginTest, NotificationsScheduleWithTheirRules)
{
    HostNotificationServices& app = HostNotificationServices::shared();
    StderrCapture err;
    auto obj = static_cast<LocalNotificationObj*>(_GetLocalNotificationObj());
    ASSERT_NE(obj, nullptr);
    // Repeated calls return the one shared object, which lasts until ResetShared().
    EXPECT_EQ(_GetLocalNotificationObj(), obj);
    EXPECT_FLOAT_EQ(obj->getVersion(), 1.2f);

    // The last two fields are expected results. Badge text that is zero, negative or not a number
    // gives 0, and only "5" gives 5. The interval is a mapped value, not the unit itself: unit 7
    // becomes 16 and unit 4 becomes 4, while a notification that does not repeat gets 0 whatever
    // its unit.
    struct Case
    {
        const char* id;
        const char* badge;
        const char* sound;
        bool repeats;
        int unit;
        int64_t badgeSet;
        uint64_t interval;
    } cases[] = {
        {"10", "0", "", true, 7, 0, 16},
        {"11", "-3", "bell", false, 1, 0, 0},
        {"12", "x", "", true, 0, 0, 64},
        {"13", "5", "horn", true, 4, 5, 4},
    };
    for (const Case& c : cases)
        obj->setUpLocalNotification(c.id, "Title", std::string("Body ") + c.id, c.badge, c.sound, c.repeats, c.unit, 60);
    auto scheduled = app.scheduledLocalNotifications();
    ASSERT_EQ(scheduled.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(scheduled[i]->applicationIconBadgeNumber, cases[i].badgeSet) << cases[i].badge;
        EXPECT_EQ(scheduled[i]->repeatInterval, cases[i].interval) << cases[i].id;
        EXPECT_EQ(scheduled[i]->alertTitle->str(), "Title");
        // The id is stored in the notification's user info under "key_id".
        auto key = std::dynamic_pointer_cast<NSString>(scheduled[i]->userInfo->objectForKey("key_id"));
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(key->str(), cases[i].id);
    }
    // An empty sound name selects the system default; "bell" becomes a .wav path below Data/Raw.
    EXPECT_EQ(scheduled[0]->soundName->str(), UILocalNotificationDefaultSoundName()->str());
    EXPECT_EQ(scheduled[1]->soundName->str(), "Data/Raw/bell.wav");
    // Every scheduling call asks for permission again, hence four registrations, with a mask of 6
    // rather than the 7 used at launch.
    EXPECT_EQ(app.registeredSettingsTypes.size(), 4u);
    EXPECT_EQ(app.registeredSettingsTypes[0], 6u);

    obj->applicationIconBadgeNumber(2);
    // An unknown id changes neither the list nor the badge. A match, as with "11" below, removes
    // the notification and lowers the badge by one, from 2 to 1.
    obj->cancelNotificationById("99");
    EXPECT_EQ(app.applicationIconBadgeNumber, 2);
    EXPECT_EQ(app.scheduledLocalNotifications().size(), 4u);
    obj->cancelNotificationById("11");
    EXPECT_EQ(app.applicationIconBadgeNumber, 1);
    EXPECT_EQ(app.scheduledLocalNotifications().size(), 3u);
    EXPECT_EQ(obj->getNotificationById("11"), nullptr);
    // Taking 5 from 1 stops at 0 instead of going negative.
    obj->minusApplicationIconBadgeNumber(5);
    EXPECT_EQ(app.applicationIconBadgeNumber, 0);

    obj->applicationIconBadgeNumber(4);
    // Clears the badge but keeps the three scheduled notifications; the host sees the scheduled
    // list assigned once.
    _ClearAllLocalNotifications();
    EXPECT_EQ(app.applicationIconBadgeNumber, 0);
    EXPECT_EQ(app.scheduledLocalNotifications().size(), 3u);
    EXPECT_EQ(app.scheduledListAssignments, 1);

    obj->applicationIconBadgeNumber(3);
    // The shared object listens for this name and sets the badge from 3 to 0.
    NSNotificationCenter::defaultCenter().postNotificationName("kZazavDidReceiveLocalNotification", nullptr, nullptr);
    EXPECT_EQ(app.applicationIconBadgeNumber, 0);

    obj->cancelAllNotification();
    EXPECT_TRUE(app.scheduledLocalNotifications().empty());

    obj->showToast("Saved");
    ASSERT_EQ(UIAlertView::Shown().size(), 1u);
    EXPECT_EQ(UIAlertView::Shown()[0]->backgroundColor, "red");
    EXPECT_EQ(UIAlertView::Shown()[0]->title, nullptr);

    std::string text = err.Text();
    // These must match the logged text letter for letter, spelling included.
    for (const char* line : {"Subscibing for AppDelegateListener: kZazavDidReceiveLocalNotification",
                             "Ask for permition", "Start setUpLocalNotification", "Repeating unit 7",
                             "Sound name: Data/Raw/bell.wav", "Badge number string: -3", "Set badge number: 5",
                             "Finish setUpLocalNotification", "Cancel notification by id: ", "clearAllNotification",
                             "handleLocalNotificationEvent My", "cancelAllNotification"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    // Only the row with badge "5" writes this line; the other three set no badge.
    EXPECT_EQ(Count(text, "Set badge number"), 1u);
}

// Runs the script through the shell inside single quotes, so the script itself must not contain
// one. ZZ_PYTHON3 can name another interpreter. Only standard output is returned and the exit
// status is ignored, so a failing script shows up as output that differs from the expected text.
std::string RunPython(const std::string& script)
{
    const char* python = std::getenv("ZZ_PYTHON3");
    std::string command = std::string(python != nullptr ? python : "python3") + " -c '" + script + "'";
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr)
        return "";
    std::string out;
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}

TEST_F(PluginTest, GameCenterAnswersOncePerCall)
{
    GameKitServer& server = GameKitServer::shared();
    StderrCapture err;
    // Signed out: an empty answer at once, no request.
    _GKVerificationSignature("GameController", "OnVerify");
    auto got = Drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].text, "");
    EXPECT_EQ(server.verificationRequests, 0);
    EXPECT_FALSE(_GKIsAuthenticated());

    // A sign-in that needs the login screen answers empty and shows nothing.
    _GKInitialize("GameController", "OnAuth");
    server.localPlayer->Answer(std::make_shared<UIViewController>(), nullptr);
    got = Drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].method, "OnAuth");
    EXPECT_EQ(got[0].text, "");

    // Flag and identity are set before the answer, so the sign-in handler already finds a
    // signed-in player. The handler from _GKInitialize is still in place and sends one more
    // message.
    server.localPlayer->authenticated = true;
    server.localPlayer->SetIdentity("Ann", "G:123");
    server.localPlayer->Answer(nullptr, nullptr);
    EXPECT_TRUE(_GKIsAuthenticated());
    EXPECT_EQ(Drain().size(), 1u);

    // Zero and high bytes test the encoding: these seven become "AAEC+vv8/Q==", whose slash must
    // also survive JSON escaping.
    server.verificationSignature = {0, 1, 2, 250, 251, 252, 253};
    server.verificationSalt = {9, 8, 7, 6};
    // Too large for 32 bits, so a narrowed timestamp would show.
    server.verificationTimestamp = 1700000000123ull;
    _GKVerificationSignature("GameController", "OnVerify");
    got = Drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(server.verificationRequests, 1);
    std::string json = got[0].text;
    // A single quote would end the shell argument that RunPython builds around the script.
    ASSERT_EQ(json.find('\''), std::string::npos);
    std::string checked = RunPython(
        "import json, base64; d = json.loads(\"\"\"" + json +
        "\"\"\"); print(len(d), all(isinstance(v, str) for v in d.values()), d[\"timestamp\"], "
        "list(base64.b64decode(d[\"signature\"])), list(base64.b64decode(d[\"salt\"])), d[\"playerID\"], "
        "d[\"bundleID\"], d[\"publicKeyUrl\"])");
    EXPECT_EQ(checked, "6 True 1700000000123 [0, 1, 2, 250, 251, 252, 253] [9, 8, 7, 6] G:123 com.zazav.game "
                       "https://static.gc.apple.com/public-key/gc-prod-4.cer\n");

    // A kit error and a player without an id each end in one empty answer.
    server.verificationError = NSError::errorWithDescription("network down");
    _GKVerificationSignature("GameController", "OnVerify");
    got = Drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].text, "");
    // Cleared so that the next empty answer can only come from the missing player id.
    server.verificationError = nullptr;
    server.localPlayer->SetIdentity("Ann", "");
    _GKVerificationSignature("GameController", "OnVerify");
    got = Drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].text, "");

    std::string text = err.Text();
    for (const char* line : {"_GKInitialize", "_GKVerificationSignature", "localPlayer.isAuthenticated no",
                             "view controller", "[failed to generate identity verification signature] network down",
                             "***** dataWithJson error"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
}

TEST_F(PluginTest, ClipboardEntryPoints)
{
    // With no string on the pasteboard the getter returns null, not an empty string.
    UIPasteboard::generalPasteboard().setString(nullptr);
    EXPECT_EQ(_GetClipboardText(), nullptr);
    _SetClipboardText("hello");
    char* text = _GetClipboardText();
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "hello");
    std::free(text);
    // Setting null through the entry point stores an empty string, so the next read returns ""
    // instead of null.
    _SetClipboardText(nullptr);
    text = _GetClipboardText();
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
    std::free(text);
}
} // namespace
