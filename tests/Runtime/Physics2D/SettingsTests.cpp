// Physics2DSettings and PhysicsMaterial2D: clamps, stored forms (old names,
// the field rename), round trips, the layer matrix, gravity on load and the
// tuning values the library cannot take.

#include <cmath>
#include <string>

#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_world.h>

#include "Runtime/Physics2D/Library/CapsuleShape.h"
#include "tests/Runtime/Physics2D/Physics2DTestSupport.h"
#include "tests/Runtime/Serialize/ObjectRoundTrip.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
using Physics2DSettingsTest = Physics2DTest;

// Checks the 2D settings and the physics material: how out-of-range values are pulled back, how
// fields stored under old names are read, how the layer matrix answers, and how loading passes
// gravity and tuning on to the world. Values go in by direct field writes. CheckConsistency then
// clamps them and AfterLoad applies them, and the tests call one or the other to see its effect
// alone. The polygon skin radius is held outside the settings object, so the last test reads it
// again after Reset to see it return to 0.01.
TEST_F(Physics2DSettingsTest, ConsistencyClampsEveryTuningField)
{
    struct Case
    {
        const char* what;
        // Plain function pointers are enough because the lambdas capture nothing; the settings
        // object is passed in when a case runs.
        void (*set)(Physics2DSettings&);
        bool (*check)(const Physics2DSettings&);
    };
    // Iteration counts below 1 become 1. The penetration is held between 0.0001 and 1, and NaN
    // lands on the lower end. A NaN in one gravity component resets the whole vector, so the valid
    // y of 1 is lost too and becomes -9.81.
    const Case cases[] = {
        {"velocity iterations 0", [](Physics2DSettings& s) { s.m_VelocityIterations = 0; },
         [](const Physics2DSettings& s) { return s.m_VelocityIterations == 1; }},
        {"velocity iterations negative", [](Physics2DSettings& s) { s.m_VelocityIterations = -7; },
         [](const Physics2DSettings& s) { return s.m_VelocityIterations == 1; }},
        {"position iterations 0", [](Physics2DSettings& s) { s.m_PositionIterations = 0; },
         [](const Physics2DSettings& s) { return s.m_PositionIterations == 1; }},
        {"penetration 5", [](Physics2DSettings& s) { s.m_MinPenetrationForPenalty = 5; },
         [](const Physics2DSettings& s) { return s.m_MinPenetrationForPenalty == 1.0f; }},
        {"penetration 0", [](Physics2DSettings& s) { s.m_MinPenetrationForPenalty = 0; },
         [](const Physics2DSettings& s) { return s.m_MinPenetrationForPenalty == 0.0001f; }},
        {"penetration NaN", [](Physics2DSettings& s) { s.m_MinPenetrationForPenalty = NAN; },
         [](const Physics2DSettings& s) { return s.m_MinPenetrationForPenalty == 0.0001f; }},
        {"threshold huge", [](Physics2DSettings& s) { s.m_VelocityThreshold = 1e30f; },
         [](const Physics2DSettings& s) { return s.m_VelocityThreshold == 1000000.0f; }},
        {"sleep time negative", [](Physics2DSettings& s) { s.m_TimeToSleep = -1; },
         [](const Physics2DSettings& s) { return s.m_TimeToSleep == 0.0001f; }},
        {"gravity NaN", [](Physics2DSettings& s) { s.m_Gravity = Vector2f(NAN, 1); },
         [](const Physics2DSettings& s) { return s.m_Gravity.x == 0.0f && s.m_Gravity.y == -9.81f; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The cases share one settings object, so each starts from the defaults and not from the
        // value the last one left.
        m_Settings->Reset();
        c.set(*m_Settings);
        m_Settings->CheckConsistency();
        EXPECT_TRUE(c.check(*m_Settings));
    }
}

TEST_F(Physics2DSettingsTest, MaterialClampsFrictionAndKeepsLargeBounciness)
{
    PhysicsMaterial2D* m = NewTestObject<PhysicsMaterial2D>();
    struct Case
    {
        float friction, bounciness, wantFriction, wantBounciness;
    };
    // Friction is held between 0 and 100000, but bounciness has only the lower limit tried here: 7
    // stays 7 and -2 becomes 0. NaN becomes 0 in both.
    for (const Case& c : {Case{-1, 7, 0, 7}, Case{200000, -2, 100000, 0}, Case{NAN, NAN, 0, 0}})
    {
        m->friction = c.friction;
        m->bounciness = c.bounciness;
        m->CheckConsistency();
        EXPECT_EQ(m->friction, c.wantFriction);
        EXPECT_EQ(m->bounciness, c.wantBounciness);
    }
}

// Version 1 named the query switches "m_Raycasts…"; "m_DeleteStopsCallbacks"
// was the callback switch's old name.
struct StoredSettings
{
    int version = 1;
    // The names are data, not literals in Transfer, so the same values can be stored under other
    // names by changing these fields.
    const char* hitName = "m_RaycastsHitTriggers";
    const char* startName = "m_RaycastsStartInColliders";
    const char* stopsName = "m_DeleteStopsCallbacks";
    bool hit = false, start = false, stops = true;
    static const char* GetTypeString() { return "Physics2DSettings"; }
    template <class T> void Transfer(T& transfer)
    {
        transfer.SetVersion(version);
        Vector2f gravity(0, -3);
        // A velocity iteration count of 0 is below the minimum of 1, so the test can follow the
        // read with CheckConsistency and expect 1.
        int32_t velocity = 0, position = 4;
        // Values and names are paired by index: entry 0 stores 1 as m_VelocityThreshold and entry
        // 10 stores 2 as m_AngularSleepTolerance. A change to one array needs the same change in
        // the other and in the loop's count.
        float values[11] = {1, 0.2f, 8, 100, 360, 0.01f, 0.2f, 0.75f, 0.5f, 0.01f, 2};
        static const char* const names[11] = {
            "m_VelocityThreshold",      "m_MaxLinearCorrection", "m_MaxAngularCorrection",
            "m_MaxTranslationSpeed",    "m_MaxRotationSpeed",    "m_MinPenetrationForPenalty",
            "m_BaumgarteScale",         "m_BaumgarteTimeOfImpactScale", "m_TimeToSleep",
            "m_LinearSleepTolerance",   "m_AngularSleepTolerance"};
        // The order of these calls is the order of the stored bytes. The type tree is built by the
        // same function, so the two cannot drift apart.
        transfer.Transfer(gravity, "m_Gravity");
        transfer.Transfer(velocity, "m_VelocityIterations");
        transfer.Transfer(position, "m_PositionIterations");
        for (int i = 0; i < 11; ++i)
            transfer.Transfer(values[i], names[i]);
        transfer.Transfer(hit, hitName);
        transfer.Transfer(start, startName);
        transfer.Transfer(stops, stopsName);
    }
};

TEST_F(Physics2DSettingsTest, OldNamesReadIntoTheCurrentFields)
{
    StoredSettings old;
    Physics2DSettings* target = NewTestObject<Physics2DSettings>();
    target->Reset();
    ReadAsStored2D(old, "Physics2DSettings", *target);
    // The three switches were stored under their old names and must arrive in the renamed fields.
    // Gravity and the position iterations kept their names and show that the rest of the layout is
    // still read correctly.
    EXPECT_FALSE(target->m_QueriesHitTriggers);
    EXPECT_FALSE(target->m_QueriesStartInColliders);
    EXPECT_TRUE(target->m_ChangeStopsCallbacks);
    EXPECT_EQ(target->m_Gravity.y, -3.0f);
    EXPECT_EQ(target->m_PositionIterations, 4);
    target->CheckConsistency();
    EXPECT_EQ(target->m_VelocityIterations, 1);
}

TEST_F(Physics2DSettingsTest, TransfersRoundTrip)
{
    m_Settings->m_Gravity = Vector2f(1.5f, -2);
    m_Settings->m_VelocityIterations = 11;
    m_Settings->m_QueriesStartInColliders = false;
    // The row is written directly, with no matching change to the rows of the other layers,
    // because only storage is tested here.
    m_Settings->m_LayerCollisionMatrix[3] = 0x1234u;
    ExpectObjectRoundTrips<Physics2DSettings>(*m_Settings, [](Physics2DSettings& copy, RoundTripReader) {
        EXPECT_EQ(copy.m_Gravity.x, 1.5f);
        EXPECT_EQ(copy.m_VelocityIterations, 11);
        EXPECT_FALSE(copy.m_QueriesStartInColliders);
        EXPECT_EQ(copy.m_LayerCollisionMatrix[3], 0x1234u);
    });
    PhysicsMaterial2D* m = NewTestObject<PhysicsMaterial2D>();
    m->friction = 0.25f;
    // Bounciness above 1 is a legal value, so storing and reading must not cut it.
    m->bounciness = 3;
    ExpectObjectRoundTrips<PhysicsMaterial2D>(*m, [](PhysicsMaterial2D& copy, RoundTripReader) {
        EXPECT_EQ(copy.friction, 0.25f);
        EXPECT_EQ(copy.bounciness, 3.0f);
    });
}

TEST_F(Physics2DSettingsTest, LayerMatrixAndItsRangeError)
{
    LogCapture log;
    const std::string message = "Failed GetIgnoreLayerCollision : layer numbers must be between 0 and 31";
    // One bad index on either side is enough: 32 is just past the end and -1 just before the
    // start. The answer is then false, with one message per call.
    EXPECT_FALSE(m_Settings->GetIgnoreLayerCollision(32, 0));
    EXPECT_FALSE(m_Settings->GetIgnoreLayerCollision(0, -1));
    EXPECT_EQ(log.Count(message), 2u);
    EXPECT_FALSE(m_Settings->GetIgnoreLayerCollision(2, 5));
    // The pair is set once as (2, 5) and read in both orders, since ignoring works both ways. The
    // pair (2, 6) must stay as it was, which shows that a single bit changed and not the whole
    // row.
    m_Settings->SetIgnoreLayerCollision(2, 5, true);
    EXPECT_TRUE(m_Settings->GetIgnoreLayerCollision(2, 5));
    EXPECT_TRUE(m_Settings->GetIgnoreLayerCollision(5, 2));
    EXPECT_FALSE(m_Settings->GetIgnoreLayerCollision(2, 6));
}

TEST_F(Physics2DSettingsTest, GravityOnLoadWakesOnlyWhenNotZero)
{
    BoxCollider2D* box = Make<BoxCollider2D>("box", Vector3f(0, 0, 0), Rigidbody2D::kDynamic);
    BoxCollider2D* floating = Make<BoxCollider2D>("floating", Vector3f(5, 0, 0), Rigidbody2D::kDynamic);
    // Gravity has no pull on a body with scale 0, so a new gravity gives no reason to wake it.
    BodyOf(*floating)->SetGravityScale(0);
    b2Body* body = BodyOf(*box)->GetBody();
    b2Body* other = BodyOf(*floating)->GetBody();
    // Both bodies are put to sleep by hand, so one found awake later was woken by AfterLoad.
    body->SetAwake(false);
    other->SetAwake(false);
    // Loading zero gravity must leave even the normal body asleep, as there is nothing to set it
    // moving.
    m_Settings->m_Gravity = Vector2f(0, 0);
    m_Settings->AfterLoad(0);
    EXPECT_FALSE(body->IsAwake());
    m_Settings->m_Gravity = Vector2f(0, -1);
    m_Settings->AfterLoad(0);
    EXPECT_TRUE(body->IsAwake());
    EXPECT_FALSE(other->IsAwake()); // gravity scale 0
    EXPECT_EQ(GetWorld2D()->GetGravity().y, -1.0f);
}

TEST_F(Physics2DSettingsTest, TuningReachesWhatTheLibraryCarriesAndWarnsForTheRest)
{
    LogCapture log;
    // These two values have a way into the library, through the polygon skin radius and the
    // restitution threshold on a fixture, so loading them logs nothing.
    m_Settings->m_MinPenetrationForPenalty = 0.05f;
    m_Settings->m_VelocityThreshold = 3;
    m_Settings->AfterLoad(0);
    EXPECT_EQ(GetPolygonSkinRadius(), 0.05f);
    EXPECT_EQ(GetVelocityThreshold2D(), 3.0f);
    EXPECT_TRUE(log.Entries().empty());
    // The box is made after the load, so its fixture is built with the new radius and threshold.
    // Colliders that existed before are not covered here.
    BoxCollider2D* box = Make<BoxCollider2D>("box", Vector3f(0, 0, 0), Rigidbody2D::kDynamic);
    EXPECT_EQ(box->GetFixtures()[0]->GetShape()->m_radius, 0.05f);
    EXPECT_EQ(box->GetFixtures()[0]->GetRestitutionThreshold(), 3.0f);

    // This value cannot be handed to the library, so the load logs one message that names the
    // field. The two values set earlier are still in place and add none.
    m_Settings->m_TimeToSleep = 2;
    m_Settings->AfterLoad(0);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_NE(log.Entries()[0].message.find("m_TimeToSleep"), std::string::npos);
    m_Settings->Reset();
    EXPECT_EQ(GetPolygonSkinRadius(), 0.01f);
}
} // namespace
