/*
 * Checks how animation curve records are laid out in a stream and what reading them back does to
 * the target object. Records are written with WriteRecord and read through plain, byte-swapped and
 * converting readers; a converting read relies on a type tree that describes the stored layout.
 * Besides the round trips, the tests pin down what a read must leave behind: fields missing from
 * the data keep their defaults, lists end at the stored size, and evaluation caches are emptied.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Animation/ClipCurves.h"
#include "tests/Runtime/Animation/RecordRoundTrip.h"

using namespace cliptest;

namespace
{
// The one slope goes in as both the incoming and the outgoing slope.
template <class T>
KeyframeTpl<T> Key(float time, const T& value, const T& slope)
{
    return KeyframeTpl<T>(time, value, slope, slope);
}

// A list of records under one root, as the clip holds them.
template <class T>
struct RecordList
{
    dynamic_array<T> items{kMemDynamicArray};
    static const char* GetTypeString() { return "RecordList"; }
    template <class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(items, "m_List");
    }
};
// Stored data of a float curve without "script" and "classID".
struct OldFloatCurve
{
    AnimationCurve curve;
    std::string attribute, path;
    // Takes the name of the current record, so its tree passes for stored FloatCurve data of
    // another layout.
    static const char* GetTypeString() { return "FloatCurve"; }
    template <class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(attribute, "attribute");
        transfer.Transfer(path, "path");
    }
};
} // namespace

TEST(ClipCurves, NewCurveDefaultsAndStreamSizes)
{
    AnimationCurve fresh;
    EXPECT_EQ(fresh.preInfinity, 2);
    EXPECT_EQ(fresh.postInfinity, 2);
    EXPECT_EQ(fresh.rotationOrder, 4);
    EXPECT_EQ(fresh.keys.size(), 0u);
    // An empty curve is a key count and three 4-byte settings: 4 + 3 * 4 = 16.
    EXPECT_EQ(WriteRecord(fresh).size(), 16u);

    QuaternionCurve rotation;
    rotation.path = "Hips";
    rotation.curve.keys.push_back(Key(0.0f, Quaternionf(0, 0, 0, 1), Quaternionf(0, 0, 0, 0)));
    rotation.curve.keys.push_back(Key(1.0f, Quaternionf(0, 1, 0, 0), Quaternionf(0, 0, 0, 0)));
    // Each key is a time and three quaternions, 4 + 3 * 16 = 52 bytes. Two keys make 104, the
    // curve's own fields 16, and "Hips" 8 with its length: 128.
    EXPECT_EQ(WriteRecord(rotation).size(), 128u);

    Vector3Curve position;
    position.path = "Hips";
    position.curve.keys.push_back(Key(0.0f, Vector3f(1, 2, 3), Vector3f(0, 0, 0)));
    position.curve.keys.push_back(Key(1.0f, Vector3f(4, 5, 6), Vector3f(0, 0, 0)));
    // As above with 12-byte vectors: two keys of 40, plus 16, plus 8.
    EXPECT_EQ(WriteRecord(position).size(), 104u);

    // Keys in file form: count, then time, file id and path id per key.
    PPtrCurve swap;
    swap.curve.push_back({0.5f, PPtr<Object>()});
    const size_t withKey = WriteRecord(swap).size();
    swap.curve.clear();
    // The difference isolates one key: 4 for the time, 4 for the file id and 8 for the path id.
    EXPECT_EQ(withKey - WriteRecord(swap).size(), 16u);
    EXPECT_EQ(WriteRecord(swap).size(), 4u + 4 + 4 + 4 + 12); // keys, two strings, classID, script
}

TEST(ClipCurves, RecordsRoundTripThroughEveryReader)
{
    FloatCurve f;
    f.path = "Root/Arm";
    f.attribute = "m_LocalScale.x";
    f.classID = 4;
    // Set to a nonzero value so that a hash carried through the stream would show up in the copy.
    f.hash = 77;
    f.curve.keys.push_back(Key(0.0f, 1.0f, 0.5f));
    f.curve.keys.push_back(Key(2.0f, 3.0f, -0.5f));
    // Differs from the default of 2; a field the reader skipped would be noticed.
    f.curve.preInfinity = 1;
    ExpectRecordRoundTrips<FloatCurve>(f, [](FloatCurve& copy, Reader) {
        EXPECT_EQ(copy.path, "Root/Arm");
        EXPECT_EQ(copy.attribute, "m_LocalScale.x");
        EXPECT_EQ(copy.classID, 4);
        EXPECT_EQ(copy.hash, 0u); // runtime data, never read
        ASSERT_EQ(copy.curve.keys.size(), 2u);
        EXPECT_EQ(copy.curve.keys[1].value, 3.0f);
        EXPECT_EQ(copy.curve.preInfinity, 1);
    });

    QuaternionCurve q;
    q.path = "Hips";
    // The slope components all differ, so a swapped or shifted component fails the check on w.
    q.curve.keys.push_back(Key(0.25f, Quaternionf(0.1f, 0.2f, 0.3f, 0.9f), Quaternionf(1, 2, 3, 4)));
    ExpectRecordRoundTrips<QuaternionCurve>(q, [](QuaternionCurve& copy, Reader) {
        ASSERT_EQ(copy.curve.keys.size(), 1u);
        EXPECT_EQ(copy.curve.keys[0].inSlope.w, 4.0f);
        EXPECT_EQ(copy.path, "Hips");
    });

    PPtrCurve p;
    p.attribute = "m_Sprite";
    p.classID = 212;
    p.curve.push_back({0.0f, PPtr<Object>()});
    p.curve.push_back({1.5f, PPtr<Object>()});
    ExpectRecordRoundTrips<PPtrCurve>(p, [](PPtrCurve& copy, Reader) {
        ASSERT_EQ(copy.curve.size(), 2u);
        EXPECT_EQ(copy.curve[1].time, 1.5f);
        EXPECT_EQ(copy.classID, 212);
    });
}

TEST(ClipCurves, ConvertingReadKeepsFieldsTheStoredTreeLacks)
{
    OldFloatCurve old;
    old.attribute = "m_Intensity";
    old.path = "Lamp";
    old.curve.keys.push_back(Key(0.0f, 2.0f, 0.0f));
    dynamic_array<uint8_t> bytes = WriteRecord(old);
    TypeTree tree;
    // The tree is built from the old record, so it describes the bytes as stored: it has no nodes
    // for "script" and "classID", and those two members stay as FloatCurve's constructor left
    // them.
    BuildTypeTreeOf(old, "FloatCurve", tree, 0);
    FloatCurve fresh;
    ASSERT_TRUE(ReadRecord(bytes, &tree, kConverting, fresh));
    EXPECT_TRUE(fresh.script.IsNull());
    EXPECT_EQ(fresh.classID, 0);
    EXPECT_EQ(fresh.attribute, "m_Intensity");
    EXPECT_EQ(fresh.path, "Lamp");
    ASSERT_EQ(fresh.curve.keys.size(), 1u);
    EXPECT_EQ(fresh.curve.keys[0].value, 2.0f);
}

TEST(ClipCurves, ListsAreResizedToExactlyTheStoredCount)
{
    RecordList<Vector3Curve> three;
    // Only the last item is named, so finding "c" at index 2 shows that the items before it were
    // read at their right length.
    three.items.resize_initialized(3);
    three.items[2].path = "c";
    dynamic_array<uint8_t> bytes = WriteRecord(three);
    TypeTree tree;
    BuildTypeTreeOf(three, "RecordList", tree, 0);
    for (Reader reader : {kPlain, kConverting})
    {
        // The target starts longer than the data. The read has to drop the two surplus items,
        // including the stale one, and also bring the capacity down from at least 5 to 3.
        RecordList<Vector3Curve> five;
        five.items.resize_initialized(5);
        five.items[4].path = "stale";
        ASSERT_TRUE(ReadRecord(bytes, &tree, reader, five));
        EXPECT_EQ(five.items.size(), 3u);
        EXPECT_EQ(five.items.capacity(), 3u);
        EXPECT_EQ(five.items[2].path, "c");
    }
    // Growing a list whose capacity already fits keeps its storage.
    RecordList<Vector3Curve> roomy;
    // Capacity 3 is exactly what the data needs, so the read may fill the list in place and
    // pointers to its storage stay good. The plain reader gets no tree here.
    roomy.items.reserve(3);
    const Vector3Curve* storage = roomy.items.data();
    ASSERT_TRUE(ReadRecord(bytes, nullptr, kPlain, roomy));
    EXPECT_EQ(roomy.items.data(), storage);
    EXPECT_EQ(roomy.items.size(), 3u);
}

TEST(ClipCurves, FirstEvaluationAfterAReadUsesNoEarlierSegment)
{
    AnimationCurve curve;
    curve.keys.push_back(Key(0.0f, 0.0f, 0.0f));
    curve.keys.push_back(Key(1.0f, 10.0f, 0.0f));
    // With zero slopes the curve passes halfway between its keys at mid-time: (0 + 10) / 2 = 5.
    EXPECT_FLOAT_EQ(curve.Evaluate(0.5f), 5.0f); // fills the cache
    EXPECT_FLOAT_EQ(curve.EvaluateClamp(0.5f), 5.0f);

    AnimationCurve other;
    other.keys.push_back(Key(0.0f, 100.0f, 0.0f));
    other.keys.push_back(Key(1.0f, 300.0f, 0.0f));
    dynamic_array<uint8_t> bytes = WriteRecord(other);
    TypeTree tree;
    BuildTypeTreeOf(other, "AnimationCurve", tree, 0);
    // Swapping works in place, so it is done on a copy and the native bytes remain for the other
    // readers.
    dynamic_array<uint8_t> swapped(bytes);
    ASSERT_TRUE(SwapObjectDataByTree(tree, swapped.data(), swapped.size()));
    for (Reader reader : {kPlain, kSwapped, kConverting, kConvertingSwapped})
    {
        SCOPED_TRACE(int(reader));
        AnimationCurve target = curve;
        // Fills the target's cache with the segment from 0 to 10. If a read left it there, the
        // next evaluation at 0.5 would give 5 instead of (100 + 300) / 2 = 200.
        EXPECT_FLOAT_EQ(target.Evaluate(0.5f), 5.0f);
        const bool swaps = reader == kSwapped || reader == kConvertingSwapped;
        ASSERT_TRUE(ReadRecord(swaps ? swapped : bytes, &tree, reader, target));
        // An infinite time stands for a cache that holds no segment.
        EXPECT_TRUE(std::isinf(target.cache.time));
        EXPECT_TRUE(std::isinf(target.clampCache.time));
        EXPECT_FLOAT_EQ(target.Evaluate(0.5f), 200.0f);
        EXPECT_FLOAT_EQ(target.EvaluateClamp(0.5f), 200.0f);
    }
}

TEST(ClipCurves, VectorKeyNodesAreMarked)
{
    QuaternionCurve q;
    FloatCurve f;
    TypeTree qt, ft;
    BuildTypeTreeOf(q, "QuaternionCurve", qt, 0);
    BuildTypeTreeOf(f, "FloatCurve", ft, 0);
    // Returns the flags of the first node where both name and type match. The type is needed
    // because the same field name appears with different types, as "value" does in these two
    // trees.
    auto flagsOf = [](TypeTree& tree, const char* name, const char* type) -> int64_t {
        for (size_t i = 0; i < tree.NodeCount(); ++i)
        {
            TypeTreeIterator it(&tree, i);
            if (std::strcmp(it.Name(), name) == 0 && std::strcmp(it.TypeName(), type) == 0)
                return int64_t(tree.NodeAt(i).metaFlags);
        }
        return -1;
    };
    EXPECT_EQ(flagsOf(qt, "value", "Quaternionf") & 0x200000, 0x200000);
    EXPECT_EQ(flagsOf(qt, "inSlope", "Quaternionf") & 0x200000, 0x200000);
    // A float key has the same field names but must not carry the mark.
    EXPECT_EQ(flagsOf(ft, "value", "float") & 0x200000, 0);
    EXPECT_EQ(flagsOf(qt, "m_Curve", "vector") & 1, 1);
}
