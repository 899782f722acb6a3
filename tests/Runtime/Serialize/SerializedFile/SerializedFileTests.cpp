// The serialized-file reader over files the fixture writer builds: every
// stored version, both byte orders, with and without type trees, converting
// reads, and the header, metadata and object-table checks.

#include <gtest/gtest.h>

#include <cstring>
#include <deque>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestObjectWorld.h"
#include "tools/datawriter/SerializedFileWriter.h"

namespace
{
class Asset : public EditorExtension
{
    DECLARE_OBJECT_CLASS(Asset)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit Asset(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault)
        : EditorExtension(label, mode)
    {
    }
    template <class TF>
    void Transfer(TF& t)
    {
        // These calls fix the stored layout. The names matter too: a file whose tree differs is
        // matched to the fields by name.
        t.Transfer(value, "m_Value");
        t.Transfer(flag, "m_Flag");
        t.Align();
        t.Transfer(text, "m_Text");
        t.Transfer(numbers, "m_Numbers");
        t.Transfer(wide, "m_Wide");
    }
    // No test expects -7, so a value left over from Reset would fail the comparison after a load.
    void Reset() override { value = -7; }
    int32_t value = 0;
    bool flag = false;
    std::string text;
    std::vector<float> numbers;
    int64_t wide = 0;
};
IMPLEMENT_OBJECT_SERIALIZE(Asset)

// The same class name with an older layout: no m_Flag, m_Extra added.
class OldAsset : public EditorExtension
{
    DECLARE_OBJECT_CLASS(OldAsset)
    DECLARE_OBJECT_SERIALIZE()
public:
    using EditorExtension::EditorExtension;
    template <class TF>
    void Transfer(TF& t)
    {
        // m_Extra comes first and pushes m_Value four bytes further on, so reading this layout by
        // position would give the wrong values.
        t.Transfer(extra, "m_Extra");
        t.Transfer(value, "m_Value");
        t.Transfer(text, "m_Text");
    }
    float extra = 0;
    int32_t value = 0;
    std::string text;
};
IMPLEMENT_OBJECT_SERIALIZE(OldAsset)

// A class with no serialized fields at all: its objects carry no data.
class Texture : public EditorExtension
{
    DECLARE_OBJECT_CLASS(Texture)
public:
    using EditorExtension::EditorExtension;
};

// Asset and OldAsset have separate ids so that both can be registered at once; the converter test
// stores OldAsset data under kAssetClass itself.
enum { kAssetClass = 400, kOldAssetClass = 401, kTextureClass = 28 };

// Sets up the object system with three test classes for each test and owns what the tests open:
// Open records the files and Keep holds the written bytes, both until the fixture goes away.
class SerializedFileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        InitializeObjectSystem();
        // The base class is registered before the classes that name it as their parent, and the
        // type registry is initialized once they are all known.
        EditorExtension::RegisterClass();
        RegisterObjectClass<Asset, EditorExtension>("Asset", "", kAssetClass, false);
        RegisterObjectClass<OldAsset, EditorExtension>("OldAsset", "", kOldAssetClass, false);
        RegisterObjectClass<Texture, EditorExtension>("Texture", "", kTextureClass, false);
        TypeRegistry::Initialize();
    }
    void TearDown() override
    {
        // Files go first, then the objects, then the object system that both were made under.
        for (SerializedFile* f : files)
            f->Release();
        DestroyAllTestObjects();
        CleanupObjectSystem();
    }
    template <class T>
    T* Make()
    {
        return static_cast<T*>(Object::CreateByType(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    }
    // Builds the object that ExpectSample checks; v is the part that varies, which lets a test
    // tell two stored objects apart.
    Asset* Sample(int32_t v)
    {
        Asset* a = Make<Asset>();
        a->value = v;
        a->flag = true;
        a->text = "abc";
        a->numbers = {1.5f, -2.25f};
        // Wider than 32 bits, so a read that dropped the upper half would show.
        a->wide = 0x123456789abLL;
        return a;
    }
    // Opens bytes kept alive by the test.
    int Open(const dynamic_array<uint8_t>& bytes, SerializedFile*& out, uint32_t options = 0,
             const char* path = "test.assets")
    {
        // The file is recorded before it is opened, so TearDown releases it even when OpenReader
        // refuses the data. The result is OpenReader's own: 0 for success, and in these tests 1
        // for a version that is too new and -1 for other refusals.
        out = CreateSerializedFile();
        files.push_back(out);
        return out->OpenReader(NewWithLabel<MemoryCacheReader>(kMemFile, bytes), path, nullptr, options);
    }
    // Writes the file into a buffer owned by the fixture and returns a reference to it, so the
    // bytes outlive the writer and the reader opened over them.
    dynamic_array<uint8_t>& Keep(SerializedFileWriter& w)
    {
        kept.emplace_back(kMemTempAlloc);
        w.Write(kept.back());
        return kept.back();
    }
    std::vector<SerializedFile*> files;
    // A deque, because adding at its end leaves references to earlier elements valid; growing a
    // vector could move the buffers that open files still refer to.
    std::deque<dynamic_array<uint8_t>> kept;
};

void ExpectSample(const Asset& a, int32_t v)
{
    EXPECT_EQ(a.value, v);
    EXPECT_TRUE(a.flag);
    EXPECT_EQ(a.text, "abc");
    // An ASSERT leaves just this function, which is enough to keep the index below within bounds;
    // the calling test goes on.
    ASSERT_EQ(a.numbers.size(), 2u);
    EXPECT_EQ(a.numbers[1], -2.25f);
    EXPECT_EQ(a.wide, 0x123456789abLL);
}
} // namespace

TEST_F(SerializedFileTest, EveryVersionAndByteOrderReadsBack)
{
    // Version 3 stores no alignment flags, so its trees never match the code's.
    const uint32_t versions[] = {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
    for (uint32_t version : versions)
        for (bool big : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "version " << version << (big ? " big" : " little"));
            SerializedFileWriterOptions o;
            o.version = version;
            o.bigEndian = big;
            SerializedFileWriter w(o);
            // The higher id is added first, so the expected last path id of 3 is the largest one
            // and not the one added last.
            w.AddObject(3, *Sample(30));
            w.AddObject(1, *Sample(10));
            w.AddExternal("library/other.assets");
            SerializedFile* f;
            ASSERT_EQ(Open(Keep(w), f), 0);
            EXPECT_EQ(f->IsBigEndian(), big);
            EXPECT_EQ(f->GetLastPathID(), 3);
            ASSERT_EQ(f->GetExternals().size(), 1u);
            EXPECT_EQ(f->GetExternals()[0].pathName, "library/other.assets");
            EXPECT_EQ(f->GetObjectType(1), TypeOf<Asset>());
            // Id 2 lies between the stored ids 1 and 3 but was not added, so it has no type.
            EXPECT_EQ(f->GetObjectType(2), nullptr);
            Asset* read = Make<Asset>();
            // Starts as true so that the check for false below proves LoadObject wrote to it.
            bool converted = true;
            TypeTree* tree = nullptr;
            f->LoadObject(3, 0, true, &tree, &converted, *read);
            ExpectSample(*read, 30);
            EXPECT_FALSE(converted); // the stored tree matches the code's
            EXPECT_NE(tree, nullptr);
            EXPECT_TRUE(read->IsPersistent());
        }
}

TEST_F(SerializedFileTest, ObjectOfAClassWithoutFieldsRoundTripsEmpty)
{
    // Both tree forms, both byte orders, with and without trees; a normal
    // object after it must be unaffected.
    const uint32_t versions[] = {6, 11, 12, 15, 17};
    for (uint32_t version : versions)
        for (bool big : {false, true})
            for (bool trees : {true, false})
            {
                SCOPED_TRACE(testing::Message() << "version " << version << (big ? " big" : " little")
                                                << (trees ? " trees" : " no trees"));
                // A fresh capture for each combination, so the check for an empty log at the end
                // covers this file's writing, opening and loading alone.
                LogCapture log;
                SerializedFileWriterOptions o;
                o.version = version;
                o.bigEndian = big;
                o.typeTrees = trees;
                SerializedFileWriter w(o);
                w.AddObject(1, *Make<Texture>());
                w.AddObject(2, *Sample(20));
                SerializedFile* f;
                ASSERT_EQ(Open(Keep(w), f), 0);
                EXPECT_EQ(f->GetObjectType(1), TypeOf<Texture>());
                ASSERT_EQ(f->GetObjects().size(), 2u);
                // Entry 0 is the Texture, the first object added. It has an entry in the table but
                // no bytes of data.
                EXPECT_EQ(f->GetObjects()[0].byteSize, 0u);
                Texture* t = Make<Texture>();
                bool converted = true;
                f->LoadObject(1, 0, true, nullptr, &converted, *t);
                EXPECT_FALSE(converted); // nothing changed in the class
                EXPECT_TRUE(t->IsPersistent());
                // Loading the second object shows that the empty one before it did not shift the
                // data offsets.
                Asset* a = Make<Asset>();
                f->LoadObject(2, 0, true, nullptr, nullptr, *a);
                ExpectSample(*a, 20);
                EXPECT_TRUE(log.Entries().empty());
            }
    // The big-endian writer walks the bare tree without complaint.
    TypeTree tree(kMemTypeTree);
    BuildTypeTree(*Make<Texture>(), tree, 0);
    // With no fields to visit there is nothing to swap, so a null pointer with size 0 has to be
    // accepted.
    EXPECT_TRUE(SwapObjectDataByTree(tree, nullptr, 0));
}

TEST_F(SerializedFileTest, HeaderChecks)
{
    LogCapture log;
    SerializedFileWriter w;
    w.AddObject(1, *Sample(1));
    dynamic_array<uint8_t>& good = Keep(w);
    SerializedFile* f;

    dynamic_array<uint8_t> shortFile(kMemTempAlloc);
    // The header takes 20 bytes, so 19 is the longest file that is too short to hold it.
    shortFile.assign(good.begin(), good.begin() + 19);
    EXPECT_EQ(Open(shortFile, f), -1);

    dynamic_array<uint8_t> newer(good);
    // Bytes 8 to 11 hold the version with its highest byte first, so byte 11 alone sets a small
    // version. 18 is one above the newest version tested here and gives 1 rather than -1.
    newer[11] = 18;
    EXPECT_EQ(Open(newer, f), 1);
    dynamic_array<uint8_t> one(good);
    one[11] = 1;
    EXPECT_EQ(Open(one, f), -1);
    // The three refusals so far are silent; the log is not examined after the patches below.
    EXPECT_TRUE(log.Entries().empty());

    // Offsets 0, 4 and 12 are the top bytes of 32-bit fields stored highest byte first, so 0x7F
    // there means at least 2130706432, far more than this file holds.
    struct Patch
    {
        size_t at;
        uint8_t value;
    } patches[] = {
        {0, 0xFF},  // metadata size far beyond the file
        {4, 0x7F},  // file size beyond the data
        {12, 0x7F}, // data offset beyond the file size
        {16, 2},    // byte-order flag
    };
    for (const Patch& p : patches)
    {
        // Every patch starts from a new copy of the good file, so one field at a time is wrong.
        dynamic_array<uint8_t> bad(good);
        bad[p.at] = p.value;
        EXPECT_EQ(Open(bad, f), -1) << p.at;
    }
}

TEST_F(SerializedFileTest, ObjectEndingAtTheFileSizeLoadsOneByteMoreFails)
{
    SerializedFileWriter w;
    w.AddObject(1, *Sample(1));
    dynamic_array<uint8_t>& good = Keep(w);
    SerializedFile* f;
    ASSERT_EQ(Open(good, f), 0);
    // The last object's data ends exactly at the file size: shrink the file by one.
    dynamic_array<uint8_t> cut(kMemTempAlloc);
    cut.assign(good.begin(), good.end() - 1);
    // The header's file size must shrink along with the data, or the file would be refused for
    // that mismatch and the object's end would go untested. A size of 300, for instance, is stored
    // as 0, 0, 1, 44.
    uint32_t size = uint32_t(cut.size());
    cut[4] = uint8_t(size >> 24), cut[5] = uint8_t(size >> 16), cut[6] = uint8_t(size >> 8), cut[7] = uint8_t(size);
    EXPECT_EQ(Open(cut, f), -1);
}

TEST_F(SerializedFileTest, TargetPlatformAndEngineVersionChecks)
{
    LogCapture log;
    SerializedFile* f;
    {
        SerializedFileWriterOptions o;
        o.targetPlatform = 5;
        SerializedFileWriter w(o);
        EXPECT_EQ(Open(Keep(w), f), -1);
        EXPECT_EQ(log.Count("The file can not be loaded because it was created for another build target that is not "
                            "compatible with this platform.\nPlease make sure to build AssetBundles using the build "
                            "target platform that it is used by.\nFile's Build target is: 5\n"),
                  1u);
    }
    // A file from another engine version is refused when it has objects, lacks type trees and is
    // opened without the built-in resources option. The second line of the version string matters
    // as well: with 2 the file opens, with 3 it does not.
    struct Case
    {
        const char* version;
        bool trees;
        bool objects;
        uint32_t options;
        int result;
    } cases[] = {
        {"5.5.1p4", false, true, 0, 0},
        {"4.0.0", false, true, 0, -1},
        {"4.0.0\n2", false, true, 0, 0},
        {"4.0.0\n3", false, true, 0, -1},
        {"4.0.0", true, true, 0, 0},
        {"4.0.0", false, false, 0, 0},
        {"4.0.0", false, true, kSerializedFileBuiltinResources, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        // One capture serves all the cases, so the messages of the previous one have to go before
        // counting.
        log.Clear();
        SerializedFileWriterOptions o;
        o.engineVersion = c.version;
        o.typeTrees = c.trees;
        SerializedFileWriter w(o);
        if (c.objects)
            w.AddObject(1, *Sample(1));
        EXPECT_EQ(Open(Keep(w), f, c.options, "a.assets"), c.result);
        // The message repeats the whole version string, line break included, and is expected once
        // for a refused case and not at all for an accepted one.
        EXPECT_EQ(log.Count(std::string("Invalid serialized file version. File: \"a.assets\". Expected version: "
                                        "5.5.1p4. Actual version: ") +
                            c.version + "."),
                  c.result == -1 ? 1u : 0u);
    }
}

TEST_F(SerializedFileTest, BuiltinResourcesGetHideFlags)
{
    SerializedFileWriter w;
    w.AddObject(1, *Sample(4));
    SerializedFile* f;
    ASSERT_EQ(Open(Keep(w), f, kSerializedFileBuiltinResources), 0);
    Asset* a = Make<Asset>();
    f->LoadObject(1, 0, true, nullptr, nullptr, *a);
    // Sample sets no hide flags, so these come from the option given to Open and not from the
    // stored data.
    EXPECT_EQ(a->GetHideFlags(), 63);
    ExpectSample(*a, 4);
}

TEST_F(SerializedFileTest, DifferentStoredLayoutReadsThroughTheConverter)
{
    for (bool big : {false, true})
    {
        SerializedFileWriterOptions o;
        o.bigEndian = big;
        SerializedFileWriter w(o);
        OldAsset* old = Make<OldAsset>();
        old->extra = 9.5f;
        old->value = 42;
        old->text = "old";
        // Stored under the current class's id.
        TypeTree tree(kMemTypeTree);
        BuildTypeTree(*old, tree, 0);
        dynamic_array<uint8_t> data(kMemTempAlloc);
        // Tree and data are made by hand because AddRawObject takes both together with a class id,
        // which allows one class's layout to be stored under the id of another.
        WriteObjectToBuffer(*old, data, 0);
        if (big)
        {
            // WriteObjectToBuffer was not told the file's byte order, so the data for a big-endian
            // file is swapped here, guided by its own tree.
            ASSERT_TRUE(SwapObjectDataByTree(tree, data.data(), data.size()));
        }
        w.AddRawObject(5, kAssetClass, data, &tree);
        SerializedFile* f;
        ASSERT_EQ(Open(Keep(w), f), 0);
        Asset* a = Make<Asset>();
        // Differs from the default of false, so the check after the load can tell a field left
        // alone from one that was cleared.
        a->flag = true;
        bool converted = false;
        LogCapture log;
        f->LoadObject(5, 0, false, nullptr, &converted, *a);
        EXPECT_TRUE(converted);
        // A read by position would have put the bits of 9.5 here, 0x41180000, which is 1092091904.
        EXPECT_EQ(a->value, 42);
        EXPECT_EQ(a->text, "old");
        EXPECT_TRUE(a->flag); // absent field keeps its value
        EXPECT_TRUE(log.Entries().empty());
    }
}

TEST_F(SerializedFileTest, SizeMismatchIsReported)
{
    SerializedFileWriterOptions o;
    // Without a stored tree the object is read straight through its own Transfer, which has no use
    // for the extra bytes added below.
    o.typeTrees = false;
    SerializedFileWriter w(o);
    Asset* a = Sample(1);
    dynamic_array<uint8_t> data(kMemTempAlloc);
    WriteObjectToBuffer(*a, data, 0);
    // Eight bytes past the last field: the fields still read correctly, and the reader finds
    // itself eight bytes short of the object's recorded size.
    for (int i = 0; i < 8; ++i)
        data.push_back(0);
    w.AddRawObject(1, kAssetClass, data);
    SerializedFile* f;
    ASSERT_EQ(Open(Keep(w), f), 0);
    LogCapture log;
    Asset* b = Make<Asset>();
    f->LoadObject(1, 0, true, nullptr, nullptr, *b);
    ExpectSample(*b, 1);
    EXPECT_EQ(log.Count("Mismatched serialization in the builtin class 'Asset'. (Read " +
                        std::to_string(data.size() - 8) + " bytes but expected " + std::to_string(data.size()) +
                        " bytes)"),
              1u);
}

TEST_F(SerializedFileTest, ScriptVariantsAndOldClassRemaps)
{
    // Version 15: one stored record per class, entries with two script indexes.
    {
        SerializedFileWriterOptions o;
        o.version = 15;
        SerializedFileWriter w(o);
        int16_t s0 = w.AddScript(0, 7);
        int16_t s1 = w.AddScript(0, 8);
        w.AddObject(1, *Sample(1), s0);
        w.AddObject(2, *Sample(2), s1);
        SerializedFile* f;
        ASSERT_EQ(Open(Keep(w), f), 0);
        // Two types are listed although both objects are of one class, because their script
        // indexes differ.
        ASSERT_EQ(f->GetTypes().size(), 2u);
        int32_t cls;
        SerializedScriptReference script;
        int label;
        ASSERT_TRUE(f->DescribeObject(2, cls, script, label));
        EXPECT_EQ(cls, kAssetClass);
        // Path id 8 belongs to s1, the script given to object 2, so the entry was matched by
        // script and not just by class.
        EXPECT_EQ(script.pathID, 8);
        EXPECT_EQ(label, kMemBaseObject);
    }
    // A behaviour whose script is object 12000 of the built-in resources.
    {
        SerializedFileWriter w;
        int32_t ext = w.AddExternal("library/zazav default resources");
        int16_t s = w.AddScript(ext, 12000);
        dynamic_array<uint8_t> none(kMemTempAlloc);
        w.AddRawObject(1, 114, none, nullptr, s);
        w.AddRawObject(2, 241, none);
        SerializedFile* f;
        ASSERT_EQ(Open(Keep(w), f), 0);
        // The class id reported is not the one stored: 114 with this script gives 218, while 241
        // gives 240 with no script involved.
        EXPECT_EQ(f->GetClassID(1), 218);
        EXPECT_EQ(f->GetClassID(2), 240);
    }
}

TEST_F(SerializedFileTest, CorruptMetadataIsRefused)
{
    SerializedFileWriter w;
    // An external, a script and an object give the corruption loop entries to damage in several of
    // the metadata's tables.
    w.AddExternal("x");
    int16_t s = w.AddScript(1, 3);
    w.AddObject(1, *Sample(1), s);
    dynamic_array<uint8_t>& good = Keep(w);
    SerializedFile* f;
    ASSERT_EQ(Open(good, f), 0);
    // Every single-byte corruption of the metadata either opens or is refused;
    // none may read outside the data (the sanitizers watch).
    uint32_t metaEnd = 20 + ((uint32_t(good[0]) << 24) | (uint32_t(good[1]) << 16) | (uint32_t(good[2]) << 8) | good[3]);
    size_t refused = 0;
    LogCapture log;
    // Starts just after the 20-byte header, whose first four bytes give the metadata's length.
    // Header bytes stay intact here; HeaderChecks covers those.
    for (size_t at = 20; at < metaEnd; ++at)
        for (uint8_t value : {uint8_t(0xFF), uint8_t(0x80), uint8_t(0x7F)})
        {
            dynamic_array<uint8_t> bad(good);
            bad[at] = value;
            SerializedFile* g = nullptr;
            if (Open(bad, g) != 0)
                ++refused;
            else
            {
                // Damage that passes the open may still sit in the type tree or object entry, so
                // the object is loaded too. Its values are not checked.
                Asset* a = Make<Asset>();
                g->LoadObject(1, 0, false, nullptr, nullptr, *a);
                DestroySingleObject(a);
            }
            // Open has just put g at the end of the list. It is taken off before the release,
            // because TearDown would otherwise release it a second time.
            files.pop_back();
            g->Release();
        }
    EXPECT_GT(refused, 0u);
}
