/*
 * Follows messages from their definitions to their delivery. The message list collects records,
 * the handler's Initialize sorts their names and writes an id into each numbered record, and
 * ResolveCallbacks turns the handlers registered per class into tables that include inherited
 * ones. Sending then walks a game object's components and calls what the tables hold for each
 * type. The list, the handler and the delivery log are global, so the fixtures set them up and
 * clear them around each test, and handlers must be registered before the tables are resolved.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Objects/MessageHandler.h"
#include "tests/Runtime/Objects/ObjectTestSupport.h"
#include "tests/support/LogCapture.h"

namespace Zazav
{
// A declaration is enough, since the tests use just its type entry and never create one.
class Component; // stands for the engine's component class in these tests
}

namespace
{
// Pairs a message name with the id it should receive; -1 marks a message that is left out of the
// numbering.
struct ExpectedId
{
    const char* name;
    int id;
};
// Registration order, with the ids the byte order of the names gives.
const ExpectedId kExpectedIds[] = {
    {"OnTriggerEnter", 63}, {"OnTriggerExit", 65}, {"OnTriggerStay", 67}, {"OnCollisionEnter", 17},
    {"OnCollisionExit", 19}, {"OnCollisionStay", 21}, {"OnCollisionEnter2D", 18}, {"OnCollisionExit2D", 20},
    {"OnCollisionStay2D", 22}, {"OnTriggerEnter2D", 64}, {"OnTriggerExit2D", 66}, {"OnTriggerStay2D", 68},
    {"OnJointBreak2D", 42}, {"OnJointBreak", 41}, {"OnTransformChanged", 60}, {"OnBeforeTransformParentChanged", 9},
    {"OnTransformParentChanged", 62}, {"OnTransformChildrenChanged", 61}, {"OnParticleCollision", 48},
    {"OnParticleTrigger", 49}, {"OnDidModifyMeshValidity", 33}, {"OnDidModifyMeshDelete", 32},
    {"OnDidModifyMeshBounds", 31}, {"OnDidModifyMesh", 30}, {"OnLayersChanged", 43}, {"OnDestroyedComponent", -1},
    {"OnDidAddComponent", 25}, {"OnDidRemoveComponent", 35}, {"OnBecameVisible", 8}, {"OnBecameInvisible", 7},
    {"OnWillRenderObject", 69}, {"OnPreCull", 53}, {"OnPostRender", 52}, {"OnPreRender", 54},
    {"OnControllerColliderHit", 24}, {"OnAnimatorMove", 2}, {"OnAnimatorMoveBuiltin", 3}, {"OnAnimatorIK", 1},
    {"ForceRecreateCollider", 0}, {"OnServerInitialized", 57}, {"OnPlayerConnected", 50},
    {"OnConnectedToServer", 23}, {"OnPlayerDisconnected", 51}, {"OnDisconnectedFromServer", 38},
    {"OnFailedToConnect", 39}, {"OnFailedToConnectToMasterServer", 40}, {"OnDisconnectedFromMasterServer", 37},
    {"OnMasterServerEvent", 45}, {"OnLevelWasLoaded", 44}, {"OnApplicationPause", 5}, {"OnApplicationFocus", 4},
    {"OnApplicationQuit", 6}, {"OnTerrainChanged", 59}, {"OnDidModifyAnimatorController", 27},
    {"OnDidModifyMotion", 34}, {"OnDidDeleteMotion", 26}, {"OnDidVelocityChange", 36}, {"OnDidModifyAvatar", 29},
    {"OnRectTransformRemoved", 56}, {"OnDidModifyAudioMixer", 28}, {"OnChangeAudioMixerFloat", 14},
    {"OnChangeAudioMixerMute", 15}, {"OnChangeAudioMixerSolo", 16}, {"OnChangeAudioMixerBypassGroupEffects", 12},
    {"OnChangeAudioMixerBypassSingleEffect", 13}, {"OnRectTransformDimensionsChange", 55}, {"OnMovieEvent", 47},
    {"OnCanvasGroupChanged", 10}, {"OnCanvasHierarchyChanged", 11}, {"OnSetPolygon2D", 58},
    {"OnMeshFilterChanged", 46},
};

// Brings up types, objects and the message tables around each test.
class MessageTest : public ObjectModelTest
{
protected:
    // The message list is set up after the types, because its records refer to parameter types.
    void SetUp() override
    {
        ObjectModelTest::SetUp(); // also numbers the types
        MessageList::StaticInitialize();
    }
    void TearDown() override
    {
        // Teardown runs in reverse: the handler's tables go first, then the list of records, then
        // the types.
        GetMessageHandler().Cleanup();
        MessageList::StaticDestroy();
        ObjectModelTest::TearDown();
    }
};
} // namespace

TEST_F(MessageTest, BuiltinMessagesAreNumberedInByteOrderOfTheirNames)
{
    // There are 71 records but 70 ids, 0 to 69, because OnDestroyedComponent takes part in the
    // list and gets no number.
    ASSERT_EQ(MessageList::Get()->Count(), 71);
    RegisterBuiltinValueTypes(); // parameter records get their names
    LogCapture log;
    GetMessageHandler().Initialize(TypeOf<Object>());
    EXPECT_TRUE(log.Entries().empty()); // the built-in table has no conflicts
    EXPECT_EQ(GetMessageHandler().GetMessageCount(), 70);

    int count = 0;
    MessageRecord* const* records = GetBuiltinMessages(count);
    ASSERT_EQ(count, 71);
    // Both arrays are in registration order, so row i of one belongs to row i of the other. The
    // ids follow byte order instead, where a name precedes its own extensions: OnTriggerEnter is
    // 63, OnTriggerEnter2D 64 and OnTriggerExit 65.
    for (int i = 0; i < count; ++i)
    {
        EXPECT_STREQ(records[i]->name, kExpectedIds[i].name);
        EXPECT_EQ(records[i]->messageId, kExpectedIds[i].id) << records[i]->name;
    }
    EXPECT_STREQ(GetMessageHandler().GetMessageName(0), "ForceRecreateCollider");
    EXPECT_STREQ(GetMessageHandler().GetMessageName(69), "OnWillRenderObject");
    EXPECT_EQ(GetMessageHandler().GetMessageParameterType(kOnJointBreak.messageId), TypeOf<float>());
    EXPECT_STREQ(kOnServerInitialized.scriptParameterType, "NetworkPlayer");
    EXPECT_EQ(kOnDidVelocityChange.options, 4u);
    EXPECT_EQ(kOnDidVelocityChange.parameterType, TypeOf<Vector3f>());
    EXPECT_EQ(kOnWillRenderObject.options, 5u);
    EXPECT_EQ(kOnDestroyedComponent.options, 2u);

    // Passing true asks for the records kept out of the numbered table, which leaves a single
    // entry.
    MessageMap notInTable = BuildMessageMap(true);
    ASSERT_EQ(notInTable.size(), 1u);
    EXPECT_STREQ(notInTable.begin()->first, "OnDestroyedComponent");
}

TEST_F(MessageTest, ConflictingDefinitionsLogAndKeepTheFirst)
{
    // The records are static because the list keeps pointers to them and Initialize writes ids
    // into them. The first pair differs in parameter type alone and the second in options alone,
    // so each pair can trigger just one kind of conflict.
    static MessageRecord withInt = {"OnZzTestMessage", nullptr, -1, TypeOf<int>(), 1};
    static MessageRecord withNone = {"OnZzTestMessage", nullptr, -1, nullptr, 1};
    static MessageRecord optionsA = {"OnZzOptions", nullptr, -1, nullptr, 0};
    static MessageRecord optionsB = {"OnZzOptions", nullptr, -1, nullptr, 1};
    MessageList::Get()->Add(&withInt);
    MessageList::Get()->Add(&withNone);
    MessageList::Get()->Add(&optionsA);
    MessageList::Get()->Add(&optionsB);

    LogCapture log;
    GetMessageHandler().Initialize(TypeOf<Object>());
    EXPECT_EQ(log.Count("There are conflicting definitions of the message: OnZzTestMessage. The parameter of one "
                        "message has to be the same across all definitions of that message."),
              1u);
    EXPECT_EQ(log.Count("There are conflicting options of the message: OnZzOptions"), 1u);
    EXPECT_EQ(log.Entries().size(), 2u);
    // A conflict does not split a message: records with the same name still share one id, and the
    // table keeps the parameter type and options of the one added first.
    EXPECT_EQ(withInt.messageId, withNone.messageId);
    EXPECT_EQ(optionsA.messageId, optionsB.messageId);
    EXPECT_EQ(GetMessageHandler().GetMessageParameterType(withInt.messageId), TypeOf<int>());
    EXPECT_EQ(GetMessageHandler().GetMessageEntry(optionsA.messageId).options, 0u);

    // Names sorting before the additions keep their ids, later ones shift.
    EXPECT_EQ(GetMessageHandler().GetMessageCount(), 72);
    EXPECT_EQ(kOnWillRenderObject.messageId, 69);
    EXPECT_EQ(optionsA.messageId, 70);
    EXPECT_EQ(withInt.messageId, 71);
    EXPECT_STREQ(GetMessageHandler().GetMessageName(71), "OnZzTestMessage");

    // Removal works by record address, so both records of a name have to be taken out to get back
    // to 71.
    MessageList::Get()->Remove(&withInt);
    MessageList::Get()->Remove(&withNone);
    MessageList::Get()->Remove(&optionsA);
    MessageList::Get()->Remove(&optionsB);
    EXPECT_EQ(MessageList::Get()->Count(), 71);
}

TEST_F(MessageTest, AddingAMessageShiftsTheIndicesAfterIt)
{
    // The name sorts after ForceRecreateCollider and before OnAnimatorIK, so it takes id 1 and
    // everything numbered behind it moves up by one, for instance OnWillRenderObject from 69 to
    // 70. Ids are therefore valid for one set of definitions and should not be stored.
    static MessageRecord early = {"OnAaaFirst", nullptr, -1, nullptr, 0};
    MessageList::Get()->Add(&early);
    GetMessageHandler().Initialize(TypeOf<Object>());
    EXPECT_EQ(kForceRecreateCollider.messageId, 0); // "F" sorts before "O"
    EXPECT_EQ(early.messageId, 1);
    EXPECT_EQ(kOnAnimatorIK.messageId, 2);
    EXPECT_EQ(kOnWillRenderObject.messageId, 70);
    // An unnumbered message is not affected by the shift.
    EXPECT_EQ(kOnDestroyedComponent.messageId, -1);
    MessageList::Get()->Remove(&early);
}

// ---------------------------------------------------------------------------
// Dispatch to the components of a test game object.

namespace
{
// Log of deliveries in call order, shared by the handlers. Tests that send more than once clear it
// in between, so that each comparison sees one send.
std::vector<std::string> g_Delivered;

// Base of the components that can be recorded. The tag identifies the instance in the log.
class TestComponent : public EditorExtension
{
    DECLARE_OBJECT_CLASS(TestComponent)
public:
    using EditorExtension::EditorExtension;
    const char* tag = "?";
    // Set when the component is added to a game object and not owned. Handlers use it to change
    // the component list in the middle of a send.
    struct TestGameObject* owner = nullptr;
};
// Has no handlers from the fixture, so what it receives there comes through its base class.
class DerivedComponent : public TestComponent
{
    DECLARE_OBJECT_CLASS(DerivedComponent)
public:
    using TestComponent::TestComponent;
};
// Replaces the inherited OnLayersChanged handler with its own, while the other inherited handlers
// still apply.
class OverridingComponent : public TestComponent
{
    DECLARE_OBJECT_CLASS(OverridingComponent)
public:
    using TestComponent::TestComponent;
};
// The class that gets a fallback, which receives messages that have no handler for it and whose
// options allow one.
class ScriptComponent : public TestComponent
{
    DECLARE_OBJECT_CLASS(ScriptComponent)
public:
    using TestComponent::TestComponent;
    // Consulted by the check function alone; the fallback itself records a delivery whatever the
    // value is.
    bool defines = true; // whether its script has the method
};
// Registers nothing, which makes it the probe for whether a fallback is inherited.
class DerivedScript : public ScriptComponent
{
    DECLARE_OBJECT_CLASS(DerivedScript)
public:
    using ScriptComponent::ScriptComponent;
};
// Derives from EditorExtension directly and so has no tag. It must not reach the recording
// handlers, which cast their receiver to TestComponent.
class SilentComponent : public EditorExtension
{
    DECLARE_OBJECT_CLASS(SilentComponent)
public:
    using EditorExtension::EditorExtension;
};

// Keeps the type index beside the pointer, so that the handler for a component can be looked up by
// class.
struct ComponentPair
{
    uint32_t typeIndex;
    Object* component;
};

// A minimal game object: its component list and the two dispatch operations.
struct TestGameObject
{
    dynamic_array<ComponentPair> components{kMemBaseObject};

    // The type index is taken from the object's runtime type, not from the pointer's static one.
    // The owner is set just for classes that have that field.
    void Add(Object* c)
    {
        components.push_back(ComponentPair{c->GetRuntimeTypeIndex(), c});
        if (c->Is<TestComponent>())
            static_cast<TestComponent*>(c)->owner = this;
    }
    void SendMessageAny(const MessageRecord& m, MessageData& d) { SendMessageToComponentPairs(components, m, d); }
    bool WillHandleMessage(const MessageRecord& m) const { return WillComponentPairsHandleMessage(components, m); }
};

// Builds entries such as "t:base:OnLayersChanged". The cast is unchecked, so the handlers using
// this may be registered for TestComponent and its descendants only.
void Record(Object* receiver, const char* how, int index)
{
    g_Delivered.push_back(std::string(static_cast<TestComponent*>(receiver)->tag) + ":" + how + ":" +
                          GetMessageHandler().GetMessageName(index));
}
void BaseHandler(Object* r, int i, MessageData&) { Record(r, "base", i); }
void OverrideHandler(Object* r, int i, MessageData&) { Record(r, "override", i); }
void ScriptFallback(Object* r, int i, MessageData&) { Record(r, "script", i); }
// The cast holds because the check is registered for ScriptComponent and can reach just that class
// and those derived from it.
bool ScriptCheck(Object* r, int, MessageData&) { return static_cast<ScriptComponent*>(r)->defines; }

// A handler's signature has no room for the object to add, so the test leaves it here before
// sending.
Object* g_Spawned = nullptr;
// Erases slot 0 regardless of which component received the message, so the components behind it
// move down one place while the sender is still walking the list.
void RemovesFirstComponent(Object* r, int i, MessageData&)
{
    Record(r, "remover", i);
    TestGameObject* go = static_cast<TestComponent*>(r)->owner;
    go->components.erase(go->components.begin());
}
void AddsComponent(Object* r, int i, MessageData&)
{
    Record(r, "adder", i);
    static_cast<TestComponent*>(r)->owner->Add(g_Spawned);
}

class DispatchTest : public MessageTest
{
protected:
    // Does not call the base SetUp, which would number the types before the component classes here
    // were registered. It repeats those steps with the extra classes in between. Resolving is left
    // to the tests, so that they can add handlers first.
    void SetUp() override
    {
        InitializeObjectSystem();
        RegisterTestObjectClasses();
        // Component is no object class here, so its type entry is filled in by hand. Later tests
        // use it as a handler's parameter type and print its class name.
        TypeRegistry::RegisterType({TypeOf<EditorExtension>(), nullptr, "Component", "Zazav", 2, 64, false, false,
                                    TypeOf<Zazav::Component>(), nullptr, nullptr, nullptr});
        // Base classes come before the classes derived from them, as each registration names its
        // parent.
        RegisterObjectClass<TestComponent, EditorExtension>("TestComponent", "", 310, false);
        RegisterObjectClass<DerivedComponent, TestComponent>("DerivedComponent", "", 311, false);
        RegisterObjectClass<OverridingComponent, TestComponent>("OverridingComponent", "", 312, false);
        RegisterObjectClass<ScriptComponent, TestComponent>("ScriptComponent", "", 313, false);
        RegisterObjectClass<DerivedScript, ScriptComponent>("DerivedScript", "", 314, false);
        RegisterObjectClass<SilentComponent, EditorExtension>("SilentComponent", "", 315, false);
        RegisterBuiltinValueTypes();
        TypeRegistry::Initialize();
        MessageList::StaticInitialize();
        MessageHandler& h = GetMessageHandler();
        h.Initialize(TypeOf<Object>());
        // A null parameter type means the handler declares none, which is accepted for messages
        // with or without a parameter.
        h.RegisterMessageCallback(TypeOf<TestComponent>(), kOnLayersChanged, &BaseHandler, nullptr);
        h.RegisterMessageCallback(TypeOf<TestComponent>(), kOnBecameVisible, &BaseHandler, nullptr);
        h.RegisterMessageCallback(TypeOf<OverridingComponent>(), kOnLayersChanged, &OverrideHandler, nullptr);
        h.RegisterFallback(TypeOf<ScriptComponent>(), &ScriptFallback, &ScriptCheck);
        // The log is a global and would otherwise still hold the deliveries of the test before.
        g_Delivered.clear();
    }
    template <class T>
    T* Make(const char* tag)
    {
        T* c = static_cast<T*>(Object::CreateByType(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
        // SilentComponent has no tag member, so the assignment must be dropped at compile time; an
        // ordinary if would not compile for it. The tag is kept as a pointer, which suits the
        // string literals passed in.
        if constexpr (!std::is_same_v<T, SilentComponent>)
            c->tag = tag;
        return c;
    }
};
} // namespace

TEST_F(DispatchTest, HandlersAreInheritedOverriddenAndFallBackForScripts)
{
    LogCapture log;
    GetMessageHandler().ResolveCallbacks();
    EXPECT_TRUE(log.Entries().empty());

    TestGameObject go;
    go.Add(Make<TestComponent>("t"));
    go.Add(Make<SilentComponent>(nullptr));
    go.Add(Make<DerivedComponent>("d"));
    go.Add(Make<OverridingComponent>("o"));
    go.Add(Make<ScriptComponent>("s"));

    MessageData none;
    go.SendMessageAny(kOnLayersChanged, none);
    // The silent component is missing because it has no handler. The script component reports
    // "base" and not "script": an inherited handler takes precedence over the fallback.
    EXPECT_EQ(g_Delivered, (std::vector<std::string>{"t:base:OnLayersChanged", "d:base:OnLayersChanged",
                                                     "o:override:OnLayersChanged", "s:base:OnLayersChanged"}));
    g_Delivered.clear();
    // Bit 0 set: the script class's fallback receives what it has no handler for.
    go.SendMessageAny(kOnApplicationQuit, none);
    EXPECT_EQ(g_Delivered, (std::vector<std::string>{"s:script:OnApplicationQuit"}));
    g_Delivered.clear();
    // Bit 0 clear: never a fallback.
    go.SendMessageAny(kOnDidModifyMesh, none);
    EXPECT_TRUE(g_Delivered.empty());

    const MessageHandler& h = GetMessageHandler();
    EXPECT_TRUE(h.HasMessageCallback(TypeOf<DerivedComponent>()->typeIndex, kOnBecameVisible.messageId));
    EXPECT_FALSE(h.HasMessageCallback(TypeOf<SilentComponent>()->typeIndex, kOnBecameVisible.messageId));
    // Neither a message id of -1 nor 0x7ff as a type index is an error; both lookups answer false.
    EXPECT_FALSE(h.HasMessageCallback(TypeOf<TestComponent>()->typeIndex, kOnDestroyedComponent.messageId));
    EXPECT_FALSE(h.HasMessageCallback(0x7ff, kOnLayersChanged.messageId));
    // The fallback is inherited too.
    EXPECT_TRUE(h.HasMessageCallback(TypeOf<DerivedScript>()->typeIndex, kOnApplicationQuit.messageId));
}

TEST_F(DispatchTest, WillHandleMessageAsksTheFallbackCheck)
{
    GetMessageHandler().ResolveCallbacks();
    TestGameObject go;
    ScriptComponent* s = Make<ScriptComponent>("s");
    go.Add(Make<SilentComponent>(nullptr));
    go.Add(s);
    // The silent component can't handle the message, so the answer depends on the script
    // component's check and changes with this flag.
    s->defines = false;
    EXPECT_FALSE(go.WillHandleMessage(kOnApplicationQuit));
    s->defines = true;
    EXPECT_TRUE(go.WillHandleMessage(kOnApplicationQuit));
    EXPECT_TRUE(go.WillHandleMessage(kOnLayersChanged)); // its inherited handler
    // Its check would say yes at this point, but bit 0 of this message's options is clear, so the
    // fallback does not count.
    EXPECT_FALSE(go.WillHandleMessage(kOnDidModifyMesh));
}

TEST_F(DispatchTest, SendToSelfAndComponentListChangesDuringTheWalk)
{
    // One handler declares the message's parameter type and the others declare none. Both forms
    // stay enabled, as the deliveries below show.
    GetMessageHandler().RegisterMessageCallback(TypeOf<DerivedComponent>(), kOnDidAddComponent,
                                                &RemovesFirstComponent, TypeOf<Zazav::Component>());
    GetMessageHandler().RegisterMessageCallback(TypeOf<OverridingComponent>(), kOnDidAddComponent, &AddsComponent,
                                                nullptr);
    GetMessageHandler().RegisterMessageCallback(TypeOf<TestComponent>(), kOnDidAddComponent, &BaseHandler, nullptr);
    GetMessageHandler().ResolveCallbacks();

    TestGameObject go;
    go.Add(Make<TestComponent>("a"));
    go.Add(Make<DerivedComponent>("remover"));
    go.Add(Make<TestComponent>("b"));
    go.Add(Make<OverridingComponent>("adder"));
    // Created but not added yet, so that it joins the list in the middle of the send.
    g_Spawned = Make<TestComponent>("spawned");

    MessageData data;
    // a (base), remover erases a so b moves into slot 1 and is passed over,
    // adder appends spawned, which the walk reaches since it rereads the length.
    go.SendMessageAny(kOnDidAddComponent, data);
    // In slots: a is 0 and remover 1. After the erase the list is remover, b, adder, so slot 2 is
    // adder, and its addition fills slot 3 with spawned. Nobody is called twice, but b misses the
    // message.
    EXPECT_EQ(g_Delivered, (std::vector<std::string>{"a:base:OnDidAddComponent", "remover:remover:OnDidAddComponent",
                                                     "adder:adder:OnDidAddComponent",
                                                     "spawned:base:OnDidAddComponent"}));
    g_Delivered.clear();
    // The erase took a out of the list, so slot 0 now holds remover, which answers with the
    // handler inherited from TestComponent.
    SendMessageToComponent(go.components[0].component, kOnBecameVisible, data);
    EXPECT_EQ(g_Delivered, (std::vector<std::string>{"remover:base:OnBecameVisible"}));
    g_Delivered.clear();
    SendMessageToComponent(Make<SilentComponent>(nullptr), kOnBecameVisible, data);
    EXPECT_TRUE(g_Delivered.empty());
}

TEST_F(DispatchTest, ParameterTypeMismatchIsLoggedAndDisabled)
{
    // OnDidRemoveComponent carries a Component; a handler expecting an int
    // is turned off for its class (and the classes that inherit it).
    GetMessageHandler().RegisterMessageCallback(TypeOf<OverridingComponent>(), kOnDidRemoveComponent, &BaseHandler,
                                                TypeOf<int>());
    // The fixture already registered this class and message without a parameter type; registering
    // again replaces that entry. The message carries no parameter, which the log prints as "null".
    GetMessageHandler().RegisterMessageCallback(TypeOf<TestComponent>(), kOnLayersChanged, &BaseHandler,
                                                TypeOf<int>());
    // Types are compared while resolving and not at registration, so capturing has to begin before
    // the next call.
    LogCapture log;
    GetMessageHandler().ResolveCallbacks();
    uint32_t o = TypeOf<OverridingComponent>()->typeIndex;
    char expected[512];
    snprintf(expected, sizeof(expected),
             "The message: OnDidRemoveComponent in the class with type index: %u uses a parameter type that is "
             "different from the message's parameter type: int != %s.",
             o, TypeOf<Zazav::Component>()->className);
    EXPECT_EQ(log.Count(expected), 1u);
    snprintf(expected, sizeof(expected),
             "The message: OnLayersChanged in the class with type index: %u uses a parameter type that is different "
             "from the message's parameter type: int != null.",
             TypeOf<TestComponent>()->typeIndex);
    EXPECT_EQ(log.Count(expected), 1u);
    // A mismatch leaves the class without a callback, so the handler can't be called with data of
    // the wrong type.
    EXPECT_FALSE(GetMessageHandler().HasMessageCallback(o, kOnDidRemoveComponent.messageId));
    EXPECT_FALSE(GetMessageHandler().HasMessageCallback(TypeOf<TestComponent>()->typeIndex,
                                                        kOnLayersChanged.messageId));
    // OverridingComponent's own OnLayersChanged handler has no parameter type: still on.
    EXPECT_TRUE(GetMessageHandler().HasMessageCallback(o, kOnLayersChanged.messageId));
}

TEST_F(DispatchTest, CleanupEmptiesTheTables)
{
    GetMessageHandler().ResolveCallbacks();
    // Shows that the tables were filled, without which the zero counts below would prove nothing.
    EXPECT_GT(GetMessageHandler().GetClassCount(), 0u);
    GetMessageHandler().Cleanup();
    EXPECT_EQ(GetMessageHandler().GetClassCount(), 0u);
    EXPECT_EQ(GetMessageHandler().GetMessageCount(), 0);
    // Lookups stay valid on empty tables and answer false. Cleanup also has to bear being
    // repeated, since the fixture's teardown calls it again.
    EXPECT_FALSE(GetMessageHandler().HasMessageCallback(TypeOf<TestComponent>()->typeIndex, 0));
}

namespace
{
// Records the value it was given, then writes over it and, at the receiver
// tagged "edit", moves the receivers version.
void WritingHandler(Object* r, int i, MessageData& data)
{
    // The value is logged before it is overwritten, so a change leaking from one receiver to the
    // next would show up as -1 in the log.
    g_Delivered.push_back(std::string(static_cast<TestComponent*>(r)->tag) + ":" + std::to_string(long(data.data)));
    data.data = -1;
    data.extra = -1;
    if (std::string(static_cast<TestComponent*>(r)->tag) == "edit")
        InvalidateMessageReceivers();
}
} // namespace

TEST_F(DispatchTest, BatchFormsCallTheHandlerAsSeparateCallsWouldAndStopWhenReceiversChange)
{
    MessageHandler& h = GetMessageHandler();
    // Giving the handler as a template argument registers it in the usual way and also provides a
    // batch form, which is found later by the handler's address. BaseHandler was registered the
    // plain way and has none.
    RegisterMessageCallback<&WritingHandler>(h, TypeOf<DerivedComponent>(), kOnBecameInvisible, nullptr);
    h.ResolveCallbacks();
    MessageBatchFunction batch = h.FindBatchForm(&WritingHandler);
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(h.FindBatchForm(&BaseHandler), nullptr);
    // The plain registration is what delivery through the tables uses.
    uint32_t derived = TypeOf<DerivedComponent>()->typeIndex;
    // A receiver row belongs to one message and is indexed by type index.
    EXPECT_EQ(h.GetReceiverRow(kOnBecameInvisible.messageId)[derived], &WritingHandler);

    const char* tags[] = {"a", "b", "edit", "c"};
    Object* receivers[4];
    for (int i = 0; i < 4; ++i)
        receivers[i] = Make<DerivedComponent>(tags[i]);
    MessageData data(nullptr, 5);
    // Each receiver sees the value as sent, whatever the one before wrote;
    // the call that moved the version is the last one made.
    uint64_t version = GetMessageReceiversVersion();
    // The result is the number of calls made. "edit" is the third receiver and moves the version,
    // so the batch returns 3 and "c" is not called; a caller can tell from the count where to
    // resume.
    EXPECT_EQ(batch(receivers, 4, kOnBecameInvisible.messageId, data, version), 3u);
    EXPECT_EQ(g_Delivered, (std::vector<std::string>{"a:5", "b:5", "edit:5"}));
    // The caller's data is unchanged too, although the handler wrote -1 into what it was given.
    EXPECT_EQ(data.data, 5);
    g_Delivered.clear();
    // The version has to be read again, because "edit" moved it during the batch before.
    version = GetMessageReceiversVersion();
    EXPECT_EQ(batch(receivers, 2, kOnBecameInvisible.messageId, data, version), 2u);
    // An empty batch makes no call and returns 0, so the log below holds just the two entries from
    // the call above.
    EXPECT_EQ(batch(receivers, 0, kOnBecameInvisible.messageId, data, version), 0u);
    EXPECT_EQ(g_Delivered, (std::vector<std::string>{"a:5", "b:5"}));
}
