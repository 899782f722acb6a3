// PreloadData on its own: the stored layout its type tree describes, write
// and read through a serialized file, stored files whose layout lacks a
// field or holds one of another type, and the reference remap.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Runtime/Files/FileSystem.h"
#include "Runtime/Player/CoreClasses.h"
#include "Runtime/Scenes/PreloadData.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/RemapReferencesTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestObjectWorld.h"
#include "tests/support/scratch/ScratchFolder.h"
#include "tools/datawriter/SerializedFileWriter.h"

namespace
{
// Checks how PreloadData is laid out, written, read back and remapped, using the persistent
// manager on files in a scratch folder. The fixture brings up the object system, the classes and
// the manager before a test and takes them down afterwards. Files come either from the object's
// own serialization or, for layouts that differ from it, from a StoredLayout streamed by hand
// together with a type tree built from the same value. Either way the PreloadData has local id 1
// and two PreloadAsset objects have 2 and 3. The written objects are destroyed before loading, so
// what a test then inspects comes from the file.
class PreloadAsset : public NamedObject
{
    DECLARE_OBJECT_CLASS(PreloadAsset)
    DECLARE_OBJECT_SERIALIZE()
public:
    using NamedObject::NamedObject;
    // Adds no field to those of NamedObject; the inherited name is what the tests tell the assets
    // apart by.
    template <class TF>
    void Transfer(TF& t)
    {
        NamedObject::Transfer(t);
    }
};
IMPLEMENT_OBJECT_SERIALIZE(PreloadAsset)

// Stand-ins for PreloadData data as other builds stored it: a reference as
// it sits in the file, and layouts that lack a field or retype one.
struct StoredReference
{
    // Zero means the file that holds the reference: {0, 3} and {0, 2} in StoredLayout resolve to
    // local ids 3 and 2 of the same file.
    int32_t fileID = 0;
    int64_t pathID = 0;
    // Equals the element type that the tree test expects under m_Assets, so the as-is form looks
    // to the reader like a real vector of references.
    static const char* GetTypeString() { return "PPtr<Object>"; }
    template <class TF>
    void Transfer(TF& t)
    {
        // Order and widths are part of the layout: four bytes of m_FileID, then eight of m_PathID,
        // as in nodes 9 and 10 of the expected tree.
        t.Transfer(fileID, "m_FileID");
        t.Transfer(pathID, "m_PathID");
    }
};

// How a stored layout holds one of the two vectors.
enum StoredForm
{
    kStoredAsIs,
    // Neither the bytes nor the type tree mention the field.
    kStoredAbsent,
    kStoredAsIntVector, // the vector's elements retyped
    kStoredAsInt,       // the field retyped
};

// Written in place of a real PreloadData. One Transfer drives both the byte stream and the type
// tree, so the two agree for every combination of forms.
struct StoredLayout
{
    StoredForm assetsForm = kStoredAsIs;
    StoredForm dependenciesForm = kStoredAsIs;
    std::string name = "stored";
    // Listed against local id order, so that a read which sorted the references would be noticed:
    // asset3 has to come first.
    std::vector<StoredReference> assets{{0, 3}, {0, 2}};
    std::vector<std::string> dependencies{"bundle-a", "bundle-b"};
    static const char* GetTypeString() { return "PreloadData"; }
    template <class TF, class T>
    static void TransferAs(TF& t, StoredForm form, T& field, const char* name)
    {
        // One 7 per element, so the retyped vector keeps its length of 2 and differs in element
        // type alone. The value is nonzero so that, taken over as it is, it could not pass for the
        // null reference the test expects.
        std::vector<int32_t> ints(field.size(), 7);
        int32_t scalar = 7;
        // kStoredAbsent matches no branch, so nothing is transferred for it.
        if (form == kStoredAsIs)
            t.Transfer(field, name);
        else if (form == kStoredAsIntVector)
            t.Transfer(ints, name);
        else if (form == kStoredAsInt)
            t.Transfer(scalar, name);
    }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(name, "m_Name");
        TransferAs(t, assetsForm, assets, "m_Assets");
        TransferAs(t, dependenciesForm, dependencies, "m_Dependencies");
    }
};

class PreloadDataTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The classes are registered after the object system is up and before
        // TypeRegistry::Initialize, so the registry is initialized with PreloadAsset in it. The
        // persistent manager follows, once the types of the objects it loads are known.
        CreateFileSystem();
        InitializeObjectSystem();
        RegisterCoreClasses();
        PreloadData::RegisterClass();
        RegisterObjectClass<PreloadAsset, NamedObject>("PreloadAsset", "", 401, false);
        TypeRegistry::Initialize();
        TypeRegistry::CallInitializeClass();
        CreatePersistentManager();
        m_Scratch.emplace("zz_preload");
    }
    void TearDown() override
    {
        // Objects go first, while their classes and the manager still exist. The scratch folder
        // goes last, after the manager that read files from it.
        DestroyAllTestObjects();
        DestroyPersistentManager();
        TypeRegistry::CallCleanupClass();
        CleanupObjectSystem();
        m_Scratch.reset();
    }
    // Local object 1 of a new file: a stored layout, followed by two assets
    // (local ids 2 and 3).
    std::string WriteStored(const std::string& file, StoredLayout& layout)
    {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        MemoryCacheWriter sink(bytes);
        StreamWriteTransfer writer(0);
        writer.GetCachedWriter().InitWrite(sink);
        writer.TransferRoot(layout, "PreloadData");
        // Must come before the bytes are handed to AddRawObject, because the writer works through
        // a cache.
        writer.GetCachedWriter().CompleteWriting();
        // Built from the same value with the same forms, so it describes exactly the bytes just
        // written. This tree is how the reader learns which fields the file has and of what type.
        TypeTree tree;
        BuildTypeTreeOf(layout, "PreloadData", tree, 0);
        SerializedFileWriter w;
        w.AddRawObject(1, 150, bytes, &tree);
        AddAssets(w);
        std::string path = m_Scratch->File(file);
        // EXPECT rather than ASSERT, because a fatal gtest check returns without a value and does
        // not compile in a function that returns a string.
        EXPECT_TRUE(w.WriteToFile(path));
        return path;
    }
    void AddAssets(SerializedFileWriter& w)
    {
        // The name carries the local id, so a resolved reference shows which stored object it
        // reached. In m_Written, index 0 is asset2 and index 1 is asset3.
        for (int64_t local : {2, 3})
        {
            PreloadAsset* asset = NewTestObject<PreloadAsset>();
            asset->SetName(("asset" + std::to_string(local)).c_str());
            w.AddObject(local, *asset);
            m_Written.push_back(asset);
        }
    }
    // Turns the path and local id 1 into an instance ID; dereferencing the PPtr then makes the
    // manager produce the object. The cast is unchecked, so object 1 of the file has to be a
    // PreloadData.
    PreloadData* Load(const std::string& path)
    {
        return static_cast<PreloadData*>(
            PPtr<Object>(GetPersistentManager()->InstanceIDForPathAndLocalID(path, 1)).operator Object*());
    }
    std::string AssetName(const PPtr<Object>& p)
    {
        Object* o = p;
        return o != nullptr && o->Is<PreloadAsset>() ? static_cast<PreloadAsset*>(o)->GetName() : "<none>";
    }
    std::optional<ScratchFolder> m_Scratch;
    // Not owned. DestroyAllTestObjects leaves these pointers dangling, so the tests clear the list
    // right after calling it.
    std::vector<Object*> m_Written;
};

// Records each ID it is given and answers with that ID plus 1000, except that zero, the null
// reference, stays zero: 10 becomes 1010 and -4 becomes 996.
class ShiftIDs : public GenerateIDFunctor
{
public:
    int32_t GenerateInstanceID(int32_t id, uint32_t) override
    {
        seen.push_back(id);
        return id == 0 ? 0 : id + 1000;
    }
    std::vector<int32_t> seen;
};
} // namespace

// The type tree is the layout stored files carry, node for node.
TEST_F(PreloadDataTest, TypeTreeIsTheStoredLayout)
{
    // The vectors of this object are empty, so the element nodes in the tree have to come from the
    // element types and not from stored elements.
    PreloadData* preload = NewTestObject<PreloadData>();
    TypeTree tree;
    BuildTypeTreeOf(*preload, "PreloadData", tree, 0);
    struct Node
    {
        int depth;
        const char* name;
        const char* type;
        bool isArray;
        bool alignsAfter;
    };
    // Nodes are listed depth first. Each vector or string is a field node, then an Array node,
    // then size and data. Only the char arrays of the strings align afterwards, since their length
    // can leave the position at any byte; the arrays of references and of strings do not.
    const Node expected[] = {
        {0, "Base", "PreloadData", false, false},  {1, "m_Name", "string", false, false},
        {2, "Array", "Array", true, true},         {3, "size", "int", false, false},
        {3, "data", "char", false, false},         {1, "m_Assets", "vector", false, false},
        {2, "Array", "Array", true, false},        {3, "size", "int", false, false},
        {3, "data", "PPtr<Object>", false, false}, {4, "m_FileID", "int", false, false},
        {4, "m_PathID", "SInt64", false, false},   {1, "m_Dependencies", "vector", false, false},
        {2, "Array", "Array", true, false},        {3, "size", "int", false, false},
        {3, "data", "string", false, false},       {4, "Array", "Array", true, true},
        {5, "size", "int", false, false},          {5, "data", "char", false, false},
    };
    // Fatal, because the loop indexes expected by the tree's node count and a longer tree would
    // read past its end.
    ASSERT_EQ(tree.NodeCount(), std::size(expected));
    for (size_t i = 0; i < tree.NodeCount(); ++i)
    {
        SCOPED_TRACE(i);
        TypeTreeIterator it(&tree, i);
        EXPECT_EQ(it.Node().depth, expected[i].depth);
        EXPECT_STREQ(it.Name(), expected[i].name);
        EXPECT_STREQ(it.TypeName(), expected[i].type);
        EXPECT_EQ(it.Node().isArray != 0, expected[i].isArray);
        EXPECT_EQ((it.Node().metaFlags & kAlignBytesFlag) != 0, expected[i].alignsAfter);
    }
    // Nodes 9 and 10 are m_FileID and m_PathID, the two integers of a reference, which differ in
    // width.
    EXPECT_EQ(tree.NodeAt(9).byteSize, 4);
    EXPECT_EQ(tree.NodeAt(10).byteSize, 8);
}

// Written and read back through a serialized file: an empty one stays empty
// and lists nothing; a full one keeps its references and bundle names.
TEST_F(PreloadDataTest, RoundTripsThroughASerializedFile)
{
    for (bool empty : {true, false})
    {
        SCOPED_TRACE(empty);
        SerializedFileWriter w;
        PreloadData* preload = NewTestObject<PreloadData>();
        preload->SetName("preload");
        // Done in both passes, so the empty file holds assets too and the empty PreloadData must
        // still list none of them.
        AddAssets(w);
        if (!empty)
        {
            // Asset3 before asset2, the reverse of file order, so the test sees whether the order
            // of the member is kept.
            preload->m_Assets.push_back(PPtr<Object>(m_Written[1]));
            preload->m_Assets.push_back(PPtr<Object>(m_Written[0]));
            preload->m_Dependencies.emplace_back("heroes", kMemString);
            // An empty name is still an element: dropping it would make the size check below see 1
            // instead of 2.
            preload->m_Dependencies.emplace_back("", kMemString);
        }
        w.AddObject(1, *preload);
        std::string path = m_Scratch->File(empty ? "empty.assets" : "full.assets");
        ASSERT_TRUE(w.WriteToFile(path));
        // With the originals gone, the references can resolve only through the file.
        DestroyAllTestObjects();
        m_Written.clear();

        // Created after the writing, so the check for no entries covers the load and the lookups
        // alone.
        LogCapture log;
        PreloadData* loaded = Load(path);
        ASSERT_NE(loaded, nullptr);
        EXPECT_STREQ(loaded->GetName(), "preload");
        dynamic_array<int32_t> listed(kMemTempAlloc);
        CollectPreloadDataAssets(loaded, listed);
        if (empty)
        {
            EXPECT_TRUE(loaded->m_Assets.empty());
            EXPECT_TRUE(loaded->m_Dependencies.empty());
            EXPECT_TRUE(listed.empty());
        }
        else
        {
            ASSERT_EQ(loaded->m_Assets.size(), 2u);
            EXPECT_EQ(AssetName(loaded->m_Assets[0]), "asset3");
            EXPECT_EQ(AssetName(loaded->m_Assets[1]), "asset2");
            ASSERT_EQ(listed.size(), 2u);
            // The list holds instance IDs, so its first entry is compared with the ID the manager
            // gives local id 3 of this path.
            EXPECT_EQ(listed[0], GetPersistentManager()->InstanceIDForPathAndLocalID(path, 3));
            ASSERT_EQ(loaded->m_Dependencies.size(), 2u);
            EXPECT_STREQ(loaded->m_Dependencies[0].c_str(), "heroes");
            EXPECT_STREQ(loaded->m_Dependencies[1].c_str(), "");
        }
        EXPECT_TRUE(log.Entries().empty());
        DestroyAllTestObjects();
    }
    // Another class lists nothing.
    dynamic_array<int32_t> listed(kMemTempAlloc);
    CollectPreloadDataAssets(NewTestObject<PreloadAsset>(), listed);
    // Null is accepted as well. Both calls share one list, which has to be empty after the two of
    // them.
    CollectPreloadDataAssets(nullptr, listed);
    EXPECT_TRUE(listed.empty());
}

// The converting read takes each vector only when the stored layout has it
// in a form it reads: an absent field, or one whose type or element type
// differs and that no conversion reads, gives the member no references or
// bundle names; the other field and the name still read, without a crash
// or a message.
TEST_F(PreloadDataTest, StoredLayoutWithoutAFieldOrRetypedReadsTheOthers)
{
    // Runs all 4 x 4 = 16 pairs. The assets are stored ahead of the dependencies, so a wrongly
    // skipped first field would also spoil the reading of the second.
    const StoredForm forms[] = {kStoredAsIs, kStoredAbsent, kStoredAsIntVector, kStoredAsInt};
    int n = 0;
    for (StoredForm assetsForm : forms)
        for (StoredForm dependenciesForm : forms)
        {
            SCOPED_TRACE(testing::Message() << "assets " << assetsForm << ", dependencies " << dependenciesForm);
            StoredLayout layout;
            layout.assetsForm = assetsForm;
            layout.dependenciesForm = dependenciesForm;
            // The counter gives each pair its own file, stored0.assets to stored15.assets. The
            // manager lives through the whole loop and looks objects up by path, so a reused name
            // could meet state from an earlier pair.
            std::string path = WriteStored("stored" + std::to_string(n++) + ".assets", layout);
            DestroyAllTestObjects();
            m_Written.clear();

            LogCapture log;
            PreloadData* loaded = Load(path);
            ASSERT_NE(loaded, nullptr);
            EXPECT_STREQ(loaded->GetName(), "stored");
            if (assetsForm == kStoredAsIs)
            {
                ASSERT_EQ(loaded->m_Assets.size(), 2u);
                EXPECT_EQ(AssetName(loaded->m_Assets[0]), "asset3");
                EXPECT_EQ(AssetName(loaded->m_Assets[1]), "asset2");
            }
            else
            {
                // Matters for the retyped vector, whose resulting length is left open: the member
                // may be empty or hold elements, provided each is null. For the other two forms
                // the next check demands an empty member.
                for (const PPtr<Object>& p : loaded->m_Assets)
                    EXPECT_EQ(p.GetInstanceID(), 0);
            }
            if (assetsForm == kStoredAbsent || assetsForm == kStoredAsInt)
            {
                EXPECT_TRUE(loaded->m_Assets.empty());
            }
            if (dependenciesForm == kStoredAsIs)
            {
                ASSERT_EQ(loaded->m_Dependencies.size(), 2u);
                EXPECT_STREQ(loaded->m_Dependencies[0].c_str(), "bundle-a");
                EXPECT_STREQ(loaded->m_Dependencies[1].c_str(), "bundle-b");
            }
            else
            {
                // As with the assets, a vector of ints may leave empty names or no elements at
                // all.
                for (const ConstantString& d : loaded->m_Dependencies)
                    EXPECT_STREQ(d.c_str(), "");
            }
            if (dependenciesForm == kStoredAbsent || dependenciesForm == kStoredAsInt)
            {
                EXPECT_TRUE(loaded->m_Dependencies.empty());
            }
            EXPECT_TRUE(log.Entries().empty());
            DestroyAllTestObjects();
        }
}

// The remap visits the asset references only, in order, and writes back.
TEST_F(PreloadDataTest, RemapRewritesOnlyTheAssets)
{
    PreloadData* preload = NewTestObject<PreloadData>();
    // The IDs need not belong to live objects, since the remap works on the numbers. They cover a
    // positive, a null and a negative ID.
    preload->m_Assets.push_back(PPtr<Object>(10));
    preload->m_Assets.push_back(PPtr<Object>(0));
    preload->m_Assets.push_back(PPtr<Object>(-4));
    preload->m_Dependencies.emplace_back("12", kMemString);
    ShiftIDs shift;
    RemapReferencesTransfer remap(shift, true);
    preload->VirtualRedirectTransfer(remap);
    // The null reference is passed to the functor and not skipped, so a functor has to keep zero
    // at zero by itself.
    EXPECT_EQ(shift.seen, (std::vector<int32_t>{10, 0, -4}));
    ASSERT_EQ(preload->m_Assets.size(), 3u);
    EXPECT_EQ(preload->m_Assets[0].GetInstanceID(), 1010);
    EXPECT_EQ(preload->m_Assets[1].GetInstanceID(), 0);
    EXPECT_EQ(preload->m_Assets[2].GetInstanceID(), 996);
    ASSERT_EQ(preload->m_Dependencies.size(), 1u);
    EXPECT_STREQ(preload->m_Dependencies[0].c_str(), "12");
}
