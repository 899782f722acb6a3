// The toolkit's event delegates on a probe component of a test image: one
// entry per method, the list walk (one-shots, entries added mid-pass,
// missing entries), a method name the target lacks (one warning, the list
// runs on), a failing callback, rebinding after a rename; and the event
// listener and forwarder on the fake unit scene.
#include <string>
#include <vector>

#include "tests/ui-toolkit/EventWorld.h"
#include "ui-toolkit/EventDelegate.h"
#include "ui-toolkit/UIEventListener.h"

namespace event_delegate_test
{
using namespace zz::ui;
using game_test::FakeUnitScene;
using ui_test::DelegateProbe;
using ui_test::EventFakes;
using ZazavEngine::GameObject;

// A free function, so the delegates built from it have no component as target. It writes to the
// same record as the probe's methods, which lets one string from Calls() show the order across
// both kinds.
void RawCall()
{
    EventFakes::calls.push_back("raw");
}

class EventDelegateTest : public ui_test::EventWorld
{
protected:
    void SetUp() override
    {
        // The base goes first because it sets EventFakes::appendList to null; run later, it would
        // wipe the assignment made below.
        EventWorld::SetUp();
        list = DelegateList::New();
        keep.emplace_back(list);
        // DelegateProbe::AppendPong adds to this pointer. Sharing the fixture's own list is what
        // makes the list grow while Execute is walking it.
        EventFakes::appendList = list;
    }
    static std::string Calls() { return EventFakes::Calls(); }
    EventDelegate* Entry(DelegateProbe* p, const char* method)
    {
        return EventDelegate::New(p, script::StringNew(method));
    }
    // Counts log entries of kind 2. Failing callbacks are counted under 4, so a test can check the
    // two separately.
    int Warnings() const { return game_test::CountLog(2); }
    DelegateList* list = nullptr;
};

TEST_F(EventDelegateTest, OneEntryPerMethodAndPerRawCallback)
{
    auto* probe = Live<DelegateProbe>();
    script::Delegate* ping = EventDelegate::NewCallback(probe, "Ping");
    ASSERT_NE(ping, nullptr);
    EventDelegate::Add(list, ping);
    EventDelegate::Add(list, EventDelegate::NewCallback(probe, "Ping")); // another delegate, same method
    EventDelegate::Add(list, Entry(probe, "Ping"));
    script::Delegate* raw = EventDelegate::NewCallback(&RawCall);
    EventDelegate::Add(list, raw);
    EventDelegate::Add(list, EventDelegate::NewCallback(&RawCall));
    // Five adds leave two entries: the three for Ping fall together, whether they came as a
    // delegate or as an entry, and so do the two for RawCall.
    ASSERT_EQ(list->get_Count(), 2);
    EXPECT_EQ(game_test::Utf8(list->get_Item(0)->ToString()), "DelegateProbe/Ping");
    EXPECT_FALSE(list->get_Item(0)->mRawDelegate);
    EXPECT_TRUE(list->get_Item(1)->mRawDelegate);
    // The hash is the same for two entries that differ, so it can't tell entries apart; that is
    // left to Equals.
    EXPECT_EQ(list->get_Item(0)->GetHashCode(), list->get_Item(1)->GetHashCode());

    EventDelegate::Execute(list);
    EXPECT_EQ(Calls(), "ping raw");
    EXPECT_TRUE(EventDelegate::Remove(list, raw));
    // The first Remove took the entry out, so the second finds no match and reports false instead
    // of failing.
    EXPECT_FALSE(EventDelegate::Remove(list, raw));
    EXPECT_EQ(list->get_Count(), 1);

    // Copy-adding a raw entry keeps neither target nor name: an invalid entry.
    EventDelegate* rawEntry = EventDelegate::New(raw);
    EventDelegate::Add(list, rawEntry);
    ASSERT_EQ(list->get_Count(), 2);
    EXPECT_FALSE(list->get_Item(1)->get_isValid());
    EXPECT_TRUE(list->get_Item(1)->Equals(nullptr));

    // A missing list: the adders warn, the others do nothing.
    EventDelegate::Add(nullptr, ping);
    EXPECT_EQ(Warnings(), 1);
    EventDelegate::Execute(nullptr);
    EXPECT_FALSE(EventDelegate::IsValid(nullptr));
    EXPECT_FALSE(EventDelegate::Remove(nullptr, ping));
}

TEST_F(EventDelegateTest, TheWalkRunsOneShotsOnceAndEntriesAddedDuringIt)
{
    auto* probe = Live<DelegateProbe>();
    EventDelegate::Add(list, Entry(probe, "Ping"), true);
    // A null slot in the middle: the walk has to step over it and still reach AppendPong.
    list->Add(nullptr);
    EventDelegate::Add(list, Entry(probe, "AppendPong"));
    EventDelegate::Execute(list);
    EXPECT_EQ(Calls(), "ping append pong"); // Pong was appended after the running entry
    // Three entries at the start, minus the one-shot Ping, plus the appended Pong, gives three
    // again. The null slot stays and is counted.
    ASSERT_EQ(list->get_Count(), 3);        // the one-shot is gone
    EventFakes::calls.clear();
    EventDelegate::Execute(list);
    EXPECT_EQ(Calls(), "append pong"); // Pong is there once already: not added again
    EXPECT_EQ(list->get_Count(), 3);
    // The null slot still in the list does not make the list as a whole invalid.
    EXPECT_TRUE(EventDelegate::IsValid(list));

    // Set replaces the whole contents: the three entries give way to this single one.
    EventDelegate::Set(list, EventDelegate::NewCallback(&RawCall));
    ASSERT_EQ(list->get_Count(), 1);
    EventFakes::calls.clear();
    EventDelegate::Execute(list);
    EXPECT_EQ(Calls(), "raw");
}

TEST_F(EventDelegateTest, ABadEntryIsInvalidWithOneWarningAndTheListRunsOn)
{
    auto* probe = Live<DelegateProbe>();
    EventDelegate::Add(list, Entry(probe, "Ping"));
    EventDelegate* missing = Entry(probe, "NoSuchMethod");
    // Added straight to the list rather than through EventDelegate::Add, so the list holds this
    // very object and the checks on `missing` below see what Execute did to it.
    list->Add(missing);
    list->Add(Entry(probe, "WithResult")); // not a parameterless void method
    list->Add(Entry(probe, "Fail"));
    list->Add(Entry(probe, ""));
    EventDelegate::Add(list, Entry(probe, "Pong"));
    // Validity is optimistic until a bind has been tried: a target and a non-empty name are
    // enough. Execute makes the first attempt, and after it the same question gets false.
    EXPECT_TRUE(missing->get_isValid()); // not known before the first bind

    EventDelegate::Execute(list);
    EventDelegate::Execute(list);
    // Of the six entries, NoSuchMethod, WithResult and the empty name leave no trace, while Pong
    // still runs after Fail has raised. Two passes give the three words twice.
    EXPECT_EQ(Calls(), "ping fail pong ping fail pong");
    EXPECT_FALSE(missing->get_isValid());
    // The two are NoSuchMethod and WithResult. The empty name adds no warning.
    EXPECT_EQ(Warnings(), 2); // one per bad name, not per pass
    EXPECT_EQ(game_test::CountLog(4), 2); // the failing callback, each pass
    EXPECT_FALSE(list->get_Item(4)->get_isValid()); // empty method name
    EXPECT_EQ(game_test::Utf8(list->get_Item(4)->ToString()), "DelegateProbe/[delegate]");

    // Renaming binds the new method on the next call.
    missing->set_methodName(script::StringNew("Pong"));
    // Setting the name discards the failed bind, so the entry counts as valid again before
    // anything has been called.
    EXPECT_TRUE(missing->get_isValid());
    EventFakes::calls.clear();
    EXPECT_TRUE(missing->Execute());
    // This time the entry has a working bind to Pong. The rename must drop that too, or the second
    // call would record "pong" again.
    missing->set_methodName(script::StringNew("Ping"));
    EXPECT_TRUE(missing->Execute());
    EXPECT_EQ(Calls(), "pong ping");
    EXPECT_TRUE(missing->get_isEnabled());
}

TEST_F(EventDelegateTest, EqualityFollowsTargetAndName)
{
    auto* a = Live<DelegateProbe>();
    auto* b = Live<DelegateProbe>();
    EventDelegate* entry = Entry(a, "Ping");
    EXPECT_TRUE(entry->Equals(Entry(a, "Ping")));
    EXPECT_FALSE(entry->Equals(Entry(b, "Ping")));
    EXPECT_FALSE(entry->Equals(Entry(a, "Pong")));
    // An entry can be compared directly with a delegate; target and method decide, as between two
    // entries.
    EXPECT_TRUE(entry->Equals(EventDelegate::NewCallback(a, "Ping")));
    EXPECT_FALSE(entry->Equals(EventDelegate::NewCallback(b, "Ping")));
    EXPECT_FALSE(entry->Equals(script::StringNew("Ping")));
    EXPECT_FALSE(entry->Equals(nullptr));
    // Clearing leaves an entry that equals null, prints as an empty string and refuses to execute,
    // though the object itself still exists.
    entry->Clear();
    EXPECT_TRUE(entry->Equals(nullptr));
    EXPECT_EQ(game_test::Utf8(entry->ToString()), "");
    EXPECT_FALSE(entry->Execute());
    EXPECT_FALSE(entry->get_isEnabled());
    // A destroyed target counts as absent.
    EventDelegate* gone = Entry(b, "Ping");
    // The entry keeps its target and name; the destruction alone turns it invalid, and Execute
    // returns false instead of calling into the dead component.
    FakeUnitScene::Destroy(b);
    EXPECT_FALSE(gone->get_isValid());
    EXPECT_FALSE(gone->Execute());
}

// --- listener and forwarder ---------------------------------------------------

std::vector<std::string> g_Heard;
void HeardPress(GameObject* go, bool pressed)
{
    g_Heard.push_back(FakeUnitScene::names[go] + (pressed ? " pressed" : " released"));
}
void HeardClick(GameObject* go)
{
    g_Heard.push_back(FakeUnitScene::names[go] + " clicked");
}
void HeardDrag(GameObject*, ZazavEngine::Vector2 d)
{
    // The casts cut off fractions, so the expected text holds whole numbers only.
    g_Heard.push_back("drag " + std::to_string(int(d.x)) + "," + std::to_string(int(d.y)));
}

TEST_F(EventDelegateTest, AListenerIsAddedOnceAndCallsItsCallbacks)
{
    // The fixture's SetUp doesn't touch this file-level vector, so it is emptied here before the
    // count is checked.
    g_Heard.clear();
    GameObject* go = FakeUnitScene::NewObject("Swatch");
    UIEventListener* listener = UIEventListener::Get(go);
    ASSERT_NE(listener, nullptr);
    EXPECT_EQ(UIEventListener::Get(go), listener);
    EXPECT_EQ(FakeUnitScene::components[go].size(), 2u); // the transform and one listener

    listener->OnPress(true); // no callback yet: nothing
    // The cast to const void* removes the compiler's check, so the function's parameters must fit
    // the delegate type by hand: HeardPress takes an object and a bool, for s_BoolDelegate.
    listener->onPress = script::DelegateFromFunctionPointer(UIEventListener::s_BoolDelegate,
                                                            reinterpret_cast<const void*>(&HeardPress));
    listener->onClick = script::DelegateFromFunctionPointer(UIEventListener::s_VoidDelegate,
                                                            reinterpret_cast<const void*>(&HeardClick));
    listener->onDrag = script::DelegateFromFunctionPointer(UIEventListener::s_VectorDelegate,
                                                           reinterpret_cast<const void*>(&HeardDrag));
    listener->OnPress(true);
    listener->OnPress(false);
    listener->OnClick();
    listener->OnDrag({40, -3});
    listener->OnSelect(true);
    // Two presses, one click and one drag. The OnPress before the callback was set and the
    // OnSelect without one add nothing.
    ASSERT_EQ(g_Heard.size(), 4u);
    EXPECT_EQ(g_Heard[0], "Swatch pressed");
    EXPECT_EQ(g_Heard[1], "Swatch released");
    EXPECT_EQ(g_Heard[2], "Swatch clicked");
    EXPECT_EQ(g_Heard[3], "drag 40,-3");
}

TEST_F(EventDelegateTest, TheForwarderSendsOnlyFlaggedMessagesToALiveTarget)
{
    GameObject* self = FakeUnitScene::NewObject("Source");
    GameObject* other = FakeUnitScene::NewObject("Target");
    auto* forward = FakeUnitScene::Add<UIForwardEvents>(self);
    forward->onClick = true;
    // The flag alone is not enough: with no target set, nothing may be sent.
    forward->OnClick(); // no target
    EXPECT_TRUE(EventFakes::sent.empty());
    forward->target = other;
    forward->OnClick();
    forward->OnPress(true); // not flagged
    forward->onPress = true;
    forward->onScroll = true;
    forward->OnPress(true);
    forward->OnScroll(2.5f);
    // Counts the click, press and scroll made with both flag and target in place. FakeSendMessage
    // records a message before it looks for a receiver, so the target needs no component that
    // handles it.
    ASSERT_EQ(EventFakes::sent.size(), 3u);
    EXPECT_EQ(EventFakes::sent[0].name, "OnClick");
    EXPECT_EQ(EventFakes::sent[0].value, nullptr);
    EXPECT_EQ(EventFakes::sent[1].name, "OnPress");
    // The argument travels as a boxed object, so it must be unboxed to the exact type the
    // forwarder put in.
    EXPECT_TRUE(*static_cast<bool*>(script::Unbox(EventFakes::sent[1].value)));
    EXPECT_EQ(EventFakes::sent[2].name, "OnScroll");
    EXPECT_FLOAT_EQ(*static_cast<float*>(script::Unbox(EventFakes::sent[2].value)), 2.5f);
    EXPECT_EQ(EventFakes::sent[2].target, other);
    // The click flag and target field stay set, so the unchanged count shows that the forwarder
    // itself checks whether the target is alive.
    FakeUnitScene::Destroy(other);
    forward->OnClick();
    EXPECT_EQ(EventFakes::sent.size(), 3u);
}
} // namespace event_delegate_test
