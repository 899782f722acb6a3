// JsonUtility.FromJson through the managed wrapper, its binding and the JSON
// serialization module: empty text, the type checks, a filled instance, and
// reader errors as ArgumentException with the reader's text taken literally.

#include <string>

#include "Runtime/JSONSerialize/JSONScriptFields.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "engine-api/JsonUtility.h"
#include "engine-api/PersistentListener.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "tests/Runtime/Scripting/Fields/ScriptFieldTestClasses.h"
#include "tests/Runtime/Scripting/Fields/ScriptFieldWorld.h"

using JsonUtilityReader = ScriptingObjectPtr (*)(char*, ScriptingClassPtr, CoreString&, uint32_t);
// Replaces the function the binding calls to read JSON. The replacement outlasts the call that
// uses it, so a test that installs its own reader has to put JsonUtilityReadNewObject back.
void SetJsonUtilityReader(JsonUtilityReader reader);  // the binding's

namespace JsonEventTest
{
// A plain class that keeps an event, as a script keeps one in a field.
class EventHolder : public script::Object
{
public:
    ZazavEngine::Events::SerializedEvent* onHit = nullptr;
};

// Opens the engine assembly before declaring the class, because the type of the onHit field is an
// engine class. Serializable and the registered field are what let the reader reach onHit.
void Register(script::ImageBuilder& b)
{
    script::AssemblyOpen(script::DomainGet(), "ZazavEngine.dll");
    b.Class<EventHolder>("JsonEventTest", "EventHolder").Serializable().Field("onHit", &EventHolder::onHit);
}
} // namespace JsonEventTest

namespace
{
using sf_test::Loot;
using ZazavEngine::JsonUtility;

// What a call raised, as plain strings that outlive the exception. An empty type means that
// nothing was raised. The type is the short class name without a namespace, and param is filled
// only for the argument exceptions.
struct Raised
{
    std::string type;
    std::string message;
    std::string param;
};

// Adds the image with EventHolder and the JSON module to the script field world, which supplies
// the test classes and the text, write and tree helpers used below.
class JsonUtilityBinding : public ScriptFieldWorld
{
protected:
    void SetUp() override
    {
        // The flag keeps the image from being registered again by the next test's SetUp.
        // Registration comes before the base SetUp, so the image is already known when the
        // scripting world is built.
        static bool added = false;
        if (!added)
            script::AddImageRegistrar("JsonEventTest.dll", &JsonEventTest::Register);
        added = true;
        ScriptFieldWorld::SetUp();
        InitializeJSONSerializeModule();
    }
    // The JSON module was started last, on top of the script world, so it is shut down first.
    void TearDown() override
    {
        CleanupJSONSerializeModule();
        ScriptFieldWorld::TearDown();
    }
    // FromJson takes a System.Type object, not a class, so the class found by name is converted
    // here. EngineType does the same for classes of the engine assembly, which are looked up by
    // namespace and name.
    static script::Object* TypeOf(const char* name)
    {
        return script::ClassGetSystemType(static_cast<script::Class*>(TestClass(name)));
    }
    static script::Object* EngineType(const char* ns, const char* name)
    {
        return script::ClassGetSystemType(
            script::ClassFromName(script::AssemblyOpen(script::DomainGet(), "ZazavEngine.dll"), ns, name));
    }
    // Runs FromJson and reports what it raised. A null json becomes a null managed string, which
    // is a different input from "". The result is written only when the call returns, so after an
    // exception the caller's variable keeps its earlier value.
    static Raised Call(const char* json, script::Object* type, script::Object** result = nullptr)
    {
        try
        {
            script::Object* r = JsonUtility::FromJson(json ? script::StringNew(json) : nullptr, type);
            if (result != nullptr)
                *result = r;
        }
        catch (const script::ManagedException& e)
        {
            auto* ex = static_cast<script::Exception*>(e.object);
            Raised r{script::ClassGetName(script::ObjectGetClass(ex)), Text(reinterpret_cast<ScriptingStringPtr>(ex->get_Message())), ""};
            // rfind with position 0 is a prefix test. It picks ArgumentException and
            // ArgumentNullException, the ones with a parameter name to read; for other types the
            // cast would be wrong, so param stays empty.
            if (r.type.rfind("Argument", 0) == 0)
                r.param = Text(reinterpret_cast<ScriptingStringPtr>(static_cast<script::ArgumentException*>(ex)->get_ParamName()));
            return r;
        }
        return {};
    }
};

TEST_F(JsonUtilityBinding, EmptyTextGivesNullWithoutCheckingTheType)
{
    // Starts as a non-null object, so that a null afterwards proves the call returned null and did
    // not merely leave the variable alone. The same is done again before the second call.
    script::Object* result = TypeOf("Loot");
    // The type is null too, yet nothing is raised: the text is looked at first. With "{}" the same
    // null type raises ArgumentNullException, as the next test shows.
    EXPECT_EQ(Call("", nullptr, &result).type, "");
    EXPECT_EQ(result, nullptr);
    result = TypeOf("Loot");
    EXPECT_EQ(Call(nullptr, nullptr, &result).type, "");
    EXPECT_EQ(result, nullptr);
}

TEST_F(JsonUtilityBinding, TypeChecks)
{
    // Any non-empty text gets past the early return and reaches the type checks, so "{}" is enough
    // for all four cases.
    Raised r = Call("{}", nullptr);
    EXPECT_EQ(r.type, "ArgumentNullException");
    EXPECT_EQ(r.param, "type");
    r = Call("{}", TypeOf("Target"));  // a MonoBehaviour
    EXPECT_EQ(r.type, "ArgumentException");
    EXPECT_EQ(r.message, "Cannot deserialize JSON to new instances of type 'Target.'");
    // The engine's base object class is refused like a class derived from it. The message uses the
    // short class name, without the namespace, which the SerializedEventBase case also shows.
    r = Call("{}", EngineType("ZazavEngine", "Object"));
    EXPECT_EQ(r.message, "Cannot deserialize JSON to new instances of type 'Object.'");
    r = Call("{}", EngineType("ZazavEngine.Events", "SerializedEventBase"));  // abstract
    EXPECT_EQ(r.message, "Cannot deserialize JSON to new instances of type 'SerializedEventBase.'");
}

TEST_F(JsonUtilityBinding, FillsANewInstance)
{
    script::Object* result = nullptr;
    // Covers a plain number and a nested object that fills a struct field: gold becomes 12 and
    // offset.z becomes 3.
    EXPECT_EQ(Call("{\"gold\": 12, \"offset\": {\"x\": 1, \"y\": 2, \"z\": 3}}", TypeOf("Loot"), &result).type, "");
    auto* loot = reinterpret_cast<Loot*>(result);
    ASSERT_NE(loot, nullptr);
    EXPECT_EQ(loot->gold, 12);
    EXPECT_EQ(loot->offset.z, 3.0f);
}

TEST_F(JsonUtilityBinding, ReaderErrorsBecomeArgumentExceptionsWithTheirText)
{
    // The text stops after the colon, so parsing fails. Only the start of the message is compared,
    // because what follows is the parser's own detail.
    Raised r = Call("{\"gold\": ", TypeOf("Loot"));
    EXPECT_EQ(r.type, "ArgumentException");
    EXPECT_EQ(r.message.rfind("JSON parse error: ", 0), 0u) << r.message;
    // This is well-formed JSON, but its root is an array. It gets a message of its own, without
    // the parse error prefix.
    r = Call("[1]", TypeOf("Loot"));
    EXPECT_EQ(r.message, "JSON must represent an object type.");

    // A reader's text is not a format: "%" stays as it is.
    SetJsonUtilityReader([](char*, ScriptingClassPtr, CoreString& error, uint32_t) -> ScriptingObjectPtr {
        error = "100% bad %s %d";
        return nullptr;
    });
    // The call runs with the replacement reader, and the real one is restored before the check. If
    // the text were used as a format, %s and %d would ask for arguments that nobody passes.
    r = Call("{}", TypeOf("Loot"));
    SetJsonUtilityReader(&JsonUtilityReadNewObject);
    EXPECT_EQ(r.message, "100% bad %s %d");
}

// Stored events of older data name their fields as they were written then.
TEST_F(JsonUtilityBinding, StoredListenersReadUnderTheirFormerNames)
{
    using namespace ZazavEngine::Events;
    // The first listener sets every field. The second gives only a name and its state, and spells
    // the state "m_Enabled" where the first has "enabled", so two former spellings of one field
    // are covered.
    const char* formerNames =
        R"({"onHit": {"m_PersistentListeners": {"m_Listeners": [
             {"methodName": "Go", "mode": 3, "enabled": 1,
              "arguments": {"intArgument": 7, "floatArgument": 2.5, "stringArgument": "s",
                            "objectArgumentAssemblyTypeName":
                              "Game.Thing, Game, Version=1.2.3.4, Culture=neutral, PublicKeyToken=null"}},
             {"methodName": "Stop", "m_Enabled": 0}]}}})";
    // The same data under the present names. Both texts must produce equal objects, so the loop
    // below runs one set of checks on each.
    const char* currentNames =
        R"({"onHit": {"m_PersistentCalls": {"m_Calls": [
             {"m_MethodName": "Go", "m_Mode": 3, "m_CallState": 1,
              "m_Arguments": {"m_IntArgument": 7, "m_FloatArgument": 2.5, "m_StringArgument": "s",
                              "m_ObjectArgumentAssemblyTypeName":
                                "Game.Thing, Game, Version=1.2.3.4, Culture=neutral, PublicKeyToken=null"}},
             {"m_MethodName": "Stop", "m_CallState": 0}]}}})";
    // EventHolder lives in its own image, so its type is looked up there and not through TypeOf or
    // EngineType.
    script::Object* holderType = script::ClassGetSystemType(script::ClassFromName(
        script::AssemblyOpen(script::DomainGet(), "JsonEventTest.dll"), "JsonEventTest", "EventHolder"));
    for (const char* json : {formerNames, currentNames})
    {
        script::Object* result = nullptr;
        ASSERT_EQ(Call(json, holderType, &result).type, "") << json;
        ASSERT_NE(result, nullptr);
        SerializedEvent* event = static_cast<JsonEventTest::EventHolder*>(result)->onHit;
        ASSERT_NE(event, nullptr);
        // Reading marks the call list as out of date, so the event still has to rebuild it from
        // the stored listeners. Invoke at the end of the loop does that and clears the flag.
        EXPECT_TRUE(event->m_PersistentCallsDirty);
        // Only the start is compared; the assembly details after the name are left open.
        EXPECT_EQ(Text(reinterpret_cast<ScriptingStringPtr>(event->m_TypeName)).rfind("ZazavEngine.Events.SerializedEvent, ZazavEngine", 0), 0u);
        script::List<PersistentListener*>* calls = event->m_PersistentCalls->m_Calls;
        ASSERT_EQ(calls->get_Count(), 2) << json;
        PersistentListener* go = calls->get_Item(0);
        EXPECT_EQ(Text(reinterpret_cast<ScriptingStringPtr>(go->m_MethodName)), "Go");
        // The stored 3 selects the integer argument, and the stored state 1 means
        // EditorAndRuntime. For the second listener the stored 0 means Off.
        EXPECT_EQ(go->m_Mode, ListenerMode::IntArgument);
        EXPECT_EQ(go->m_CallState, ListenerCallState::EditorAndRuntime);
        ListenerArguments* args = go->m_Arguments;
        EXPECT_EQ(args->m_IntArgument, 7);
        EXPECT_EQ(args->m_FloatArgument, 2.5f);
        EXPECT_EQ(Text(reinterpret_cast<ScriptingStringPtr>(args->m_StringArgument)), "s");
        // The read runs the arguments' after-deserialize step, which cuts the version.
        EXPECT_EQ(Text(reinterpret_cast<ScriptingStringPtr>(args->m_ObjectArgumentAssemblyTypeName)), "Game.Thing, Game");
        PersistentListener* stop = calls->get_Item(1);
        EXPECT_EQ(Text(reinterpret_cast<ScriptingStringPtr>(stop->m_MethodName)), "Stop");
        EXPECT_EQ(stop->m_CallState, ListenerCallState::Off);
        event->Invoke();  // no live targets: nothing resolves, nothing raises
        EXPECT_FALSE(event->m_PersistentCallsDirty);
    }
}

// The same renames through the converting read of binary data whose stored
// type tree still has the old field names (a scene saved before the renames).
using StoredEventRead = JsonUtilityBinding;
// Makes its own old data: an instance is filled from JSON, written to bytes and described by a
// type tree, and then the tree's field names are changed to the former ones. The bytes stay as
// they are, since the names live only in the tree. Reading them into a fresh instance must match
// the old names to the present fields.
TEST_F(StoredEventRead, ConvertingReadTakesOldFieldNames)
{
    using namespace ZazavEngine::Events;
    script::Object* holderType = script::ClassGetSystemType(script::ClassFromName(
        script::AssemblyOpen(script::DomainGet(), "JsonEventTest.dll"), "JsonEventTest", "EventHolder"));
    script::Object* saved = nullptr;
    // Mode 5 selects the string argument. The integer argument is set as well, to show that a
    // value the mode does not use also survives the read.
    ASSERT_EQ(Call(R"({"onHit": {"m_PersistentCalls": {"m_Calls": [
                        {"m_MethodName": "Go", "m_Mode": 5, "m_CallState": 1,
                         "m_Arguments": {"m_StringArgument": "hello", "m_IntArgument": 3}}]}}})",
                   holderType, &saved).type, "");
    auto* instance = reinterpret_cast<ScriptingObjectPtr>(saved);
    Bytes bytes = Write(instance);
    TypeTree tree;
    BuildTree(instance, tree);
    // Each pair holds the present name first and the former name second, the reverse of the
    // direction in which the reader has to map them.
    const std::pair<const char*, const char*> oldNames[] = {
        {"m_PersistentCalls", "m_PersistentListeners"}, {"m_Calls", "m_Listeners"}, {"m_MethodName", "methodName"},
        {"m_Mode", "mode"}, {"m_CallState", "enabled"}, {"m_Arguments", "arguments"},
        {"m_StringArgument", "stringArgument"}, {"m_IntArgument", "intArgument"}};
    int renamed = 0;
    // Visits every node and renames it at most once; the break stops a renamed node from being
    // compared with the remaining pairs.
    for (size_t i = 0; i < tree.NodeCount(); ++i)
    {
        TypeTreeIterator node(&tree, i);
        for (auto [now, old] : oldNames)
            if (std::strcmp(node.Name(), now) == 0)
            {
                tree.SetName(node, old);
                ++renamed;
                break;
            }
    }
    // One node is expected for each of the eight pairs. Another count means that a field is
    // missing from the tree or occurs more than once, and then the read below would no longer test
    // the intended renames.
    ASSERT_EQ(renamed, 8);

    // An empty object gives an instance without any of the saved values, so whatever is found in
    // it later came from the converting read.
    script::Object* fresh = nullptr;
    ASSERT_EQ(Call("{}", holderType, &fresh).type, "");
    auto* holder = static_cast<JsonEventTest::EventHolder*>(fresh);
    ReadConverted(reinterpret_cast<ScriptingObjectPtr>(holder), bytes, tree);
    ASSERT_NE(holder->onHit, nullptr);
    script::List<PersistentListener*>* calls = holder->onHit->m_PersistentCalls->m_Calls;
    ASSERT_EQ(calls->get_Count(), 1);
    PersistentListener* go = calls->get_Item(0);
    EXPECT_EQ(Text(reinterpret_cast<ScriptingStringPtr>(go->m_MethodName)), "Go");
    EXPECT_EQ(go->m_Mode, ListenerMode::StringArgument);
    EXPECT_EQ(go->m_CallState, ListenerCallState::EditorAndRuntime);
    EXPECT_EQ(Text(reinterpret_cast<ScriptingStringPtr>(go->m_Arguments->m_StringArgument)), "hello");
    EXPECT_EQ(go->m_Arguments->m_IntArgument, 3);
}
} // namespace
