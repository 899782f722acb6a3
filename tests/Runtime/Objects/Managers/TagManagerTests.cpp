/*
 * Checks how the tag and layer manager answers lookups between names and numbers, and how
 * registrations and stored data change those answers; a last test covers the name kept by a named
 * object. The fixture builds a fresh manager after registering the classes and initialising the
 * type registry. Stored data is made as FieldNode trees, pushed in through a reading
 * RecordingTransfer and compared with the tree a writing one returns. Where a test reads twice,
 * the second read replaces the result of the first and does not add to it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/TagManager.h"
#include "tests/Runtime/Objects/Managers/RecordingTransfer.h"
#include "tests/support/LogCapture.h"

// Adds no fields of its own, so what an instance writes is just the name that NamedObject
// transfers.
class NamedTestAsset : public NamedObject
{
    DECLARE_OBJECT_CLASS(NamedTestAsset)
public:
    using NamedObject::NamedObject;
};

namespace
{
class TagManagerTest : public testing::Test
{
protected:
    // The order matters: the object system comes up first, base classes are registered before the
    // classes derived from them, and the manager is created by type only once the registry has
    // been initialised with all of them.
    void SetUp() override
    {
        InitializeObjectSystem();
        EditorExtension::RegisterClass();
        GameManager::RegisterClass();
        NamedObject::RegisterClass();
        TagManager::RegisterClass();
        RegisterObjectClass<NamedTestAsset, NamedObject>("NamedTestAsset", "", 302, false);
        TypeRegistry::Initialize();
        tags = static_cast<TagManager*>(
            Object::CreateByType(TypeOf<TagManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    }
    // The manager has to go while the object system that created it is still running.
    void TearDown() override
    {
        DestroySingleObject(tags);
        CleanupObjectSystem();
    }

    // Reads the manager from stored fields (tags, layers, sorting layers).
    void Read(const FieldNode& stored)
    {
        RecordingTransfer read(RecordingTransfer::kRead);
        read.SetStored(stored);
        read.TransferRoot(*tags, "TagManager");
    }
    // The flags reach the transfer unchanged: 0 gives a plain write, while 1 makes the manager
    // leave out empty tags.
    FieldNode Write(uint32_t flags)
    {
        RecordingTransfer write(RecordingTransfer::kWrite, flags);
        write.TransferRoot(*tags, "TagManager");
        return write.Root();
    }
    // The version defaults to 2, the one the manager writes itself. Passing 1 makes it look for
    // layers in separately named fields instead of one list.
    static FieldNode Stored(std::vector<FieldNode> fields, int version = 2)
    {
        FieldNode root = FieldNode::Struct("Base", "TagManager", std::move(fields));
        root.version = version;
        return root;
    }
    // The order of the entries is significant, because a layer's value is its distance from the
    // Default entry.
    static FieldNode Sorting(std::vector<std::pair<std::string, uint32_t>> entries)
    {
        std::vector<FieldNode> elements;
        for (auto& e : entries)
            elements.push_back(FieldNode::Struct("data", "SortingLayerEntry",
                                                 {FieldNode::String("name", e.first),
                                                  FieldNode::Int("uniqueID", e.second, "unsigned int")}));
        return FieldNode::Vector("m_SortingLayers", elements);
    }

    TagManager* tags = nullptr;
};
} // namespace

TEST_F(TagManagerTest, BuiltInTagsAndLayers)
{
    struct Tag
    {
        int id;
        const char* name;
    } const builtIn[] = {{0, "Untagged"},   {1, "Respawn"}, {2, "Finish"},         {3, "EditorOnly"},
                         {5, "MainCamera"}, {6, "Player"},  {7, "GameController"}};
    for (const Tag& t : builtIn)
    {
        EXPECT_EQ(tags->TagNameToID(t.name), t.id) << t.name;
        EXPECT_EQ(std::string(tags->TagIDToName(t.id).c_str()), t.name);
    }
    // The built-in ids have a gap at 4. An id without a tag gives an empty string, whereas an
    // unknown name gives -1.
    EXPECT_TRUE(tags->TagIDToName(4).empty());
    EXPECT_EQ(tags->TagNameToID("Enemy"), -1);

    // Six names are given, so the remaining slots are null and the loop expects empty strings
    // there. Slot 3 is a gap inside the named range.
    const char* layers[kLayerCount] = {"Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI"};
    for (int i = 0; i < kLayerCount; ++i)
        EXPECT_EQ(std::string(tags->LayerIndexToName(i).c_str()), layers[i] ? layers[i] : "") << i;
    EXPECT_EQ(tags->LayerNameToIndex("Water"), 4);
    // Name lookup is case-sensitive.
    EXPECT_EQ(tags->LayerNameToIndex("water"), -1);

    ASSERT_EQ(tags->GetSortingLayers().size(), 1u);
    EXPECT_EQ(std::string(tags->GetSortingLayers()[0].name.c_str()), "Default");
    EXPECT_TRUE(tags->ReservedQuery());

    // Capturing starts here so that the count covers just the two bad indices, 32 being the first
    // past the end and -1 the first below the start.
    LogCapture log;
    EXPECT_TRUE(tags->LayerIndexToName(32).empty());
    EXPECT_TRUE(tags->LayerIndexToName(-1).empty());
    EXPECT_EQ(log.Count("Layer index out of bounds"), 2u);
}

TEST_F(TagManagerTest, DuplicatesWarnAndTheFirstRegistrationWins)
{
    LogCapture log;
    // The two directions are kept separately. A taken name under a new id logs a warning and the
    // name still leads to 6, yet id 20000 now also gives "Player".
    tags->RegisterTag(20000, "Player");
    EXPECT_EQ(log.Count("Default GameObject Tag: Player already registered"), 1u);
    EXPECT_EQ(tags->TagNameToID("Player"), 6);
    EXPECT_EQ(std::string(tags->TagIDToName(20000).c_str()), "Player");
    // Here the id is the part already taken, so 1 keeps its first name.
    tags->RegisterTag(1, "Again");
    EXPECT_EQ(log.Count("Default GameObject Tag for name: Again already registered"), 1u);
    EXPECT_EQ(std::string(tags->TagIDToName(1).c_str()), "Respawn");

    // Layers follow the same rule: "UI" stays at 5 although 9 was free, and slot 4 keeps "Water".
    tags->RegisterLayer(9, "UI");
    EXPECT_EQ(log.Count("Default GameObject BitMask: UI already registered"), 1u);
    EXPECT_EQ(tags->LayerNameToIndex("UI"), 5);
    tags->RegisterLayer(4, "Lava");
    EXPECT_EQ(log.Count("Default GameObject BitMask for name: Lava already registered"), 1u);
    EXPECT_EQ(std::string(tags->LayerIndexToName(4).c_str()), "Water");
    // An index with no layer logs and registers nothing.
    tags->RegisterLayer(40, "Far");
    EXPECT_EQ(tags->LayerNameToIndex("Far"), -1);
}

TEST_F(TagManagerTest, UserTagsAreNumberedInFileOrderAndEmptyOnesDropOnWriteWithFileReferences)
{
    // User tags count up from 20000 by position. The empty string uses up 20001, which is why
    // "Boss" gets 20002.
    Read(Stored({FieldNode::StringVector("tags", {"Enemy", "", "Boss"})}));
    EXPECT_EQ(tags->TagNameToID("Enemy"), 20000);
    EXPECT_EQ(tags->TagNameToID(""), 20001);
    EXPECT_EQ(tags->TagNameToID("Boss"), 20002);

    FieldNode plain = Write(0);
    EXPECT_EQ(plain.Child("tags")->children.size(), 3u);
    FieldNode withReferences = Write(1);
    ASSERT_EQ(withReferences.Child("tags")->children.size(), 2u);
    // With the empty entry gone from the written list, reading it back moves "Boss" from 20002 to
    // 20001. Numbers of user tags are therefore not stable across such a round trip.
    Read(withReferences);
    EXPECT_EQ(tags->TagNameToID("Boss"), 20001);
    EXPECT_EQ(tags->TagNameToID("Enemy"), 20000);
}

TEST_F(TagManagerTest, WrittenFieldsAndVersion)
{
    FieldNode root = Write(0);
    EXPECT_EQ(root.version, 2);
    EXPECT_EQ(root.ChildNames(), (std::vector<std::string>{"tags", "layers", "m_SortingLayers"}));
    // The list is written in full, empty slots included, so that position alone identifies a
    // layer.
    EXPECT_EQ(root.Child("layers")->children.size(), 32u);
    EXPECT_EQ(root.Child("layers")->children[2].text, "Ignore Raycast");
    const FieldNode& entry = root.Child("m_SortingLayers")->children.at(0);
    EXPECT_EQ(entry.type, "SortingLayerEntry");
    EXPECT_EQ(entry.ChildNames(), (std::vector<std::string>{"name", "uniqueID"}));
    EXPECT_EQ(entry.Child("uniqueID")->type, "unsigned int");

    // A remap pass reports the object ids it meets, and the manager's fields contain none.
    RecordingTransfer remap(RecordingTransfer::kRemap);
    remap.TransferRoot(*tags, "TagManager");
    EXPECT_TRUE(remap.visitedIDs.empty());
}

TEST_F(TagManagerTest, ReadLayersKeepTheBuiltInOnesAndStopAtThirtyTwo)
{
    // Forty entries overrun the 32 slots on purpose: 31 is the last one that can be filled, and 35
    // has to be ignored.
    std::vector<std::string> layers(40, "");
    layers[0] = "Renamed";
    layers[8] = "Enemies";
    layers[31] = "Last";
    layers[35] = "Beyond";
    Read(Stored({FieldNode::StringVector("layers", layers)}));
    EXPECT_EQ(std::string(tags->LayerIndexToName(0).c_str()), "Default");
    EXPECT_EQ(tags->LayerNameToIndex("Renamed"), -1);
    EXPECT_EQ(tags->LayerNameToIndex("Enemies"), 8);
    EXPECT_EQ(tags->LayerNameToIndex("Last"), 31);
    EXPECT_EQ(tags->LayerNameToIndex("Beyond"), -1);

    // Version-1 data: separate named fields.
    FieldNode old = Stored({FieldNode::String("Builtin Layer 3", "Three"), FieldNode::String("User Layer 9", "Nine"),
                            FieldNode::String("User Layer 31", "ThirtyOne")},
                           1);
    // The user layers land in the slots named by their fields, while "Builtin Layer 3" has no
    // effect.
    Read(old);
    EXPECT_EQ(tags->LayerNameToIndex("Nine"), 9);
    EXPECT_EQ(tags->LayerNameToIndex("ThirtyOne"), 31);
    EXPECT_EQ(tags->LayerNameToIndex("Three"), -1);
    EXPECT_EQ(tags->LayerNameToIndex("Enemies"), -1); // the read started from the defaults
}

TEST_F(TagManagerTest, SortingLayersGainDefaultWhenMissing)
{
    // Without a stored Default, one is put in front, giving Default, Back, Front. Front is then at
    // index 2 and its value is 2 - 0 = 2.
    Read(Stored({Sorting({{"Back", 7}, {"Front", 9}})}));
    ASSERT_EQ(tags->GetSortingLayers().size(), 3u);
    EXPECT_EQ(std::string(tags->GetSortingLayers()[0].name.c_str()), "Default");
    EXPECT_EQ(tags->GetDefaultSortingLayerIndex(), 0);
    EXPECT_EQ(tags->GetSortingLayerValueFromUniqueID(9), 2);
    EXPECT_EQ(tags->GetSortingLayerValueFromUniqueID(0), 0);
    // An unknown id gives 0, the same value as Default, so the validity check is what tells the
    // two apart.
    EXPECT_EQ(tags->GetSortingLayerValueFromUniqueID(12345), 0);
    EXPECT_FALSE(tags->IsSortingLayerUniqueIDValid(12345));
    EXPECT_TRUE(tags->IsSortingLayerUniqueIDValid(0));

    // Default now sits at index 1, so Front is 2 - 1 = 1 and Back is 0 - 1 = -1. A negative value
    // means drawn before Default in the list order, not an error.
    Read(Stored({Sorting({{"Back", 7}, {"Default", 0}, {"Front", 9}})}));
    ASSERT_EQ(tags->GetSortingLayers().size(), 3u);
    EXPECT_EQ(tags->GetDefaultSortingLayerIndex(), 1);
    EXPECT_EQ(tags->GetSortingLayerValueFromUniqueID(9), 1);
    EXPECT_EQ(tags->GetSortingLayerValueFromUniqueID(7), -1);
    EXPECT_TRUE(tags->IsSortingLayerUniqueIDValid(7));
}

TEST_F(TagManagerTest, NamedObjectNames)
{
    NamedTestAsset* asset = static_cast<NamedTestAsset*>(
        Object::CreateByType(TypeOf<NamedTestAsset>(), 0, kMemBaseObject, kCreateObjectDefault));
    EXPECT_STREQ(asset->GetName(), "");
    asset->SetName("Hero texture");
    const char* stored = asset->GetName();
    EXPECT_STREQ(stored, "Hero texture");
    // The same name again leaves the stored string (and its memory) untouched.
    std::string copy = stored;
    // The copy has equal text at another address, and the next check compares pointers rather than
    // characters. It would fail if setting an equal name allocated a new string.
    asset->SetName(copy.c_str());
    EXPECT_EQ(asset->GetName(), stored);
    asset->SetName("Other");
    EXPECT_STREQ(asset->GetName(), "Other");

    RecordingTransfer write(RecordingTransfer::kWrite);
    write.TransferRoot(*asset, "NamedTestAsset");
    ASSERT_EQ(write.Root().children.size(), 1u);
    EXPECT_EQ(write.Root().children[0].name, "m_Name");
    EXPECT_EQ(write.Root().children[0].metaFlags, 1);
    EXPECT_EQ(write.Root().children[0].text, "Other");

    RecordingTransfer read(RecordingTransfer::kRead);
    read.SetStored(FieldNode::Struct("Base", "NamedTestAsset", {FieldNode::String("m_Name", "Loaded")}));
    read.TransferRoot(*asset, "NamedTestAsset");
    EXPECT_STREQ(asset->GetName(), "Loaded");
    // The fixture destroys just the manager, so the asset has to be released here.
    DestroySingleObject(asset);
}
