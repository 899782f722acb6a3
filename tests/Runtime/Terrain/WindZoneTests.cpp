// Wind zones: defaults and stored form, the list, the force and direction
// evaluations, the manager's cached global wind and hook, and the noise
// against a Python model.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Terrain/WindManager.h"
#include "Runtime/Terrain/WindZone.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Serialize/ObjectRoundTrip.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

// This string, kPerlinModelScript and a sample count are joined by plain spaces into one shell
// command in the noise test, so both must be usable there without quoting.
extern const char* const kTerrainPython;
extern const char* const kPerlinModelScript;

namespace
{
// Gives each wind test a fresh object world. Zones from MakeZone sit on root game objects and
// enter the global zone list by being enabled; the tests then read them through Listed, the two
// sum functions or the manager. TearDown destroys everything and uses the list itself as a leak
// check.
class WindZoneTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Classes are registered between the begin and finish calls, with Behaviour ahead of the
        // wind classes; keep additions inside that bracket.
        BeginTestObjectWorld();
        NamedObject::RegisterClass();
        Transform::RegisterClass();
        Behaviour::RegisterClass();
        RegisterWindModuleClasses();
        FinishTestObjectWorld();
    }
    void TearDown() override
    {
        // Hierarchies go first and take their attached zones along. The second sweep picks up
        // objects that were never put on a game object, such as the loose zone in ForceCases.
        DestroyRootHierarchies();
        DestroyAllTestObjects();
        EndTestObjectWorld();
        // The list is circular with the head as its own node, so an empty list has a head that
        // points at itself. A zone that stays linked after its test fails here, in the test that
        // left it.
        EXPECT_EQ(GetWindZoneList().next, &GetWindZoneList());
    }

    // The default strengths equal those of Reset. Radius and pulse frequency stay at Reset's 20
    // and 0.01 unless a test changes them, and a pulse of 0 makes the force independent of time.
    WindZone* MakeZone(const Vector3f& position, int32_t mode, float main = 1, float turbulence = 1, float pulse = 0.5f)
    {
        WindZone* zone = NewTestObject<WindZone>();
        // Must come before the assignments, since Reset would overwrite them. The fields in turn
        // are set before the zone is attached, so it is already configured when it joins the list.
        zone->Reset();
        zone->m_Mode = mode;
        zone->m_WindMain = main;
        zone->m_WindTurbulence = turbulence;
        zone->m_WindPulseMagnitude = pulse;
        GameObject* go = MakeTestGameObject("Zone", nullptr, zone);
        go->GetTransform()->SetPosition(position);
        return zone;
    }

    // Copies the list into a vector, so a test can compare membership and order in one check.
    static std::vector<WindZone*> Listed()
    {
        std::vector<WindZone*> zones;
        ForEachWindZone([&](WindZone& z) { zones.push_back(&z); });
        return zones;
    }
};

// x, y and z hold the force and w the turbulence. A tolerance of 0 demands exact equality, which
// the out-of-reach cases use.
void ExpectVector(const Vector4f& got, const Vector4f& want, float tolerance)
{
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
    EXPECT_NEAR(got.w, want.w, tolerance);
}
} // namespace

TEST_F(WindZoneTest, DefaultsResetAndStoredFormRoundTrip)
{
    WindZone* zone = NewTestObject<WindZone>();
    // The first pass checks the constructor's values, the second what Reset puts back after three
    // fields were changed.
    for (int pass = 0; pass < 2; ++pass)
    {
        EXPECT_EQ(zone->m_Mode, 0);
        EXPECT_EQ(zone->m_Radius, 20.0f);
        EXPECT_EQ(zone->m_WindMain, 1.0f);
        EXPECT_EQ(zone->m_WindTurbulence, 1.0f);
        EXPECT_EQ(zone->m_WindPulseMagnitude, 0.5f);
        EXPECT_EQ(zone->m_WindPulseFrequency, 0.01f);
        zone->m_Mode = 1;
        zone->m_Radius = 3;
        zone->m_WindPulseFrequency = 7;
        zone->Reset();
    }
    // The values differ from the defaults and from one another, so a skipped or swapped field
    // shows. All are exact in binary, which lets the copy be compared with EXPECT_EQ.
    zone->m_Mode = 1;
    zone->m_Radius = 3.5f;
    zone->m_WindMain = -2;
    zone->m_WindTurbulence = 0.25f;
    zone->m_WindPulseMagnitude = 4;
    zone->m_WindPulseFrequency = 0.125f;
    ExpectObjectRoundTrips<WindZone>(*zone,
                                     [](WindZone& copy, RoundTripReader)
                                     {
                                         EXPECT_EQ(copy.m_Mode, 1);
                                         EXPECT_EQ(copy.m_Radius, 3.5f);
                                         EXPECT_EQ(copy.m_WindMain, -2.0f);
                                         EXPECT_EQ(copy.m_WindTurbulence, 0.25f);
                                         EXPECT_EQ(copy.m_WindPulseMagnitude, 4.0f);
                                         EXPECT_EQ(copy.m_WindPulseFrequency, 0.125f);
                                     });
    // The six fields follow the behaviour's data back to back.
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBuffer(*zone, bytes, 0);
    ASSERT_GE(bytes.size(), 24u);
    float radius = 0;
    // Six 4-byte fields make 24 bytes at the end of the record. The mode starts 24 bytes from the
    // end and the radius, second in order, 20 bytes from it.
    std::memcpy(&radius, bytes.data() + bytes.size() - 20, 4);
    EXPECT_EQ(radius, 3.5f);
    DestroySingleObject(zone);
}

TEST_F(WindZoneTest, ListHoldsEnabledZonesInEnablingOrder)
{
    WindZone* a = MakeZone(Vector3f(0, 0, 0), 0);
    WindZone* b = MakeZone(Vector3f(0, 0, 0), 0);
    EXPECT_EQ(Listed(), (std::vector<WindZone*>{a, b}));
    a->SetEnabled(false);
    EXPECT_EQ(Listed(), (std::vector<WindZone*>{b}));
    // Enabling again appends at the tail instead of restoring the old place, so a now follows b.
    a->SetEnabled(true);
    EXPECT_EQ(Listed(), (std::vector<WindZone*>{b, a}));
    // Destroying the game object takes its zone out of the list without a prior SetEnabled(false).
    DestroyTestHierarchy(b->GetGameObject());
    EXPECT_EQ(Listed(), (std::vector<WindZone*>{a}));
}

TEST_F(WindZoneTest, ForceCases)
{
    const AABB farBox(Vector3f(15, 0, 0), Vector3f(5, 1, 1)); // nearest point 10 from the origin
    const AABB around(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    // Directional facing +z, pulse magnitude 0: the force at any box and time.
    WindZone* directional = MakeZone(Vector3f(4, 5, 6), 0, 2, 3, 0);
    // The zone's position (4, 5, 6) has no influence in mode 0, and with no pulse neither has the
    // time.
    for (float t : {0.0f, 1.5f, 1000.0f})
        ExpectVector(directional->ComputeWindForce(farBox, t), Vector4f(0, 0, 2, 3), 1e-6f);
    // Turned a quarter about y: the forward axis becomes +x.
    directional->GetGameObject().GetTransform()->SetRotation(EulerToQuaternion(Vector3f(0, 1.5707963f, 0)));
    // The angle is in radians. Turbulence has no direction and stays 3; the tolerance is wider
    // because the axis now goes through a quaternion.
    ExpectVector(directional->ComputeWindForce(around, 0), Vector4f(2, 0, 0, 3), 1e-5f);

    WindZone* spherical = MakeZone(Vector3f(0, 0, 0), 1, 1, 1, 0);
    spherical->m_Radius = 10;
    // The radius equals the distance to the box's nearest point: 1 - 100/100 = 0. The exact edge
    // therefore counts as out of reach, and the direction call returns false.
    ExpectVector(spherical->ComputeWindForce(farBox, 0), Vector4f(0, 0, 0, 0), 0);
    Vector3f direction;
    float weight = 0;
    EXPECT_FALSE(spherical->ComputeWindDirection(farBox, direction, weight));
    // Containing box: r = 1, pointing at half an extent above the centre.
    const AABB above(Vector3f(0, 0, 0), Vector3f(1, 2, 1));
    // The aimed point is (0, 0 + 2/2, 0), one unit above the zone, which gives the direction (0,
    // 1, 0). The box contains the zone, so nothing is lost to distance.
    ExpectVector(spherical->ComputeWindForce(above, 0), Vector4f(0, 1, 0, 1), 1e-6f);
    const AABB side(Vector3f(3, 0, 0), Vector3f(1, 8, 1));
    ASSERT_TRUE(spherical->ComputeWindDirection(side, direction, weight));
    // The extent of 8 lifts the aimed point by 4, and (3, 4, 0) has length 5. The direction comes
    // back normalised, with the falloff kept apart in weight.
    EXPECT_NEAR(direction.x, 3.0f / 5.0f, 1e-6f); // towards (3, 4, 0)
    EXPECT_NEAR(direction.y, 4.0f / 5.0f, 1e-6f);
    // Partial reach: r = 1 - 25/100.
    const AABB half(Vector3f(5, 0, 0), Vector3f(0, 0, 0));
    // The falloff uses squared distances: at half the radius three quarters of the force remain,
    // not half.
    EXPECT_NEAR(spherical->ComputeWindForce(half, 0).x, 0.75f, 1e-6f);
    // Radius 0 never reaches, even a box around the zone.
    spherical->m_Radius = 0;
    EXPECT_FALSE(spherical->ComputeWindDirection(around, direction, weight));
    ExpectVector(spherical->ComputeWindForce(around, 0), Vector4f(0, 0, 0, 0), 0);
    // A zone on no game object (read alone) stands at the origin.
    WindZone* loose = NewTestObject<WindZone>();
    loose->Reset();
    loose->m_Mode = 1;
    loose->m_Radius = 10;
    // Reset left the pulse at 0.5, which would disturb the expected numbers. The 0.75 in w shows
    // that turbulence fades with distance just like the main force.
    loose->m_WindPulseMagnitude = 0;
    ExpectVector(loose->ComputeWindForce(half, 0), Vector4f(0.75f, 0, 0, 0.75f), 1e-6f);
}

TEST_F(WindZoneTest, PulseFollowsItsFormula)
{
    WindZone* zone = MakeZone(Vector3f(0, 0, 0), 0, 1, 1, 0.5f);
    const AABB box(Vector3f(2, 0, 3), Vector3f(1, 1, 1));
    const float t = 40;
    // Box centre and time feed one angle: 0.2 + 1.2566 + 0.3 = 1.7566. The three cosines add up to
    // about 1.602, so the pulse is 0.5 x 1.602 x 0.333 + 1, about 1.267, and it scales force and
    // turbulence alike.
    const float angle = (2 * 0.1f + t * 3.14159265358979f * 0.01f) + 3 * 0.1f;
    const float pulse = 0.5f * ((std::cos(angle) + std::cos(0.375f * angle) + std::cos(0.05f * angle)) * 0.333f) + 1;
    ExpectVector(zone->ComputeWindForce(box, t), Vector4f(0, 0, pulse, pulse), 1e-6f);
}

TEST_F(WindZoneTest, SumsFilterByExactMode)
{
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    // With no zones both sums are plain zero vectors.
    EXPECT_EQ(SumWindZoneDirections(box, 0).z, 0.0f);
    ExpectVector(ComputeWindForceAtBounds(box, 0), Vector4f(0, 0, 0, 0), 0);
    MakeZone(Vector3f(0, 0, 0), 0, 2, 1, 0);
    MakeZone(Vector3f(0, 0, 0), 0, 3, 1, 0);
    WindZone* odd = MakeZone(Vector3f(0, -5, 0), 2, 1, 1, 0); // acts as spherical, counted for no mode
    // The directions are weighted by each zone's main strength, hence 2 + 3 and not a unit vector.
    EXPECT_NEAR(SumWindZoneDirections(box, 0).z, 5.0f, 1e-6f);
    EXPECT_EQ(SumWindZoneDirections(box, 1).y, 0.0f);
    const Vector4f sum = ComputeWindForceAtBounds(box, 0);
    const Vector4f own = odd->ComputeWindForce(box, 0);
    EXPECT_GT(own.y, 0.0f);
    // The force sum applies no mode filter, so the odd zone counts here: 5 along z and 1 + 1
    // turbulence from the directional zones, plus its own part.
    ExpectVector(sum, Vector4f(own.x, own.y, 5 + own.z, 2 + own.w), 1e-5f);
}

TEST_F(WindZoneTest, ManagerCachesGlobalWindPerWindTimeAndRunsFromHook49)
{
    InitializeWindManager();
    WindManager* manager = GetWindManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(PlayerLoopHooks[49], &WindUpdateHook);
    // This read happens before any zone exists and leaves a zero in the cache, which the next
    // checks rely on.
    EXPECT_EQ(manager->GetGlobalWind().z, 0.0f);
    WindZone* zone = MakeZone(Vector3f(0, 0, 0), 0, 2, 1, 0);
    // Same wind time: the cache stands.
    EXPECT_EQ(manager->GetGlobalWind().z, 0.0f);
    manager->Update(0); // time unchanged
    EXPECT_EQ(manager->GetGlobalWind().z, 0.0f);
    // Once the wind time moves, the zone that was there all along appears in the global wind.
    manager->Update(1);
    EXPECT_NEAR(manager->GetGlobalWind().z, 2.0f, 1e-6f);
    const int computed = manager->GetGlobalWindComputations();
    manager->GetGlobalWind();
    EXPECT_EQ(manager->GetGlobalWindComputations(), computed);
    zone->SetEnabled(false);
    // Called directly, as the player loop would through slot 49, while the manager still exists.
    WindUpdateHook();
    CleanupWindManager();
    EXPECT_EQ(GetWindManager(), nullptr);
    EXPECT_EQ(PlayerLoopHooks[49], nullptr);
}

TEST(PerlinNoise2DTest, MatchesPythonModelAndItsSymmetries)
{
    const std::string command = std::string(kTerrainPython) + " " + kPerlinModelScript + " 1000";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    double x = 0, y = 0, want = 0;
    int count = 0;
    // Reading stops at the end of the output or at the first line that is not three numbers, so a
    // script that breaks off early is caught by the count below.
    while (std::fscanf(pipe, "%lf %lf %lf", &x, &y, &want) == 3)
    {
        EXPECT_NEAR(PerlinNoise2D(float(x), float(y)), want, 1e-6) << x << ", " << y;
        ++count;
    }
    // popen can succeed although the interpreter or script is missing, because it only starts a
    // shell. That failure arrives here as a nonzero exit status.
    EXPECT_EQ(pclose(pipe), 0);
    EXPECT_EQ(count, 1000);

    // At whole coordinates the offsets to the lattice corner are zero, so gradient noise vanishes
    // there, also past 255 where the lattice repeats.
    for (float i : {0.0f, 1.0f, 17.0f, 255.0f, 300.0f})
        EXPECT_EQ(PerlinNoise2D(i, i + 3), 0.0f);
    for (auto [px, py] : {std::pair{0.3f, 1.7f}, std::pair{12.25f, 0.5f}, std::pair{100.125f, 33.75f}})
    {
        EXPECT_EQ(PerlinNoise2D(px, py), PerlinNoise2D(-px, -py));
        // The lattice repeats every 256 units. Adding 256 costs low bits of the fraction (0.3 is
        // rounded to steps of about 3e-5), so this cannot be an exact comparison.
        EXPECT_NEAR(PerlinNoise2D(px, py), PerlinNoise2D(px + 256, py + 256), 1e-4f);
    }
    // Non-finite input gives a number, not a fault.
    EXPECT_EQ(PerlinNoise2D(NAN, 1), 0.0f);
    // 3e9 is beyond a signed 32-bit integer and 1e20 beyond a 64-bit one, so neither may reach a
    // plain float to integer cast.
    EXPECT_TRUE(std::isfinite(PerlinNoise2D(3e9f, 1e20f)));
}
