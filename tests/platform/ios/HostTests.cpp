// The headless host: Foundation records and the class registry, the
// notification centre's weak observers, typed user defaults, device facts
// from the profile (generation and density tables, the backup attribute
// checked with getfattr), the vsync's order and display-link pacing,
// scripted events, and EAGLContext on Mesa.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "platform/clock/Clock.h"
#include "platform/ios/CoreMotion.h"
#include "platform/ios/DeviceInfo.h"
#include "platform/ios/DeviceProfile.h"
#include "platform/ios/EAGLContext.h"
#include "platform/ios/HostApplication.h"
#include "platform/ios/NotificationCenter.h"
#include "platform/ios/OperationQueue.h"
#include "platform/ios/SandboxFolders.h"
#include "platform/ios/SystemClasses.h"
#include "platform/ios/UserDefaults.h"

namespace
{
// The run loop, notification centre, user defaults and device profile are shared by the whole
// process. Each test therefore starts from a new temporary sandbox, a default profile and a reset
// loop, and the same state is put back afterwards.
class HostTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/zz-host-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
        SetSandboxRoot(m_Root.c_str());
        // Reloaded after the root has changed, so that the values come from this test's sandbox
        // and not from the one before.
        UserDefaultsReload();
        SetDeviceProfile(DeviceProfile());
        ResetDeviceInfoCache();
        HostRunLoop::main().Reset();
    }
    void TearDown() override
    {
        // Blocks and links capture the test's locals by reference, so none may be left for the
        // ticks of a later test.
        HostRunLoop::main().Reset();
        NSNotificationCenter::defaultCenter().RemoveAll();
        SetDeviceProfile(DeviceProfile());
        ResetDeviceInfoCache();
        SetSandboxRoot(nullptr);
        UserDefaultsReload();
        // Removed last, when the sandbox root no longer points into the folder.
        ASSERT_EQ(std::system(("rm -rf '" + m_Root + "'").c_str()), 0);
    }
    // Returns what the command prints, with its error output merged in, because a test looks for
    // the message getfattr gives on failure. The exit status is dropped, and a command that could
    // not be started gives an empty string.
    std::string Run(const std::string& command)
    {
        std::string out;
        if (FILE* p = popen((command + " 2>&1").c_str(), "r"))
        {
            char buffer[512];
            while (std::fgets(buffer, sizeof buffer, p) != nullptr)
                out += buffer;
            pclose(p);
        }
        return out;
    }
    std::string m_Root;
};

struct Listener : NSObject
{
    int calls = 0;
};
} // namespace

TEST_F(HostTest, ObserversAreWeakAndLeaveWhenDestroyed)
{
    NSNotificationCenter& center = NSNotificationCenter::defaultCenter();
    auto kept = std::make_shared<Listener>();
    auto gone = std::make_shared<Listener>();
    // The handlers count through raw pointers. A shared_ptr captured in a handler would keep its
    // listener alive and defeat the weak reference under test.
    Listener* keptRaw = kept.get();
    Listener* goneRaw = gone.get();
    center.addObserver(kept, [keptRaw](const NSNotification&) { keptRaw->calls++; }, "n");
    center.addObserver(gone, [goneRaw](const NSNotification&) { goneRaw->calls++; }, "n");
    EXPECT_EQ(gone.use_count(), 1) << "the centre must not retain";
    center.postNotificationName("n", nullptr, nullptr);
    EXPECT_EQ(goneRaw->calls, 1);
    // From here goneRaw dangles, so only keptRaw is read. The next post must pass over the dead
    // listener and reach the kept one, whose count goes from 1 to 2.
    gone.reset();
    center.postNotificationName("n", nullptr, nullptr);
    EXPECT_EQ(keptRaw->calls, 2);
    EXPECT_EQ(center.ObserverCount(), 1u);
    center.removeObserver(kept.get(), "n");
    center.postNotificationName("n", nullptr, nullptr);
    EXPECT_EQ(keptRaw->calls, 2);
}

TEST_F(HostTest, UserDefaultsNumbersKeepTheirTypeCode)
{
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    // Every integer code stores the same -3, the unsigned ones included, and each must give -3
    // back through intValue after the reload.
    for (char code : std::string("cCiIsSlLqQ"))
        ASSERT_TRUE(UserDefaultsSetNumber((std::string("k") + code).c_str(), code, -3, 0.0));
    defaults.setFloat(0.1f, "f");
    defaults.setDouble(0.1, "d");
    defaults.setObject(std::make_shared<NSString>("text"), "s");
    // An unknown type code is refused and must leave no entry; the count at the end of the test
    // shows that.
    EXPECT_FALSE(UserDefaultsSetNumber("bad", 'x', 1, 1.0));
    UserDefaultsReload(); // everything comes back from the file
    for (char code : std::string("cCiIsSlLqQ"))
    {
        auto n = As<NSNumber>(defaults.valueForKey(std::string("k") + code));
        ASSERT_TRUE(n) << code;
        EXPECT_EQ(n->objCType(), std::string(1, code));
        EXPECT_EQ(n->intValue(), -3);
    }
    auto f = As<NSNumber>(defaults.valueForKey("f"));
    auto d = As<NSNumber>(defaults.valueForKey("d"));
    ASSERT_TRUE(f && d);
    EXPECT_STREQ(f->objCType(), "f");
    // 0.1f and 0.1 are different values once widened to double, so the exact comparisons show that
    // each number came back in its own precision.
    EXPECT_EQ(f->floatValue(), 0.1f);
    EXPECT_STREQ(d->objCType(), "d");
    EXPECT_EQ(d->doubleValue(), 0.1);
    EXPECT_EQ(As<NSString>(defaults.valueForKey("s"))->str(), "text");
    // Ten integers, the float, the double and the string make 13, so the refused key was not
    // stored.
    EXPECT_EQ(defaults.dictionaryRepresentation()->count(), 13u);
    EXPECT_FALSE(defaults.valueForKey("missing"));
}

TEST_F(HostTest, DeviceGenerationAndDensity)
{
    struct Case
    {
        const char* model;
        int generation;
        // Models can share a generation, as iPad5,0 and iPad6,1 share 10002. The last row is
        // neither a phone nor a tablet: its generation is 0, and generation 0 has density 0.
        float dpi;
    } cases[] = {{"iPhone7,2", 21, 326}, {"iPhone7,1", 22, 401}, {"iPad2,5", 15, 163}, {"iPad2,4", 10, 132},
                 {"iPad5,0", 10002, 264}, {"iPad6,1", 10002, 264}, {"iPhone10,1", 10001, 326},
                 {"iPhone5,3", 17, 326}, {"iPad4,7", 23, 326}, {"iPhone2,1", 3, 163}, {"AppleTV5,3", 0, 0}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(DeviceGenerationFromModel(c.model), c.generation) << c.model;
        // Looked up from the expected generation, not from the result above, so a wrong entry in
        // one table does not show up as an error in the other.
        EXPECT_EQ(DeviceDPIForGeneration(c.generation), c.dpi) << c.model;
    }
    DeviceProfile p;
    p.model = "iPad6,7";
    SetDeviceProfile(p);
    // Device facts are cached, so a new profile is followed by a cache reset before they are asked
    // for again.
    ResetDeviceInfoCache();
    EXPECT_STREQ(GetDeviceModel(), "iPad6,7");
    EXPECT_TRUE(IsLargeTabletGeneration());
    EXPECT_EQ(GetDeviceDPI(), 264.0f);
}

TEST_F(HostTest, FallbackFontsFollowThePreferredLanguage)
{
    DeviceProfile p;
    p.languages = {"zh-Hans", "en"};
    SetDeviceProfile(p);
    ResetDeviceInfoCache();
    EXPECT_STREQ(GetPreferredLanguage(), "zh-Hans");
    // The list ends with a null pointer, so it can be walked without a length: here names stand at
    // 0 to 14 and the null at 15.
    const char* const* fonts = GetFallbackFontNames();
    EXPECT_STREQ(fonts[0], "Heiti TC");
    EXPECT_STREQ(fonts[3], "Apple SD Gothic Neo");
    EXPECT_STREQ(fonts[14], ".LastResort");
    EXPECT_EQ(fonts[15], nullptr);
    p.languages = {};
    SetDeviceProfile(p);
    ResetDeviceInfoCache();
    // An empty language list gives a null pointer and not an empty string, so callers must check
    // before using it.
    EXPECT_EQ(GetPreferredLanguage(), nullptr);
}

TEST_F(HostTest, BackupAttributeSeenByGetfattr)
{
    std::string path = m_Root + "/save.dat";
    std::ofstream(path) << "x";
    // The shell's command -v prints nothing for a tool it can't find. Without this check a missing
    // getfattr would look like a wrong attribute further down.
    ASSERT_NE(Run("command -v getfattr"), "") << "getfattr (package attr) is needed";
    // The result says whether an attribute was removed, so clearing a file that has none returns
    // false. PlatformSetExcludedFromBackup differs here: it returns true in that case.
    EXPECT_FALSE(SetExcludeFromBackup(path.c_str(), false)) << "nothing to remove";
    ASSERT_TRUE(SetExcludeFromBackup(path.c_str(), true));
    // An outside tool reads the attribute, so its name and its single byte 01 are checked apart
    // from the code that wrote them.
    EXPECT_NE(Run("getfattr -e hex -n user.com.apple.MobileBackup '" + path + "'")
                  .find("user.com.apple.MobileBackup=0x01"),
              std::string::npos);
    EXPECT_TRUE(SetExcludeFromBackup(path.c_str(), false));
    EXPECT_NE(Run("getfattr -n user.com.apple.MobileBackup '" + path + "'").find("No such attribute"),
              std::string::npos);
    EXPECT_FALSE(SetExcludeFromBackup((m_Root + "/missing").c_str(), true));
}

TEST_F(HostTest, OptionalKitsAndClassesFollowTheProfile)
{
    // Under the default profile the data asset class exists, while the Metal bundle and the
    // advertising identifier do not, since no kits are listed.
    RegisterSystemClasses();
    EXPECT_TRUE(HostClassExists("NSDataAsset"));
    EXPECT_FALSE(NSBundle::bundleWithPath("/System/Library/Frameworks/Metal.framework"));
    EXPECT_EQ(GetAdvertisingIdentifier(), nullptr);
    EXPECT_FALSE(IsAdvertisingTrackingEnabled());
    DeviceProfile p;
    p.systemVersion = "8.4";
    p.kits = {"Metal", "AdSupport"};
    p.advertisingIdentifier = "AD";
    SetDeviceProfile(p);
    // The class list follows the profile only when it is registered again. With system version 8.4
    // this second call has to take NSDataAsset away, not merely add classes.
    RegisterSystemClasses();
    EXPECT_FALSE(HostClassExists("NSDataAsset"));
    auto metal = NSBundle::bundleWithPath("/System/Library/Frameworks/Metal.framework");
    ASSERT_TRUE(metal);
    EXPECT_EQ(HostLookupSymbol("MTLCreateSystemDefaultDevice"), nullptr) << "not before the bundle loads";
    metal->load();
    EXPECT_NE(HostLookupSymbol("MTLCreateSystemDefaultDevice"), nullptr);
    metal->unload();
    EXPECT_STREQ(GetAdvertisingIdentifier(), "AD");
    // Parts compare as numbers: 10 is above 9, although as text "10.0" would sort before "9.1". A
    // missing part counts as 0, so "8.0" equals "8", and in the last case 7 against 8 decides
    // before the later parts matter.
    EXPECT_EQ(CompareVersions("10.0", "9.1"), 1);
    EXPECT_EQ(CompareVersions("8.0", "8"), 0);
    EXPECT_EQ(CompareVersions("7.1.2", "8.0"), -1);
}

TEST_F(HostTest, VsyncDrainsThenDeliversThenFiresLinksByInterval)
{
    HostRunLoop& loop = HostRunLoop::main();
    std::string order;
    auto every2 = CADisplayLink::displayLinkWithTarget([&] { order += "L"; });
    // An interval of 2 makes the link fire on every second tick, so it stays silent on the first.
    every2->frameInterval = 2;
    every2->addToRunLoop();
    loop.DispatchAsync([&] {
        order += "Q";
        loop.DispatchAsync([&] { order += "q"; }); // next tick
    });
    // A delay of zero still falls due in the first tick, but after the queued blocks, which gives
    // Q before P.
    loop.PerformAfterDelay(0.0, [&] { order += "P"; });
    loop.Tick();
    loop.Tick();
    // The first tick runs Q and then P. The second runs q, which was queued from inside Q, and
    // then fires the link.
    EXPECT_EQ(order, "QPqL");
    for (int i = 2; i < 300; ++i)
        loop.Tick();
    // 300 ticks at an interval of 2 make 150 fires, and at 60 ticks a second the loop's clock
    // stands at 300 / 60 = 5 s.
    EXPECT_EQ(every2->fireCount, 150);
    EXPECT_NEAR(loop.Now(), 5.0, 1e-9);
    every2->paused = true;
    loop.Tick();
    loop.Tick();
    EXPECT_EQ(every2->fireCount, 150);
    // The pause is lifted first, so that only the invalidation can be what keeps the link from
    // firing.
    every2->paused = false;
    every2->invalidate();
    loop.Tick();
    loop.Tick();
    EXPECT_EQ(every2->fireCount, 150);
}

TEST_F(HostTest, LinksAddedOrInvalidatedByALinkTakeEffectAsTheTickWalksThem)
{
    HostRunLoop& loop = HostRunLoop::main();
    std::string order;
    // Both live outside the callback, which captures them by reference: it fills in the first and
    // invalidates the second. The second must therefore be set before the first tick.
    std::shared_ptr<CADisplayLink> added, later;
    auto first = CADisplayLink::displayLinkWithTarget([&] {
        order += "F";
        if (!added)
        {
            // Added during the walk: fires from the next tick on.
            added = CADisplayLink::displayLinkWithTarget([&] { order += "A"; });
            added->addToRunLoop();
            later->invalidate(); // still in this tick's walk: must not fire
        }
    });
    later = CADisplayLink::displayLinkWithTarget([&] { order += "X"; });
    first->addToRunLoop();
    later->addToRunLoop();
    loop.Tick();
    EXPECT_EQ(order, "F");
    for (int i = 0; i < 3; ++i)
        loop.Tick();
    // The first tick gives F alone. Each of the next three gives F and then A, in the order the
    // links were added.
    EXPECT_EQ(order, "FFAFAFA");
    EXPECT_EQ(later->fireCount, 0);
    // Many ticks reuse the tick's lists: blocks queued from blocks keep to
    // their own tick, whatever the queue held before.
    int ran = 0;
    // i % 7 runs through 0 to 6, a sum of 21, fourteen times for i up to 97, which makes 294. Then
    // 98 adds 0 and 99 adds 1, so 295 blocks are queued.
    for (int i = 0; i < 100; ++i)
        for (int k = 0; k < (i % 7); ++k)
            loop.DispatchAsync([&] { ++ran; });
    EXPECT_EQ(loop.PendingBlocks(), size_t(295));
    loop.Tick();
    EXPECT_EQ(ran, 295);
    EXPECT_EQ(loop.PendingBlocks(), size_t(0));
}

TEST_F(HostTest, ATickRunFromInsideATickRunsItsOwnWork)
{
    HostRunLoop& loop = HostRunLoop::main();
    std::string order;
    bool nested = false;
    auto link = CADisplayLink::displayLinkWithTarget([&] {
        order += "L";
        if (!nested)
        {
            // Set before the inner tick, which fires this same link again; otherwise the callback
            // would call itself without end.
            nested = true;
            loop.DispatchAsync([&] { order += "b"; });
            loop.Tick(); // a nested run loop: drains b and fires the link once more
            order += "|";
        }
    });
    link->addToRunLoop();
    loop.DispatchAsync([&] { order += "a"; });
    loop.Tick();
    // The outer tick drains a and fires the link. The inner tick drains b and fires the link
    // again, and only then does the outer callback go on to add the bar.
    EXPECT_EQ(order, "aLbL|");
    loop.Tick();
    EXPECT_EQ(order, "aLbL|L");
    // Two fires in the first outer tick, its own and the nested one, and one in the last.
    EXPECT_EQ(link->fireCount, 3);
}

TEST_F(HostTest, AccelerometerSamplesReachTheHandlerInOrderEvenAfterAStop)
{
    HostRunLoop& loop = HostRunLoop::main();
    // The queue and both vectors are declared outside the manager's scope, because samples may
    // still be waiting in the queue when the manager is destroyed. The vectors have no lock, so
    // the test reads them only after waiting for the queue to finish.
    NSOperationQueue queue("com.zazav.motion", 1);
    std::vector<double> stamps;
    std::vector<double> xs;
    {
        CMMotionManager manager;
        manager.accelerometerUpdateInterval = 0.01;
        manager.startAccelerometerUpdatesToQueue(&queue, [&](const CMAccelerometerData& d) {
            stamps.push_back(d.timestamp);
            xs.push_back(d.acceleration.x);
        });
        SetHostAcceleration(CMAcceleration{0.5, 0.0, -1.0});
        const double start = loop.Now();
        for (int i = 0; i < 30; ++i)
            loop.Tick();
        // 0.5 s at 100 Hz, samples stamped at their due time.
        queue.waitUntilAllOperationsAreFinished();
        ASSERT_EQ(stamps.size(), size_t(50));
        // Sample i is due at 0.01 * (i + 1) s after the start. The first comes at 0.01 s, and the
        // fiftieth at 0.5 s, just as the thirtieth tick ends.
        for (size_t i = 0; i < stamps.size(); ++i)
            EXPECT_NEAR(stamps[i], start + 0.01 * double(i + 1), 1e-9);
        manager.stopAccelerometerUpdates();
        for (int i = 0; i < 3; ++i)
            loop.Tick();
        queue.waitUntilAllOperationsAreFinished();
        EXPECT_EQ(stamps.size(), size_t(50));
        // Restarted: the records of the earlier samples serve the new ones.
        manager.startAccelerometerUpdatesToQueue(&queue, [&](const CMAccelerometerData& d) { xs.push_back(-d.acceleration.x); });
        for (int i = 0; i < 30; ++i)
            loop.Tick();
        manager.stopAccelerometerUpdates();
    }
    queue.waitUntilAllOperationsAreFinished();
    // 50 samples from each run. The second 50 count although the manager was stopped and destroyed
    // before this last wait: a stop ends new samples but does not drop queued ones.
    ASSERT_EQ(xs.size(), size_t(100));
    EXPECT_EQ(xs.front(), 0.5);
    EXPECT_EQ(xs.back(), -0.5);
    // The acceleration is shared by the process, so the test's value is not left behind.
    SetHostAcceleration(CMAcceleration{});
}

TEST(OperationQueueTest, ABacklogRunsInOrderAndTheCountFollowsIt)
{
    NSOperationQueue queue("com.zazav.backlog", 1);
    std::mutex gate;
    // The test holds the gate, so the first operation blocks on it and everything added after it
    // piles up.
    std::unique_lock<std::mutex> held(gate);
    std::vector<int> ran;
    queue.addOperationWithBlock([&] { std::lock_guard<std::mutex> wait(gate); });
    // Far more than the list's compaction step, added while the worker waits
    // at the gate, then more from inside the blocks as they run.
    for (int i = 0; i < 300; ++i)
        queue.addOperationWithBlock([&, i] {
            ran.push_back(i);
            if (i % 50 == 0)
                queue.addOperationWithBlock([&, i] { ran.push_back(1000 + i); });
        });
    // The blocked operation still counts: it and the 300 behind it make 301.
    EXPECT_EQ(queue.operationCount(), 301);
    held.unlock();
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(queue.operationCount(), 0);
    // 300 blocks, plus the six added at i = 0, 50, 100, 150, 200 and 250.
    ASSERT_EQ(ran.size(), size_t(306));
    // Split into two groups, so that the order within each is checked without fixing how the two
    // interleave.
    std::vector<int> plain, added;
    for (int v : ran)
        (v >= 1000 ? added : plain).push_back(v);
    for (size_t i = 0; i < plain.size(); ++i)
        EXPECT_EQ(plain[i], int(i));
    EXPECT_EQ(added, (std::vector<int>{1000, 1050, 1100, 1150, 1200, 1250}));
    // Drained and used again: the queue still runs what comes.
    queue.addOperationWithBlock([&] { ran.push_back(-1); });
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(ran.back(), -1);
}

TEST_F(HostTest, ScenarioEventsArriveAtTheirTick)
{
    HostRunLoop& loop = HostRunLoop::main();
    std::string error;
    // A scenario is refused as a whole for an unknown event type, which the error names, for a
    // root that is not an object, and for a url event with no more than its tick.
    EXPECT_FALSE(loop.LoadScenario("{\"events\": [{\"tick\": 1, \"type\": \"jump\"}]}", error));
    EXPECT_NE(error.find("jump"), std::string::npos);
    EXPECT_FALSE(loop.LoadScenario("[]", error));
    EXPECT_FALSE(loop.LoadScenario("{\"events\": [{\"tick\": 1, \"type\": \"url\"}]}", error));
    // The events are listed out of order, tick 3 before tick 2, and must still arrive by tick. The
    // sink sees the count of the tick being run, hence key@2 and touch@3.
    ASSERT_TRUE(loop.LoadScenario(R"({"events": [{"tick": 3, "type": "touch", "phase": "began", "x": 5, "y": 6},
                                                 {"tick": 2, "type": "key", "text": "a"}]})",
                                  error))
        << error;
    std::vector<std::string> seen;
    loop.inputSink = [&](const HostInputEvent& e) { seen.push_back(e.type + "@" + std::to_string(loop.TickCount())); };
    for (int i = 0; i < 4; ++i)
        loop.Tick();
    EXPECT_EQ(seen, (std::vector<std::string>{"key@2", "touch@3"}));
}

TEST_F(HostTest, PostedEventsArriveAtTheNextTickAfterTheScenariosAndSkippedVsyncsFireNothing)
{
    HostRunLoop& loop = HostRunLoop::main();
    std::string error;
    ASSERT_TRUE(loop.LoadScenario(R"({"events": [{"tick": 1, "type": "key", "text": "s"}]})", error)) << error;
    std::vector<std::string> seen;
    loop.inputSink = [&](const HostInputEvent& e) {
        seen.push_back(e.type + "@" + std::to_string(loop.TickCount()));
        // An event posted while posted ones are delivered waits a tick.
        if (e.type == "touch")
            loop.PostEvent("keycode", HostInputEvent());
    };
    HostInputEvent touch;
    touch.phase = "began";
    // The name given here is the type the sink sees; the event itself carries only the phase.
    // Posting just queues the event, so the sink has seen nothing until the next tick.
    loop.PostEvent("touch", touch);
    EXPECT_TRUE(seen.empty());
    loop.Tick();
    loop.Tick();
    // Tick 1 delivers the scenario's key and then the posted touch. The keycode posted from within
    // the touch's delivery comes in tick 2.
    EXPECT_EQ(seen, (std::vector<std::string>{"key@1", "touch@1", "keycode@2"}));

    auto link = CADisplayLink::displayLinkWithTarget([] {});
    link->addToRunLoop();
    const double before = loop.Now();
    // Skipping moves the count from 2 to 32 and the clock by 30 / 60 = 0.5 s, but no link fires.
    // The tick after it fires the link once and does not make up for the skipped ones.
    loop.SkipVsyncs(30);
    EXPECT_EQ(loop.TickCount(), 32u);
    EXPECT_NEAR(loop.Now() - before, 30.0 / 60.0, 1e-9);
    EXPECT_EQ(link->fireCount, 0);
    loop.Tick();
    EXPECT_EQ(link->fireCount, 1);
    link->invalidate();
}

namespace
{
// UIApplicationMain makes the delegate itself from its registered name, so the test has no
// instance to ask. The calls go into a static log, which the test clears before it starts the run.
struct LifeCycleDelegate : UIApplicationDelegate
{
    static std::string& Log()
    {
        static std::string log;
        return log;
    }
    void applicationDidBecomeActive(UIApplication&) override { Log() += "active "; }
    void applicationWillResignActive(UIApplication&) override { Log() += "resign "; }
    void applicationDidEnterBackground(UIApplication&) override { Log() += "background "; }
    void applicationWillTerminate(UIApplication&) override { Log() += "terminate "; }
};

// Ends the run at its third vsync, after sending the application to the
// background at the first.
struct EndingDriver : HostFrameDriver
{
    int waits = 0, afters = 0;
    bool WaitForVsync(HostRunLoop& loop) override
    {
        if (++waits == 1)
        {
            loop.PostEvent("resign", HostInputEvent());
            loop.PostEvent("background", HostInputEvent());
        }
        // True for the first two waits and false for the third, so two ticks run, and AfterVsync
        // is called for those two only.
        return waits < 3;
    }
    void AfterVsync(HostRunLoop&) override { ++afters; }
};
} // namespace

TEST_F(HostTest, AFrameDriverPacesTheRunAndEndsItWithTheLifeCycle)
{
    RegisterHostClass("LifeCycleDelegate", [] { return std::make_shared<LifeCycleDelegate>(); });
    EndingDriver driver;
    SetHostFrameDriver(&driver);
    LifeCycleDelegate::Log().clear();
    static char program[] = "host";
    char* argv[] = {program, nullptr};
    // No -frames: the driver's default, until it ends the run.
    EXPECT_EQ(UIApplicationMain(1, argv, nullptr, "LifeCycleDelegate"), 0);
    // The driver is a local of this test, so the shared pointer to it is cleared before it goes
    // out of scope. The clock, the delegate and the class name are undone for the same reason:
    // later tests share them.
    SetHostFrameDriver(nullptr);
    SetPlatformClock(nullptr);
    UIApplication::sharedApplication().setDelegate(nullptr);
    UnregisterHostClass("LifeCycleDelegate");
    EXPECT_EQ(driver.waits, 3);
    EXPECT_EQ(driver.afters, 2);
    EXPECT_EQ(HostRunLoop::main().TickCount(), 2u);
    // Already resigned: the end only terminates.
    EXPECT_EQ(LifeCycleDelegate::Log(), "active resign background terminate ");
}

namespace
{
// Skips five vsyncs before its first tick, as after a long start-up frame.
struct SkippingDriver : HostFrameDriver
{
    int ticks = 0;
    bool WaitForVsync(HostRunLoop& loop) override
    {
        // The count goes up with every wait, while the skip happens only at the first.
        if (ticks++ == 0)
            loop.SkipVsyncs(5);
        return true;
    }
};
} // namespace

TEST_F(HostTest, WithADriverFramesCountTheVsyncsItSkipped)
{
    RegisterHostClass("LifeCycleDelegate", [] { return std::make_shared<LifeCycleDelegate>(); });
    SkippingDriver driver;
    SetHostFrameDriver(&driver);
    // The arguments are writable arrays because argv holds non-const pointers. The count passed
    // below is 3, without the closing null.
    static char program[] = "host", frames[] = "-frames", ten[] = "10";
    char* argv[] = {program, frames, ten, nullptr};
    EXPECT_EQ(UIApplicationMain(3, argv, nullptr, "LifeCycleDelegate"), 0);
    SetHostFrameDriver(nullptr);
    SetPlatformClock(nullptr);
    UIApplication::sharedApplication().setDelegate(nullptr);
    UnregisterHostClass("LifeCycleDelegate");
    // The frame limit applies to the vsync count, skipped ones included, and not to the ticks that
    // were run.
    EXPECT_EQ(HostRunLoop::main().TickCount(), 10u);
    EXPECT_EQ(driver.ticks, 5); // five waits, five ticks: 6 to 10
}

TEST_F(HostTest, EAGLContextReportsTheApiAskedForAndShares)
{
    // The last argument 0 keeps a value that the environment already has.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    auto es2 = EAGLContext::initWithAPI(kEAGLRenderingAPIOpenGLES2);
    ASSERT_TRUE(es2) << "no OpenGL ES 2 context on Mesa";
    EXPECT_EQ(es2->API(), 2);
    auto es3 = EAGLContext::initWithAPI(kEAGLRenderingAPIOpenGLES3, es2->sharegroup());
    ASSERT_TRUE(es3);
    EXPECT_EQ(es3->API(), 3);
    EXPECT_EQ(es3->sharegroup(), es2->sharegroup());
    ASSERT_TRUE(EAGLContext::setCurrentContext(es3));
    EXPECT_EQ(EAGLContext::currentContext(), es3);
    // A null context is a valid argument: it clears the current one and reports success.
    EXPECT_TRUE(EAGLContext::setCurrentContext(nullptr));
    EXPECT_FALSE(EAGLContext::initWithAPI(1));
    DeviceProfile p;
    // The profile caps the API version, so ES 3, which was granted above, is now refused.
    p.maxGLESAPI = 2;
    SetDeviceProfile(p);
    EXPECT_FALSE(EAGLContext::initWithAPI(kEAGLRenderingAPIOpenGLES3));
}

TEST_F(HostTest, InfoPlistIsReadFromTheBundle)
{
    std::string bundle = GetBundlePath();
    ASSERT_EQ(std::system(("mkdir -p '" + bundle + "'").c_str()), 0);
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is reloaded.
    std::ofstream(bundle + "/Info.plist") << R"({"UIStatusBarHidden": false, "UILaunchStoryboardName": "Launch"})";
    ReloadInfoPlist();
    EXPECT_EQ(As<NSString>(InfoPlistValue("UILaunchStoryboardName"))->str(), "Launch");
    // A JSON false is held as a number with type code c, the same as a char, and not as a type of
    // its own.
    EXPECT_STREQ(As<NSNumber>(InfoPlistValue("UIStatusBarHidden"))->objCType(), "c");
    EXPECT_FALSE(InfoPlistValue("missing"));
    ReloadInfoPlist();
}
