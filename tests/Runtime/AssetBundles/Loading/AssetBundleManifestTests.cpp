// The manifest's stream layout, its round trip, and reads of both byte
// orders through the persistent manager.

#include <gtest/gtest.h>

#include <cstring>

#include "../../Archives/ArchiveTestSupport.h"
#include "Runtime/AssetBundles/AssetBundleManifest.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "tests/support/objects/TestObjectWorld.h"
#include "tools/datawriter/SerializedFileWriter.h"

namespace
{
// Brings up a small engine around a test so manifests can be made, written to buffers and loaded
// from files. SetUp registers the classes and initializes the type registry before Make() asks for
// a type, and creates the persistent manager last. The tests share MakeFilled() as their reference
// content, and the scratch folder holds the files of the byte order test.
class ManifestTest : public testing::Test
{
protected:
    void SetUp() override
    {
        CreateFileSystem();
        InitializeObjectSystem();
        EditorExtension::RegisterClass();
        NamedObject::RegisterClass();
        AssetBundleManifest::RegisterClass();
        TypeRegistry::Initialize();
        CreatePersistentManager();
    }
    void TearDown() override
    {
        // Objects go first, while the systems they were created under still exist; the rest undoes
        // SetUp in reverse order.
        DestroyAllTestObjects();
        DestroyPersistentManager();
        CleanupObjectSystem();
        DestroyFileSystem();
    }
    AssetBundleManifest* Make()
    {
        return static_cast<AssetBundleManifest*>(
            Object::CreateByType(TypeOf<AssetBundleManifest>(), 0, kMemBaseObject, kCreateObjectDefault));
    }
    // Bundles 0 "base" and 2 "heroes.hd" (a variant, depending on 0).
    AssetBundleManifest* MakeFilled()
    {
        // The tables are keyed by bundle index, not by slot. Using indices 0 and 2 leaves a gap,
        // so code that mixes up the two would show wrong values: slot 1 holds bundle 2.
        AssetBundleManifest* m = Make();
        m->SetName("AssetBundleManifest");
        m->AssetBundleNames.resize(2);
        m->AssetBundleNames[0].first = 0;
        m->AssetBundleNames[0].second.Assign("base", kMemString);
        m->AssetBundleNames[1].first = 2;
        m->AssetBundleNames[1].second.Assign("heroes.hd", kMemString);
        m->AssetBundlesWithVariant.push_back(2);
        m->AssetBundleInfos.resize(2);
        for (int i = 0; i < 2; ++i)
        {
            // Gives 0 and 2, the same keys as in the name table.
            m->AssetBundleInfos[i].first = i * 2;
            // Slot 0 gets bytes 0 to 15 and slot 1 gets 16 to 31, so swapped hashes or reordered
            // bytes cannot pass for the right ones.
            for (int b = 0; b < 16; ++b)
                m->AssetBundleInfos[i].second.AssetBundleHash.bytes[b] = uint8_t(16 * i + b);
        }
        m->AssetBundleInfos[1].second.AssetBundleDependencies.push_back(0);
        return m;
    }
    ScratchFolder scratch;
};
} // namespace

TEST_F(ManifestTest, EmptyManifestIsItsNameAndThreeZeroCounts)
{
    AssetBundleManifest* m = Make();
    m->SetName("m");
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBuffer(*m, bytes, 0);
    // The name is a four-byte little-endian length of 1, the letter, and three bytes of padding up
    // to offset 8. Three four-byte counts of zero follow, which makes 8 + 12 = 20 bytes.
    const uint8_t expected[] = {1, 0, 0, 0, 'm', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(bytes.size(), sizeof expected);
    EXPECT_EQ(std::memcmp(bytes.data(), expected, sizeof expected), 0);
    EXPECT_EQ(m->GetHideFlags(), 61);
}

TEST_F(ManifestTest, ReadThenWriteGivesTheSameBytes)
{
    AssetBundleManifest* m = MakeFilled();
    dynamic_array<uint8_t> first(kMemTempAlloc);
    WriteObjectToBuffer(*m, first, 0);
    AssetBundleManifest* copy = Make();
    ReadObjectFromBuffer(*copy, first, 0);
    dynamic_array<uint8_t> second(kMemTempAlloc);
    WriteObjectToBuffer(*copy, second, 0);
    // The sizes must agree before memcmp, which reads first.size() bytes from both buffers. Equal
    // bytes alone would not notice a table left out of both writes, so the names are also checked
    // directly.
    ASSERT_EQ(first.size(), second.size());
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size()), 0);
    ASSERT_EQ(copy->AssetBundleNames.size(), 2u);
    EXPECT_STREQ(copy->AssetBundleNames[1].second.c_str(), "heroes.hd");
}

TEST_F(ManifestTest, BothByteOrdersLoadTheSameTables)
{
    for (bool big : {false, true})
    {
        SCOPED_TRACE(big);
        SerializedFileWriterOptions options;
        options.bigEndian = big;
        SerializedFileWriter w(options);
        AssetBundleManifest* m = MakeFilled();
        w.AddObject(1, *m);
        // Each pass has its own file name, so the second load cannot be answered by the path of
        // the first.
        std::string path = scratch.File(big ? "big" : "little");
        ASSERT_TRUE(w.WriteToFile(path));
        // The source object is gone before the lookup, so what comes back was read from the file.
        DestroySingleObject(m);
        // Converting the PPtr to a raw pointer resolves the instance ID and loads the object;
        // local ID 1 is the one given to AddObject.
        Object* object = PPtr<Object>(GetPersistentManager()->InstanceIDForPathAndLocalID(path, 1));
        ASSERT_NE(object, nullptr);
        ASSERT_TRUE(object->Is<AssetBundleManifest>());
        AssetBundleManifest* loaded = static_cast<AssetBundleManifest*>(object);
        ASSERT_EQ(loaded->AssetBundleNames.size(), 2u);
        EXPECT_EQ(loaded->AssetBundleNames[1].first, 2);
        EXPECT_STREQ(loaded->AssetBundleNames[0].second.c_str(), "base");
        ASSERT_EQ(loaded->AssetBundlesWithVariant.size(), 1u);
        EXPECT_EQ(loaded->AssetBundlesWithVariant[0], 2);
        ASSERT_EQ(loaded->AssetBundleInfos.size(), 2u);
        // Hash bytes keep their stored order in either byte order.
        for (int b = 0; b < 16; ++b)
            EXPECT_EQ(loaded->AssetBundleInfos[1].second.AssetBundleHash.bytes[b], uint8_t(16 + b));
        ASSERT_EQ(loaded->AssetBundleInfos[1].second.AssetBundleDependencies.size(), 1u);
        EXPECT_EQ(loaded->AssetBundleInfos[1].second.AssetBundleDependencies[0], 0);
    }
}
