// The tree wind record: its fixed 1376-byte stored form and type tree, every
// reader, converting reads of partial data, curves and the repair of
// non-finite values.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "Runtime/Objects/Object.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/RemapReferencesTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Terrain/SpeedTreeWind.h"
#include "tests/Runtime/Serialize/ObjectRoundTrip.h"
#include "tests/support/objects/TestObjectWorld.h"

// These tests pin down how a SpeedTreeWind record is stored, read back, evaluated as a curve and
// repaired. WindHolder is a minimal object whose one serialized field is the record, so offsets in
// its written buffer are also offsets in the record. The fixture registers that class before a
// test creates a holder, and the storage tests then write it, build its type tree or pass it
// through the round-trip readers. The curve and repair tests work on plain values and need no
// object world.
class WindHolder : public Object
{
    DECLARE_OBJECT_CLASS(WindHolder)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit WindHolder(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : Object(label, mode)
    {
    }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // Writing, type tree building and the round trips share this one template, so a change
        // here moves the offsets and node names the tests expect.
        transfer.Transfer(m_Wind, "m_Wind");
    }
    SpeedTreeWind m_Wind;
};
IMPLEMENT_OBJECT_SERIALIZE(WindHolder)

namespace
{
class SpeedTreeWindTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The class is registered between the begin and finish calls, so it is known by the time a
        // test asks for a WindHolder.
        BeginTestObjectWorld();
        RegisterObjectClass<WindHolder, Object>("WindHolder", "", 4321, false);
        FinishTestObjectWorld();
    }
    void TearDown() override
    {
        // The holders go while the world they were made in still exists.
        DestroyAllTestObjects();
        EndTestObjectWorld();
    }
};

// Copies the bytes out instead of casting the pointer, which avoids alignment and aliasing
// trouble. There is no bounds check, so the caller must know that at + 4 lies within the buffer.
float FloatAt(const dynamic_array<uint8_t>& bytes, size_t at)
{
    float v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

// Walks everything below node depth first, without counting node itself. The counters are only
// added to, so the caller has to start them at zero. Whatever is neither float nor bool counts as
// a record.
void CountNodes(const TypeTreeIterator& node, int& records, int& floats, int& bools)
{
    for (TypeTreeIterator child = node.FirstChild(); !child.IsNull(); child = child.NextSibling())
    {
        const std::string type = child.TypeName();
        if (type == "float")
            ++floats;
        else if (type == "bool")
            ++bools;
        else
            ++records;
        CountNodes(child, records, floats, bools);
    }
}

TEST_F(SpeedTreeWindTest, ADefaultRecordWrites1376BytesOfItsDefaults)
{
    WindHolder* holder = NewTestObject<WindHolder>();
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBuffer(*holder, bytes, 0);
    // A fatal check, because the fixed offsets below would read past a shorter buffer.
    ASSERT_EQ(bytes.size(), 1376u);
    EXPECT_EQ(FloatAt(bytes, 0), 5.0f);
    EXPECT_EQ(FloatAt(bytes, 4), 2.5f);
    EXPECT_EQ(FloatAt(bytes, 8), 0.0f);
    EXPECT_EQ(FloatAt(bytes, 12), 1.0f);
    // Bytes 16 to 415 are 100 floats. Comparing raw bytes is stricter than comparing floats, since
    // -0.0f would fail here.
    for (size_t i = 16; i < 416; ++i)
        ASSERT_EQ(bytes[i], 0) << i;
    EXPECT_EQ(FloatAt(bytes, 416), 50.0f);
    // The nested records are contiguous: two branch levels of 132 bytes start at 504, so the leaf
    // groups of 224 bytes start at 504 + 264 = 768 and at 992.
    EXPECT_EQ(FloatAt(bytes, 504 + 120), 0.3f);     // BranchLevel1.m_fTurbulence
    EXPECT_EQ(FloatAt(bytes, 768 + 200), 20.0f);    // LeafGroup1.m_fTwitchSharpness
    EXPECT_EQ(FloatAt(bytes, 992 + 220), 1.0f);     // LeafGroup2.m_fLeewardScalar
    EXPECT_EQ(FloatAt(bytes, 1292), -0.5f);         // m_fRollingBranchVerticalOffset
    EXPECT_EQ(FloatAt(bytes, 1328), 1.0f);          // m_fGustFallScalar
    // The last 44 bytes follow m_sParams: four floats (16 bytes) and 28 one-byte flags.
    for (size_t i = 1332; i < 1376; ++i)
        ASSERT_EQ(bytes[i], 0) << i;
}

TEST_F(SpeedTreeWindTest, TheTypeTreeHas370NodesWithTheRecordSizes)
{
    WindHolder* holder = NewTestObject<WindHolder>();
    TypeTree tree;
    BuildTypeTree(*holder, tree, 0);
    TypeTreeIterator wind = tree.Root().FirstChild();
    ASSERT_FALSE(wind.IsNull());
    EXPECT_STREQ(wind.Name(), "m_Wind");
    EXPECT_STREQ(wind.TypeName(), "SpeedTreeWind");
    EXPECT_EQ(wind.Node().byteSize, 1376);
    int records = 0, floats = 0, bools = 0;
    CountNodes(wind, records, floats, bools);
    // The five records are m_sParams, two branch levels and two leaf groups. With 337 floats and
    // 28 bools that makes 370 nodes, and 337 * 4 + 28 gives the 1376 bytes.
    EXPECT_EQ(records, 5);
    EXPECT_EQ(floats, 337);
    EXPECT_EQ(bools, 28);
    TypeTreeIterator params = wind.FirstChild();
    EXPECT_STREQ(params.Name(), "m_sParams");
    EXPECT_EQ(params.Node().byteSize, 1332);
    // Only the children named here have their size checked; the totals above cover the rest.
    for (TypeTreeIterator c = params.FirstChild(); !c.IsNull(); c = c.NextSibling())
    {
        const std::string name = c.Name();
        if (name == "BranchLevel1" || name == "BranchLevel2")
        {
            EXPECT_EQ(c.Node().byteSize, 132) << name;
        }
        else if (name == "LeafGroup1" || name == "LeafGroup2")
        {
            EXPECT_EQ(c.Node().byteSize, 224) << name;
        }
        else if (name == "Oscillation9_9")
        {
            EXPECT_EQ(c.Node().byteSize, 4);
        }
    }
    // Flags are stored as separately named bools, not as an array, so their order is part of the
    // format and ROLLING has to stay last.
    EXPECT_STREQ(wind.LastChild().Name(), "ROLLING");
}

// Every reader (own and other byte order, by the stored tree) gives back
// the values and flags written.
TEST_F(SpeedTreeWindTest, ValuesAndFlagsRoundTripThroughEveryReader)
{
    WindHolder* holder = NewTestObject<WindHolder>();
    SpeedTreeWind& w = holder->m_Wind;
    // The values are exact in binary floating point, so the readers can be held to strict
    // equality. They sit in different nested records and arrays to show up a shifted field.
    w.m_sParams.m_afOscillation[3][7] = 1.25f;
    w.m_sParams.BranchLevel2.m_afWhip[9] = -2.0f;
    w.m_sParams.LeafGroup2.m_fRollSeparation = 0.125f;
    w.m_sParams.m_fGustFallScalar = 7.0f;
    w.BranchWindAnchor[1] = 3.5f;
    w.m_abOptions[SpeedTreeWind::BRANCH_DIRECTIONAL_2] = true;
    w.m_abOptions[SpeedTreeWind::ROLLING] = true;
    ExpectObjectRoundTrips<WindHolder>(*holder,
                                       [](WindHolder& copy, RoundTripReader reader)
                                       {
                                           const SpeedTreeWind& c = copy.m_Wind;
                                           SCOPED_TRACE(RoundTripReaderName(reader));
                                           EXPECT_EQ(c.m_sParams.m_afOscillation[3][7], 1.25f);
                                           EXPECT_EQ(c.m_sParams.BranchLevel2.m_afWhip[9], -2.0f);
                                           EXPECT_EQ(c.m_sParams.LeafGroup2.m_fRollSeparation, 0.125f);
                                           EXPECT_EQ(c.m_sParams.m_fGustFallScalar, 7.0f);
                                           EXPECT_EQ(c.BranchWindAnchor[1], 3.5f);
                                           EXPECT_TRUE(c.IsSet(SpeedTreeWind::BRANCH_DIRECTIONAL_2));
                                           EXPECT_TRUE(c.IsSet(SpeedTreeWind::ROLLING));
                                           // A flag that was left unset catches a reader that
                                           // turns on too much or shifts the flags.
                                           EXPECT_FALSE(c.IsSet(SpeedTreeWind::GLOBAL_WIND));
                                       });
}

TEST(SpeedTreeWindCurve, PointsAndTheirLinearMix)
{
    float curve[10];
    // Squares make interpolation visible: at 0.5 the position is 0.5 * 9 = 4.5, where the linear
    // mix of 16 and 25 is 20.5 while 4.5 squared would be 20.25.
    for (int i = 0; i < 10; ++i)
        curve[i] = float(i * i);
    EXPECT_EQ(EvaluateWindCurve(curve, 0.0f), 0.0f);
    EXPECT_EQ(EvaluateWindCurve(curve, 1.0f), 81.0f);
    EXPECT_FLOAT_EQ(EvaluateWindCurve(curve, 0.5f), (16.0f + 25.0f) / 2.0f);
    EXPECT_FLOAT_EQ(EvaluateWindCurve(curve, 2.0f / 9.0f), 4.0f);
    // Outside 0 .. 1 (and NaN) the ends.
    EXPECT_EQ(EvaluateWindCurve(curve, -3.0f), 0.0f);
    EXPECT_EQ(EvaluateWindCurve(curve, 7.0f), 81.0f);
    // NaN fails ordered comparisons, so the clamp has to be written in a way that sends it to the
    // first point and not to an arbitrary index.
    EXPECT_EQ(EvaluateWindCurve(curve, std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

TEST(SpeedTreeWindRepair, NonFiniteValuesTakeTheirDefaults)
{
    SpeedTreeWind w;
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    w.m_sParams.m_fStrengthResponse = nan;
    w.m_sParams.LeafGroup1.m_fTwitchSharpness = inf;
    w.m_sParams.m_afOscillation[9][9] = -inf;
    w.m_fMaxBranchLevel1Length = nan;
    w.m_sParams.m_fDirectionResponse = 0.0f; // finite: kept
    // The result is the number of values replaced: two NaNs and two infinities, in nested records,
    // an array and the outer record.
    EXPECT_EQ(w.ReplaceNonFiniteValues(), 4);
    EXPECT_EQ(w.m_sParams.m_fStrengthResponse, 5.0f);
    EXPECT_EQ(w.m_sParams.LeafGroup1.m_fTwitchSharpness, 20.0f);
    EXPECT_EQ(w.m_sParams.m_afOscillation[9][9], 0.0f);
    EXPECT_EQ(w.m_fMaxBranchLevel1Length, 0.0f);
    EXPECT_EQ(w.m_sParams.m_fDirectionResponse, 0.0f);
    // A second pass finds nothing, so the defaults put in are themselves finite.
    EXPECT_EQ(w.ReplaceNonFiniteValues(), 0);
}
} // namespace
