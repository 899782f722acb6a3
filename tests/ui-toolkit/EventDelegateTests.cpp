// The toolkit's event delegates on a probe component of a test image: one
// entry per method, the list walk (one-shots, entries added mid-pass,
// missing entries), a method name the target lacks (one warning, the list
// runs on), a failing callback, rebinding after a rename; and the event
// listener and forwarder on the fake unit scene.
#include <string>
#include <vector>

#include "engine-api/Behaviour.h"
#include "tests/support/game/FakeUnitScene.h"
#include "tests/ui-toolkit/ToolkitWorld.h"
#include "ui-toolkit/EventDelegate.h"
#include "ui-toolkit/UIEventListener.h"

namespace event_delegate_test
{
using namespace zz::ui;
using game_test::FakeUnitScene;
using ZazavEngine::GameObject;

std::vector<std::string> g_Calls;
DelegateList* g_List = nullptr; // the list a probe appends to while it runs

class DelegateProbe : public ZazavEngine::MonoBehaviour
{
public:
    void Ping() { g_Calls.push_back("ping"); }
    void Pong() { g_Calls.push_back("pong"); }
    void AppendPong()
    {
        g_Calls.push_back("append");
        EventDelegate::Add(g_List, EventDelegate::New(this, script::StringNew("Pong")));
    }
    void Fail()
    {
        g_Calls.push_back("fail");
        script::RaiseCorlib("System", "InvalidOperationException", "probe failed");
    }
    int32_t WithResult() { return 1; }
};

void RawCall()
{
    g_Calls.push_back("raw");
}

void RegisterProbe(script::ImageBuilder& image)
{
    using P = DelegateProbe;
    image.Class<DelegateProbe>("", "DelegateProbe")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Method("Ping", &P::Ping)
        .Method("Pong", &P::Pong)
        .Method("AppendPong", &P::AppendPong)
        .Method("Fail", &P::Fail)
        .Method("WithResult", &P::WithResult);
}

struct Message
{
    GameObject* target;
    std::string name;
    script::Object* value;
};
std::vector<Message> g_Sent;
void FakeSendMessage(GameObject* go, script::String* name, script::Object* value, ZazavEngine::SendMessageOptions)
{
    g_Sent.push_back({go, game_test::Utf8(name), value});
}
int32_t FakeEnabled(ZazavEngine::Behaviour*)
{
    return 1;
}

class EventDelegateTest : public ui_test::ToolkitWorld
{
protected:
    static void SetUpTestSuite() { UseTestImage(&RegisterProbe); }
    void SetUp() override
    {
        ToolkitWorld::SetUp();
        FakeUnitScene::Install(&keep);
        script::AddInternalCall(
            "ZazavEngine.GameObject::SendMessage(System.String,System.Object,ZazavEngine.SendMessageOptions)",
            &FakeSendMessage);
        script::AddInternalCall("ZazavEngine.Behaviour::get_enabled()", &FakeEnabled);
        g_Calls.clear();
        g_Sent.clear();
        list = DelegateList::New();
        keep.emplace_back(list);
        g_List = list;
    }
    void TearDown() override
    {
        g_List = nullptr;
        ToolkitWorld::TearDown();
    }
    std::string Calls() const
    {
        std::string out;
        for (const std::string& c : g_Calls)
            out += (out.empty() ? "" : " ") + c;
        return out;
    }
    EventDelegate* Entry(DelegateProbe* p, const char* method)
    {
        return EventDelegate::New(p, script::StringNew(method));
    }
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
    ASSERT_EQ(list->get_Count(), 2);
    EXPECT_EQ(game_test::Utf8(list->get_Item(0)->ToString()), "DelegateProbe/Ping");
    EXPECT_FALSE(list->get_Item(0)->mRawDelegate);
    EXPECT_TRUE(list->get_Item(1)->mRawDelegate);
    EXPECT_EQ(list->get_Item(0)->GetHashCode(), list->get_Item(1)->GetHashCode());

    EventDelegate::Execute(list);
    EXPECT_EQ(Calls(), "ping raw");
    EXPECT_TRUE(EventDelegate::Remove(list, raw));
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
    list->Add(nullptr);
    EventDelegate::Add(list, Entry(probe, "AppendPong"));
    EventDelegate::Execute(list);
    EXPECT_EQ(Calls(), "ping append pong"); // Pong was appended after the running entry
    ASSERT_EQ(list->get_Count(), 3);        // the one-shot is gone
    g_Calls.clear();
    EventDelegate::Execute(list);
    EXPECT_EQ(Calls(), "append pong"); // Pong is there once already: not added again
    EXPECT_EQ(list->get_Count(), 3);
    EXPECT_TRUE(EventDelegate::IsValid(list));

    EventDelegate::Set(list, EventDelegate::NewCallback(&RawCall));
    ASSERT_EQ(list->get_Count(), 1);
    g_Calls.clear();
    EventDelegate::Execute(list);
    EXPECT_EQ(Calls(), "raw");
}

TEST_F(EventDelegateTest, ABadEntryIsInvalidWithOneWarningAndTheListRunsOn)
{
    auto* probe = Live<DelegateProbe>();
    EventDelegate::Add(list, Entry(probe, "Ping"));
    EventDelegate* missing = Entry(probe, "NoSuchMethod");
    list->Add(missing);
    list->Add(Entry(probe, "WithResult")); // not a parameterless void method
    list->Add(Entry(probe, "Fail"));
    list->Add(Entry(probe, ""));
    EventDelegate::Add(list, Entry(probe, "Pong"));
    EXPECT_TRUE(missing->get_isValid()); // not known before the first bind

    EventDelegate::Execute(list);
    EventDelegate::Execute(list);
    EXPECT_EQ(Calls(), "ping fail pong ping fail pong");
    EXPECT_FALSE(missing->get_isValid());
    EXPECT_EQ(Warnings(), 2); // one per bad name, not per pass
    EXPECT_EQ(game_test::CountLog(4), 2); // the failing callback, each pass
    EXPECT_FALSE(list->get_Item(4)->get_isValid()); // empty method name
    EXPECT_EQ(game_test::Utf8(list->get_Item(4)->ToString()), "DelegateProbe/[delegate]");

    // Renaming binds the new method on the next call.
    missing->set_methodName(script::StringNew("Pong"));
    EXPECT_TRUE(missing->get_isValid());
    g_Calls.clear();
    EXPECT_TRUE(missing->Execute());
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
    EXPECT_TRUE(entry->Equals(EventDelegate::NewCallback(a, "Ping")));
    EXPECT_FALSE(entry->Equals(EventDelegate::NewCallback(b, "Ping")));
    EXPECT_FALSE(entry->Equals(script::StringNew("Ping")));
    EXPECT_FALSE(entry->Equals(nullptr));
    entry->Clear();
    EXPECT_TRUE(entry->Equals(nullptr));
    EXPECT_EQ(game_test::Utf8(entry->ToString()), "");
    EXPECT_FALSE(entry->Execute());
    EXPECT_FALSE(entry->get_isEnabled());
    // A destroyed target counts as absent.
    EventDelegate* gone = Entry(b, "Ping");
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
    g_Heard.push_back("drag " + std::to_string(int(d.x)) + "," + std::to_string(int(d.y)));
}

TEST_F(EventDelegateTest, AListenerIsAddedOnceAndCallsItsCallbacks)
{
    g_Heard.clear();
    GameObject* go = FakeUnitScene::NewObject("Swatch");
    UIEventListener* listener = UIEventListener::Get(go);
    ASSERT_NE(listener, nullptr);
    EXPECT_EQ(UIEventListener::Get(go), listener);
    EXPECT_EQ(FakeUnitScene::components[go].size(), 2u); // the transform and one listener

    listener->OnPress(true); // no callback yet: nothing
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
    forward->OnClick(); // no target
    EXPECT_TRUE(g_Sent.empty());
    forward->target = other;
    forward->OnClick();
    forward->OnPress(true); // not flagged
    forward->onPress = true;
    forward->onScroll = true;
    forward->OnPress(true);
    forward->OnScroll(2.5f);
    ASSERT_EQ(g_Sent.size(), 3u);
    EXPECT_EQ(g_Sent[0].name, "OnClick");
    EXPECT_EQ(g_Sent[0].value, nullptr);
    EXPECT_EQ(g_Sent[1].name, "OnPress");
    EXPECT_TRUE(*static_cast<bool*>(script::Unbox(g_Sent[1].value)));
    EXPECT_EQ(g_Sent[2].name, "OnScroll");
    EXPECT_FLOAT_EQ(*static_cast<float*>(script::Unbox(g_Sent[2].value)), 2.5f);
    EXPECT_EQ(g_Sent[2].target, other);
    FakeUnitScene::Destroy(other);
    forward->OnClick();
    EXPECT_EQ(g_Sent.size(), 3u);
}
} // namespace event_delegate_test
