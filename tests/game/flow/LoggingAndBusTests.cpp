// Game logging, the event journal and the event bus: who hears what while
// listeners join and leave, errors, sources of the name channel, the class
// filter, names and ids, reset, and the unnamed-id mend.

#include <string>
#include <vector>

#include "engine-api/GameObject.h"
#include "game/flow/EventBus.h"
#include "game/flow/GameDebug.h"
#include "game/flow/GameTime.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "tests/game/flow/FlowWorld.h"

namespace
{
using namespace zz::game;
using game_test::Log;
using Args = script::ArrayOf<script::Object*>;

// Collects what listeners hear as short strings in call order, so a test can compare one line of
// text with the expected deliveries. Recorders write "tag:id" for the id channel and "tag@name"
// for the name channel, with "+go" when a source object came along; Heard joins and empties the
// list. The fixture registers the recorder classes with the script runtime once per suite and
// clears the list before each test. The journal and delegate tests keep their own globals, because
// they are called through plain function pointers.
std::vector<std::string> g_Heard;

// A listener on both channels, with an optional action per event.
class Recorder : public script::Object, public IEventListener, public INamedEventListener
{
public:
    const char* tag = "r";
    void (*action)(Recorder* self, int32_t id) = nullptr;
    void OnEvent(int32_t id, Args) override
    {
        // Recorded before the action runs, so a listener that throws or changes the bus still
        // shows as called.
        g_Heard.push_back(std::string(tag) + ":" + std::to_string(id));
        if (action != nullptr)
            action(this, id);
    }
    void OnNamedEvent(script::String* name, ZazavEngine::GameObject* source) override
    {
        g_Heard.push_back(std::string(tag) + "@" + game_test::Utf8(name) + (source != nullptr ? "+go" : ""));
    }
};
// Adds nothing to its parent; it exists so that the type filter has a subclass to find.
class BattleRecorder : public Recorder
{
};

void RegisterRecorders(script::ImageBuilder& b)
{
    // The runtime knows only what is declared here: the interfaces, the methods behind them and,
    // below, the parent link that makes BattleRecorder a subclass.
    b.Class<Recorder>("", "Recorder")
        .Implements<IEventListener>()
        .Implements<INamedEventListener>()
        .VirtualMethod("OnEvent", &Recorder::OnEvent)
        .VirtualMethod("OnNamedEvent", &Recorder::OnNamedEvent);
    b.Class<BattleRecorder>("", "BattleRecorder").Parent<Recorder>();
}

class BusTest : public flow_test::FlowWorld
{
protected:
    // GoogleTest calls this once, before the first SetUp of the suite.
    static void SetUpTestSuite() { UseTestImage(&RegisterRecorders); }
    void SetUp() override
    {
        FlowWorld::SetUp();
        g_Heard.clear();
    }
    template <class T = Recorder> T* NewRecorder(const char* tag)
    {
        T* r = script::New<T>();
        r->tag = tag;
        return r;
    }
    // Empties the list as it reads, so each check covers only what was heard since the previous
    // one.
    std::string Heard()
    {
        std::string s;
        for (const std::string& h : g_Heard)
            s += (s.empty() ? "" : " ") + h;
        g_Heard.clear();
        return s;
    }
    // Looked up on each use, because Reset replaces the instance and a stored pointer would miss
    // the new one.
    EventBus* bus() { return EventBus::get_Instance(); }
};

TEST_F(BusTest, EachLogOperationReachesItsEngineLevel)
{
    script::String* m = script::StringNew("m");
    GameDebug::Log(m);
    GameDebug::Log(m, nullptr);
    GameDebug::LogWarning(m);
    GameDebug::LogWarningWithContext(m, nullptr);
    GameDebug::LogError(m);
    GameDebug::LogError(m, nullptr);
    GameDebug::LogWarning(static_cast<script::Object*>(nullptr)); // passed on unchanged: the engine prints its text
    script::Exception* e = static_cast<script::Exception*>(
        script::ExceptionFromName(script::GetCorlib(), "System", "InvalidOperationException", "boom"));
    GameDebug::LogException(e);
    DebugHelper::LogException(e);
    std::vector<int32_t> types;
    for (const game_test::LogEntry& entry : Log())
        types.push_back(entry.type);
    // Levels in call order: 3 for plain logs, 2 for warnings, 0 for errors and 4 for exceptions.
    // The seventh entry is the null warning, and the last is the exception sent through
    // DebugHelper.
    EXPECT_EQ(types, (std::vector<int32_t>{3, 3, 2, 2, 0, 0, 2, 4, 4}));
    EXPECT_EQ(Log()[0].text, "m");
    EXPECT_EQ(Log()[6].text, "Null");
    EXPECT_EQ(Log()[8].exception, e);
    EXPECT_FALSE(GameDebug::IsDebugBuild()); // no build settings in this world
    // Nothing is checked after these two calls; the test only needs them to return.
    GameDebug::DrawRay({0, 0, 0}, {1, 0, 0}, {1, 0, 0, 1});
    GameDebug::Break();
}

std::vector<int32_t> g_Journal;
void Journal(EventJournalEntry* entry)
{
    g_Journal.push_back(entry->code);
}
// Multiplies by ten so that the two subscribers can be told apart: code 7 gives 7 from Journal and
// 70 from this one.
void JournalTwice(EventJournalEntry* entry)
{
    g_Journal.push_back(entry->code * 10);
}

TEST_F(BusTest, TheJournalRecordsAndCallsItsSubscribersInOrder)
{
    g_Journal.clear();
    GameTime::ResetAll();
    // Two advances after the reset give the tick of 2 expected below; the frames that follow do
    // not add to it.
    GameTime::GetSimTime().Advance();
    GameTime::GetSimTime().Advance();
    // SetUp has already run two frames, of 0 and 0.02 seconds. Three more of 0.5 make frame 5 and
    // a real time of 1.52, counted from the manager's start and not from the clock's initial 100.
    Frames(3, 0.5);
    EventJournal::Subscribe(&Journal);
    EventJournal::Subscribe(&JournalTwice);
    EventJournal::Subscribe(&Journal); // once only
    script::String* payload = script::StringNew("p");
    EventJournal::Record(7, payload);
    // Leaves Journal as the only subscriber, so code 8 is heard once and no 80 appears.
    EventJournal::Unsubscribe(&JournalTwice);
    EventJournal::Record(8, nullptr);
    // The journal is static, so the subscriber is taken off again before the test ends. The second
    // Subscribe of Journal was ignored, so one removal is enough.
    EventJournal::Unsubscribe(&Journal);
    EXPECT_EQ(g_Journal, (std::vector<int32_t>{7, 70, 8}));
    script::List<EventJournalEntry*>* entries = EventJournal::Entries();
    ASSERT_EQ(entries->get_Count(), 2);
    EventJournalEntry* first = entries->get_Item(0);
    EXPECT_EQ(first->code, 7);
    EXPECT_EQ(first->payload, payload);
    EXPECT_EQ(first->tick, 2);
    EXPECT_EQ(first->frame, 5);
    EXPECT_FLOAT_EQ(first->realTime, 1.52f);
}

// A listener removed during a post may be gone by the time its turn comes
// (its owner destroyed it), so it is not called; one added waits for the
// next post.
TEST_F(BusTest, ListenersAddedDuringAPostWaitForTheNextOneAndRemovedOnesAreNotCalled)
{
    Recorder* a = NewRecorder("a");
    Recorder* b = NewRecorder("b");
    // Static because the action is a plain function pointer: a lambda converts to one only if it
    // captures nothing, so it cannot reach the test's locals.
    static Recorder* s_Late;
    static Recorder* s_Gone;
    s_Late = NewRecorder("late");
    s_Gone = b;
    a->action = [](Recorder*, int32_t id)
    {
        // Acts on the first post only; the second one then shows the listener list as the first
        // left it.
        if (id != 500)
            return;
        EventBus::get_Instance()->AddListener(s_Late);
        // The list itself changes at once, even in the middle of a post; only the calls of the
        // running post differ.
        EXPECT_TRUE(EventBus::get_Instance()->HasListener(s_Late));
        EventBus::get_Instance()->RemoveListener(s_Gone);
        EXPECT_FALSE(EventBus::get_Instance()->HasListener(s_Gone));
    };
    bus()->AddListener(a);
    bus()->AddListener(b);
    // b is removed before its turn and the late one joins too late, so a alone hears 500.
    bus()->Post(500, EventBus::EmptyArgs());
    EXPECT_EQ(Heard(), "a:500");
    bus()->Post(501, EventBus::EmptyArgs());
    EXPECT_EQ(Heard(), "a:501 late:501");
}

TEST_F(BusTest, AThrowingListenerIsLoggedOncePerEventAndTheOthersGoOn)
{
    Recorder* a = NewRecorder("a");
    Recorder* bad = NewRecorder("bad");
    Recorder* c = NewRecorder("c");
    // Raises on both events, so two posts must leave two logged exceptions, and c, which comes
    // after it, must still hear both.
    bad->action = [](Recorder*, int32_t) { script::RaiseInvalidOperation("listener broke"); };
    bus()->AddListener(a);
    bus()->AddListener(bad);
    bus()->AddListener(c);
    bus()->Post(10, EventBus::EmptyArgs());
    bus()->Post(26, EventBus::EmptyArgs());
    EXPECT_EQ(Heard(), "a:10 bad:10 c:10 a:26 bad:26 c:26");
    EXPECT_EQ(game_test::CountLog(4), 2); // through DebugHelper.LogException
    EXPECT_EQ(Log()[0].text, "listener broke");
}

TEST_F(BusTest, NameListenersGetTheSourceOnlyWhenTheFirstArgumentIsAGameObject)
{
    Recorder* named = NewRecorder("n");
    bus()->AddNamedListener(named);
    EXPECT_TRUE(bus()->HasNamedListener(named));
    ZazavEngine::GameObject* go = script::New<ZazavEngine::GameObject>();
    // The second element stays null; only the first decides whether a source is passed on.
    Args withObject = Args::New(2);
    withObject[0] = go;
    Args withText = Args::New(1);
    withText[0] = script::StringNew("not a game object");
    // Four kinds of arguments: no array at all, an empty one, one starting with a string and one
    // starting with a game object. Only the last gives a source, and the missing array must not
    // fail.
    bus()->Post(304, Args());
    bus()->Post(304, EventBus::EmptyArgs());
    bus()->Post(304, withText);
    bus()->Post(GameEventId::RoundStarted, withObject);
    EXPECT_EQ(Heard(), "n@RoundStarted n@RoundStarted n@RoundStarted n@RoundStarted+go");
    // Posting by name takes the source directly, so no argument array is examined, and the name
    // need not belong to a known id.
    bus()->PostNamed(script::StringNew("Custom"), go);
    EXPECT_EQ(Heard(), "n@Custom+go");
}

// An id from scene data that is no member used to throw after the id
// listeners ran and skip the name listeners; now it warns and goes on.
TEST_F(BusTest, AnIdWithoutANameSkipsTheNameListenersWithOneWarning)
{
    Recorder* both = NewRecorder("x");
    bus()->AddListener(both);
    bus()->AddNamedListener(both);
    // The id channel is served before the name is looked up, so the recorder hears the id once and
    // nothing by name.
    bus()->Post(123456, EventBus::EmptyArgs());
    EXPECT_EQ(Heard(), "x:123456");
    ASSERT_EQ(game_test::CountLog(2), 1);
    EXPECT_EQ(Log()[0].text, std::string(EventBus::kUnnamedEventWarning) + "123456");
}

TEST_F(BusTest, RemoveListenersOfTypeKeepsTheClassItselfAndDropsItsSubclasses)
{
    Recorder* plain = NewRecorder("plain");
    BattleRecorder* battle = NewRecorder<BattleRecorder>("battle");
    bus()->AddListener(plain);
    bus()->AddListener(battle);
    // The type passed in is Recorder, which is exactly the class of the listener that stays; only
    // classes derived from it are removed.
    bus()->RemoveListenersOfType(script::ClassGetSystemType(TestClass("Recorder")));
    EXPECT_TRUE(bus()->HasListener(plain));
    EXPECT_FALSE(bus()->HasListener(battle));
    bus()->Post(5, EventBus::EmptyArgs());
    EXPECT_EQ(Heard(), "plain:5");
}

TEST_F(BusTest, NamesAndIds)
{
    // Read before the first lookup, so the difference counts just the builds of this test. Three
    // lookups, two of them misses, may add only one.
    int32_t builds = EventBus::NameTableBuilds();
    EXPECT_EQ(EventBus::IdFromName(script::StringNew("RoundStarted")), 304);
    EXPECT_EQ(EventBus::IdFromName(script::StringNew("roundstarted")), -1); // ordinal
    EXPECT_EQ(EventBus::IdFromName(script::StringNew("NoSuchEvent")), -1);
    EXPECT_EQ(EventBus::NameTableBuilds(), builds + 1); // built once
    // A null name raises an exception, unlike an unknown one, which gives -1.
    EXPECT_EQ(game_test::ClassNameOf(game_test::Raised([] { EventBus::IdFromName(nullptr); })),
              "System.ArgumentNullException");
    EXPECT_EQ(game_test::Utf8(bus()->NameOf(1108)), "HudCount0");
    // Both calls return the same array, so callers share one empty instance.
    EXPECT_EQ(EventBus::EmptyArgs().Get(), EventBus::EmptyArgs().Get());
    // Every name is unique and maps back to its id.
    for (int32_t id : {5, 10, 100, 2501, 9802})
        EXPECT_EQ(EventBus::IdFromName(bus()->NameOf(id)), id);
}

TEST_F(BusTest, ResetDropsEveryRegistration)
{
    Recorder* a = NewRecorder("a");
    // Kept to show that Reset puts a new bus in place and does not merely empty the old one.
    EventBus* old = bus();
    old->AddListener(a);
    old->AddNamedListener(a);
    EventBus::Reset();
    EXPECT_NE(bus(), old);
    EXPECT_FALSE(bus()->HasListener(a));
    EXPECT_FALSE(bus()->HasNamedListener(a));
    bus()->Post(5, EventBus::EmptyArgs());
    EXPECT_EQ(Heard(), "");
}

int g_Callbacks = 0;
// A free function, because the delegate below is built from a raw function pointer.
void CountCallback()
{
    ++g_Callbacks;
}

TEST_F(BusTest, PerFrameDelegates)
{
    g_Callbacks = 0;
    script::Class* busCallback = GameClass("BusCallback");
    ASSERT_NE(busCallback, nullptr);
    script::Delegate* d =
        script::DelegateFromFunctionPointer(busCallback, reinterpret_cast<const void*>(&CountCallback));
    bus()->AddDelegate(d);
    // Adding the same delegate twice must count once and the null must be skipped, so one round of
    // calls raises the counter to 1.
    bus()->AddDelegate(d);
    bus()->AddDelegate(nullptr);
    script::Collect(); // the bus keeps its delegates alive
    bus()->InvokeDelegates();
    EXPECT_EQ(g_Callbacks, 1);
    // One removal is enough although the delegate was added twice; the counter then stays at 1.
    bus()->RemoveDelegate(d);
    bus()->InvokeDelegates();
    EXPECT_EQ(g_Callbacks, 1);
}
} // namespace
