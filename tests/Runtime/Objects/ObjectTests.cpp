/*
 * Checks the object model from the outside: how ids are handed out, how objects enter and leave
 * the instance id map, and what listeners and the persistent manager are told on the way. A static
 * object records the first three ids before the tests start. Most tests then use a fixture that
 * starts the object system, installs a fake persistent manager and removes both in reverse order.
 * The fake's counters show whether an answer came from the map or from a load, so several tests
 * zero them just before the calls they measure.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Runtime/Objects/EventManager.h"
#include "Runtime/Threads/Mutex.h"
#include "tests/Runtime/Objects/ObjectTestSupport.h"
#include "tests/support/LogCapture.h"

namespace
{
// The first objects of the process, made before any test runs.
int32_t g_FirstIds[3];
// Does its work in the constructor of a global, which runs before main starts the tests. A fixture
// that created objects first would use up the ids being recorded. The system is shut down again at
// the end so that each test can start it afresh.
struct FirstObjects
{
    FirstObjects()
    {
        InitializeObjectSystem();
        RegisterTestObjectClasses();
        TypeRegistry::Initialize();
        Object* made[3];
        for (int i = 0; i < 3; ++i)
        {
            // Id 0 asks for a runtime id. The three objects stay alive together until their ids
            // are recorded.
            made[i] = Object::CreateByType(TypeOf<TestObject>(), 0, kMemBaseObject, kCreateObjectDefault);
            g_FirstIds[i] = made[i]->GetInstanceID();
        }
        for (Object* o : made)
            DestroySingleObject(o);
        CleanupObjectSystem();
    }
} g_FirstObjects;

// A persistent manager that knows positive ids 100..199 and counts requests.
class FakePersistentManager : public IPersistentObjectProvider
{
public:
    // Loads counts refused requests too, and lastUnpersistMode stays -1 until the first unpersist
    // call.
    int loads = 0, unpersist = 0, lastUnpersistMode = -1, unregisteredLookups = 0;
    Object* pending = nullptr; // produced by a loading thread, not yet registered
    // Used for one lookup, then set back to null.
    Object* registerDuringLookup = nullptr;
    // Written by the helper thread and read after its join, so it needs no lock of its own.
    bool lookupHeldObjectLock = false;

    Object* LoadObject(int32_t id) override
    {
        ++loads;
        // The count comes before this range check: asking for 500 raises loads and still returns
        // null.
        if (id < 100 || id > 199)
            return nullptr;
        // Default mode puts the object in the map at once, so a second dereference of the same id
        // finds it there and loads stays unchanged.
        Object* o = Object::CreateByType(TypeOf<TestObject>(), id, kMemBaseObject, kCreateObjectDefault);
        // The flag decides what destruction does later: for a persistent object it calls
        // MakeObjectUnpersistent with mode 1.
        Object::SetIsPersistent(o, true);
        return o;
    }
    Object* FindLoadedUnregisteredObject(int32_t id) override
    {
        ++unregisteredLookups;
        // Another thread tries the object lock: an integration takes it
        // while it holds its own lock, so a lookup must not hold it here.
        std::thread(
            [this]
            {
                // The probe needs a thread of its own because the mutex is recursive: TryLock on
                // the calling thread would succeed even if the lookup held the lock.
                if (GetObjectMutex().TryLock())
                    GetObjectMutex().Unlock();
                else
                    lookupHeldObjectLock = true;
            })
            .join();
        if (registerDuringLookup != nullptr && !lookupHeldObjectLock)
        {
            // An integration that registers the object while the lookup asks.
            Mutex::AutoLock lock(GetObjectMutex());
            Object::RegisterInstanceIDLocked(registerDuringLookup);
            registerDuringLookup = nullptr;
            // Null although the object has just been registered, so the caller can find it only by
            // looking at the map a second time.
            return nullptr;
        }
        // With a pending object of id 160, a request for 160 returns it and one for 170 returns
        // null.
        return pending != nullptr && pending->GetInstanceID() == id ? pending : nullptr;
    }
    Object* ProduceObjectWhileLoading(int32_t id) override { return nullptr; }
    void MakeObjectUnpersistent(int32_t id, int mode) override
    {
        ++unpersist;
        lastUnpersistMode = mode;
    }
    // Same range as LoadObject, but answers without loading or counting.
    bool IsInstanceIDAvailable(int32_t id) override { return id >= 100 && id <= 199; }
    bool InstanceIDToFileAndLocalID(int32_t id, FileAndLocalID& out) override { return false; }
    int32_t FileAndLocalIDToInstanceID(const FileAndLocalID& fl) override { return 0; }
};

// The fake is a member of the fixture, and the test framework builds a new fixture for each test,
// so its counters start from their initial values every time.
class ObjectTest : public ObjectModelTest
{
protected:
    FakePersistentManager pm;
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        SetPersistentObjectProvider(&pm);
    }
    void TearDown() override
    {
        // Removed before the base class destroys the leftover objects, so those destructions no
        // longer reach pm.
        SetPersistentObjectProvider(nullptr);
        ObjectModelTest::TearDown();
    }
    // With id 0 the object gets a negative runtime id; another id is used as given. In loading
    // thread mode a given id stays out of the map until the object is registered.
    static TestObject* Make(ObjectCreationMode mode = kCreateObjectDefault, int32_t id = 0)
    {
        return static_cast<TestObject*>(Object::CreateByType(TypeOf<TestObject>(), id, kMemBaseObject, mode));
    }
};
} // namespace

// Runtime ids go down in steps of 2 from -12.
TEST(ObjectIds, FirstObjectsOfTheProcessGetMinus12Minus14Minus16)
{
    EXPECT_EQ(g_FirstIds[0], -12);
    EXPECT_EQ(g_FirstIds[1], -14);
    EXPECT_EQ(g_FirstIds[2], -16);
}

TEST_F(ObjectTest, LayoutAndPackedWord)
{
    EXPECT_EQ(GetInstanceIDOffset(), 8u);
    TestObject* o = Make();
    int32_t id;
    // Reads the raw four bytes at offset 8 and compares them with the getter, which ties the
    // reported offset to the real layout.
    std::memcpy(&id, reinterpret_cast<char*>(o) + 8, 4);
    EXPECT_EQ(id, o->GetInstanceID());
    EXPECT_EQ(o->GetMemoryLabel(), kMemBaseObject);
    EXPECT_EQ(o->GetRuntimeTypeIndex(), TypeOf<TestObject>()->typeIndex);
    EXPECT_TRUE(o->Is<EditorExtension>());
    EXPECT_TRUE(o->Is<Object>());
    EXPECT_FALSE(o->Is<DerivedTestObject>());
    EXPECT_STREQ(Object::GetClassName(o), "TestObject");
    // The hide flags keep seven bits, so 0xff comes back as 0x7f. The label is read again
    // afterwards to show that the eighth bit didn't spill into a neighbouring field.
    o->SetHideFlags(0xff);
    EXPECT_EQ(o->GetHideFlags(), 0x7f);
    EXPECT_EQ(o->GetMemoryLabel(), kMemBaseObject);
    Object::SetIsPersistent(o, true);
    EXPECT_TRUE(o->IsPersistent());
    Object::SetIsPersistent(o, false);
    // Setting and clearing the persistent bit must leave the type index as it was.
    EXPECT_EQ(o->GetRuntimeTypeIndex(), TypeOf<TestObject>()->typeIndex);

    // A freshly constructed object: id 0, label, type index all ones.
    TestObject fresh(kMemTexture);
    EXPECT_EQ(fresh.GetInstanceID(), 0);
    EXPECT_EQ(fresh.GetMemoryLabel(), kMemTexture);
    // The constructor alone knows no type: 0x7ff is eleven one bits, and CreateByType is what puts
    // the real index in, as the check on the first object shows.
    EXPECT_EQ(fresh.GetRuntimeTypeIndex(), 0x7ffu);
    EXPECT_EQ(fresh.GetHideFlags(), 0);
    EXPECT_FALSE(fresh.IsPersistent());
    EXPECT_EQ(fresh.GetEventList(), nullptr);
}

TEST_F(ObjectTest, InstanceIDMapStartsWith0x20000Buckets)
{
    EXPECT_EQ(Object::GetInstanceIDMapBucketCount(), 0x20000u);
    EXPECT_EQ(Object::GetLiveObjectCount(), 0u);
}

TEST_F(ObjectTest, CreateByTypeModes)
{
    // An abstract class, the abstract root and a null type each give null instead of an object.
    EXPECT_EQ(Object::CreateByType(TypeOf<AbstractTestObject>(), 0, kMemBaseObject, kCreateObjectDefault), nullptr);
    EXPECT_EQ(Object::CreateByType(TypeOf<Object>(), 0, kMemBaseObject, kCreateObjectDefault), nullptr);
    EXPECT_EQ(Object::CreateByType(nullptr, 0, kMemBaseObject, kCreateObjectDefault), nullptr);

    TestObject* a = Make();
    TestObject* b = Make(kCreateObjectDefaultNoLock);
    EXPECT_LT(a->GetInstanceID(), 0);
    // Both modes draw from the same sequence, so the second id is exactly 2 lower, as -14 follows
    // -12.
    EXPECT_EQ(b->GetInstanceID(), a->GetInstanceID() - 2);
    EXPECT_EQ(PPtr<Object>::Dereference(b->GetInstanceID()), b);

    // Mode 1 with a given id: out of the map until registered.
    TestObject* loaded = Make(kCreateObjectFromLoadingThread, 150);
    EXPECT_EQ(loaded->GetInstanceID(), 150);
    EXPECT_EQ(loaded->GetRuntimeTypeIndex(), TypeOf<TestObject>()->typeIndex);
    pm.loads = 0;
    dynamic_array<int32_t> ids(kMemTempAlloc);
    // Searches the registered ids instead of dereferencing 150, because the fake knows 150 and a
    // dereference would load a second object under that id.
    Object::FindAllDerivedInstanceIDs(TypeOf<TestObject>(), ids, false);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 150), 0);
    Object::RegisterInstanceIDLocked(loaded);
    EXPECT_EQ(PPtr<Object>::Dereference(150), loaded);
    // Zero loads proves that the object came from the map.
    EXPECT_EQ(pm.loads, 0);

    // Mode 1 without an id gets a runtime id at once.
    TestObject* c = Make(kCreateObjectFromLoadingThread);
    EXPECT_EQ(PPtr<Object>::Dereference(c->GetInstanceID()), c);

    // A given id already present keeps its first object.
    TestObject* dup = Make(kCreateObjectDefault, 150);
    EXPECT_EQ(PPtr<Object>::Dereference(150), loaded);
    // The duplicate never entered the map, so it is freed as an unregistered object and the entry
    // for 150 stays with the first one.
    DeleteUnregisteredObject(dup);
}

TEST_F(ObjectTest, DereferenceAndLoadOnDemand)
{
    pm.loads = 0;
    EXPECT_EQ(PPtr<Object>::Dereference(0), nullptr);
    EXPECT_EQ(PPtr<Object>::Dereference(-99999), nullptr);
    EXPECT_EQ(pm.loads, 0); // negative misses never ask the persistent manager
    Object* loaded = PPtr<Object>::Dereference(120);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(pm.loads, 1);
    EXPECT_EQ(PPtr<Object>::Dereference(120), loaded); // now in the map
    EXPECT_EQ(pm.loads, 1);
    EXPECT_EQ(PPtr<Object>::Dereference(500), nullptr);
    // The first load was for 120. The second is the refused request for 500, since a positive miss
    // does ask the persistent manager.
    EXPECT_EQ(pm.loads, 2);
    EXPECT_EQ(LoadObjectByInstanceID(-4), nullptr);

    PPtr<TestObject> ref(static_cast<TestObject*>(loaded));
    EXPECT_EQ(ref->GetInstanceID(), 120);

    EXPECT_TRUE(IsObjectLoadedOrAvailable(120));
    EXPECT_TRUE(IsObjectLoadedOrAvailable(130)); // known to the persistent manager
    // A negative id counts only while its object is alive, and no runtime object exists in this
    // test.
    EXPECT_FALSE(IsObjectLoadedOrAvailable(-20));

    // Destroying a persistent object makes its id unpersistent (mode 1); it
    // can be loaded again afterwards.
    DestroySingleObject(loaded);
    EXPECT_EQ(pm.unpersist, 1);
    EXPECT_EQ(pm.lastUnpersistMode, 1);
    Object* again = PPtr<Object>::Dereference(120);
    EXPECT_NE(again, nullptr);
    // The three requests are 120, 500 and 120 again. The last one shows that destruction took the
    // id out of the map.
    EXPECT_EQ(pm.loads, 3);
}

TEST_F(ObjectTest, FindObjectThreadSafeAndFilters)
{
    TestObject* a = Make();
    EXPECT_EQ(FindObjectThreadSafe(a->GetInstanceID(), 1), a);
    TestObject* pending = Make(kCreateObjectFromLoadingThread, 160);
    pm.pending = pending;
    pm.loads = 0;
    // Object 160 isn't in the map, so this answer can only come from FindLoadedUnregisteredObject.
    EXPECT_EQ(FindObjectThreadSafe(160, 1), pending);
    EXPECT_EQ(FindObjectThreadSafe(170, 1), nullptr);
    EXPECT_EQ(pm.loads, 0); // never starts a load
    // One request each for 160 and 170. The earlier lookup of a added none, because a was found in
    // the map.
    EXPECT_EQ(pm.unregisteredLookups, 2);
    pm.pending = nullptr;
    DeleteUnregisteredObject(pending);

    // Registered by an integration between the lookup's two looks at the map.
    TestObject* integrated = Make(kCreateObjectFromLoadingThread, 165);
    pm.registerDuringLookup = integrated;
    // The first look misses, the fake registers 165 and returns null, and the second look finds
    // it. Without that second look the result would be null.
    EXPECT_EQ(FindObjectThreadSafe(165, 1), integrated);
    EXPECT_EQ(PPtr<Object>::Dereference(165), integrated);
    EXPECT_FALSE(pm.lookupHeldObjectLock);

    // From another thread while the main thread holds nothing.
    Object* seen = nullptr;
    std::thread t([&] { seen = FindObjectThreadSafe(a->GetInstanceID(), 1); });
    t.join();
    EXPECT_EQ(seen, a);

    // The filter overwrites loaded ids with 0 in place and keeps the array's length. Id 180 could
    // be loaded but isn't, so it stays.
    int32_t ids[] = {a->GetInstanceID(), -7777, 0, 180};
    FilterOutLoadedInstanceIDs(ids, 4);
    EXPECT_EQ(ids[0], 0);
    EXPECT_EQ(ids[1], -7777);
    EXPECT_EQ(ids[3], 180);
}

TEST_F(ObjectTest, FindAllDerivedObjectsSortedNewestRuntimeFirst)
{
    TestObject* a = Make();
    Object* b = Object::CreateByType(TypeOf<DerivedTestObject>(), 0, kMemBaseObject, kCreateObjectDefault);
    Object* p = PPtr<Object>::Dereference(110);
    TestObject* c = Make();

    dynamic_array<Object*> all(kMemTempAlloc);
    // Sorting is by ascending id. If a is -12, then b is -14 and c is -16, which gives c, b, a and
    // then the loaded object with id 110.
    Object::FindAllDerivedObjects(TypeOf<Object>(), all, true);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0], c); // most negative first
    EXPECT_EQ(all[1], b);
    EXPECT_EQ(all[2], a);
    EXPECT_EQ(all[3], p);

    dynamic_array<int32_t> ids(kMemTempAlloc);
    Object::FindAllDerivedInstanceIDs(TypeOf<DerivedTestObject>(), ids, true);
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(ids[0], b->GetInstanceID());

    dynamic_array<int32_t> classes(kMemTempAlloc);
    Object::FindAllDerivedClasses(300, classes, false);
    // Class 300 itself and 301. Class 302 derives from EditorExtension directly and is left out.
    EXPECT_EQ(classes.size(), 2u);
    EXPECT_STREQ(GetClassNameByPersistentID(301), "DerivedTestObject");
    // Unknown ids give an empty string, not null, and unknown names give -1.
    EXPECT_STREQ(GetClassNameByPersistentID(9999), "");
    EXPECT_EQ(GetPersistentIDByClassName("TestObject"), 300);
    EXPECT_EQ(GetPersistentIDByClassName("Nope"), -1);
    EXPECT_EQ(GetTypeByPersistentID(18), TypeOf<EditorExtension>());
}

namespace
{
struct Seen
{
    int calls = 0;
    int code = -1;
    int idAtCall = 0;
    bool inMapAtCall = false;
};
// Looks the sender up while the call is running, which shows whether the object was still in the
// map when its listeners were told.
void RecordListener(void* user, Object* sender, int code)
{
    Seen* s = static_cast<Seen*>(user);
    ++s->calls;
    s->code = code;
    s->idAtCall = sender->GetInstanceID();
    s->inMapAtCall = PPtr<Object>::Dereference(sender->GetInstanceID()) == sender;
}
} // namespace

// The order checked is: listeners hear code 2 with the object still in the map, the map entry
// goes, CleanupOnDestroy runs with the id intact, and the destructor comes last.
TEST_F(ObjectTest, DestructionOrder)
{
    TestObject* o = Make();
    int32_t id = o->GetInstanceID();
    Seen seen;
    EventManager::AddListener(o, &RecordListener, &seen);
    // Taken after AddListener, so it includes this listener's entry, and destruction must bring
    // the count down by one.
    size_t liveEntries = EventManager::GetLiveEntryCount();
    TestObject::s_OnCleanup = [](TestObject* self) {
        // Erased from the map before CleanupOnDestroy, id still set.
        EXPECT_EQ(PPtr<Object>::Dereference(self->GetInstanceID()), nullptr);
        EXPECT_NE(self->GetInstanceID(), 0);
    };
    DestroySingleObject(o);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.code, 2);
    EXPECT_EQ(seen.idAtCall, id);
    EXPECT_TRUE(seen.inMapAtCall);
    EXPECT_EQ(TestObject::s_CleanedUp, 1);
    EXPECT_EQ(TestObject::s_Destructed, 1);
    EXPECT_EQ(EventManager::GetLiveEntryCount(), liveEntries - 1);
    EXPECT_EQ(PPtr<Object>::Dereference(id), nullptr);
    EXPECT_EQ(pm.unpersist, 0); // not persistent

    // All three ways of destroying accept null and do nothing.
    DestroySingleObject(nullptr);
    DestroyObjectUnderLock(nullptr);
    DestroyObjectWithoutLock(nullptr);

    TestObject* p = Make();
    int32_t pid = p->GetInstanceID();
    DestroyObjectByInstanceID(pid);
    // Destroying by id tells the persistent manager even though p isn't persistent, and with mode
    // 0. DestroySingleObject did not tell it about o at all.
    EXPECT_EQ(pm.unpersist, 1);
    EXPECT_EQ(pm.lastUnpersistMode, 0);
    EXPECT_EQ(PPtr<Object>::Dereference(pid), nullptr);
    DestroyObjectByInstanceID(-55555); // nothing there

    // The recursive mutex lets a caller that holds it destroy without lock.
    TestObject* q = Make();
    {
        Mutex::AutoLock lock(GetObjectMutex());
        DestroyObjectWithoutLock(q);
    }
    // Counts o, p and q; the null and unknown id calls added nothing.
    EXPECT_EQ(TestObject::s_Destructed, 3);
}

TEST_F(ObjectTest, ManagedWrapperAttachAndDetach)
{
    // Static because the hooks are plain function pointers: their lambdas can't capture locals but
    // may use statics.
    static int created = 0, freed = 0, cleared = 0;
    ManagedWrapperHooks hooks = {[](void*) -> uint64_t { ++created; return 77; },
                                 [](uint64_t h) { freed += h == 77; },
                                 [](void*) { ++cleared; }};
    SetManagedWrapperHooks(&hooks);
    TestObject* o = Make();
    int wrapper = 0;
    o->SetManagedWrapper(&wrapper);
    EXPECT_EQ(o->GetManagedWrapperHandle(), 77u);
    EXPECT_EQ(o->GetManagedWrapper(), &wrapper);
    DestroySingleObject(o); // detaches on unregistering
    EXPECT_EQ(created, 1);
    EXPECT_EQ(freed, 1);
    EXPECT_EQ(cleared, 1);
    // The hooks live on this test's stack, so they are taken out before it returns.
    SetManagedWrapperHooks(nullptr);
}

// A load about to register many objects: a shrink they would undo is
// dropped, a small one is not, and a map too small grows once, now.
TEST_F(ObjectTest, ReservingAheadOfALoad)
{
    // Creating and then destroying leaves erased entries behind, which is what makes the next
    // insertion consider a smaller map.
    auto makeAndDestroy = [](int n) {
        std::vector<Object*> made;
        for (int i = 0; i < n; ++i)
            made.push_back(Make());
        for (Object* o : made)
            DestroySingleObject(o);
    };
    makeAndDestroy(1000);
    Object::ReserveInstanceIDMap(100, false); // refills too little to matter
    Make();
    EXPECT_LT(Object::GetInstanceIDMapBucketCount(), 0x20000u);

    Object::ReserveInstanceIDMap(0x20000); // grows at once, keeping what is there
    // Room for 0x20000 objects means 0x80000 buckets here, four times the number asked for.
    EXPECT_EQ(Object::GetInstanceIDMapBucketCount(), 0x80000u);
    makeAndDestroy(10);
    Object::ReserveInstanceIDMap(0x20000, false); // the shrink would be undone
    TestObject* kept = Make();
    EXPECT_EQ(Object::GetInstanceIDMapBucketCount(), 0x80000u);
    Object::ReserveInstanceIDMap(0x80000, false); // no growth without growNow
    EXPECT_EQ(Object::GetInstanceIDMapBucketCount(), 0x80000u);
    // The two are the unnamed object made after the first shrink and kept, so the first one
    // survived the growth.
    EXPECT_EQ(Object::GetLiveObjectCount(), 2u);
    EXPECT_EQ(PPtr<Object>::Dereference(kept->GetInstanceID()), kept);
    dynamic_array<int32_t> ids(kMemTempAlloc);
    Object::FindAllDerivedInstanceIDs(TypeOf<Object>(), ids, false);
    EXPECT_EQ(ids.size(), 2u);
}

TEST_F(ObjectTest, DisableImmediateDestroyAndPlayMode)
{
    EXPECT_EQ(GetDisableImmediateDestroy(), 0);
    // The setter returns the previous value: 0 when 3 is set, then 3 when 0 is put back.
    EXPECT_EQ(SetDisableImmediateDestroy(3), 0);
    EXPECT_EQ(SetDisableImmediateDestroy(0), 3);
    EXPECT_TRUE(GetPlayModeFlag());
}

TEST_F(ObjectTest, MapShrinksAfterDestructionAndGrowsAgain)
{
    std::vector<Object*> made;
    for (int i = 0; i < 1000; ++i)
        made.push_back(Make());
    for (Object* o : made)
        DestroySingleObject(o);
    EXPECT_EQ(Object::GetLiveObjectCount(), 0u);
    TestObject* next = Make(); // the first insertion after erasures rebuilds smaller
    EXPECT_LT(Object::GetInstanceIDMapBucketCount(), 0x20000u);
    EXPECT_EQ(PPtr<Object>::Dereference(next->GetInstanceID()), next);
    for (int i = 0; i < 5000; ++i)
        Make();
    // The 5000 new objects plus next, which must still be found after the map has been refilled.
    EXPECT_EQ(Object::GetLiveObjectCount(), 5001u);
    EXPECT_EQ(PPtr<Object>::Dereference(next->GetInstanceID()), next);
}

// ---------------------------------------------------------------------------
// Event listeners

namespace
{
// User data for one registration. The same function is registered several times, so entries are
// told apart by the address of their Harness, which must stay valid while registered.
struct Harness
{
    Object* object;
    std::vector<int>* order;
    int tag;
    Harness* removeOnCall = nullptr;
    Harness* addOnCall = nullptr;
};
void Listener(void* user, Object* sender, int code);
void Listener(void* user, Object* sender, int code)
{
    Harness* h = static_cast<Harness*>(user);
    // Recorded before any list change, so the order shows who was called even when a listener
    // removes itself.
    h->order->push_back(h->tag);
    if (h->removeOnCall)
        EventManager::RemoveListener(h->object, &Listener, h->removeOnCall);
    if (h->addOnCall)
    {
        EventManager::AddListener(h->object, &Listener, h->addOnCall);
        // Cleared so that later rounds don't add the same listener again.
        h->addOnCall = nullptr;
    }
}
} // namespace

TEST_F(ObjectTest, ListenersAddRemoveDuringInvoke)
{
    TestObject* o = Make();
    std::vector<int> order;
    Harness a{o, &order, 1}, b{o, &order, 2}, c{o, &order, 3}, d{o, &order, 4}, late{o, &order, 9};
    // List order is newest first: d, c, b, a.
    EventManager::AddListener(o, &Listener, &a);
    EventManager::AddListener(o, &Listener, &b);
    EventManager::AddListener(o, &Listener, &c);
    EventManager::AddListener(o, &Listener, &d);
    EXPECT_TRUE(EventManager::HasListener(o, &Listener, &b));
    EXPECT_FALSE(EventManager::HasListener(o, &Listener, &late));
    size_t entries = EventManager::GetLiveEntryCount();

    d.removeOnCall = &b; // a later entry, removed before its turn
    c.addOnCall = &late; // added during the round: not called in it
    // Trace: d records 4 and removes b, c records 3 and adds late at the front, b is skipped, and
    // a records 1.
    EventManager::Invoke(o, 5);
    EXPECT_EQ(order, (std::vector<int>{4, 3, 1}));
    EXPECT_FALSE(EventManager::HasListener(o, &Listener, &b));
    EXPECT_TRUE(EventManager::HasListener(o, &Listener, &late));
    EXPECT_EQ(EventManager::GetLiveEntryCount(), entries); // b freed, late taken

    order.clear();
    d.removeOnCall = &d; // a listener removing itself
    // Now late comes first. After d removes itself the round must still reach c and a, which gives
    // 9, 4, 3, 1.
    EventManager::Invoke(o, 5);
    EXPECT_EQ(order, (std::vector<int>{9, 4, 3, 1}));
    EXPECT_FALSE(EventManager::HasListener(o, &Listener, &d));

    EventManager::RemoveListener(o, &Listener, &b); // not there: nothing
    EventManager::RemoveListener(o, &Listener, &a);
    order.clear();
    EventManager::Invoke(o, 5);
    EXPECT_EQ(order, (std::vector<int>{9, 3}));
    order.clear();
    DestroySingleObject(o); // the remaining listeners hear code 2
    EXPECT_EQ(order, (std::vector<int>{9, 3}));
}

TEST_F(ObjectTest, ManyListenersAndDestroyDuringInvoke)
{
    TestObject* o = Make();
    std::vector<int> order;
    // Built at its full size of 40, so the addresses handed to AddListener don't move.
    std::vector<Harness> hs(40, Harness{o, &order, 0});
    for (int i = 0; i < 40; ++i)
    {
        hs[i].tag = i;
        EventManager::AddListener(o, &Listener, &hs[i]);
    }
    size_t before = EventManager::GetLiveEntryCount();
    EventManager::Invoke(o, 0);
    EXPECT_EQ(order.size(), 40u);
    EXPECT_EQ(EventManager::GetLiveEntryCount(), before);

    // A listener that destroys its object mid-round: the rest are told once
    // (code 2), none twice, and every entry goes back to the pool.
    static int destroyedCalls = 0;
    static Object* target = nullptr;
    target = o;
    // Added last and therefore called first: it destroys the object on code 0 before the 40 others
    // have heard that code. Their only call comes from inside the destruction.
    EventManager::AddListener(
        o, [](void*, Object* sender, int code) {
            if (code == 0)
                DestroySingleObject(target);
            else
                ++destroyedCalls;
        },
        nullptr);
    order.clear();
    EventManager::Invoke(o, 0);
    EXPECT_EQ(order.size(), 40u); // every listener heard code 2 during destruction
    // The earlier count held the 40 entries but not this last listener's, so being exactly 40
    // lower means all 41 were released.
    EXPECT_EQ(EventManager::GetLiveEntryCount(), before - 40);
}

#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Utilities/InitializeAndCleanup.h"

// Uses no fixture, because the registered callbacks must do the whole startup and shutdown
// themselves.
TEST(ObjectStartup, StartupRecordsBringTheObjectModelUpAndDown)
{
    RunInitializeCallbacks();
    EXPECT_NE(MessageList::Get(), nullptr);
    EXPECT_EQ(MessageList::Get()->Count(), 71);
    EXPECT_EQ(TypeRegistry::FindTypeByPersistentID(0), TypeOf<Object>());
    EXPECT_TRUE(TypeOf<Object>()->abstractClass);
    EXPECT_EQ(TypeOf<Object>()->instanceSize, 40);
    EXPECT_EQ(Object::GetInstanceIDMapBucketCount(), 0x20000u);
    InitializeObjectSystem(); // a second start is harmless
    RunCleanupCallbacks();
    // One cleanup is enough despite the second start: the messages, the types and the map's
    // buckets are all gone.
    EXPECT_EQ(MessageList::Get(), nullptr);
    EXPECT_EQ(TypeRegistry::FindTypeByPersistentID(0), nullptr);
    EXPECT_EQ(Object::GetInstanceIDMapBucketCount(), 0u);
}

// The map marks buckets with key values that are themselves valid negative integers. Asking for
// such a value must not match a marked bucket, either in a plain dereference or in the thread-safe
// lookup.
TEST_F(ObjectTest, MarkerKeysAreNeverFound)
{
    TestObject* o = Make();
    int32_t id = o->GetInstanceID();
    DestroySingleObject(o); // its bucket now holds the erased marker
    pm.loads = 0;
    EXPECT_EQ(PPtr<Object>::Dereference(-2), nullptr);
    EXPECT_EQ(PPtr<Object>::Dereference(-1), nullptr);
    EXPECT_EQ(PPtr<Object>::Dereference(id), nullptr);
    EXPECT_EQ(FindObjectThreadSafe(-2, 1), nullptr);
    EXPECT_EQ(pm.loads, 0);
}
