// The serialized form of game objects, components, transforms and
// behaviours: exact stream layouts, type trees, round trips through every
// reader, references in memory and file mode, remapping, and the converting
// reads of older game-object data.

#include <cstring>
#include <map>

#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "tests/Runtime/Serialize/GameObjects/GameObjectSerializeSupport.h"
#include "tests/Runtime/Serialize/SerializeTestTypes.h"

namespace
{
// Adds nothing to the fixture; TEST_F takes the suite name from the class, so these tests are
// reported under their own name.
class GameObjectTransfer : public GameObjectFixture
{
};

// Copies the bytes out because a field may sit at an unaligned offset, such as the 64-bit path id
// at 20. Nothing checks the range, so offset + sizeof(T) must lie inside the buffer.
template <class T>
T At(const dynamic_array<uint8_t>& bytes, size_t offset)
{
    T v;
    std::memcpy(&v, bytes.data() + offset, sizeof(T));
    return v;
}

// Prints the node and its following siblings as "type name:flags", with children in braces and a
// semicolon after each. Flags come out in decimal, so 0x41 shows as 65 and 0x8000 as 32768.
std::string Describe(TypeTreeIterator node)
{
    std::string out;
    for (TypeTreeIterator it = node; !it.IsNull(); it = it.NextSibling())
    {
        out += std::string(it.TypeName()) + " " + it.Name() + ":" + std::to_string(it.Node().metaFlags);
        if (!it.FirstChild().IsNull())
            out += "{" + Describe(it.FirstChild()) + "}";
        out += ";";
    }
    return out;
}

// Records the references a remapping transfer visits and maps ids.
class RecordingFunctor : public GenerateIDFunctor
{
public:
    std::vector<std::pair<int32_t, uint32_t>> seen;
    std::map<int32_t, int32_t> mapping;
    int32_t GenerateInstanceID(int32_t id, uint32_t flags) override
    {
        // The id is recorded before the lookup, so seen holds what the object referred to, not
        // what it was mapped to.
        seen.push_back({id, flags});
        auto it = mapping.find(id);
        // An id without a mapping comes back unchanged, which leaves that reference as it was.
        return it != mapping.end() ? it->second : id;
    }
};
} // namespace

TEST_F(GameObjectTransfer, GameObjectStreamLayout)
{
    GameObject* go = MakeGO("Hero");
    // MakeGO has already attached the Transform, so the Holder is the second entry in the
    // component list.
    Holder* holder = Add<Holder>(go);
    go->SetLayer(5);
    go->SetTag(3);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBuffer(*go, bytes, 0);
    // count, two references, layer, "Hero", tag, active flag, no padding.
    ASSERT_EQ(bytes.size(), 4u + 24 + 4 + 8 + 2 + 1);
    EXPECT_EQ(At<int32_t>(bytes, 0), 2);
    // A reference takes 12 bytes: a 4-byte file id and an 8-byte path id. With flags 0 the
    // instance id sits in the first part and the path id is 0. The entries therefore start at 4
    // and 16, and the layer at 4 + 24 = 28.
    EXPECT_EQ(At<int32_t>(bytes, 4), go->GetTransform()->GetInstanceID());
    EXPECT_EQ(At<int64_t>(bytes, 8), 0);
    EXPECT_EQ(At<int32_t>(bytes, 16), holder->GetInstanceID());
    EXPECT_EQ(At<uint32_t>(bytes, 28), 5u);
    // The length comes before the characters and no terminator is stored; 36 + 4 = 40 is where the
    // tag begins.
    EXPECT_EQ(At<int32_t>(bytes, 32), 4);
    EXPECT_EQ(0, std::memcmp(bytes.data() + 36, "Hero", 4));
    EXPECT_EQ(At<uint16_t>(bytes, 40), 3);
    EXPECT_EQ(bytes[42], 1);

    // A copy between live objects leaves out the component list.
    WriteObjectToBuffer(*go, bytes, kPerformUnloadDependencyTracking);
    // The count goes along with the references, leaving 4 for the layer, 8 for the name, 2 for the
    // tag and 1 for the flag: 15 bytes. The exact size also shows that a write replaces the
    // buffer's old contents.
    EXPECT_EQ(bytes.size(), 4u + 8 + 2 + 1);
}

TEST_F(GameObjectTransfer, ComponentTransformAndBehaviourLayouts)
{
    GameObject* parent = MakeGO("Parent");
    GameObject* a = MakeGO("A", parent);
    MakeGO("B", parent);
    Transform* t = parent->GetTransform();
    t->SetLocalPosition(Vector3f(1, 2, 3));
    dynamic_array<uint8_t> bytes(kMemTempAlloc);

    WriteObjectToBuffer(*t, bytes, 0);
    // 92 bytes: the game object reference, then rotation 16, position 12 and scale 12, the child
    // count, two child references and the father.
    ASSERT_EQ(bytes.size(), 12u + 40 + 4 + 24 + 12);
    EXPECT_EQ(At<int32_t>(bytes, 0), parent->GetInstanceID());
    EXPECT_EQ(At<float>(bytes, 12 + 16), 1.0f); // rotation first, then position
    EXPECT_EQ(At<int32_t>(bytes, 52), 2);
    // Children are stored in the order they were attached, so A comes first.
    EXPECT_EQ(At<int32_t>(bytes, 56), a->GetTransform()->GetInstanceID());
    EXPECT_EQ(At<int32_t>(bytes, 80), 0); // no father
    WriteObjectToBuffer(*a->GetTransform(), bytes, 0);
    // A has no children, so its father follows directly after a zero count, at 56 instead of 80.
    EXPECT_EQ(At<int32_t>(bytes, 12 + 40 + 4), t->GetInstanceID());
    WriteObjectToBuffer(*t, bytes, kPerformUnloadDependencyTracking);
    // Only rotation, position and scale are left; the game object, child and father references are
    // all gone.
    EXPECT_EQ(bytes.size(), 40u);

    PlainBehaviour* b = Add<PlainBehaviour>(parent);
    b->SetEnabled(false);
    WriteObjectToBuffer(*b, bytes, 0);
    ASSERT_EQ(bytes.size(), 16u); // reference, flag byte, alignment
    EXPECT_EQ(bytes[12], 0);
    WriteObjectToBuffer(*b, bytes, kPerformUnloadDependencyTracking);
    // Without the reference, the flag byte and its three bytes of padding remain.
    EXPECT_EQ(bytes.size(), 4u);
}

TEST_F(GameObjectTransfer, TypeTrees)
{
    GameObject* go = MakeGO("Hero");
    TypeTree tree;
    BuildTypeTree(*go, tree, 0);
    // ConvertingReadOfOlderVersions relies on this number: it stores 3 and 4 to get the older
    // layouts.
    EXPECT_EQ(tree.Root().Node().version, 5);
    // Nodes inside a field carry the field's flags too; the string's
    // alignment marks it and the root.
    EXPECT_EQ(Describe(tree.Root()),
              "GameObject Base:32768{vector m_Component:65{Array Array:65{int size:65;ComponentPair data:65{"
              "PPtr<Component> component:65{int m_FileID:65;SInt64 m_PathID:65;};};};};unsigned int m_Layer:0;"
              "string m_Name:32768{Array Array:16385{int size:1;char data:1;};};UInt16 m_Tag:0;bool m_IsActive:0;};");
    BuildTypeTree(*go->GetTransform(), tree, 0);
    std::string transform = Describe(tree.Root());
    // Substring checks pin down the parts that matter, including rotation ahead of position,
    // without fixing the whole text.
    EXPECT_NE(transform.find("PPtr<GameObject> m_GameObject:65{"), std::string::npos) << transform;
    EXPECT_NE(transform.find("Quaternionf m_LocalRotation:0{float x:0;float y:0;float z:0;float w:0;};"
                             "Vector3f m_LocalPosition:0"),
              std::string::npos)
        << transform;
    EXPECT_NE(transform.find("vector m_Children:65{Array Array:65{int size:65;PPtr<Transform> data:65{"),
              std::string::npos)
        << transform;
    // The father carries 1 where the game object and the children carry 65; the remapping test
    // sees the same difference as 0x1 against 0x41.
    EXPECT_NE(transform.find("PPtr<Transform> m_Father:1{int m_FileID:1;SInt64 m_PathID:1;};};"), std::string::npos)
        << transform;
}

TEST_F(GameObjectTransfer, EveryClassRoundTripsThroughEveryReader)
{
    TestAsset* asset = Create<TestAsset>();
    asset->SetName("asset");
    asset->m_Value = -7;
    GameObject* root = MakeGO("Root");
    GameObject* child = MakeGO("Child with a longer name", root);
    child->SetLayer(31);
    child->SetTag(0xfffe);
    // The root stays active and the child does not, so both values of the flag are round-tripped.
    child->Deactivate();
    Holder* holder = Add<Holder>(child);
    holder->m_Target = PPtr<Object>(asset);
    // Four different bytes make a missed swap visible: reversed, the value would read as
    // 0x78563412.
    holder->m_Value = 0x12345678;
    PlainBehaviour* behaviour = Add<PlainBehaviour>(root);
    Transform* t = child->GetTransform();
    t->SetLocalPosition(Vector3f(-1.5f, 2.25f, 1e6f));
    t->SetLocalRotation(Quaternionf(0.5f, -0.5f, 0.5f, 0.5f));
    t->SetLocalScale(Vector3f(2, -3, 0.125f));

    // The second pass leaves out the references that tie an object to its place. Writer, tree and
    // readers must all be given the same flags, or the tree would describe fields the stream
    // lacks.
    for (uint32_t flags : {0u, uint32_t(kPerformUnloadDependencyTracking)})
    {
        SCOPED_TRACE(flags);
        ExpectRoundTrips(*root, flags);
        ExpectRoundTrips(*child, flags);
        ExpectRoundTrips(*root->GetTransform(), flags);
        ExpectRoundTrips(*t, flags);
        ExpectRoundTrips(*holder, flags);
        ExpectRoundTrips(*behaviour, flags);
        ExpectRoundTrips(*asset, flags);
    }
}

TEST_F(GameObjectTransfer, ReadingResolvesReferencesAndTypeIndices)
{
    GameObject* go = MakeGO("Hero");
    Holder* holder = Add<Holder>(go);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBuffer(*go, bytes, 0);
    // Created without MakeGO, so it has no Transform of its own and the two components counted
    // below come from the stream.
    GameObject* copy = Create<GameObject>();
    ReadObjectFromBuffer(*copy, bytes, 0);
    ASSERT_EQ(copy->GetComponentCount(), 2);
    // The stream holds no type for a component, only its reference, so the index has to be taken
    // from the object the reference resolves to.
    EXPECT_EQ(copy->GetComponentContainer()[0].typeIndex, TypeOf<Transform>()->typeIndex);
    EXPECT_EQ(copy->GetComponentContainer()[1].typeIndex, TypeOf<Holder>()->typeIndex);
    // Reading links to the live component instead of cloning it, so go and copy now share their
    // list entries. TearDown empties the lists for this reason.
    EXPECT_EQ(copy->GetComponentAtIndex(1), holder);
    EXPECT_STREQ(copy->GetName(), "Hero");
    EXPECT_TRUE(copy->IsSelfActive());

    // A reference to an object of another class, or to nothing, reads as null.
    WriteObjectToBuffer(*holder, bytes, 0);
    // The component's first field is its game object reference, so overwriting the first four
    // bytes redirects it. This id belongs to a live object, but to a Holder, not a GameObject.
    int32_t wrong = holder->GetInstanceID();
    std::memcpy(bytes.data(), &wrong, 4);
    Holder* other = Create<Holder>();
    ReadObjectFromBuffer(*other, bytes, 0);
    EXPECT_EQ(other->GetGameObjectPtr(), nullptr);
    int32_t unknown = -99999;
    std::memcpy(bytes.data(), &unknown, 4);
    ReadObjectFromBuffer(*other, bytes, 0);
    EXPECT_EQ(other->GetGameObjectPtr(), nullptr);
}

namespace
{
// File mode: instance ids become (file, path) pairs and back.
class PairResolver : public SerializedReferenceResolver
{
public:
    int32_t LocalToInstanceID(int32_t fileIndex, int64_t pathID) override
    {
        // Undoes InstanceIDToLocal: id -6 is stored as file 1, path 6 and comes back as -6. A file
        // index other than 1 gives the null id.
        return fileIndex == 1 ? int32_t(-pathID) : 0;
    }
    void InstanceIDToLocal(int32_t id, int32_t& fileIndex, int64_t& pathID) override
    {
        fileIndex = id != 0 ? 1 : 0;
        // Widening before the negation keeps the lowest 32-bit id from overflowing.
        pathID = -int64_t(id);
    }
};

// Produces a stand-in object for every id asked while loading.
class ProducingProvider : public IPersistentObjectProvider
{
public:
    Object* produced = nullptr;
    dynamic_array<int32_t> asked{kMemTempAlloc};
    // The other lookups come back empty, so an object obtained from this provider can only have
    // come from ProduceObjectWhileLoading.
    Object* LoadObject(int32_t) override { return nullptr; }
    Object* FindLoadedUnregisteredObject(int32_t) override { return nullptr; }
    Object* ProduceObjectWhileLoading(int32_t id) override
    {
        asked.push_back(id);
        return produced;
    }
    void MakeObjectUnpersistent(int32_t, int) override {}
    bool IsInstanceIDAvailable(int32_t) override { return false; }
    bool InstanceIDToFileAndLocalID(int32_t, FileAndLocalID&) override { return false; }
    int32_t FileAndLocalIDToInstanceID(const FileAndLocalID&) override { return 0; }
};
} // namespace

TEST_F(GameObjectTransfer, FileModeReferences)
{
    PairResolver resolver;
    // Writing turns ids into pairs and reading turns them back, so the resolver has to be in place
    // before the first write.
    SetSerializedReferenceResolver(&resolver);
    GameObject* go = MakeGO("Hero");
    Holder* holder = Add<Holder>(go);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBuffer(*go, bytes, kReadWriteFromSerializedFile);
    // The second reference again starts at 16, but now holds file index 1, with the negated
    // instance id as the path at 20.
    EXPECT_EQ(At<int32_t>(bytes, 16), 1);
    EXPECT_EQ(At<int64_t>(bytes, 20), -int64_t(holder->GetInstanceID()));
    GameObject* copy = Create<GameObject>();
    ReadObjectFromBuffer(*copy, bytes, kReadWriteFromSerializedFile);
    ASSERT_EQ(copy->GetComponentCount(), 2);
    EXPECT_EQ(copy->GetComponentAtIndex(1), holder);

    // While loading, referenced objects are produced without being read.
    ProducingProvider provider;
    Holder* standIn = Create<Holder>();
    // One object answers each request, so both component entries of the loaded game object end up
    // pointing at it.
    provider.produced = standIn;
    SetPersistentObjectProvider(&provider);
    GameObject* loading = Create<GameObject>();
    ReadObjectFromBuffer(*loading, bytes, kReadWriteFromSerializedFile | kDontCreateReferencedObjects);
    // Both registered pointers refer to locals of this test and are cleared before the assertions
    // below.
    SetPersistentObjectProvider(nullptr);
    SetSerializedReferenceResolver(nullptr);
    ASSERT_EQ(provider.asked.size(), 2u);
    // Requests arrive in list order, the Transform's id first and the Holder's second.
    EXPECT_EQ(provider.asked[1], holder->GetInstanceID());
    ASSERT_EQ(loading->GetComponentCount(), 2);
    // The original holder is still alive under the requested id, yet the provider's object is
    // used.
    EXPECT_EQ(loading->GetComponentAtIndex(1), standIn);
    EXPECT_EQ(loading->GetComponentContainer()[1].typeIndex, TypeOf<Holder>()->typeIndex);
}

TEST_F(GameObjectTransfer, RemappingVisitsEveryReferenceWithItsFlags)
{
    GameObject* root = MakeGO("Root");
    GameObject* child = MakeGO("Child", root);
    Holder* holder = Add<Holder>(root);
    Holder* replacement = Create<Holder>();

    RecordingFunctor functor;
    functor.mapping[holder->GetInstanceID()] = replacement->GetInstanceID();
    // With true the functor's answers are written back into the object, as the replaced component
    // below shows.
    RemapReferencesTransfer remap(functor, true, 0);
    root->VirtualRedirectTransfer(remap);
    ASSERT_EQ(functor.seen.size(), 2u);
    EXPECT_EQ(functor.seen[0], std::make_pair(root->GetTransform()->GetInstanceID(), 0x41u));
    EXPECT_EQ(functor.seen[1], std::make_pair(holder->GetInstanceID(), 0x41u));
    EXPECT_EQ(root->GetComponentAtIndex(1), replacement);
    EXPECT_EQ(root->GetComponentContainer()[1].typeIndex, TypeOf<Holder>()->typeIndex);

    functor.seen.clear();
    child->GetTransform()->VirtualRedirectTransfer(remap);
    // A childless Transform reports just its game object and its father.
    ASSERT_EQ(functor.seen.size(), 2u);
    EXPECT_EQ(functor.seen[0], std::make_pair(child->GetInstanceID(), 0x41u));
    EXPECT_EQ(functor.seen[1], std::make_pair(root->GetTransform()->GetInstanceID(), 0x1u));
    functor.seen.clear();
    root->GetTransform()->VirtualRedirectTransfer(remap);
    ASSERT_EQ(functor.seen.size(), 3u);
    EXPECT_EQ(functor.seen[1], std::make_pair(child->GetTransform()->GetInstanceID(), 0x41u));
    // A null reference is visited too, with id 0, so a functor has to cope with it.
    EXPECT_EQ(functor.seen[2], std::make_pair(0, 0x1u));

    // Under 0x4000 the place-tying references are not visited at all.
    functor.seen.clear();
    RemapReferencesTransfer copy(functor, false, kPerformUnloadDependencyTracking);
    // Neither the component list nor the Transform's links reach the functor here.
    // Holder::Transfer passes m_Target whatever the flags are, so that reference is still seen,
    // although it is null.
    root->VirtualRedirectTransfer(copy);
    root->GetTransform()->VirtualRedirectTransfer(copy);
    holder->VirtualRedirectTransfer(copy);
    ASSERT_EQ(functor.seen.size(), 1u); // the holder's own target
    EXPECT_EQ(functor.seen[0].second, uint32_t(kStrongPPtrMask));

    // Strong references reach the whole game object from one component.
    InstanceIDSet ids;
    // The Transform leads to its game object, and the game object's component list leads back to
    // the Transform.
    CollectReferencedObjects(*child->GetTransform(), ids);
    EXPECT_TRUE(ids.Contains(child->GetInstanceID()));
    EXPECT_TRUE(ids.Contains(child->GetTransform()->GetInstanceID()));
}

namespace
{
// The game-object layout of stored version 4 (or another version): the
// component list as (class id, component) pairs.
struct LegacyPair
{
    // Stored ahead of the reference but not used to type the component: the test stores 114 for a
    // Holder and still expects Holder's own type index.
    int32_t first = 0;
    PPtr<Zazav::Component> second;
    static const char* GetTypeString() { return "pair"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(first, "first");
        t.Transfer(second, "second");
    }
};

// Stands in for an old GameObject. The same Transfer writes the bytes and builds the tree, so the
// two agree; version and withTag only steer it and are not stored as fields.
struct LegacyGameObject
{
    int version = 4;
    bool withTag = true;
    std::vector<LegacyPair> components;
    uint32_t layer = 0;
    std::string name;
    uint16_t tag = 0;
    bool active = false;
    static const char* GetTypeString() { return "GameObject"; }
    template <class TF>
    void Transfer(TF& t)
    {
        // Comes before the fields so that the layout is marked with the version the reader chooses
        // its conversions by.
        t.SetVersion(version);
        t.Transfer(components, "m_Component", 0x41);
        t.Transfer(layer, "m_Layer");
        t.Transfer(name, "m_Name");
        // Skipping the call drops the field from both the bytes and the tree, as if it had never
        // been stored.
        if (withTag)
            t.Transfer(tag, "m_Tag");
        t.Transfer(active, "m_IsActive");
    }
};

// Writes the legacy struct in its own layout, swaps it, and reads it into a real GameObject, so
// name matching, version conversion and byte swapping are exercised together.
void ReadConverted(LegacyGameObject& legacy, GameObject& into)
{
    dynamic_array<uint8_t> bytes = WriteToBytes(legacy);
    TypeTree tree;
    BuildTree(legacy, tree);
    dynamic_array<uint8_t> swapped = SwapStreamByTree(tree, bytes);
    MemoryCacheReader source(swapped);
    ConvertingReadTransfer reader(source, 0, swapped.size(), tree.Root(), kSwapEndianess, into.GetMemoryLabel());
    into.VirtualRedirectTransfer(reader);
    // Fields that are converted or unknown must still be stepped over, so the reader has to finish
    // at the end of the data.
    EXPECT_EQ(reader.End(), swapped.size());
}
} // namespace

TEST_F(GameObjectTransfer, ConvertingReadOfOlderVersions)
{
    GameObject* source = MakeGO("Source");
    Holder* holder = Add<Holder>(source);
    LegacyGameObject legacy;
    legacy.components = {{4, PPtr<Zazav::Component>(source->GetTransform())},
                         {0, PPtr<Zazav::Component>(0)},
                         {114, PPtr<Zazav::Component>(holder)}};
    legacy.layer = 9;
    legacy.name = "Old";
    legacy.tag = 7;

    GameObject* read = Create<GameObject>();
    ReadConverted(legacy, *read);
    ASSERT_EQ(read->GetComponentCount(), 2); // the null pair is dropped
    EXPECT_EQ(read->GetComponentAtIndex(0), source->GetTransform());
    // The Holder was third in the stored list and moves up to index 1 once the null entry is gone.
    EXPECT_EQ(read->GetComponentContainer()[1].typeIndex, TypeOf<Holder>()->typeIndex);
    EXPECT_EQ(read->GetLayer(), 9u);
    EXPECT_STREQ(read->GetName(), "Old");
    EXPECT_EQ(read->GetTag(), 7);
    // Version 4 takes the stored false as it is.
    EXPECT_FALSE(read->IsSelfActive());

    // Version 3 prefab data stored the flag as inactive.
    legacy.version = 3;
    legacy.components.clear();
    GameObject* prefab = Create<GameObject>();
    // Has to be set before the read, because the conversion depends on whether the target is
    // persistent.
    Object::SetIsPersistent(prefab, true);
    ReadConverted(legacy, *prefab);
    // The stored value is still false; for a persistent target it is inverted, while the scene
    // object below takes it unchanged.
    EXPECT_TRUE(prefab->IsSelfActive());
    GameObject* scene = Create<GameObject>();
    ReadConverted(legacy, *scene);
    EXPECT_FALSE(scene->IsSelfActive());
    Object::SetIsPersistent(prefab, false);

    // Fields absent from the stored tree keep their values.
    legacy.version = 5;
    // The component list is still empty from the clear above, so no old pair needs converting
    // here.
    legacy.withTag = false;
    GameObject* kept = Create<GameObject>();
    kept->SetTag(42);
    ReadConverted(legacy, *kept);
    // The legacy struct still holds tag 7, so 42 shows that the absent field was never assigned.
    EXPECT_EQ(kept->GetTag(), 42);
    EXPECT_STREQ(kept->GetName(), "Old");
}
