// Tree winds at run time: targets and their transitions, the quiet and the
// blowing vectors, the wind asset's registration and load repair, the
// manager's steering of used winds, renderers' local winds under spherical
// zones, instance phases and the two property-sheet layouts.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Terrain/SpeedTreeWindAsset.h"
#include "Runtime/Terrain/WindManager.h"
#include "Runtime/Terrain/WindZone.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/FixedBlockPool.h"
#include "tests/Runtime/Serialize/ObjectRoundTrip.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
class TreeWindTest : public testing::Test
{
protected:
    void SetUp() override
    {
        BeginTestObjectWorld();
        NamedObject::RegisterClass();
        Transform::RegisterClass();
        Behaviour::RegisterClass();
        RegisterWindModuleClasses();
        FinishTestObjectWorld();
        if (!FastPropertyName::IsRegistryCreated())
            FastPropertyName::InitializeRegistry();
        InitializeWindManager();
        manager = GetWindManager();
    }
    void TearDown() override
    {
        DestroyRootHierarchies();
        DestroyAllTestObjects();
        CleanupWindManager();
        EndTestObjectWorld();
    }

    // A zone facing +x (directional) or at `position` (spherical).
    WindZone* MakeZone(int32_t mode, const Vector3f& position = Vector3f(0, 0, 0), float radius = 20.0f)
    {
        WindZone* zone = NewTestObject<WindZone>();
        zone->Reset();
        zone->m_Mode = mode;
        zone->m_Radius = radius;
        GameObject* go = MakeTestGameObject("Zone", nullptr, zone);
        go->GetTransform()->SetPosition(position);
        go->GetTransform()->SetRotation(EulerToQuaternion(Vector3f(0, 1.5707964f, 0)));
        return zone;
    }

    // A loaded asset with responses 5 (strength) and 2.5 (direction) and
    // oscillation rows of k + 1 everywhere.
    SpeedTreeWindAsset* MakeAsset()
    {
        SpeedTreeWindAsset* asset = NewTestObject<SpeedTreeWindAsset>();
        asset->SetName("Oak");
        for (int k = 0; k < 10; ++k)
            for (float& v : asset->GetWind().m_sParams.m_afOscillation[k])
                v = float(k + 1);
        asset->AfterLoad(0);
        return asset;
    }

    WindManager* manager = nullptr;
    const AABB box{Vector3f(0, 0, 0), Vector3f(1, 1, 1)};
};

int Id(const char* name)
{
    return FastPropertyName(name).index;
}

void ExpectSheetVector(const ShaderPropertySheet& sheet, const char* name, float x, float y, float z, float w)
{
    SCOPED_TRACE(name);
    const int at = sheet.FindProperty(Id(name), kShaderPropVector);
    ASSERT_GE(at, 0);
    float v[4];
    sheet.GetVector(at, v);
    EXPECT_FLOAT_EQ(v[0], x);
    EXPECT_FLOAT_EQ(v[1], y);
    EXPECT_FLOAT_EQ(v[2], z);
    EXPECT_FLOAT_EQ(v[3], w);
}

float SheetFloat(const ShaderPropertySheet& sheet, const char* name)
{
    const int at = sheet.FindProperty(Id(name), kShaderPropFloat);
    return at >= 0 ? sheet.GetFloat(at) : std::numeric_limits<float>::quiet_NaN();
}

float Smoothstep(float q)
{
    return q * q * (3.0f - 2.0f * q);
}
} // namespace

TEST_F(TreeWindTest, DirectionTransitionsLastByHowFarTheyTurn)
{
    // e = 0 for the same direction, 1 for the opposite, 0.5 at right angles.
    struct Case
    {
        Vector3f direction;
        double length;
    } cases[] = {
        {Vector3f(-1, 0, 0), 2.5},
        {Vector3f(0, 0, 1), 1.875},
    };
    for (const Case& c : cases)
    {
        SpeedTreeWind wind;
        wind.Advance(true, 10.0);
        wind.SetTarget(c.direction, 0.0f);
        EXPECT_DOUBLE_EQ(wind.m_DirectionStartTime, 10.0);
        EXPECT_DOUBLE_EQ(wind.m_DirectionEndTime - wind.m_DirectionStartTime, c.length);
        wind.Advance(true, 10.0 + c.length);
        EXPECT_FLOAT_EQ(wind.GetVector(SpeedTreeWind::kWindVector)[0], c.direction.x);
        EXPECT_FLOAT_EQ(wind.GetVector(SpeedTreeWind::kWindVector)[2], c.direction.z);
    }
    // The same direction starts nothing.
    SpeedTreeWind same;
    same.Advance(true, 3.0);
    same.SetTarget(Vector3f(1, 0, 0), 0.0f);
    EXPECT_EQ(same.m_DirectionEndTime, 0.0);
}

TEST_F(TreeWindTest, QuietVectorsKeepTheAnchorLengthAndZeroResponsesJump)
{
    SpeedTreeWind wind;
    wind.BranchWindAnchor[1] = 2.0f;
    wind.Advance(true, 0.0);
    EXPECT_FLOAT_EQ(wind.GetVector(SpeedTreeWind::kWindBranchAnchor)[1], 1.0f);
    EXPECT_FLOAT_EQ(wind.GetVector(SpeedTreeWind::kWindBranchAnchor)[3], 2.0f);
    wind.Advance(false, 1.0);
    const float quiet[SpeedTreeWind::kVectorCount][4] = {
        {1, 0, 0, 0}, {0, 0, 1, 1}, {}, {}, {}, {0, 0, 0, 2}, {}, {}, {0, 0, 1, 0}, {}, {}, {0, 0, 1, 0},
        {},           {},           {0, 0, 0, 1},
    };
    for (int v = 0; v < SpeedTreeWind::kVectorCount; ++v)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(wind.m_Vectors[v][c], quiet[v][c]) << v << "." << c;

    // Responses of 0: both the direction and the strength are at their
    // targets at the next advance.
    SpeedTreeWind instant;
    instant.m_sParams.m_fStrengthResponse = 0.0f;
    instant.m_sParams.m_fDirectionResponse = 0.0f;
    instant.Advance(true, 1.0);
    instant.SetTarget(Vector3f(0, 0, 1), 0.75f);
    instant.Advance(true, 1.0);
    EXPECT_FLOAT_EQ(instant.m_CurrentStrength, 0.75f);
    EXPECT_FLOAT_EQ(instant.m_CurrentDirection.z, 1.0f);
    // A target that is not finite is ignored: the vectors stay finite.
    instant.SetTarget(Vector3f(std::nanf(""), 0, 0), std::numeric_limits<float>::infinity());
    instant.Advance(true, 2.0);
    for (const auto& v : instant.m_Vectors)
        for (float c : v)
            EXPECT_TRUE(std::isfinite(c));
}

TEST_F(TreeWindTest, AssetStoresItsWindRegistersOnLoadAndRepairsNonFiniteValues)
{
    SpeedTreeWindAsset* asset = NewTestObject<SpeedTreeWindAsset>();
    asset->SetName("Birch");
    asset->GetWind().m_sParams.m_fGlobalHeight = 12.0f;
    ExpectObjectRoundTrips<SpeedTreeWindAsset>(*asset, [](SpeedTreeWindAsset& copy, RoundTripReader)
                                               { EXPECT_EQ(copy.GetWind().m_sParams.m_fGlobalHeight, 12.0f); });

    asset->GetWind().m_sParams.m_fStrengthResponse = std::nanf("");
    asset->GetWind().m_sParams.LeafGroup2.m_afTumbleFlip[3] = std::numeric_limits<float>::infinity();
    LogCapture log;
    asset->AfterLoad(0);
    EXPECT_EQ(log.Count("SpeedTreeWindAsset \"Birch\": 2 wind values that are not finite were replaced by their "
                        "defaults."),
              1u);
    EXPECT_EQ(asset->GetWind().m_sParams.m_fStrengthResponse, 5.0f);
    EXPECT_EQ(asset->GetWind().m_sParams.LeafGroup2.m_afTumbleFlip[3], 0.0f);
    ASSERT_TRUE(manager->IsRegistered(asset->GetWind()));
    asset->AfterLoad(0);
    EXPECT_EQ(manager->GetRegisteredWindCount(), 1);
    // Registered: the quiet vectors at the wind time.
    EXPECT_EQ(asset->GetWind().GetVector(SpeedTreeWind::kWindGlobal)[2], 1.0f);
    DestroySingleObject(asset);
    EXPECT_EQ(manager->GetRegisteredWindCount(), 0);
}

TEST_F(TreeWindTest, ADirectionalZoneBringsAUsedWindToFullStrengthInItsStrengthResponse)
{
    SpeedTreeWindAsset* asset = MakeAsset();
    SpeedTreeLocalWind* slot = nullptr;
    // No zone: the asset's wind is quiet, so the renderer gets none.
    EXPECT_EQ(manager->GetWindForRenderer(box, slot, asset), nullptr);
    manager->Update(1.0f);
    MakeZone(kWindZoneDirectional);
    manager->Update(2.0f); // the cache saw no zone at wind time 1
    // From now the global wind blows: the renderer gets the asset's wind,
    // which the next update steers to ((1, 0, 0), 1) from time 2.
    SpeedTreeWind* wind = manager->GetWindForRenderer(box, slot, asset);
    ASSERT_EQ(wind, &asset->GetWind());
    EXPECT_EQ(slot, nullptr);
    for (int step = 1; step <= 12; ++step)
    {
        const float t = 2.0f + 0.5f * float(step);
        ASSERT_EQ(manager->GetWindForRenderer(box, slot, asset), wind);
        manager->Update(t);
        SCOPED_TRACE(t);
        EXPECT_DOUBLE_EQ(wind->m_StrengthStartTime, 2.0);
        EXPECT_DOUBLE_EQ(wind->m_StrengthEndTime, 7.0);
        const float want = Smoothstep(std::min((t - 2.0f) / 5.0f, 1.0f));
        EXPECT_NEAR(wind->GetVector(SpeedTreeWind::kWindVector)[3], want, 1e-6f);
        EXPECT_FLOAT_EQ(wind->GetVector(SpeedTreeWind::kWindVector)[0], 1.0f);
        if (t >= 7.0f)
        {
            EXPECT_EQ(wind->GetVector(SpeedTreeWind::kWindVector)[3], 1.0f);
        }
    }
    // Phase 3 moves by dt x 4 (row 3 of the oscillation table) per update.
    const float before = wind->m_Phases[3];
    ASSERT_NE(manager->GetWindForRenderer(box, slot, asset), nullptr);
    manager->Update(8.25f);
    EXPECT_FLOAT_EQ(wind->m_Phases[3] - before, 0.25f * 4.0f);
    // Unused for a frame: not advanced, its next step measured from then.
    manager->Update(9.0f);
    EXPECT_EQ(wind->m_LastAdvanceTime, 9.0);
    EXPECT_FLOAT_EQ(wind->m_Phases[3] - before, 1.0f);
}

TEST_F(TreeWindTest, SphericalZonesGiveALocalWindReleasedOnceSettled)
{
    SpeedTreeWindAsset* asset = MakeAsset();
    WindZone* zone = MakeZone(kWindZoneSpherical, Vector3f(0, -5, 0), 20.0f);
    SpeedTreeLocalWind* slot = nullptr;
    SpeedTreeWind* wind = manager->GetWindForRenderer(box, slot, asset);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(wind, &slot->wind);
    EXPECT_EQ(manager->GetLocalWindCount(), 1);
    // Up from the zone, at full strength in time.
    EXPECT_FLOAT_EQ(slot->wind.m_TargetDirection.y, 1.0f);
    EXPECT_FLOAT_EQ(slot->wind.m_TargetStrength, 1.0f);
    // The same slot on later requests; the asset's wind stays quiet.
    for (float t = 1; t <= 6; ++t)
    {
        ASSERT_EQ(manager->GetWindForRenderer(box, slot, asset), wind);
        manager->Update(t);
    }
    EXPECT_EQ(slot->wind.m_CurrentStrength, 1.0f);
    EXPECT_EQ(asset->GetWind().m_CurrentStrength, 0.0f);

    // Out of the zone's reach: the wind dies down, then the slot is freed.
    zone->SetEnabled(false);
    int requests = 0;
    while (slot != nullptr && requests < 40)
    {
        SpeedTreeWind* got = manager->GetWindForRenderer(box, slot, asset);
        EXPECT_EQ(got == nullptr, slot == nullptr);
        manager->Update(7.0f + 0.5f * float(requests++));
    }
    EXPECT_EQ(slot, nullptr);
    // 5 s of strength response at 0.5 s a request, and one to see it settled.
    EXPECT_GE(requests, 10);
    EXPECT_LE(requests, 12);
    EXPECT_EQ(manager->GetLocalWindCount(), 0);

    // A renderer gone while holding one gives it back; null does nothing.
    zone->SetEnabled(true);
    manager->GetWindForRenderer(box, slot, asset);
    ASSERT_NE(slot, nullptr);
    manager->ReleaseLocalWind(slot);
    // Released twice, or null: nothing more goes back to the pool.
    manager->ReleaseLocalWind(slot);
    slot = nullptr;
    manager->ReleaseLocalWind(nullptr);
    EXPECT_EQ(manager->GetLocalWindCount(), 0);
    // The pool's next two blocks are distinct: the block was freed once.
    SpeedTreeLocalWind* a = nullptr;
    SpeedTreeLocalWind* b = nullptr;
    manager->GetWindForRenderer(box, a, asset);
    manager->GetWindForRenderer(box, b, asset);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, b);
    manager->ReleaseLocalWind(a);
    manager->ReleaseLocalWind(b);
    EXPECT_GE(GetLocalWindPool()->GetBlocksPerPage(), 20u);
}

TEST_F(TreeWindTest, InstancePhasesMoveOncePerWindTime)
{
    SpeedTreeWindAsset* asset = MakeAsset();
    MakeZone(kWindZoneDirectional);
    manager->Update(1.0f);
    InstanceWindTimes times;
    SpeedTreeLocalWind* slot = nullptr;
    ASSERT_NE(manager->UpdateRendererWind(times, slot, box, asset), nullptr);
    manager->Update(1.5f);
    for (int ask = 0; ask < 3; ++ask)
        manager->UpdateRendererWind(times, slot, box, asset);
    EXPECT_EQ(times.time, 1.5f);
    // Row 9 of the oscillation table is 10: half a second moved it by 5.
    EXPECT_FLOAT_EQ(times.phases[9], 5.0f);
    ClearInstanceWindTimes(times);
    EXPECT_EQ(times.phases[9], 0.0f);
}

TEST_F(TreeWindTest, PropertySheetLayoutsCarryTheWindAndStayStillWithout)
{
    for (bool simple : {false, true})
    {
        SCOPED_TRACE(simple ? "simple" : "full");
        ShaderPropertySheet sheet;
        WindManager::SetupWindProperties(sheet, simple);
        EXPECT_EQ(sheet.GetValueBytes(), simple ? 52u : 244u);
        EXPECT_EQ(sheet.GetPropertyCount(), simple ? 4 : 16);
        sheet.ComputeHash();
        EXPECT_EQ(sheet.GetFullHash(), WindManager::GetEmptyLayoutHash(simple));
        // No wind on the empty layout: nothing changes.
        WindManager::ApplyWindProperties(sheet, simple, nullptr, nullptr);
        EXPECT_EQ(sheet.GetFullHash(), WindManager::GetEmptyLayoutHash(simple));

        SpeedTreeWind wind;
        wind.Advance(true, 0.0);
        wind.m_Phases[0] = 3.0f;
        wind.Advance(true, 0.0);
        InstanceWindTimes times;
        for (int k = 0; k < 10; ++k)
            times.phases[k] = float(100 + k);
        WindManager::ApplyWindProperties(sheet, simple, &wind, &times);
        EXPECT_EQ(SheetFloat(sheet, "_WindEnabled"), 1.0f);
        ExpectSheetVector(sheet, "_ST_WindVector", 1, 0, 0, 0);
        // x is the instance's phase 0, or 0 in the simple layout.
        ExpectSheetVector(sheet, "_ST_WindGlobal", simple ? 0.0f : 100.0f, 0, 1.0f / 50.0f, 2);
        if (!simple)
        {
            ExpectSheetVector(sheet, "_ST_WindBranch", 101, 0, 102, 0);
            ExpectSheetVector(sheet, "_ST_WindLeaf2Twitch", 0, 0, 108, 0);
            ExpectSheetVector(sheet, "_ST_WindFrondRipple", 109, 0, 10, 1);
            ShaderPropertySheet copy;
            WindManager::CopySimpleWindProperties(copy, sheet);
            EXPECT_EQ(copy.GetValueBytes(), 52u);
            EXPECT_EQ(SheetFloat(copy, "_WindEnabled"), 1.0f);
            ExpectSheetVector(copy, "_ST_WindGlobal", 0, 0, 1.0f / 50.0f, 2);
        }
        EXPECT_NE(sheet.GetFullHash(), WindManager::GetEmptyLayoutHash(simple));
        // The wind gone: back to the empty layout's values and hash.
        WindManager::ApplyWindProperties(sheet, simple, nullptr, nullptr);
        EXPECT_EQ(SheetFloat(sheet, "_WindEnabled"), 0.0f);
        EXPECT_EQ(sheet.GetFullHash(), WindManager::GetEmptyLayoutHash(simple));
    }
}
