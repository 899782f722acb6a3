// The listener set: who a dispatch calls while listeners join and leave
// during it, nested dispatches, errors, Clear, the class filter, and the
// managed listeners it keeps alive.

#include <functional>
#include <string>
#include <vector>

#include "game/shared/DiagnosticSinks.h"
#include "game/shared/EventListeners.h"
#include "game/shared/ListenerSet.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "tests/game/shared/GameTestWorld.h"

namespace
{
using zz::game::IEventListener;
using Set = zz::game::ListenerSet<IEventListener>;
using Args = script::ArrayOf<script::Object*>;

std::vector<std::string> g_Calls;

// A plain C++ listener with a name and an optional action run on each call.
struct Probe final : IEventListener
{
    explicit Probe(std::string n) : name(std::move(n)) {}
    void OnEvent(int32_t id, Args) override
    {
        g_Calls.push_back(name + ":" + std::to_string(id));
        if (action)
            action(id);
    }
    std::string name;
    std::function<void(int32_t)> action;
};

// Managed listeners for the class filter and the collector.
class BaseListener : public script::Object, public IEventListener
{
public:
    void OnEvent(int32_t id, Args) override { g_Calls.push_back(std::string(Tag()) + ":" + std::to_string(id)); }
    virtual const char* Tag() { return "base"; }
};
class DerivedListener : public BaseListener
{
public:
    const char* Tag() override { return "derived"; }
};
class DeeperListener : public DerivedListener
{
public:
    const char* Tag() override { return "deeper"; }
};

void RegisterListeners(script::ImageBuilder& b)
{
    b.Class<BaseListener>("", "BaseListener")
        .Implements<IEventListener>()
        .VirtualMethod("OnEvent", &BaseListener::OnEvent);
    b.Class<DerivedListener>("", "DerivedListener").Parent<BaseListener>();
    b.Class<DeeperListener>("", "DeeperListener").Parent<DerivedListener>();
}

class ListenerSetTest : public game_test::GameTestWorld
{
protected:
    static void SetUpTestSuite() { UseTestImage(&RegisterListeners); }
    void SetUp() override
    {
        GameTestWorld::SetUp();
        g_Calls.clear();
    }
    std::string Calls()
    {
        std::string s;
        for (const std::string& c : g_Calls)
            s += (s.empty() ? "" : " ") + c;
        g_Calls.clear();
        return s;
    }
    Set set;
};

TEST_F(ListenerSetTest, AdditionsDuringADispatchWaitForTheNextOne)
{
    Probe a("a"), b("b");
    a.action = [&](int32_t id)
    {
        if (id == 1)
        {
            set.Add(&b);
            EXPECT_TRUE(set.Contains(&b)); // present at once
            set.Add(&a);                   // a member already: never doubled
        }
    };
    set.Add(&a);
    set.Add(&a);
    set.Dispatch(1, Args());
    EXPECT_EQ(Calls(), "a:1");
    set.Dispatch(2, Args());
    EXPECT_EQ(Calls(), "a:2 b:2");
    EXPECT_EQ(set.ActiveCount(), 2u);
}

TEST_F(ListenerSetTest, AListenerRemovedDuringADispatchIsNotCalledAgain)
{
    Probe a("a"), b("b"), c("c");
    a.action = [&](int32_t id)
    {
        if (id != 1)
            return;
        set.Remove(&c);
        set.Remove(&a);
        EXPECT_FALSE(set.Contains(&c)); // absent at once
        EXPECT_FALSE(set.Contains(&a));
    };
    set.Add(&a);
    set.Add(&b);
    set.Add(&c);
    set.Dispatch(1, Args());
    EXPECT_EQ(Calls(), "a:1 b:1"); // c's turn would have come later in the pass
    set.Dispatch(2, Args());
    EXPECT_EQ(Calls(), "b:2");
    set.Remove(&c); // in no list: nothing
    set.Remove(nullptr);
    EXPECT_EQ(set.ActiveCount(), 1u);
}

// The usual owner pattern: a callback unsubscribes another listener and
// destroys it at once. A later turn in the same pass must not reach it.
TEST_F(ListenerSetTest, AListenerRemovedAndDestroyedByAnEarlierOneIsNotReached)
{
    Probe a("a"), c("c");
    Probe* doomed = new Probe("doomed");
    a.action = [&](int32_t)
    {
        set.Remove(doomed);
        delete doomed;
        doomed = nullptr;
    };
    set.Add(&a);
    set.Add(doomed);
    set.Add(&c);
    set.Dispatch(1, Args());
    EXPECT_EQ(Calls(), "a:1 c:1");
    EXPECT_EQ(set.ActiveCount(), 2u);
}

TEST_F(ListenerSetTest, AForgottenListenerIsNotCalledEvenInTheRunningPass)
{
    Probe a("a"), b("b"), c("c");
    a.action = [&](int32_t id)
    {
        if (id != 1)
            return;
        set.Forget(&c);          // c is being destroyed
        set.Dispatch(9, Args()); // a nested pass skips it too
        EXPECT_FALSE(set.Contains(&c));
    };
    set.Add(&a);
    set.Add(&b);
    set.Add(&c);
    set.Dispatch(1, Args());
    EXPECT_EQ(Calls(), "a:1 a:9 b:9 b:1");
    set.Add(&c); // the same address may join again
    set.Dispatch(2, Args());
    EXPECT_EQ(Calls(), "a:2 b:2 c:2");
    set.Forget(&c); // outside a pass: as Remove
    set.Forget(nullptr);
    EXPECT_EQ(set.ActiveCount(), 2u);
}

TEST_F(ListenerSetTest, JoinAndLeaveWithinOneDispatch)
{
    Probe a("a"), added("added"), readded("readded");
    a.action = [&](int32_t id)
    {
        if (id != 1)
            return;
        set.Add(&added);
        set.Remove(&added); // withdrawn before it is ever called
        set.Remove(&readded);
        set.Add(&readded); // stays a member
    };
    set.Add(&a);
    set.Add(&readded);
    set.Dispatch(1, Args());
    EXPECT_EQ(Calls(), "a:1 readded:1");
    EXPECT_FALSE(set.Contains(&added));
    set.Dispatch(2, Args());
    EXPECT_EQ(Calls(), "a:2 readded:2");
}

TEST_F(ListenerSetTest, ThrowingAndNullListenersAreLoggedAndThePassGoesOn)
{
    Probe a("a"), thrower("thrower"), c("c");
    thrower.action = [](int32_t) { script::RaiseInvalidOperation("listener failed"); };
    set.Add(&a);
    set.Add(&thrower);
    set.Add(nullptr); // not checked on the way in
    set.Add(&c);
    for (int32_t id = 1; id <= 2; ++id)
    {
        game_test::Log().clear();
        set.Dispatch(id, Args());
        EXPECT_EQ(Calls(), "a:" + std::to_string(id) + " thrower:" + std::to_string(id) + " c:" + std::to_string(id));
        ASSERT_EQ(game_test::CountLog(4), 2) << "one per failing entry, per dispatch";
        EXPECT_EQ(game_test::Log()[0].text, "listener failed");
        EXPECT_EQ(game_test::ClassNameOf(game_test::Log()[0].exception), "System.InvalidOperationException");
        EXPECT_EQ(game_test::ClassNameOf(game_test::Log()[1].exception), "System.NullReferenceException");
    }
}

TEST_F(ListenerSetTest, ClearInACallbackEndsThePass)
{
    Probe a("a"), b("b"), c("c");
    b.action = [&](int32_t) { set.Clear(); };
    set.Add(&a);
    set.Add(&b);
    set.Add(&c);
    set.Dispatch(1, Args());
    EXPECT_EQ(Calls(), "a:1 b:1");
    EXPECT_EQ(set.ActiveCount(), 0u);
    set.Dispatch(2, Args()); // an empty set calls nothing
    EXPECT_EQ(Calls(), "");
}

// The single flag of the original design let an inner dispatch clear it, so
// the outer pass applied later changes at once and skipped or repeated
// listeners. With a depth every dispatch calls each listener once.
TEST_F(ListenerSetTest, NestedDispatchesCallEveryListenerOncePerDispatch)
{
    Probe a("a"), b("b"), c("c"), late("late");
    a.action = [&](int32_t id)
    {
        if (id != 1)
            return;
        set.Add(&late);
        set.Dispatch(10, Args()); // a listener posts again
        set.Remove(&b);           // after the inner dispatch: still deferred
        set.Add(&late);
    };
    b.action = [&](int32_t id)
    {
        if (id == 10)
            set.Remove(&c); // inside the inner pass: deferred to the outermost end
    };
    set.Add(&a);
    set.Add(&b);
    set.Add(&c);
    set.Dispatch(1, Args());
    EXPECT_EQ(Calls(), "a:1 a:10 b:10");
    set.Dispatch(2, Args());
    EXPECT_EQ(Calls(), "a:2 late:2");
}

TEST_F(ListenerSetTest, APendingAdditionRemovedOutsideADispatchIsNeverCalled)
{
    Probe a("a"), b("b");
    a.action = [&](int32_t id)
    {
        if (id == 1)
            set.Add(&b);
    };
    set.Add(&a);
    set.Dispatch(1, Args());
    set.Remove(&b);
    set.Dispatch(2, Args());
    EXPECT_EQ(Calls(), "a:1 a:2");
}

TEST_F(ListenerSetTest, RemoveOfTypeDropsStrictSubclassesOnly)
{
    script::Rooted<BaseListener> base = script::New<BaseListener>();
    script::Rooted<DerivedListener> derived = script::New<DerivedListener>();
    script::Rooted<DeeperListener> deeper = script::New<DeeperListener>();
    Probe plain("plain");
    set.Add(base.Get());
    set.Add(derived.Get());
    set.Add(&plain);
    set.Add(deeper.Get());
    set.RemoveOfType(TestClass("BaseListener"));
    set.Dispatch(1, Args());
    EXPECT_EQ(Calls(), "base:1 plain:1");

    // During a dispatch they are removals like any other: not called again.
    set.Add(derived.Get());
    plain.action = [&](int32_t) { set.RemoveOfType(TestClass("BaseListener")); };
    set.Dispatch(2, Args());
    EXPECT_EQ(Calls(), "base:2 plain:2");
    EXPECT_FALSE(set.Contains(derived.Get()));
}

TEST_F(ListenerSetTest, KeepsItsManagedListenersAlive)
{
    set.Add(script::New<DerivedListener>()); // nothing else refers to it
    script::Collect();
    set.Dispatch(1, Args());
    EXPECT_EQ(Calls(), "derived:1");
    set.Clear();
    size_t before = script::GCObjectCount();
    script::Collect();
    EXPECT_LT(script::GCObjectCount(), before);
}
} // namespace
