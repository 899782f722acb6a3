/*
 * Checks how game objects own, wake, deactivate, notify and destroy their components, and how they
 * move between the active lists. Recorder components write each callback they log to a shared
 * list, and the tests compare that list whole, which fixes the order and rules out extra calls.
 * The fixture registers the test classes and message handlers before every test, and destroys the
 * objects before it takes the object world down. Hooks on a Recorder let a test call back into the
 * game object in the middle of a pass.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
std::vector<std::string> g_Log;

// Records its callbacks as "<tag>:<what>".
class Recorder : public Zazav::Component
{
    DECLARE_OBJECT_CLASS(Recorder)
public:
    using Zazav::Component::Component;
    std::string tag = "?";
    // Bits answered as supported messages. Tests set them before adding the component, or call
    // UpdateSupportedMessages on the game object after a change.
    uint32_t mask = 0;
    uint32_t lastMaskSeen = 0;
    int hideFlagsSeen = -1;
    // Plain function pointers, so a hook lambda cannot capture and gets the recorder as its
    // argument. The hook runs after the log entry is written, which puts anything it triggers
    // later in the log.
    void (*onAwake)(Recorder*) = nullptr;
    void (*onDeactivate)(Recorder*) = nullptr;

    void AfterLoad(int mode) override
    {
        g_Log.push_back(tag + ":awake" + std::to_string(mode));
        if (onAwake)
            onAwake(this);
    }
    void Deactivate(int mode) override
    {
        g_Log.push_back(tag + ":deactivate" + std::to_string(mode));
        if (onDeactivate)
            onDeactivate(this);
    }
    void WillDestroyWithGameObject() override { g_Log.push_back(tag + ":willdestroy"); }
    uint32_t SupportedMessageMask() const override { return mask; }
    void SupportedMessagesChanged(uint32_t m) override { lastMaskSeen = m; }
    void SetHideFlags(int flags) override
    {
        Zazav::Component::SetHideFlags(flags);
        hideFlagsSeen = flags;
    }
};
class DerivedRecorder : public Recorder
{
    DECLARE_OBJECT_CLASS(DerivedRecorder)
public:
    using Recorder::Recorder;
};
// Logs nothing, so it leaves no trace in the expected lists. It shares only the Component base
// with Recorder, which separates the type queries.
class OtherComponent : public Zazav::Component
{
    DECLARE_OBJECT_CLASS(OtherComponent)
public:
    using Zazav::Component::Component;
};

void OnLayers(Object* r, int, MessageData&)
{
    g_Log.push_back(static_cast<Recorder*>(r)->tag + ":layers");
}
// The message carries the removed component. Its tag is read as a Recorder's, so tests with a
// listening Recorder may only remove Recorders.
void OnRemoved(Object* r, int, MessageData& d)
{
    g_Log.push_back(static_cast<Recorder*>(r)->tag + ":removed:" + d.GetPointer<Recorder>()->tag);
}

// The id under which SetUp registers DerivedRecorder. The array is returned for other classes too,
// with a count of 0, so a caller must go by the count.
const int32_t kConflicts[] = {311};
const int32_t* Conflicts(int32_t id, int* count)
{
    *count = id == 999 ? 1 : 0;
    return kConflicts;
}

class GameObjectTest : public testing::Test
{
protected:
    void SetUp() override
    {
        BeginTestObjectWorld();
        RegisterObjectClass<Recorder, Zazav::Component>("Recorder", "", 310, false);
        RegisterObjectClass<DerivedRecorder, Recorder>("DerivedRecorder", "", 311, false);
        RegisterObjectClass<OtherComponent, Zazav::Component>("OtherComponent", "", 312, false);
        FinishTestObjectWorld([](MessageHandler& h) {
            h.RegisterMessageCallback(TypeOf<Recorder>(), kOnLayersChanged, &OnLayers, nullptr);
            h.RegisterMessageCallback(TypeOf<Recorder>(), kOnDidRemoveComponent, &OnRemoved,
                                      TypeOf<Zazav::Component>());
        });
        g_Log.clear();
    }
    void TearDown() override
    {
        // Objects go first, while their classes and the message handler still exist.
        DestroyAllTestObjects();
        EndTestObjectWorld();
        // The conflict function is global and would otherwise stay in force for the next test.
        SetConflictingClassesFunction(nullptr);
    }
    GameObject* MakeGO(const char* name, bool active = true)
    {
        GameObject* go = NewTestObject<GameObject>();
        go->SetName(name);
        // Activation happens while the object is still empty, so it causes no component callbacks
        // in the log.
        if (active)
            go->Activate();
        return go;
    }
    template <class T>
    T* Make(const char* tag = "")
    {
        T* c = NewTestObject<T>();
        // The branch is dropped at compile time for classes without a tag member; a plain if would
        // not compile for OtherComponent.
        if constexpr (std::is_base_of_v<Recorder, T>)
            c->tag = tag;
        return c;
    }
    // The list is circular and its head is not an entry: the walk ends on returning to the head,
    // and an empty list has a head that points to itself.
    static int ListLength(GameObjectListNode& head)
    {
        int n = 0;
        for (GameObjectListNode* p = head.next; p != &head; p = p->next)
            ++n;
        return n;
    }
};
} // namespace

TEST_F(GameObjectTest, ComponentsAreAddedQueriedAndRemovedInOrder)
{
    GameObject* go = MakeGO("go");
    go->SetHideFlags(2);
    Recorder* a = Make<Recorder>("a");
    DerivedRecorder* b = Make<DerivedRecorder>("b");
    OtherComponent* c = Make<OtherComponent>();
    go->AddComponentInternal(a);
    go->AddComponentInternal(b);
    go->AddComponentInternal(c);
    // Added to an active game object: woken with mode 8, given the hide flags.
    EXPECT_EQ(g_Log, (std::vector<std::string>{"a:awake8", "b:awake8"}));
    EXPECT_EQ(a->hideFlagsSeen, 2);
    EXPECT_EQ(&a->GetGameObject(), go);

    // A query by type accepts derived classes and returns the first match in the order of adding.
    // The exact query skips derived classes, so asking it for Component finds nothing.
    EXPECT_EQ(go->QueryComponentByType(TypeOf<Recorder>()), a);
    EXPECT_EQ(go->QueryComponentByType(TypeOf<DerivedRecorder>()), b);
    EXPECT_EQ(go->QueryComponentByType(TypeOf<Zazav::Component>()), a);
    EXPECT_EQ(go->QueryComponentExactType(TypeOf<Recorder>()), a);
    EXPECT_EQ(go->QueryComponentExactType(TypeOf<Zazav::Component>()), nullptr);
    // Id 310 counts a and the derived b, id 2 covers all three components, and an id without a
    // class gives 0.
    EXPECT_EQ(go->CountDerivedComponents(310), 2);
    EXPECT_EQ(go->CountDerivedComponents(2), 3);
    EXPECT_EQ(go->CountDerivedComponents(4000), 0);
    EXPECT_EQ(go->GetComponentIndex(c), 2);
    EXPECT_EQ(go->GetTransform(), nullptr); // no transform class registered

    SetConflictingClassesFunction(&Conflicts);
    // Class 999 conflicts with id 311, and b is the component of that class. Class 5 gets an empty
    // conflict list.
    EXPECT_EQ(go->FindConflictingComponent(999), b);
    EXPECT_EQ(go->FindConflictingComponent(5), nullptr);

    g_Log.clear();
    go->RemoveComponentAtIndex(0);
    EXPECT_EQ(a->GetGameObjectPtr(), nullptr);
    EXPECT_EQ(go->GetComponentIndex(b), 0);
    EXPECT_EQ(go->GetComponentIndex(a), -1);
    // Only b reports the removal: a is already detached, and c has no handler. Removal causes no
    // deactivate callback either.
    EXPECT_EQ(g_Log, (std::vector<std::string>{"b:removed:a"}));
    EXPECT_EQ(std::string(a->GetName()), "Recorder"); // detached: the class name
    EXPECT_EQ(std::string(b->GetName()), "go");
    // An attached component has no name of its own, so renaming it renames the game object.
    b->SetName("renamed");
    EXPECT_EQ(std::string(go->GetName()), "renamed");

    // Added to an inactive object: mode 0.
    GameObject* off = MakeGO("off", false);
    g_Log.clear();
    off->AddComponentInternal(a);
    EXPECT_EQ(g_Log, (std::vector<std::string>{"a:awake0"}));
}

TEST_F(GameObjectTest, ActivationWakesAndDeactivationDeactivatesOnlyOnChange)
{
    GameObject* go = MakeGO("go", false);
    Recorder* a = Make<Recorder>("a");
    Recorder* b = Make<Recorder>("b");
    // Adds without waking, so the later activation is the first thing to reach the log.
    go->AddComponentNoNotify(a);
    go->AddComponentNoNotify(b);
    EXPECT_TRUE(g_Log.empty());
    EXPECT_FALSE(go->IsActive());

    go->SetActive(true);
    EXPECT_EQ(g_Log, (std::vector<std::string>{"a:awake8", "b:awake8"}));
    EXPECT_TRUE(go->IsActive());
    EXPECT_TRUE(go->IsInActiveList());
    g_Log.clear();
    go->SetActive(true); // already active: nothing
    EXPECT_TRUE(g_Log.empty());

    // The mode passed here is handed on unchanged to every component.
    go->Deactivate(3);
    EXPECT_EQ(g_Log, (std::vector<std::string>{"a:deactivate3", "b:deactivate3"}));
    EXPECT_FALSE(go->IsActive());
    EXPECT_FALSE(go->IsSelfActive());
    EXPECT_FALSE(go->IsInActiveList());
    g_Log.clear();
    go->Deactivate(0);
    EXPECT_TRUE(g_Log.empty());
}

TEST_F(GameObjectTest, ReentrantActivationIsRefusedAndDestroyedObjectsStayInactive)
{
    GameObject* go = MakeGO("go");
    Recorder* a = Make<Recorder>("a");
    Recorder* b = Make<Recorder>("b");
    go->AddComponentInternal(a);
    go->AddComponentInternal(b);
    // Calls Activate from inside the running deactivation, which is refused with an error.
    a->onDeactivate = [](Recorder* r) { r->GetGameObject().Activate(); };
    g_Log.clear();
    LogCapture log;
    go->Deactivate(0);
    EXPECT_EQ(log.Count("GameObject is already being activated or deactivated."), 1u);
    EXPECT_EQ(log.Entries()[0].logType, kLogTypeError);
    // The refused pass touched no component; the running one carried on.
    EXPECT_EQ(g_Log, (std::vector<std::string>{"a:deactivate0", "b:deactivate0"}));
    EXPECT_EQ(go->GetActivationState(), 0u);
    a->onDeactivate = nullptr;

    g_Log.clear();
    go->WillDestroy();
    EXPECT_EQ(g_Log, (std::vector<std::string>{"a:willdestroy", "b:willdestroy"}));
    EXPECT_EQ(go->GetActivationState(), uint32_t(kGameObjectBeingDestroyed));
    // Starts from a known false, so the check after Activate shows that the refusal left the flag
    // alone.
    go->SetSelfActiveFlagInternal(false);
    log.Clear();
    go->Activate();
    EXPECT_EQ(log.Count("GameObjects can not be made active when they are being destroyed."), 1u);
    EXPECT_FALSE(go->IsSelfActive());
    a->mask = 4;
    go->UpdateSupportedMessages();
    EXPECT_EQ(go->GetSupportedMessages(), 0u); // being destroyed: no messages
}

TEST_F(GameObjectTest, PersistentObjectsAreNeverActiveAndTheCacheIsResetByLoading)
{
    GameObject* go = MakeGO("prefab", false);
    Object::SetIsPersistent(go, true);
    go->SetSelfActiveFlagInternal(true);
    EXPECT_FALSE(go->IsActive());
    EXPECT_TRUE(go->IsActiveInHierarchyUncached()); // ignores the persistent bit
    Object::SetIsPersistent(go, false);
    // Clearing the persistent bit does not refresh the cached answer; AfterLoad below recomputes
    // it and also enters the object in the active list.
    EXPECT_FALSE(go->IsActive()); // cached
    go->AfterLoad(kAfterLoadFromLoadingThread);
    EXPECT_TRUE(go->IsActive());
    EXPECT_TRUE(go->IsInActiveList());

    GameObject* copy = MakeGO("", false);
    go->SetLayer(5);
    copy->CopyFieldsFrom(*go);
    EXPECT_EQ(copy->GetLayer(), 5u);
    EXPECT_STREQ(copy->GetName(), "prefab");
    EXPECT_TRUE(copy->IsActive()); // recomputed after the copy
}

TEST_F(GameObjectTest, LayerTagAndTheActiveLists)
{
    GameObject* go = MakeGO("go");
    Recorder* a = Make<Recorder>("a");
    go->AddComponentInternal(a);
    GameObjectLists* lists = GetGameObjectLists();
    ASSERT_NE(lists, nullptr);
    EXPECT_EQ(ListLength(lists->untagged), 1);
    EXPECT_EQ(ListLength(lists->tagged), 0);

    g_Log.clear();
    // Tagging moves the object from the untagged to the tagged list, and it sends the layers
    // message although the layer stays the same.
    go->SetTag(3);
    EXPECT_EQ(g_Log, (std::vector<std::string>{"a:layers"}));
    EXPECT_EQ(ListLength(lists->untagged), 0);
    ASSERT_EQ(ListLength(lists->tagged), 1);
    EXPECT_EQ(lists->tagged.next->owner, go);

    LogCapture log;
    g_Log.clear();
    // 32 is the first value out of range: the layer stays 0, an error is logged and no message
    // goes out.
    go->SetLayer(32);
    EXPECT_EQ(go->GetLayer(), 0u);
    EXPECT_EQ(log.Count("A game object can only be in one layer. The layer needs to be in the range [0...31]"), 1u);
    EXPECT_TRUE(g_Log.empty());
    go->SetLayer(31);
    EXPECT_EQ(go->GetLayer(), 31u);
    EXPECT_EQ(g_Log, (std::vector<std::string>{"a:layers"}));

    go->Deactivate();
    EXPECT_EQ(ListLength(lists->tagged), 0);
    // Puts the object back in a list, so that the class cleanup meets a linked node.
    go->Activate();
    // The lists are cleared at class cleanup; destroying an object after that
    // must not touch the freed heads.
    TypeRegistry::CallCleanupClass();
    EXPECT_FALSE(go->IsInActiveList());
    DestroySingleObject(go);
    TypeRegistry::CallInitializeClass();
}

TEST_F(GameObjectTest, SupportedMessagesAndComponentWarnings)
{
    GameObject* go = MakeGO("go");
    Recorder* a = Make<Recorder>("a");
    Recorder* b = Make<Recorder>("b");
    a->mask = 1;
    b->mask = 8;
    go->AddComponentInternal(a);
    EXPECT_EQ(go->GetSupportedMessages(), 1u);
    go->AddComponentInternal(b);
    // The object's mask is the union of its components' masks, 1 | 8 = 9, and components already
    // present are told the new value. Removing b brings it back to 1.
    EXPECT_EQ(go->GetSupportedMessages(), 9u);
    EXPECT_EQ(a->lastMaskSeen, 9u);
    go->RemoveComponentAtIndex(1);
    EXPECT_EQ(go->GetSupportedMessages(), 1u);
    EXPECT_EQ(a->lastMaskSeen, 1u);

    EXPECT_FALSE(a->CanBeEnabled());
    EXPECT_TRUE(a->GetEnabled());
    LogCapture log;
    // A component that cannot be enabled or disabled counts as enabled; the call only logs a
    // warning.
    a->SetEnabled(false);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message,
              "Component of class 'Recorder' does not support SetEnabled calls. Do not call SetEnabled on this class.");
    EXPECT_EQ(log.Entries()[0].logType, kLogTypeWarning);
    EXPECT_TRUE(a->GetEnabled());

    std::vector<int32_t> marked;
    auto mark = [](int32_t id, void* c) { static_cast<std::vector<int32_t>*>(c)->push_back(id); };
    go->MarkDependencies(mark, &marked);
    a->MarkDependencies(mark, &marked);
    b->MarkDependencies(mark, &marked);
    // The game object marks its one component, a marks its game object, and the detached b marks
    // 0.
    EXPECT_EQ(marked, (std::vector<int32_t>{a->GetInstanceID(), go->GetInstanceID(), 0}));
    EXPECT_FALSE(go->GetIsStatic());
}
