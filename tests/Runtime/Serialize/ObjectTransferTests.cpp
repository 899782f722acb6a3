// Whole-object operations over real engine objects: write and read back,
// short buffers, copies between objects, type trees of objects, collection
// of strongly referenced objects, and the awake queue's order.

#include <gtest/gtest.h>

#include <algorithm>

#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Serialize/AwakeQueue.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "tests/Runtime/Serialize/SerializeTestTypes.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// Ids in the order AfterLoad ran, across every class derived from SerialObject. SetUp clears it,
// so a test sees just its own wakes.
std::vector<int32_t> gWoken;
// Optional hook run as the last step of AfterLoad, when the counters and gWoken are already
// updated, so it may destroy other objects without disturbing the recorded order.
void (*gOnAfterLoad)(Object*) = nullptr;

// Carries one field of each kind the tests need: a number, padded text, strong and weak references
// and a list. The counters and needsTree are left out of Transfer, so a read or copy cannot
// overwrite them.
class SerialObject : public EditorExtension
{
    DECLARE_OBJECT_CLASS(SerialObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit SerialObject(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault)
        : EditorExtension(label, mode)
    {
    }
    // One template serves writing, reading, tree building and reference collection. The order of
    // the calls is the order of the bytes, and the offset 12 used in the first test depends on it.
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(value, "m_Value");
        t.Transfer(text, "m_Text");
        // The mask is what makes CollectReferencedObjects follow this field and the list; m_Weak
        // goes without it and is not followed.
        t.Transfer(strong, "m_Strong", kStrongPPtrMask);
        t.Transfer(weak, "m_Weak");
        t.Transfer(list, "m_List", kStrongPPtrMask);
    }
    void AfterLoad(int mode) override
    {
        ++afterLoads;
        lastMode = mode;
        // Recorded before the hook runs, so an object destroyed by the hook cannot get ahead of
        // this one in the list.
        gWoken.push_back(GetInstanceID());
        if (gOnAfterLoad)
            gOnAfterLoad(this);
    }
    void CheckConsistency() override { ++checks; }
    // Lets a test switch the answer per object and so run CopyObjectData under both answers.
    bool CopyNeedsTypeTree(const Object&) const override { return needsTree; }

    int32_t value = 0;
    std::string text;
    PPtr<Object> strong, weak;
    std::vector<PPtr<Object>> list;
    // lastMode starts at -1 because 0 is a real mode: CopyObjectData wakes with 0, which must
    // differ from never having been woken.
    int afterLoads = 0, lastMode = -1, checks = 0;
    bool needsTree = false;
};
IMPLEMENT_OBJECT_SERIALIZE(SerialObject)

class OtherObject : public SerialObject
{
    // Same fields and layout as SerialObject but a class of its own, so a refused copy can only be
    // due to the type.
    DECLARE_OBJECT_CLASS(OtherObject)
public:
    using SerialObject::SerialObject;
};

// Classes named like the engine's, to place objects in the awake queues.
#define ZZ_TEST_CLASS(Name, Base)                                                                                      \
    class Name : public Base                                                                                           \
    {                                                                                                                  \
        DECLARE_OBJECT_CLASS(Name)                                                                                     \
    public:                                                                                                            \
        using Base::Base;                                                                                              \
    };
// Each base has to come before the classes derived from it. Fields, Transfer and AfterLoad are
// inherited, so all of these record into gWoken.
ZZ_TEST_CLASS(Component, SerialObject)
ZZ_TEST_CLASS(Transform, Component)
ZZ_TEST_CLASS(RectTransform, Transform)
ZZ_TEST_CLASS(Light, Component)
ZZ_TEST_CLASS(MonoBehaviour, Component)
ZZ_TEST_CLASS(Collider2D, Component)
ZZ_TEST_CLASS(BoxCollider2D, Collider2D)
ZZ_TEST_CLASS(GameObject, SerialObject)
ZZ_TEST_CLASS(Texture, SerialObject)
ZZ_TEST_CLASS(Texture2D, Texture)
ZZ_TEST_CLASS(Material, SerialObject)
ZZ_TEST_CLASS(Mesh, SerialObject)
ZZ_TEST_CLASS(GameManager, SerialObject)
ZZ_TEST_CLASS(Joint2D, Component)
ZZ_TEST_CLASS(HingeJoint2D, Joint2D)
#undef ZZ_TEST_CLASS

int gOrders[64];
// The unsigned cast keeps the index in 0..63 for negative ids too: -1 becomes 4294967295, and
// modulo 64 that is 63. Ids that are a multiple of 64 apart share a slot.
int Slot(int32_t id)
{
    return int(uint32_t(id) % 64);
}
// Matches the callback type of SetScriptExecutionOrderFunction, which takes a plain function;
// hence the orders live in a global array.
int OrderOf(Object* o)
{
    return gOrders[Slot(o->GetInstanceID())];
}

class ObjectTransfer : public testing::Test
{
protected:
    // Bases are registered before their derived classes, and TypeRegistry::Initialize runs once
    // all of them are known. The classes registered with true, such as Joint2D, are abstract and
    // no test creates them.
    void SetUp() override
    {
        InitializeObjectSystem();
        EditorExtension::RegisterClass();
        RegisterObjectClass<SerialObject, EditorExtension>("SerialObject", "", 400, false);
        RegisterObjectClass<OtherObject, SerialObject>("OtherObject", "", 401, false);
        RegisterObjectClass<Component, SerialObject>("Component", "Zazav", 2, true);
        RegisterObjectClass<Transform, Component>("Transform", "", 4, false);
        RegisterObjectClass<RectTransform, Transform>("RectTransform", "", 224, false);
        RegisterObjectClass<Light, Component>("Light", "", 108, false);
        RegisterObjectClass<MonoBehaviour, Component>("MonoBehaviour", "", 114, false);
        RegisterObjectClass<Collider2D, Component>("Collider2D", "", 53, true);
        RegisterObjectClass<BoxCollider2D, Collider2D>("BoxCollider2D", "", 61, false);
        RegisterObjectClass<GameObject, SerialObject>("GameObject", "", 1, false);
        RegisterObjectClass<Texture, SerialObject>("Texture", "", 27, true);
        RegisterObjectClass<Texture2D, Texture>("Texture2D", "", 28, false);
        RegisterObjectClass<Material, SerialObject>("Material", "", 21, false);
        RegisterObjectClass<Mesh, SerialObject>("Mesh", "", 43, false);
        RegisterObjectClass<GameManager, SerialObject>("GameManager", "", 9, true);
        RegisterObjectClass<Joint2D, Component>("Joint2D", "", 229, true);
        RegisterObjectClass<HingeJoint2D, Joint2D>("HingeJoint2D", "", 233, false);
        TypeRegistry::Initialize();
        gWoken.clear();
        gOnAfterLoad = nullptr;
    }
    // The order callback is global state and would otherwise reach the next test. Objects are
    // destroyed while the object system still exists.
    void TearDown() override
    {
        SetScriptExecutionOrderFunction(nullptr);
        DestroyAllTestObjects();
        CleanupObjectSystem();
    }
    // Passes id 0 and leaves the choice of id to the object system; tests read it back with
    // GetInstanceID. The cast holds because the object is created from T's own type record.
    template <class T>
    T* Make()
    {
        return static_cast<T*>(Object::CreateByType(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    }
};
} // namespace

TEST_F(ObjectTransfer, WriteAndReadBackThroughTheByteArray)
{
    SerialObject* a = Make<SerialObject>();
    SerialObject* target = Make<SerialObject>();
    a->value = 77;
    a->text = "abc";
    a->strong = PPtr<Object>(target);
    // The empty reference still takes its full 12 bytes, which gives the 24 in the size below.
    a->list = {PPtr<Object>(target), PPtr<Object>()};
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    // Opened before the write, so the check for an empty log covers the write, the read and the
    // second write.
    LogCapture log;
    WriteObjectToBuffer(*a, bytes, 0);
    // 4 + (4 + 3 + 1) + 12 + 12 + (4 + 24)
    ASSERT_EQ(bytes.size(), 64u);
    int32_t fileID;
    // The value fills bytes 0 to 3 and the text 4 to 11 (length 4, three characters, one of
    // padding), so m_Strong starts at 12 with its file id.
    std::memcpy(&fileID, bytes.data() + 12, 4);
    EXPECT_EQ(fileID, target->GetInstanceID()); // without the serialized-file flag: the instance id

    SerialObject* b = Make<SerialObject>();
    ReadObjectFromBuffer(*b, bytes, 0);
    EXPECT_EQ(b->value, 77);
    EXPECT_EQ(b->text, "abc");
    EXPECT_EQ(b->strong.GetInstanceID(), target->GetInstanceID());
    EXPECT_EQ(b->list.size(), 2u);
    // Writing the copy again and comparing bytes also covers what is not checked field by field,
    // such as m_Weak and the list's elements.
    dynamic_array<uint8_t> again(kMemTempAlloc);
    WriteObjectToBuffer(*b, again, 0);
    EXPECT_EQ(again.size(), bytes.size());
    EXPECT_EQ(0, std::memcmp(again.data(), bytes.data(), bytes.size()));
    EXPECT_TRUE(log.Entries().empty());

    // Swapped and converting reads of the same object.
    TypeTree tree;
    BuildTypeTree(*a, tree, 0);
    EXPECT_STREQ(tree.Root().TypeName(), "SerialObject");
    EXPECT_STREQ(FindByPath(tree.Root(), "m_Strong").TypeName(), "PPtr<Object>");
    // ByteOffset is the field's place inside the C++ object, not in the stream, where m_Value sits
    // at 0.
    EXPECT_EQ(FindByPath(tree.Root(), "m_Value").ByteOffset(),
              int32_t(reinterpret_cast<uint8_t*>(&a->value) - reinterpret_cast<uint8_t*>(a)));
    // The tree is needed to swap: the bytes alone do not tell a four-byte number from an
    // eight-byte one or from characters, which must stay in order.
    dynamic_array<uint8_t> swapped = SwapStreamByTree(tree, bytes);
    SerialObject* c = Make<SerialObject>();
    MemoryCacheReader swappedSource(swapped);
    SwappedStreamReadTransfer swappedReader;
    swappedReader.GetCachedReader().InitRead(swappedSource, 0, swapped.size());
    c->VirtualRedirectTransfer(swappedReader);
    // Ending exactly at the size shows that the swapped read took every byte, including the
    // padding after the text.
    EXPECT_EQ(swappedReader.GetCachedReader().End(), swapped.size());
    EXPECT_EQ(c->text, "abc");
    EXPECT_EQ(c->strong.GetInstanceID(), target->GetInstanceID());

    SerialObject* d = Make<SerialObject>();
    MemoryCacheReader source(bytes);
    // The last argument is 0 because these bytes are in native order; the tree describes the
    // stored layout that the reader matches fields against.
    ConvertingReadTransfer converting(source, 0, bytes.size(), tree.Root(), 0);
    d->VirtualRedirectTransfer(converting);
    converting.End();
    EXPECT_EQ(d->value, 77);
    EXPECT_EQ(d->list[0].GetInstanceID(), target->GetInstanceID());
}

TEST_F(ObjectTransfer, ShortBufferAndWriteFailureMessages)
{
    SerialObject* a = Make<SerialObject>();
    a->text = "a longer text";
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBuffer(*a, bytes, 0);
    // The full size is 4 + (4 + 13 + 3) + 12 + 12 + 4 = 52, cut here to 46. m_Weak covers bytes 36
    // to 47, so it is the first field to run past the end.
    bytes.resize_uninitialized(bytes.size() - 6);
    SerialObject* b = Make<SerialObject>();
    b->value = 5;
    LogCapture log;
    ReadObjectFromBuffer(*b, bytes, 0);
    // One report is expected although the list's count at 48 is missing as well.
    EXPECT_EQ(log.Count("The file 'MemoryStream' is corrupted! Remove it and launch zazav again!\n"
                        "[Position out of bounds!]"),
              1u);
    EXPECT_EQ(log.Count("Error while reading serialized data."), 0u); // the cursor stopped inside
}

TEST_F(ObjectTransfer, CopyObjectData)
{
    SerialObject* a = Make<SerialObject>();
    a->value = 9;
    a->text = "copied";
    SerialObject* b = Make<SerialObject>();
    // The copy also finishes the destination: it runs CheckConsistency and then counts one
    // AfterLoad with mode 0, as the checks below show.
    CopyObjectData(*a, *b);
    EXPECT_EQ(b->value, 9);
    EXPECT_EQ(b->text, "copied");
    EXPECT_EQ(b->checks, 1);
    EXPECT_EQ(b->afterLoads, 1);
    EXPECT_EQ(b->lastMode, 0);

    // Repeats the copy with the source answering true from CopyNeedsTypeTree. The value changes to
    // 10 so that a copy that did nothing would still show 9.
    a->needsTree = true;
    a->value = 10;
    CopyObjectData(*a, *b);
    EXPECT_EQ(b->value, 10);

    // Being derived from the source's class is not enough. The refusal must leave the destination
    // as it was, with its value still -1 and no wake.
    OtherObject* other = Make<OtherObject>();
    other->value = -1;
    LogCapture log;
    CopyObjectData(*a, *other);
    EXPECT_EQ(log.Count("Source and Destination Types do not match"), 1u);
    EXPECT_EQ(other->value, -1);
    EXPECT_EQ(other->afterLoads, 0);
}

TEST_F(ObjectTransfer, CollectReferencedObjectsFollowsStrongReferencesOnce)
{
    SerialObject* a = Make<SerialObject>();
    SerialObject* b = Make<SerialObject>();
    SerialObject* c = Make<SerialObject>();
    SerialObject* d = Make<SerialObject>();
    a->strong = PPtr<Object>(b);
    b->strong = PPtr<Object>(a); // a cycle
    a->weak = PPtr<Object>(c);   // not followed
    // From a the walk reaches b, then d through the list; a and b are met again and not entered
    // twice. The set is a, b and d, so the starting object counts too.
    b->list = {PPtr<Object>(d), PPtr<Object>(b)};
    InstanceIDSet ids;
    CollectReferencedObjects(*a, ids);
    EXPECT_EQ(ids.Size(), 3u);
    EXPECT_TRUE(ids.Contains(a->GetInstanceID()));
    EXPECT_TRUE(ids.Contains(b->GetInstanceID()));
    EXPECT_TRUE(ids.Contains(d->GetInstanceID()));
    EXPECT_FALSE(ids.Contains(c->GetInstanceID()));
}

TEST_F(ObjectTransfer, AwakeQueueClassOrder)
{
    // RectTransform shares its base's queue 2, while BoxCollider2D (10) and MonoBehaviour (13) are
    // kept apart from a plain component such as Light (11). Lower indices wake first.
    EXPECT_EQ(AwakeQueue::QueueIndexForType(TypeOf<RectTransform>()), 2);
    EXPECT_EQ(AwakeQueue::QueueIndexForType(TypeOf<Transform>()), 2);
    EXPECT_EQ(AwakeQueue::QueueIndexForType(TypeOf<BoxCollider2D>()), 10);
    EXPECT_EQ(AwakeQueue::QueueIndexForType(TypeOf<Light>()), 11);
    EXPECT_EQ(AwakeQueue::QueueIndexForType(TypeOf<MonoBehaviour>()), 13);
    EXPECT_EQ(AwakeQueue::QueueIndexForType(TypeOf<GameObject>()), 1);
    EXPECT_EQ(AwakeQueue::QueueIndexForType(TypeOf<Texture2D>()), 3);
    EXPECT_EQ(AwakeQueue::QueueIndexForType(TypeOf<Material>()), 5);
    EXPECT_EQ(AwakeQueue::QueueIndexForType(TypeOf<Mesh>()), 7);

    Texture2D* texture = Make<Texture2D>();
    Material* material = Make<Material>();
    Mesh* mesh = Make<Mesh>();
    MonoBehaviour* script = Make<MonoBehaviour>();
    Transform* transform = Make<Transform>();
    GameObject* go = Make<GameObject>();
    AwakeQueue queue;
    queue.Reserve(4);
    // Added in exactly the reverse of the expected order, so waking in insertion order would fail.
    for (Object* o : std::vector<Object*>{script, mesh, material, texture, transform, go})
        queue.Add(*o);
    queue.AwakeAll(3);
    std::vector<int32_t> expected = {go->GetInstanceID(),      transform->GetInstanceID(), texture->GetInstanceID(),
                                     material->GetInstanceID(), mesh->GetInstanceID(),      script->GetInstanceID()};
    EXPECT_EQ(gWoken, expected);
    // The argument of AwakeAll arrives unchanged as the mode of AfterLoad.
    EXPECT_EQ(mesh->lastMode, 3);
    queue.Clear();
    // Queue 7 is the one the mesh was put in.
    EXPECT_TRUE(queue.Queue(7).empty());
}

// A large queue (a whole file's objects, added in hash order) still wakes in
// ascending id order, negative ids first, none twice or left out.
TEST_F(ObjectTransfer, LargeAwakeQueuesWakeInAscendingIDOrder)
{
    std::vector<int32_t> ids;
    // Every third id is negative (-1001, -1007, ...), the others are large and even (0x11000002
    // for i = 1). The i % 7 term varies the high byte, so ids do not rise with i; 2 * i stays
    // below 0x01000000, which keeps them distinct.
    for (int32_t i = 0; i < 3000; ++i)
        ids.push_back(i % 3 == 0 ? -(1001 + 2 * i) : 0x10000000 + 2 * i + (i % 7) * 0x01000000);
    std::vector<int32_t> shuffled = ids;
    uint32_t x = 7;
    // A Fisher-Yates shuffle driven by a fixed seed, so the order is mixed but the same on every
    // run. The unsigned multiplication wraps by design.
    for (size_t i = shuffled.size() - 1; i > 0; --i)
    {
        x = x * 1664525u + 1013904223u;
        std::swap(shuffled[i], shuffled[x % (i + 1)]);
    }
    AwakeQueue queue;
    // All are meshes and so share one queue; only the id can decide the order.
    for (int32_t id : shuffled)
        queue.Add(*Object::CreateByType(TypeOf<Mesh>(), id, kMemBaseObject, kCreateObjectDefault));
    queue.AwakeAll(3);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(gWoken, ids);
}

TEST_F(ObjectTransfer, AwakeInScriptOrderAndDestroyedObjects)
{
    MonoBehaviour* s1 = Make<MonoBehaviour>();
    MonoBehaviour* s2 = Make<MonoBehaviour>();
    MonoBehaviour* s3 = Make<MonoBehaviour>();
    std::memset(gOrders, 0, sizeof gOrders);
    // Every other slot stays 0, so s2 and s3 tie while s1 gets 5.
    gOrders[Slot(s1->GetInstanceID())] = 5;
    SetScriptExecutionOrderFunction(&OrderOf);
    Mesh* mesh = Make<Mesh>();
    Texture2D* texture = Make<Texture2D>();
    AwakeQueue queue;
    for (Object* o : std::vector<Object*>{s1, s2, s3, mesh, texture})
        queue.Add(*o);
    // The texture's wake destroys the mesh, which waits in a later queue.
    static int32_t meshID;
    // Static because the hook is a plain function pointer, and a lambda converts to one only if it
    // captures nothing.
    meshID = mesh->GetInstanceID();
    gOnAfterLoad = [](Object* o) {
        // Is also matches derived classes, so the Texture2D triggers it. Textures wait in queue 3
        // and meshes in 7, so the mesh dies before its turn and must be missing from gWoken.
        if (o->Is<Texture>())
            DestroyObjectByInstanceID(meshID);
    };
    queue.AwakeInScriptOrder(1, true);
    // Equal orders: higher instance id first; order 5 last.
    int32_t high = std::max(s2->GetInstanceID(), s3->GetInstanceID());
    // Sorted out here rather than assumed, so the test does not depend on how ids are handed out.
    int32_t low = std::min(s2->GetInstanceID(), s3->GetInstanceID());
    std::vector<int32_t> expected = {texture->GetInstanceID(), high, low, s1->GetInstanceID()};
    EXPECT_EQ(gWoken, expected);
    EXPECT_EQ(s1->checks, 1);
}

TEST_F(ObjectTransfer, RenamesForDerivedClasses)
{
    FieldRenameTable& table = GetFieldRenameTable();
    // Takes the base class, the old name and the new one; IsOldName takes the new name before the
    // old. The rename is stored for the concrete derived classes, so HingeJoint2D has it.
    RegisterFieldRenameForDerived("Joint2D", "m_CollideConnected", "m_EnableCollision");
    EXPECT_TRUE(table.IsOldName("HingeJoint2D", "m_EnableCollision", "m_CollideConnected"));
    EXPECT_FALSE(table.IsOldName("Joint2D", "m_EnableCollision", "m_CollideConnected")); // abstract
    size_t before = table.Count();
    // A class name that is not registered adds nothing, which the unchanged count shows.
    RegisterFieldRenameForDerived("NoSuchClass", "a", "b");
    EXPECT_EQ(table.Count(), before);
}
