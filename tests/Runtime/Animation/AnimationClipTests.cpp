/*
 * Checks how animation clips and the Animation component are stored, read back and upgraded, and
 * how a clip's changes reach the objects that use it. Most storage tests follow one path:
 * WriteObject turns an object into bytes, BuildTree describes the layout of those bytes, and
 * ReadObject feeds them to one of four readers. Old data is imitated by editing names, types or
 * versions in the tree while the bytes stay as written. The message tests instead count callbacks
 * on a small controller class or calls to a global hook. All of them need the object world that
 * the fixture sets up, with classes and callbacks registered before it is finished.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/AnimationData/NameTables.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/RemapReferencesTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestObjectWorld.h"
#include "tools/datawriter/SerializedFileWriter.h"

namespace
{
// A controller standing in for the users of a clip.
class ClipUser : public RuntimeAnimatorController
{
    DECLARE_OBJECT_CLASS(ClipUser)
public:
    using RuntimeAnimatorController::RuntimeAnimatorController;
    // Names the one clip in the clip field as the dependency, so that field has to be set before
    // RegisterClipDependencies is called.
    dynamic_array<int32_t> GetDependencyClips() const override
    {
        dynamic_array<int32_t> out(kMemDynamicArray);
        out.push_back(clip);
        return out;
    }
    int32_t clip = 0;
    int modified = 0, deleted = 0;
};

// The cast holds because the callback is registered for ClipUser alone. Anything other than the
// delete message counts as a modification, which is right only while these two messages are the
// ones registered.
void OnClipMessage(Object* receiver, int messageIndex, MessageData&)
{
    ClipUser* user = static_cast<ClipUser*>(receiver);
    if (messageIndex == kOnDidDeleteMotion.messageId)
        ++user->deleted;
    else
        ++user->modified;
}

void AddClipCallbacks(MessageHandler& handler)
{
    handler.RegisterMessageCallback(TypeOf<ClipUser>(), kOnDidModifyMotion, &OnClipMessage, nullptr);
    handler.RegisterMessageCallback(TypeOf<ClipUser>(), kOnDidDeleteMotion, &OnClipMessage, nullptr);
}

// The swapped readers expect bytes whose order has already been reversed, and the converting
// readers also need a type tree that describes the bytes.
enum ObjectReader
{
    kReadPlain,
    kReadSwapped,
    kReadConverting,
    kReadConvertingSwapped,
};

// Runs the object's own transfer into a growing byte array. CompleteWriting must come before the
// return, because the cached writer may still hold the last bytes.
dynamic_array<uint8_t> WriteObject(Object& object, uint32_t flags = 0)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamWriteTransfer writer(flags);
    writer.GetCachedWriter().InitWrite(sink);
    object.VirtualRedirectTransfer(writer);
    writer.GetCachedWriter().CompleteWriting();
    return bytes;
}

// Uses the same transfer function as WriteObject, so the tree matches the bytes as long as the
// object and the flags are the same for both calls.
void BuildTree(Object& object, TypeTree& tree, uint32_t flags = 0)
{
    TypeTreeBuildTransfer t(tree, flags);
    object.VirtualRedirectTransfer(t);
}

// The tree is dereferenced only by the two converting readers, so the plain ones accept null. The
// result says that the reader stayed within the bytes, not that it consumed them all or that the
// values are right; callers compare those themselves.
bool ReadObject(Object& object, const dynamic_array<uint8_t>& bytes, TypeTree* tree, ObjectReader reader,
                uint32_t flags = 0)
{
    MemoryCacheReader cache(bytes);
    if (reader == kReadPlain || reader == kReadSwapped)
    {
        if (reader == kReadPlain)
        {
            StreamReadTransfer t(flags);
            t.GetCachedReader().InitRead(cache, 0, bytes.size());
            object.VirtualRedirectTransfer(t);
            return !t.GetCachedReader().IsOutOfBounds();
        }
        SwappedStreamReadTransfer t(flags | kSwapEndianess);
        t.GetCachedReader().InitRead(cache, 0, bytes.size());
        object.VirtualRedirectTransfer(t);
        return !t.GetCachedReader().IsOutOfBounds();
    }
    ConvertingReadTransfer t(cache, 0, bytes.size(), tree->Root(),
                             flags | (reader == kReadConvertingSwapped ? uint32_t(kSwapEndianess) : 0u));
    object.VirtualRedirectTransfer(t);
    return !t.GetCachedReader().IsOutOfBounds();
}

// Searches the nodes in storage order and returns the first one of that name, at whatever depth it
// lies. An unknown name gives a default iterator, which must not be used for editing the tree.
TypeTreeIterator FindNode(TypeTree& tree, const char* name)
{
    for (size_t i = 0; i < tree.NodeCount(); ++i)
    {
        TypeTreeIterator it(&tree, i);
        if (std::strcmp(it.Name(), name) == 0)
            return it;
    }
    return TypeTreeIterator();
}

KeyframeTpl<float> FKey(float t, float v)
{
    return KeyframeTpl<float>(t, v, 0.0f, 0.0f);
}

class AnimationClipTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The upgrade test looks up a muscle curve name by index, so the name table has to be
        // built first.
        zuzuvoz::human::BuildHumanCurveNames();
        BeginTestObjectWorld();
        NamedObject::RegisterClass();
        Behaviour::RegisterClass();
        RegisterAnimationModuleClasses();
        RegisterObjectClass<ClipUser, RuntimeAnimatorController>("ClipUser", "", 100074, false);
        FinishTestObjectWorld(&AddClipCallbacks);
    }
    void TearDown() override
    {
        DestroyAllTestObjects();
        EndTestObjectWorld();
    }

    // The range is worked out in AfterLoad, so the keys and the legacy flag must be set before it.
    // Keys at 0 and 2 give the range 0 to 2. The call also counts as a load for any installed
    // change hook.
    AnimationClip* ClipWithFloatKeys(float first, float last)
    {
        AnimationClip* clip = NewTestObject<AnimationClip>();
        FloatCurve f;
        f.path = "Body";
        f.attribute = "m_LocalPosition.x";
        f.classID = 4;
        f.curve.keys.push_back(FKey(first, 0));
        f.curve.keys.push_back(FKey(last, 1));
        clip->GetFloatCurves().push_back(f);
        clip->SetLegacy(true);
        clip->AfterLoad(0);
        return clip;
    }
    ClipUser* UserOf(AnimationClip* clip)
    {
        ClipUser* user = NewTestObject<ClipUser>();
        // The ID goes in first, since registering asks the user which clips it depends on. From
        // then on the clip's messages reach this user.
        user->clip = clip->GetInstanceID();
        user->RegisterClipDependencies();
        return user;
    }
};

// Each key holds the same unit rotation (0.36 + 0.64 = 1), so curves made here differ only in
// their path and key times.
QuaternionCurve RotationCurve(const char* path, std::vector<float> times)
{
    QuaternionCurve c;
    c.path = path;
    for (float t : times)
        c.curve.keys.push_back(
            KeyframeTpl<Quaternionf>(t, Quaternionf(0, 0.6f, 0, 0.8f), Quaternionf(0.5f, 0, 0, 0), Quaternionf(0, 0, 0, 0)));
    return c;
}
} // namespace

TEST_F(AnimationClipTest, RegistrationAndRenames)
{
    EXPECT_STREQ(TypeRegistry::FindTypeByPersistentID(111)->className, "Animation");
    EXPECT_STREQ(TypeRegistry::FindTypeByPersistentID(74)->className, "AnimationClip");
    EXPECT_FALSE(TypeRegistry::FindTypeByPersistentID(74)->abstractClass);

    // Data that stores "m_Compressed" under its old name.
    AnimationClip* clip = NewTestObject<AnimationClip>();
    // A new clip is not compressed, so true can only come back if the value was found under its
    // old name.
    clip->SetCompressed(true);
    dynamic_array<uint8_t> bytes = WriteObject(*clip);
    TypeTree tree;
    BuildTree(*clip, tree);
    // Only the name in the tree changes. The converting reader must match the old name to the
    // current field, as the bytes carry no names themselves.
    tree.SetName(FindNode(tree, "m_Compressed"), "m_UseCompression");
    AnimationClip* read = NewTestObject<AnimationClip>();
    ASSERT_TRUE(ReadObject(*read, bytes, &tree, kReadConverting));
    EXPECT_TRUE(read->IsCompressed());
}

TEST_F(AnimationClipTest, Range)
{
    AnimationClip* a = ClipWithFloatKeys(0.0f, 2.0f);
    EXPECT_EQ(a->GetClipRange(), std::make_pair(0.0f, 2.0f));
    EXPECT_EQ(a->GetLength(), 2.0f);
    // The length is the end time, not the span: keys at 0.5 and 2 still give 2.0, not 1.5.
    EXPECT_EQ(ClipWithFloatKeys(0.5f, 2.0f)->GetLength(), 2.0f);

    AnimationClip* empty = NewTestObject<AnimationClip>();
    empty->SetLegacy(true);
    EXPECT_EQ(empty->GetClipRange(), std::make_pair(0.0f, 0.0f)); // before its first load
    empty->AfterLoad(0);
    // Loading a clip without any curves falls back to the range 0 to 1, where before the load it
    // was 0 to 0.
    EXPECT_EQ(empty->GetClipRange(), std::make_pair(0.0f, 1.0f));

    AnimationClip* swap = NewTestObject<AnimationClip>();
    swap->SetLegacy(true);
    swap->SetSampleRate(30);
    PPtrCurve p;
    p.curve.push_back({0.0f, PPtr<Object>()});
    p.curve.push_back({1.0f, PPtr<Object>()});
    swap->GetPPtrCurves().push_back(p);
    swap->AfterLoad(0);
    // An object reference holds for one more sample after its last key. At 30 samples per second a
    // last key at 1 ends the clip at about 1.033.
    EXPECT_FLOAT_EQ(swap->GetClipRange().second, 1.0f + 1.0f / 30.0f);

    // A non-legacy clip with a muscle clip starts from its times; events and
    // non-finite keys widen it (infinite ones are ignored).
    AnimationClip* muscle = NewTestObject<AnimationClip>();
    ClipMuscle& m = muscle->GetMuscle();
    WriteObject(*muscle); // creates the default block
    ASSERT_NE(m.Get(), nullptr);
    EXPECT_EQ(muscle->GetMuscleClip(), nullptr); // a block of stored size 0 counts as none
    // With a stored size other than 0 the block counts, and its times 0.25 and 0.5 become the
    // starting range. The event at 3 then moves only the end, giving 0.25 to 3.
    m.SetStoredSize(4096);
    m.Get()->m_StartTime = 0.25f;
    m.Get()->m_StopTime = 0.5f;
    AnimationEvent late;
    late.time = 3.0f;
    muscle->GetEvents().push_back(late);
    muscle->AfterLoad(0);
    EXPECT_EQ(muscle->GetClipRange(), std::make_pair(0.25f, 3.0f));
}

// The count follows each call: setting the same name again sends nothing, while a new name, a load
// and clearing the curves send one message each, giving 1, 2 and 3.
TEST_F(AnimationClipTest, MessagesToUsers)
{
    AnimationClip* clip = ClipWithFloatKeys(0, 1);
    clip->SetName("Run");
    ClipUser* user = UserOf(clip);
    clip->SetName("Run");
    EXPECT_EQ(user->modified, 0);
    clip->SetName("Walk");
    EXPECT_EQ(user->modified, 1);
    clip->AfterLoad(0);
    EXPECT_EQ(user->modified, 2);
    clip->ClearClipCurves();
    EXPECT_EQ(user->modified, 3);
    EXPECT_EQ(clip->GetClipRange(), std::make_pair(0.0f, 1.0f));

    DestroySingleObject(clip);
    EXPECT_EQ(user->deleted, 1);
    // Destroying the clip must also unlink it from the user's dependency list, or the user would
    // keep a link to a dead object.
    EXPECT_EQ(user->GetClipDependencies().Size(), 0u);
}

namespace
{
// Outlives a single test, so the test that installs the hook clears it first.
std::vector<AnimationClip*> g_HookCalls;
void RecordHook(AnimationClip* clip, ClipStateList&)
{
    g_HookCalls.push_back(clip);
}
} // namespace

TEST_F(AnimationClipTest, StatesHearOfLoadsAndLeaveOnDestroy)
{
    g_HookCalls.clear();
    SetClipChangeHook(&RecordHook);
    // Building the clip already runs AfterLoad, which makes hook call 0 before any state is
    // attached. The explicit load is call 1, with the clip, and the destruction is call 2, with
    // null.
    AnimationClip* clip = ClipWithFloatKeys(0, 1);
    ClipStateNode a, b;
    clip->GetStateUsers().PushBack(a);
    clip->GetStateUsers().PushBack(b);
    clip->AfterLoad(0);
    DestroySingleObject(clip);
    // The hook is global, so it is removed before the first assertion that could leave the test
    // early and carry it into later tests.
    SetClipChangeHook(nullptr);
    ASSERT_EQ(g_HookCalls.size(), 3u);
    EXPECT_EQ(g_HookCalls[1], clip);
    EXPECT_EQ(g_HookCalls[2], nullptr);
    // The nodes are locals that outlive the clip. The dying clip has to unlink them, or they would
    // still point into its list.
    EXPECT_FALSE(a.IsLinked());
    EXPECT_FALSE(b.IsLinked());
}

// Two curves start before time 0, yet one compression reports the clip once rather than once for
// each curve. The log keeps its entries, so the second compression brings the count to 2. The
// curves are still packed despite the warning.
TEST_F(AnimationClipTest, NegativeKeysAreReportedOncePerCompression)
{
    AnimationClip* clip = NewTestObject<AnimationClip>();
    clip->SetName("Jump");
    clip->GetRotationCurves().push_back(RotationCurve("A", {-0.5f, 1.0f}));
    clip->GetRotationCurves().push_back(RotationCurve("B", {-0.25f, 1.0f}));
    const std::string message =
        "Animation Clip Jump contains negative time keys. This may cause your animation to look wrong, as negative "
        "time keys are not supported in compressed animation clips!";
    LogCapture log;
    AnimationClip::CompressedCurves out(kMemTempAlloc);
    clip->CompressClipRotationCurves(out);
    EXPECT_EQ(log.Count(message), 1u);
    EXPECT_EQ(out.size(), 2u);
    clip->CompressClipRotationCurves(out);
    EXPECT_EQ(log.Count(message), 2u);
}

// Stores one clip plain and compressed, and reads each form through all four readers. The other
// byte order is made by reversing a copy of the bytes field by field, guided by the tree.
TEST_F(AnimationClipTest, ClipRoundTripsThroughEveryBackend)
{
    AnimationClip* clip = NewTestObject<AnimationClip>();
    clip->SetName("Punch");
    clip->SetSampleRate(30);
    clip->SetWrapMode(2);
    clip->GetRotationCurves().push_back(RotationCurve("Hips/Spine", {0.0f, 0.5f, 1.234f}));
    Vector3Curve pos;
    pos.path = "Hips";
    pos.curve.keys.push_back(KeyframeTpl<Vector3f>(0, Vector3f(1, 2, 3), Vector3f(0, 0, 0), Vector3f(0, 0, 0)));
    clip->GetPositionCurves().push_back(pos);
    AnimationEvent e;
    e.time = 0.5f;
    e.functionName = "Hit";
    clip->GetEvents().push_back(e);
    for (bool compressed : {false, true})
    {
        SCOPED_TRACE(compressed);
        clip->SetCompressed(compressed);
        dynamic_array<uint8_t> bytes = WriteObject(*clip);
        TypeTree tree;
        BuildTree(*clip, tree);
        dynamic_array<uint8_t> swapped(bytes);
        ASSERT_TRUE(SwapObjectDataByTree(tree, swapped.data(), swapped.size()));
        // A compressed clip reads back as the expansion of its compressed form.
        AnimationClip::CompressedCurves packed(kMemTempAlloc);
        // Packing loses precision, so a compressed clip can't be compared with its source keys.
        // Packing and expanding here gives the same rounding as the stored form, which is why the
        // key times and values below can be compared exactly.
        clip->CompressClipRotationCurves(packed);
        QuaternionCurve expected;
        ASSERT_TRUE(ExpandRotationCurve(packed[0], expected));
        for (ObjectReader reader : {kReadPlain, kReadSwapped, kReadConverting, kReadConvertingSwapped})
        {
            SCOPED_TRACE(int(reader));
            AnimationClip* copy = NewTestObject<AnimationClip>();
            const bool swaps = reader == kReadSwapped || reader == kReadConvertingSwapped;
            ASSERT_TRUE(ReadObject(*copy, swaps ? swapped : bytes, &tree, reader));
            EXPECT_STREQ(copy->GetName(), "Punch");
            EXPECT_EQ(copy->GetFrameRate(), 30.0f);
            EXPECT_EQ(copy->GetWrapMode(), 2);
            ASSERT_EQ(copy->GetRotationCurves().size(), 1u);
            const auto& keys = copy->GetRotationCurves()[0].curve.keys;
            ASSERT_EQ(keys.size(), 3u);
            const auto& want = compressed ? expected.curve.keys : clip->GetRotationCurves()[0].curve.keys;
            for (size_t k = 0; k < 3; ++k)
            {
                EXPECT_EQ(keys[k].time, want[k].time);
                EXPECT_EQ(keys[k].value.y, want[k].value.y);
            }
            EXPECT_EQ(copy->GetPositionCurves().size(), 1u);
            ASSERT_EQ(copy->GetEvents().size(), 1u);
            EXPECT_TRUE(copy->GetEvents()[0].functionName == "Hit");
            ASSERT_NE(copy->GetMuscle().Get(), nullptr);
            // Writing the copy again must give identical bytes. This covers the fields not
            // compared one by one and shows that packing an already expanded curve changes nothing
            // more.
            dynamic_array<uint8_t> again = WriteObject(*copy);
            ASSERT_EQ(again.size(), bytes.size());
            EXPECT_EQ(0, std::memcmp(again.data(), bytes.data(), bytes.size()));
        }
    }
}

// Measures the compressed curve list by writing it on its own. The size saved by the skip flag
// must equal that whole list, its count included, so nothing remains in the stream as a marker.
TEST_F(AnimationClipTest, RotationBlockLayout)
{
    AnimationClip* clip = NewTestObject<AnimationClip>();
    clip->GetRotationCurves().push_back(RotationCurve("A", {0.0f, 1.0f}));
    const size_t plain = WriteObject(*clip).size();
    clip->SetCompressed(true);
    const size_t compressed = WriteObject(*clip).size();
    const size_t skipped = WriteObject(*clip, kSkipCompressedRotationCurves).size();
    // The compressed list's count is left out entirely, with its curves.
    AnimationClip::CompressedCurves packed(kMemTempAlloc);
    clip->CompressClipRotationCurves(packed);
    dynamic_array<uint8_t> list(kMemTempAlloc);
    {
        MemoryCacheWriter sink(list);
        StreamWriteTransfer w(0);
        w.GetCachedWriter().InitWrite(sink);
        w.TransferRoot(packed, "vector");
        w.GetCachedWriter().CompleteWriting();
    }
    EXPECT_EQ(compressed - skipped, list.size());
    EXPECT_NE(plain, compressed);

    // Reading with the option bit keeps the clip's rotation curves.
    dynamic_array<uint8_t> bytes = WriteObject(*clip, kSkipCompressedRotationCurves);
    AnimationClip* copy = NewTestObject<AnimationClip>();
    copy->SetCompressed(true);
    copy->GetRotationCurves().push_back(RotationCurve("kept", {2.0f}));
    // The reader gets the same flag as the writer, otherwise it would look for a list that the
    // bytes don't hold. With no list to read, the curve already in the copy stays, even though the
    // copy is set to compressed.
    ASSERT_TRUE(ReadObject(*copy, bytes, nullptr, kReadPlain, kSkipCompressedRotationCurves));
    ASSERT_EQ(copy->GetRotationCurves().size(), 1u);
    EXPECT_TRUE(copy->GetRotationCurves()[0].path == "kept");
}

TEST_F(AnimationClipTest, OlderVersionsAreUpgraded)
{
    AnimationClip* clip = NewTestObject<AnimationClip>();
    clip->SetLegacy(true);
    clip->SetWrapMode(2); // stored as "m_AnimationType" below
    // The pairs with the class IDs below probe the rename from Motion to Root: entries 0 and 3
    // qualify, entry 1 has the wrong class, and entry 2 only begins like a known name.
    const char* attributes[] = {"MotionQ.w", "MotionQ.w", "MotionQ.wx", "MotionT.x"};
    const int32_t classes[] = {95, 4, 95, 95};
    for (int i = 0; i < 4; ++i)
    {
        FloatCurve f;
        f.attribute = attributes[i];
        f.classID = classes[i];
        clip->GetFloatCurves().push_back(f);
    }
    dynamic_array<uint8_t> bytes = WriteObject(*clip);
    TypeTree tree;
    BuildTree(*clip, tree);
    tree.SetName(FindNode(tree, "m_WrapMode"), "m_AnimationType");

    struct Case
    {
        int version;
        bool humanMotion;
        const char* firstAttribute;
        bool legacy;
    };
    // The rename applies at version 4 but not to a human motion, and no longer at version 5. The
    // legacy flag stored in the data is true, yet it is honoured only at version 6; in the older
    // cases the renamed animation type decides, and 2 gives false.
    const Case cases[] = {
        {4, false, "RootQ.w", false},
        {4, true, "MotionQ.w", false},
        {5, false, "MotionQ.w", false},
        {6, false, "MotionQ.w", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        tree.NodeAt(0).version = int16_t(c.version);
        AnimationClip* read = NewTestObject<AnimationClip>();
        dynamic_array<uint8_t> data(bytes);
        TypeTree fresh;
        TypeTree* storedTree = &tree;
        if (c.humanMotion)
        {
            // A muscle curve makes the stored clip a human motion.
            AnimationClip* human = NewTestObject<AnimationClip>();
            human->SetLegacy(true);
            human->SetWrapMode(2);
            // The muscle curve is added after the same four curves, so the index checks below hold
            // for both kinds of clip. The list then has five entries, hence the check for at least
            // four.
            human->GetFloatCurves() = clip->GetFloatCurves();
            FloatCurve muscle;
            muscle.attribute = zuzuvoz::human::GetHumanCurveName(20);
            muscle.classID = 95;
            human->GetFloatCurves().push_back(muscle);
            data = WriteObject(*human);
            // The extra curve changes the stored data, so this clip gets its own tree, with the
            // same rename and version as the shared one.
            BuildTree(*human, fresh);
            fresh.SetName(FindNode(fresh, "m_WrapMode"), "m_AnimationType");
            fresh.NodeAt(0).version = int16_t(c.version);
            storedTree = &fresh;
        }
        EXPECT_TRUE(ReadObject(*read, data, storedTree, kReadConverting));
        auto& curves = read->GetFloatCurves();
        ASSERT_GE(curves.size(), 4u);
        EXPECT_STREQ(curves[0].attribute.c_str(), c.firstAttribute);
        EXPECT_STREQ(curves[1].attribute.c_str(), "MotionQ.w");  // class 4
        EXPECT_STREQ(curves[2].attribute.c_str(), "MotionQ.wx"); // whole-string match only
        EXPECT_STREQ(curves[3].attribute.c_str(), c.version <= 4 && !c.humanMotion ? "RootT.x" : "MotionT.x");
        // "m_AnimationType" 2 is not the old-style type.
        EXPECT_EQ(read->IsLegacy(), c.legacy);
    }
}

TEST_F(AnimationClipTest, AnimationComponentLayout)
{
    Animation* animation = NewTestObject<Animation>();
    AnimationClip* clip = NewTestObject<AnimationClip>();
    animation->GetClips().push_back(PPtr<AnimationClip>(clip));
    Animation* bare = NewTestObject<Animation>();
    // After the Behaviour fields: 12 + 4 + 12 + 4 + 1 + 1 + 2 + 4.
    EXPECT_EQ(WriteObject(*animation).size() - WriteObject(*bare).size(), 12u);
    // The Behaviour fields (game object reference, enabled byte, padding)
    // end on a 4-byte boundary after 16 bytes.
    EXPECT_EQ(WriteObject(*animation).size() - 16, 40u);
    TypeTree tree;
    BuildTree(*animation, tree);
    for (int32_t stored : {0, 1, 2, 3, 4})
    {
        SCOPED_TRACE(stored);
        animation->SetCullingType(stored);
        dynamic_array<uint8_t> bytes = WriteObject(*animation);
        for (ObjectReader reader : {kReadPlain, kReadConverting})
        {
            Animation* copy = NewTestObject<Animation>();
            ASSERT_TRUE(ReadObject(*copy, bytes, &tree, reader));
            // The culling types 2 and 3 are folded into 1 on reading, with the plain reader as
            // well as the converting one; 0, 1 and 4 come back unchanged.
            EXPECT_EQ(copy->GetCullingType(), stored == 2 || stored == 3 ? 1 : stored);
            EXPECT_EQ(copy->GetClips().size(), 1u);
            // The list is sized to the stored count when read, with no spare room.
            EXPECT_EQ(copy->GetClips().capacity(), 1u);
        }
    }

    // Version 2 stored the switch "m_AnimateOnlyIfVisible" (1 byte; the
    // culling type's node renamed and the value in its first byte).
    animation->SetCullingType(1);
    dynamic_array<uint8_t> bytes = WriteObject(*animation);
    TypeTree old;
    BuildTree(*animation, old);
    TypeTreeIterator culling = FindNode(old, "m_CullingType");
    old.SetName(culling, "m_AnimateOnlyIfVisible");
    old.SetTypeName(culling, "bool");
    // On a little-endian machine the integer 1 has its 1 in the first byte, so the one-byte switch
    // reads as true and becomes culling type 1. The field is the last one stored, so the three
    // bytes left over shift nothing after it.
    culling.Node().byteSize = 1;
    old.NodeAt(0).version = 2;
    Animation* copy = NewTestObject<Animation>();
    ASSERT_TRUE(ReadObject(*copy, bytes, &old, kReadConverting));
    EXPECT_EQ(copy->GetCullingType(), 1);
}

namespace
{
// Keeps the IDs in the order they are visited and answers each with the ID plus 1000, so a
// replaced reference is easy to tell from an untouched one.
class RecordingIDs : public GenerateIDFunctor
{
public:
    std::vector<int32_t> seen;
    int32_t GenerateInstanceID(int32_t id, uint32_t) override
    {
        seen.push_back(id);
        return id + 1000;
    }
};
} // namespace

TEST_F(AnimationClipTest, ReferenceWalkVisitsTheClipsReferencesInOrder)
{
    AnimationClip* clip = NewTestObject<AnimationClip>();
    FloatCurve f;
    f.script = PPtr<MonoScript>(11);
    clip->GetFloatCurves().push_back(f);
    PPtrCurve p;
    p.curve.push_back({0.0f, PPtr<Object>(21)});
    p.curve.push_back({1.0f, PPtr<Object>(22)});
    // The script gets the highest number of this curve because it is visited after the keys'
    // references, whatever the order of assignment here.
    p.script = PPtr<MonoScript>(23);
    clip->GetPPtrCurves().push_back(p);
    GenericBinding b;
    b.script = PPtr<Object>(31);
    clip->GetBindingConstant().genericBindings.push_back(b);
    clip->GetBindingConstant().pptrCurveMapping.push_back(PPtr<Object>(41));
    AnimationEvent e;
    e.objectReferenceParameter = PPtr<Object>(51);
    clip->GetEvents().push_back(e);

    RecordingIDs ids;
    {
        // With false the walk only reports references and drops the answers, so the script is
        // still 11 afterwards. With true it stores them: 51 becomes 1051 and 22 becomes 1022.
        RemapReferencesTransfer walk(ids, false);
        clip->VirtualRedirectTransfer(walk);
    }
    const std::vector<int32_t> order = {11, 21, 22, 23, 31, 41, 51};
    EXPECT_EQ(ids.seen, order);
    EXPECT_EQ(clip->GetFloatCurves()[0].script.GetInstanceID(), 11); // no write-back
    ids.seen.clear();
    {
        RemapReferencesTransfer walk(ids, true);
        clip->VirtualRedirectTransfer(walk);
    }
    EXPECT_EQ(clip->GetEvents()[0].objectReferenceParameter.GetInstanceID(), 1051);
    EXPECT_EQ(clip->GetPPtrCurves()[0].curve[1].value.GetInstanceID(), 1022);

    // The component walks its default clip, then its list.
    Animation* animation = NewTestObject<Animation>();
    animation->SetClip(PPtr<AnimationClip>(61));
    animation->GetClips().push_back(PPtr<AnimationClip>(62));
    ids.seen.clear();
    RemapReferencesTransfer walk(ids, false);
    animation->VirtualRedirectTransfer(walk);
    ASSERT_GE(ids.seen.size(), 2u);
    // The Behaviour part has a game object reference of its own that may be visited first, so only
    // the last two IDs are checked.
    EXPECT_EQ(ids.seen[ids.seen.size() - 2], 61);
    EXPECT_EQ(ids.seen.back(), 62);
}

TEST_F(AnimationClipTest, CopyClipCurveRangeCutsEveryCurveKind)
{
    AnimationClip* source = ClipWithFloatKeys(0.0f, 2.0f);
    source->GetRotationCurves().push_back(RotationCurve("A", {0.0f, 1.0f, 2.0f}));
    AnimationClip* destination = NewTestObject<AnimationClip>();
    // The bounds are given high end first and still select the span from 0.5 to 1.5, which is 1
    // long. The float curve has keys only at 0 and 2, both outside it, so a non-empty result means
    // that the cut made keys of its own. Their times are shifted to lie between 0 and 1.
    source->CopyClipCurveRange(*destination, false, 1.5f, 0.5f);
    ASSERT_EQ(destination->GetFloatCurves().size(), 1u);
    ASSERT_EQ(destination->GetRotationCurves().size(), 1u);
    const auto& keys = destination->GetFloatCurves()[0].curve.keys;
    ASSERT_FALSE(keys.empty());
    EXPECT_GE(keys[0].time, 0.0f);
    EXPECT_LE(keys[keys.size() - 1].time, 1.0f + 1e-5f); // the span starts at 0 in the copy
    EXPECT_TRUE(destination->GetFloatCurves()[0].path == "Body");
}
