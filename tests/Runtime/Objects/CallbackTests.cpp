/*
 * Checks callback arrays, module startup, advertising id listeners, module interface slots and a
 * box overlap test. The callbacks append a letter to a shared trace string, so one string
 * comparison proves both which callbacks ran and in what order. The array fixture publishes its
 * array through a global pointer, which lets plain functions change the array while it is invoking
 * them. The remaining tests work on process-wide objects without a fixture, so their cleanup sits
 * in the test bodies.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Objects/AdsIdListenerList.h"
#include "Runtime/Objects/CallbackArray.h"
#include "Runtime/Objects/GlobalCallbacks.h"
#include "Runtime/Objects/ModuleCallbackRegistry.h"
#include "Runtime/Objects/ModuleInterfaces.h"
#include "tests/support/LogCapture.h"

namespace
{
std::string g_Trace;
CallbackArray* g_Array = nullptr;

void A() { g_Trace += "A"; }
void B() { g_Trace += "B"; }
void C() { g_Trace += "C"; }
void D() { g_Trace += "D"; }
void WithData(const void* user) { g_Trace += static_cast<const char*>(user); }
void RegistersD()
{
    g_Trace += "R";
    g_Array->Register(&D);
}
void RemovesSelf()
{
    g_Trace += "S";
    g_Array->Unregister(&RemovesSelf);
}
void RemovesA()
{
    g_Trace += "X";
    g_Array->Unregister(&A);
}
void RemovesC()
{
    g_Trace += "Y";
    g_Array->Unregister(&C);
}
// The outer call sees depth 0 and starts one inner pass. A call from inside that pass would see 1
// and skip the block, so the recursion ends whether or not the removal took effect.
void NestedInvoke()
{
    g_Trace += "N";
    static int depth = 0;
    if (depth++ == 0)
    {
        // Removing itself before the inner pass keeps a second "N" out of the trace.
        g_Array->Unregister(&NestedInvoke);
        g_Array->Invoke();
    }
    --depth;
}

class CallbackArrayTest : public testing::Test
{
protected:
    CallbackArray array;
    void SetUp() override
    {
        g_Trace.clear();
        g_Array = &array;
    }
    std::string Run()
    {
        // Clearing first limits the result to this one pass, while the registrations themselves
        // carry over from call to call.
        g_Trace.clear();
        array.Invoke();
        return g_Trace;
    }
};
} // namespace

TEST_F(CallbackArrayTest, RegisterUnregisterKeepsOrder)
{
    array.Register(&A);
    array.Register(&B);
    array.Register(&C);
    array.Unregister(&B);
    EXPECT_EQ(Run(), "AC");
    EXPECT_EQ(array.GetCount(), 2u);
    array.Unregister(&B); // not registered: nothing
    EXPECT_EQ(Run(), "AC");
    array.Register(&A); // the same function twice: two entries
    EXPECT_EQ(Run(), "ACA");
    // One call takes out one entry, the earliest match: "ACA" becomes "CA", not "AC" or "C".
    array.Unregister(&A);
    EXPECT_EQ(Run(), "CA");
}

TEST_F(CallbackArrayTest, UserDataEntries)
{
    array.Register(&WithData, "x");
    array.Register(&WithData, "y");
    array.Register(&A);
    EXPECT_EQ(Run(), "xyA");
    array.Unregister(&WithData, "y");
    EXPECT_EQ(Run(), "xA");
    // An entry without user data goes whatever user data the caller passes.
    array.Unregister(&A, "anything");
    EXPECT_EQ(Run(), "x");
    EXPECT_TRUE(array.IsRegistered(&WithData, "x"));
    EXPECT_FALSE(array.IsRegistered(&WithData, "y"));
}

TEST_F(CallbackArrayTest, RegistrationDuringInvokeRunsInTheSamePass)
{
    array.Register(&A);
    array.Register(&RegistersD);
    // D is registered while the walk is under way and still runs, so the walk must notice entries
    // appended after it began.
    EXPECT_EQ(Run(), "ARD");
    EXPECT_EQ(array.GetCount(), 3u);
}

TEST_F(CallbackArrayTest, RemovalsDuringInvokeSkipNobody)
{
    // The running callback removes itself: the next one still runs.
    array.Register(&A);
    array.Register(&RemovesSelf);
    array.Register(&B);
    array.Register(&C);
    EXPECT_EQ(Run(), "ASBC");
    EXPECT_EQ(Run(), "ABC");

    // Removing an earlier entry: the walk does not jump over the next one.
    array.Unregister(&A);
    array.Unregister(&B);
    array.Unregister(&C);
    array.Register(&A);
    // With entries A, X, B, removing A makes B the second entry while the second is still running.
    // Stepping on to the third position would miss B, hence the expected "AXB".
    array.Register(&RemovesA);
    array.Register(&B);
    EXPECT_EQ(Run(), "AXB");
    EXPECT_EQ(Run(), "XB");

    // Removing a later entry: it does not run in this pass.
    array.Register(&RemovesC);
    array.Register(&C);
    array.Register(&D);
    // The array now holds X, B, Y, C, D. X finds no A to remove, Y takes out C before its turn,
    // and D still runs.
    EXPECT_EQ(Run(), "XBYD");
}

TEST_F(CallbackArrayTest, NestedInvokeWithRemoval)
{
    array.Register(&A);
    array.Register(&NestedInvoke);
    array.Register(&B);
    // Outer: A, N (removes itself, runs the inner pass: A, B), then B.
    EXPECT_EQ(Run(), "ANABB");
}

TEST_F(CallbackArrayTest, The65thRegistrationLogsAndIsDropped)
{
    LogCapture log;
    // The same function fills all 64 places, so the limit counts entries and not distinct
    // functions.
    for (int i = 0; i < 64; ++i)
        EXPECT_TRUE(array.Register(&A));
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_FALSE(array.Register(&B));
    EXPECT_EQ(log.Count("Callback registration failed. Increase kMaxCallback."), 1u);
    EXPECT_EQ(array.GetCount(), 64u);
    std::string trace = Run();
    EXPECT_EQ(trace, std::string(64, 'A')); // B never stored
}

namespace
{
int g_Sum = 0;
void AddScene(int scene) { g_Sum += scene; }
// User data arrives ahead of the typed arguments. Scene 3 with factor 10 adds 30, and AddScene
// adds 3, giving the expected 33.
void AddSceneWithData(const void* user, int scene) { g_Sum += scene * *static_cast<const int*>(user); }
} // namespace

TEST(GlobalCallbacks, TypedArraysPassTheirArguments)
{
    GlobalCallbacks& g = GetGlobalCallbacks();
    EXPECT_EQ(&GetGlobalCallbacks(), &g);
    EXPECT_EQ(g.sceneUnloaded.GetCount(), 0u);
    static const int factor = 10;
    g.sceneUnloaded.Register(&AddScene);
    g.sceneUnloaded.Register(&AddSceneWithData, &factor);
    g_Sum = 0;
    g.sceneUnloaded.Invoke(3);
    EXPECT_EQ(g_Sum, 33);
    g.sceneUnloaded.Unregister(&AddScene);
    g.sceneUnloaded.Unregister(&AddSceneWithData, &factor);
    // The arrays are shared by the whole process, so the test leaves this one as empty as it found
    // it.
    EXPECT_EQ(g.sceneUnloaded.GetCount(), 0u);
    // Arrays sit in their fixed slots.
    EXPECT_EQ(reinterpret_cast<char*>(&g.logMessage) - reinterpret_cast<char*>(&g), 46 * long(sizeof(CallbackArray)));
    // Offsets are counted in whole arrays. Inserting or removing an array ahead of these members
    // shifts them and fails here.
    EXPECT_EQ(reinterpret_cast<char*>(&g.playerPaused) - reinterpret_cast<char*>(&g), 24 * long(sizeof(CallbackArray)));
}

namespace
{
std::string g_Startup;
void ModuleA() { g_Startup += "a"; }
void ModuleB() { g_Startup += "b"; }
void Pending() { g_Startup += "p"; }
// Writes "3" only while done is still false, so the expected trace also proves that done is set
// after the first-startup callbacks have run.
void First(ModuleCallbackRegistry& r) { g_Startup += r.done ? "!" : "3"; }
} // namespace

TEST(ModuleCallbackRegistry, StartupRunsOnce)
{
    ModuleCallbackRegistry& r = ModuleCallbackRegistry::Get();
    EXPECT_EQ(&ModuleCallbackRegistry::Get(), &r);
    static const ModuleRegistrationRoutine modules[] = {&ModuleA, &ModuleB};
    ModuleCallbackRegistry::SetStaticModuleList(modules, 2);
    ModuleCallbackRegistry::SetPendingInitializeRunner(&Pending);
    r.firstStartup.Register(&First);
    ModuleCallbackRegistry::RunStartup(r);
    EXPECT_TRUE(r.done);
    ModuleCallbackRegistry::RunStartup(r);
    // Modules run in list order, then the pending runner, then the callbacks. The trace is not
    // cleared between the two calls, so a second pass would have lengthened it.
    EXPECT_EQ(g_Startup, "abp3");
    ModuleCallbackRegistry::SetStaticModuleList(nullptr, 0);
    ModuleCallbackRegistry::SetPendingInitializeRunner(nullptr);
}

namespace
{
struct Listener : IAdsIdListener
{
    std::string id;
    bool tracking = false;
    int calls = 0;
    void OnAdvertisingIdentifier(const CoreString& advertisingId, bool trackingEnabled, const CoreString& error) override
    {
        id = advertisingId.c_str();
        tracking = trackingEnabled;
        EXPECT_TRUE(error.empty());
        ++calls;
    }
};
} // namespace

TEST(AdsIdListenerList, RequestAnswersEveryWaitingListener)
{
    AdsIdListenerList::SetPlatformSource([](CoreString& id, bool& tracking) {
        id = "0000-AD-ID";
        tracking = true;
    });
    Listener l;
    EXPECT_TRUE(AdsIdListenerList::Request(AdsIdListenerList::Get(), &l));
    EXPECT_EQ(l.calls, 1);
    EXPECT_EQ(l.id, "0000-AD-ID");
    EXPECT_TRUE(l.tracking);
    // If the first request had left the listener waiting, this one would call it twice and calls
    // would reach 3.
    EXPECT_TRUE(AdsIdListenerList::Request(AdsIdListenerList::Get(), &l));
    EXPECT_EQ(l.calls, 2); // the waiting list was emptied
    AdsIdListenerList::SetPlatformSource(nullptr);
    AdsIdListenerList::Destroy();
}

class IPhysics2D
{
public:
    virtual ~IPhysics2D() = default;
};

TEST(ModuleInterfaces, SlotsAndOverlapPreTest)
{
    EXPECT_EQ(GetIPhysics2D(), nullptr);
    struct Physics2D : IPhysics2D
    {
    } first, second;
    EXPECT_EQ(SetIPhysics2D(&first), &first);
    SetIPhysics2D(&second);
    EXPECT_EQ(GetIPhysics2D(), &second);
    // Both implementations are locals, so the slot must let go of them before the test returns.
    SetIPhysics2D(nullptr);
    EXPECT_EQ(GetIAudio(), nullptr);

    FourBoxesSoA four = {};
    // The four boxes sit at x = 0, 10, 20 and 30 with y and z at 0 and half sizes of 1.
    for (int i = 0; i < 4; ++i)
    {
        four.centerX[i] = float(i * 10);
        four.extentX[i] = four.extentY[i] = four.extentZ[i] = 1.0f;
    }
    BoxCenterExtent touching = {32.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f}; // |32-30| == 1+1
    BoxCenterExtent apart = {35.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f};
    // Shares its x centre with the last box, but 2.5 exceeds 1+1 on y; a gap on one axis is enough
    // to rule out overlap.
    BoxCenterExtent offY = {30.0f, 2.5f, 0.0f, 1.0f, 1.0f, 1.0f};
    EXPECT_TRUE(AnyBoxOverlapsFour(four, &touching, 1));
    EXPECT_FALSE(AnyBoxOverlapsFour(four, &apart, 1));
    EXPECT_FALSE(AnyBoxOverlapsFour(four, &offY, 1));
    // The only hit comes last, so a search that gave up after the first misses would fail.
    BoxCenterExtent list[] = {apart, offY, touching};
    EXPECT_TRUE(AnyBoxOverlapsFour(four, list, 3));
    EXPECT_FALSE(AnyBoxOverlapsFour(four, list, 0));
}
