// The analytics tracker: when it sends, what the parameters hold (static
// values, member paths, destroyed targets, renamed parameters) and what a
// broken configuration raises. A small stand-in for the analytics service
// records the sends.

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine-api/AnalyticsTracker.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "tests/engine-api/EngineApiFixture.h"

namespace
{
using engine_api_test::ClassNameOf;
using engine_api_test::Raised;
using engine_api_test::Utf8;
using ZazavEngine::Analytics::AnalyticsTracker;
using ZazavEngine::Analytics::ParameterDictionary;
using ZazavEngine::Analytics::TrackedField;
using ZazavEngine::Analytics::TrackedPropertyList;
using ZazavEngine::Analytics::TrackerTrigger;

// One recorded send, held as plain UTF-8 text rather than script objects. Tests compare whole
// maps, so a missing or an extra parameter fails as surely as a wrong value.
struct Sent
{
    std::string name;
    std::map<std::string, std::string> parameters;
};
// Sends in call order, so an index names a send: g_Sent[1] is the second since the last clear.
// SetUp empties it, and loops that count sends clear it themselves.
std::vector<Sent> g_Sent;

// Stands in for ZazavEngine.Analytics.AnalyticsService until it lands.
class FakeAnalyticsService : public script::Object
{
public:
    static int32_t SendCustomEvent(script::String* name, script::Object* parameters)
    {
        // The entries are copied out at once because the tracker keeps its dictionary between
        // sends. Holding the dictionary itself would let a later rename change what an earlier
        // send appears to have held.
        Sent sent{Utf8(name), {}};
        // The cast to String is unchecked, so this relies on the tracker having turned the values
        // into text first: a score of 42 has to arrive as "42", not as a boxed integer.
        for (auto entry : *static_cast<ParameterDictionary*>(parameters))
            sent.parameters[Utf8(entry.key)] = Utf8(static_cast<script::String*>(entry.value));
        g_Sent.push_back(sent);
        return 0;
    }
};

// The second step of a two-part path: "child.depth" ends in the field here and "child.name" in the
// property.
class Inner : public script::Object
{
public:
    int32_t depth = 0;
    script::String* get_name() { return script::StringNew("inner"); }
};

// An engine object with public fields and properties to read.
class Gadget : public ZazavEngine::Object
{
public:
    int32_t score = 0;
    script::String* broken = nullptr; // the field behind the raising property
    // Registered but left null, so "nothing" resolves to a null value and "nothing.length" meets
    // the null halfway along the path.
    script::String* nothing = nullptr;
    // Registered as a private field, while the child property returns the same object. The path
    // "inner" therefore fails where "child.depth" works.
    Inner* inner = nullptr;
    script::String* get_label() { return script::StringNew("gadget"); }
    // Raises on every call, so the path "broken" can give a value only through the field
    // registered under the same name.
    script::String* get_broken() { script::RaiseInvalidOperation("getter failed"); }
    Inner* get_child() { return inner; }
    // One half is exact in binary, so the expected text "0.5" doesn't depend on rounding.
    float get_ratio() { return 0.5f; }
};

// Member paths are matched against the names registered here, not the C++ names. "broken" is
// deliberately both a field and a property, which is what the fallback case needs.
void RegisterFakes(script::ImageBuilder& image)
{
    image.Class<FakeAnalyticsService>("ZazavEngine.Analytics", "AnalyticsService")
        .Method("SendCustomEvent", &FakeAnalyticsService::SendCustomEvent);
    image.Class<Inner>("ZazavEngineTest", "Inner").Field("depth", &Inner::depth).Property("name", &Inner::get_name);
    image.Class<Gadget>("ZazavEngineTest", "Gadget")
        .Parent<ZazavEngine::Object>()
        .Field("score", &Gadget::score)
        .Field("broken", &Gadget::broken)
        .Field("nothing", &Gadget::nothing)
        .Field("inner", &Gadget::inner, script::kFieldPrivate)
        .Property("label", &Gadget::get_label)
        .Property("broken", &Gadget::get_broken)
        .Property("child", &Gadget::get_child)
        .Property("ratio", &Gadget::get_ratio);
}

// Its address serves as a non-null m_NativePtr, which makes a gadget count as alive; a null
// pointer there stands for a destroyed object. The value is not read.
int g_Native = 0;

class AnalyticsTrackerTest : public engine_api_test::EngineApiTest
{
protected:
    void SetUp() override
    {
        engine_api::AddEngineApiImageRegistrar();
        static std::once_flag once;
        // SetUp runs before every test but the registrar list outlives them, so call_once keeps
        // RegisterFakes from being added again. Both registrars are in place before the base SetUp
        // runs.
        std::call_once(once, [] { script::AddImageRegistrar(engine_api::kImageFileName, &RegisterFakes); });
        EngineApiTest::SetUp();
        g_Sent.clear();
    }

    // Builds a tracker in code: allocate, run the script constructor, then set the fields. It
    // starts with an empty list, which Add fills.
    AnalyticsTracker* NewTracker(const char* eventName, TrackerTrigger trigger)
    {
        auto* tracker = static_cast<AnalyticsTracker*>(script::ObjectNewOrRaise(script::ClassOf<AnalyticsTracker>()));
        script::Object* exception = nullptr;
        // Allocation alone doesn't run the constructor. It has to run before the fields are set,
        // since the code below writes through m_TrackedProperties without creating it.
        script::ObjectRunConstructor(tracker, &exception);
        EXPECT_EQ(exception, nullptr);
        tracker->m_EventName = script::StringNew(eventName);
        tracker->m_Trigger = trigger;
        tracker->m_TrackedProperties->m_Fields = script::List<TrackedField*>::New();
        return tracker;
    }
    // Appends one parameter. A non-null staticValue also switches the field to static mode;
    // otherwise the value is to be read from target along path. Null for name, target or path is
    // stored as null, which the broken configurations rely on.
    TrackedField* Add(AnalyticsTracker* tracker, const char* name, script::Object* target, const char* path,
                      const char* staticValue = nullptr)
    {
        auto* field = script::New<TrackedField>();
        field->m_ParamName = name ? script::StringNew(name) : nullptr;
        field->m_Target = static_cast<ZazavEngine::Object*>(target);
        field->m_MemberPath = path ? script::StringNew(path) : nullptr;
        field->m_UseStaticValue = staticValue != nullptr;
        field->m_StaticValue = staticValue ? script::StringNew(staticValue) : nullptr;
        // Fields keep the order of the Add calls. That order matters for the hash of the names and
        // for which values are set before a failure.
        tracker->m_TrackedProperties->m_Fields->Add(field);
        return field;
    }
    // Makes a live gadget whose inner depth is 3. No script constructor is run here, so the
    // members the tests rely on are filled in by hand.
    Gadget* NewGadget()
    {
        auto* gadget = static_cast<Gadget*>(script::ObjectNewOrRaise(script::ClassOf<Gadget>()));
        gadget->m_NativePtr = &g_Native;
        gadget->inner = script::New<Inner>();
        gadget->inner->depth = 3;
        gadget->broken = script::StringNew("from the field");
        return gadget;
    }
    // Calls a handler through the script runtime by its name, as a notification would. One
    // argument array serves all of the handlers; its bool is there for OnApplicationPause.
    static void CallByName(AnalyticsTracker* tracker, const char* method)
    {
        script::Method* m = script::ClassGetMethodFromName(script::ObjectGetClass(tracker), method, -1);
        // A fatal assertion leaves just this helper, so the calling test carries on with the next
        // handler.
        ASSERT_NE(m, nullptr) << method;
        bool paused = true;
        void* args[] = {&paused};
        script::Object* exception = nullptr;
        script::MethodInvoke(m, tracker, args, &exception);
        EXPECT_EQ(exception, nullptr) << method;
    }
};

TEST_F(AnalyticsTrackerTest, EachTriggerSendsFromItsOwnNotificationOnly)
{
    const char* handlers[] = {"Awake", "Start", "OnEnable", "OnDisable", "OnApplicationPause", "OnDestroy"};
    // Trigger n belongs to handlers[n - 1]: 3 matches h = 2, OnEnable. Trigger 0 matches no
    // handler, so all six calls must send nothing.
    for (int trigger = 0; trigger <= 6; ++trigger)
    {
        AnalyticsTracker* tracker = NewTracker("level", TrackerTrigger(trigger));
        Add(tracker, "k", nullptr, nullptr, "v");
        for (int h = 0; h < 6; ++h)
        {
            // Clearing before each call makes the size the result of that one handler.
            g_Sent.clear();
            CallByName(tracker, handlers[h]);
            EXPECT_EQ(g_Sent.size(), trigger == h + 1 ? 1u : 0u) << "trigger " << trigger << " " << handlers[h];
        }
        g_Sent.clear();
        // A direct call sends whatever the trigger is, so it must give one event for all seven
        // values.
        tracker->TriggerEvent();
        ASSERT_EQ(g_Sent.size(), 1u) << trigger;
        EXPECT_EQ(g_Sent[0].name, "level");
        EXPECT_EQ(g_Sent[0].parameters, (std::map<std::string, std::string>{{"k", "v"}}));
    }
}

TEST_F(AnalyticsTrackerTest, ValuesComeFromStaticTextsPropertiesAndFields)
{
    AnalyticsTracker* tracker = NewTracker("e", TrackerTrigger::External);
    Gadget* gadget = NewGadget();
    gadget->score = 42;
    // The static value wins: the null target and the path "ignored" would raise if they were
    // looked at.
    Add(tracker, "fixed", nullptr, "ignored", "always");
    Add(tracker, "label", gadget, "label");
    Add(tracker, "score", gadget, "score");       // a field
    Add(tracker, "fallback", gadget, "broken");   // the getter raises: the field
    Add(tracker, "nested", gadget, "child.depth"); // property, then field
    Add(tracker, "deeper", gadget, "child.name");
    Add(tracker, "ratio", gadget, "ratio");
    tracker->TriggerEvent();
    ASSERT_EQ(g_Sent.size(), 1u);
    EXPECT_EQ(g_Sent[0].parameters, (std::map<std::string, std::string>{{"fixed", "always"},
                                                                        {"label", "gadget"},
                                                                        {"score", "42"},
                                                                        {"fallback", "from the field"},
                                                                        {"nested", "3"},
                                                                        {"deeper", "inner"},
                                                                        {"ratio", "0.5"}}));
    // The hash of the names: 17, then times 23 plus each name's hash.
    uint32_t hash = 17;
    // Repeats the tracker's sum in the order the names were added, so swapping two names changes
    // it. After one name with hash h the value is 17 * 23 + h = 391 + h. Unsigned arithmetic lets
    // the product wrap without undefined behaviour, and the result is cast back for the
    // comparison.
    for (const char* name : {"fixed", "label", "score", "fallback", "nested", "deeper", "ratio"})
        hash = hash * 23u + uint32_t(script::StringNew(name)->GetHashCode());
    EXPECT_EQ(tracker->m_ParametersHash, int32_t(hash));
}

TEST_F(AnalyticsTrackerTest, ADestroyedTargetKeepsItsLastValueUntilTheNamesChange)
{
    AnalyticsTracker* tracker = NewTracker("e", TrackerTrigger::External);
    Gadget* gadget = NewGadget();
    gadget->score = 1;
    TrackedField* score = Add(tracker, "score", gadget, "score");
    tracker->TriggerEvent();
    // The score changes before the target dies, so the "1" expected in the second send can only be
    // the value kept from the first.
    gadget->score = 2;
    gadget->m_NativePtr = nullptr; // destroyed
    tracker->TriggerEvent();
    ASSERT_EQ(g_Sent.size(), 2u);
    EXPECT_EQ(g_Sent[1].parameters, (std::map<std::string, std::string>{{"score", "1"}}));

    // Renaming clears the values built under the old names.
    score->m_ParamName = script::StringNew("points");
    // The new name changes the hash, which empties the dictionary, and the dead target can't fill
    // it again. The event still goes out, with no parameters.
    tracker->TriggerEvent();
    EXPECT_TRUE(g_Sent[2].parameters.empty());
    // SendEvent sends the dictionary as it stands, without building.
    gadget->m_NativePtr = &g_Native;
    // The target is alive again, so a build here would have added "points" with the value 2. An
    // empty map shows that none took place.
    tracker->SendEvent();
    EXPECT_TRUE(g_Sent[3].parameters.empty());
    // A target that never was alive is left out from the start.
    AnalyticsTracker* fresh = NewTracker("e", TrackerTrigger::External);
    gadget->m_NativePtr = nullptr;
    Add(fresh, "score", gadget, "score");
    // This tracker has its own dictionary with no earlier value to fall back on, so a dead target
    // gives no entry and no exception.
    fresh->TriggerEvent();
    EXPECT_TRUE(g_Sent[4].parameters.empty());
}

TEST_F(AnalyticsTrackerTest, BrokenPathsRaiseAndNothingIsSent)
{
    Gadget* gadget = NewGadget();
    // In order: no path, an unknown name, a null halfway, a null at the end, a private field, and
    // an unknown name after a good first step. All six must raise the same exception.
    const char* paths[] = {nullptr, "missing", "nothing.length", "nothing", "inner", "child.missing"};
    for (const char* path : paths)
    {
        AnalyticsTracker* tracker = NewTracker("e", TrackerTrigger::External);
        // Added ahead of the bad field, because the parameters are built in list order and this
        // one must already be set when the failure comes.
        Add(tracker, "first", gadget, "label");
        Add(tracker, "bad", gadget, path);
        g_Sent.clear();
        EXPECT_EQ(ClassNameOf(Raised([&] { tracker->TriggerEvent(); })), "System.NullReferenceException")
            << (path ? path : "<null>");
        EXPECT_TRUE(g_Sent.empty());
        // What was set before the failure stays.
        script::Object* first = nullptr;
        // A new tracker is made for each path, so finding "first" shows it was stored during this
        // failed build.
        EXPECT_TRUE(tracker->m_Parameters->TryGetValue(script::StringNew("first"), first));
    }
    AnalyticsTracker* unnamed = NewTracker("e", TrackerTrigger::External);
    // The static value is fine here; the missing name alone makes the build raise.
    Add(unnamed, nullptr, nullptr, nullptr, "v");
    EXPECT_EQ(ClassNameOf(Raised([&] { unnamed->TriggerEvent(); })), "System.NullReferenceException");
    AnalyticsTracker* withoutList = NewTracker("e", TrackerTrigger::External);
    // Takes away the list NewTracker made, leaving a tracker with properties but no fields list.
    withoutList->m_TrackedProperties->m_Fields = nullptr;
    EXPECT_EQ(ClassNameOf(Raised([&] { withoutList->TriggerEvent(); })), "System.NullReferenceException");
    EXPECT_TRUE(g_Sent.empty());
}
} // namespace
