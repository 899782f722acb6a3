// Wheel colliders: the tire curves and shader, the values a wheel hands
// the kit vehicle, the slot limit and reuse, hierarchy changes, the ray
// pre-filter, and a car body settling on its suspension.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/VehiclesModule.h"
#include "Runtime/Physics/WheelCollider.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Vehicles/VehicleManager.h"
#include "platform/physics/PxVehicleKit.h"
#include "tests/Runtime/Physics/PhysicsTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

using namespace physx;

namespace
{
// The tire curve and the force shader are tested as plain functions with hand-worked numbers. The
// other tests build a box body with wheels below it and read back, from the kit vehicle that the
// rigid body holds, what the wheels handed over. A wheel looks for its body when it is attached,
// so the body must already be above it in the hierarchy. Some tests then step the simulation to
// see the suspension, the tires and the ground rays work together.
const char kNoBody[] = "WheelCollider requires an attached Rigidbody to function.";
const char kTooMany[] = "Could not create wheel collider.  Maximum number of wheels per actor is 20.";

// A bare wheel without a game object is enough, as the constructor alone sets the curves. The
// curve is returned by value and outlives the wheel.
WheelFrictionCurve ForwardDefault()
{
    WheelCollider w(kMemTempAlloc);
    return w.GetForwardFriction();
}

WheelFrictionCurve SidewaysDefault()
{
    WheelCollider w(kMemTempAlloc);
    return w.GetSidewaysFriction();
}

struct TireForces
{
    float torque, lon, lat, align;
};

// Keeps the inputs that the tests don't vary fixed: the rest load equals the load, so the
// normalised load is 1. The radius must not be 0, as its reciprocal is passed too.
TireForces Shade(const WheelFrictionCurve (&curves)[2], float longSlip, float latSlip, float load, float radius)
{
    TireForces f{};
    WheelTireForceShader(curves, 1, longSlip, latSlip, 0, 0, radius, 1 / radius, load, 1, load, 9.81f, 1 / 9.81f,
                         f.torque, f.lon, f.lat, f.align);
    return f;
}

TEST(WheelTireModelTest, CurvesRiseToTheExtremumAndSettleOnTheAsymptote)
{
    // The forward curve peaks at slip 0.4 with 1 and is flat from 0.8 on at 0.5; the sideways one
    // peaks at 0.2 with 1 and is flat from 0.5 on at 0.75. On the rise, slip 0.2 is t = 0.5 of the
    // way, and the terms noted beside it match t + t² − t³.
    struct Case
    {
        bool forward;
        float slip, value;
    } cases[] = {
        {true, 0.0f, 0.0f},    {true, 0.2f, 0.625f},                         // 1 × (0.5 + 0.25 − 0.125)
        {true, -0.2f, 0.625f},                                               // |slip|
        {true, 0.4f, 1.0f},                                                  // the extremum
        {true, 0.6f, 0.75f},                                                 // half way: 1 + (0.5 − 1) × 0.5
        {true, 0.8f, 0.5f},    {true, 3.0f, 0.5f},   {false, 0.35f, 0.875f}, // 1 + (0.75 − 1) × 0.5
        {false, 0.5f, 0.75f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(EvaluateWheelFrictionCurve(c.forward ? ForwardDefault() : SidewaysDefault(), c.slip), c.value,
                    1e-6f)
            << c.forward << " " << c.slip;
}

TEST(WheelTireModelTest, ShaderSignsScalesByLoadAndStiffnessAndKeepsInsideTheEllipse)
{
    WheelFrictionCurve curves[2] = {ForwardDefault(), SidewaysDefault()};
    // Only the forward curve is stiffened, so the factor 2 must show in the longitudinal force
    // alone: 0.625 × 1000 × 2 = 1250. The torque is that force times the radius with its sign
    // turned, -625.
    curves[0].m_Stiffness = 2;
    const float load = 1000, radius = 0.5f;

    TireForces f = Shade(curves, 0.2f, 0, load, radius);
    EXPECT_NEAR(f.lon, 0.625f * load * 2, 1e-2f);
    EXPECT_NEAR(f.lat, 0, 1e-6f);
    EXPECT_NEAR(f.torque, -f.lon * radius, 1e-2f);
    EXPECT_EQ(f.align, 0);

    // Lateral force opposes the lateral slip.
    f = Shade(curves, -0.2f, 0.1f, load, radius);
    EXPECT_LT(f.lon, 0);
    EXPECT_LT(f.lat, 0);

    // Both at the extremum: k = 2, both scaled by 1/√2.
    curves[0].m_Stiffness = 1;
    // Each axis alone would give its full 1000, and the squares of the two shares add up to k = 2.
    // Scaled by 1/√2 each is about 707, and together they are back at 1000.
    f = Shade(curves, 0.4f, 0.2f, load, radius);
    EXPECT_NEAR(f.lon, load / std::sqrt(2.0f), 1e-2f);
    EXPECT_NEAR(f.lat, -load / std::sqrt(2.0f), 1e-2f);

    // A zero extremum leaves the other axis alone and makes no NaN.
    curves[1].m_ExtremumValue = 0;
    f = Shade(curves, 0.4f, 0.2f, load, radius);
    EXPECT_NEAR(f.lon, load, 1e-2f);
    EXPECT_TRUE(std::isfinite(f.lat));
}

class WheelColliderTest : public PhysicsTest
{
protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        CreateVehiclesModule();
    }
    // The physics world goes first, with the bodies that hold kit vehicles, and the vehicles
    // module after it. The count is read last, when every vehicle must have been released.
    void TearDown() override
    {
        PhysicsTest::TearDown();
        DestroyVehiclesModule();
        EXPECT_EQ(LiveKitVehicles(), 0u);
    }

    // Unlike the body's position, this one is local to the parent. It is set before the attach, so
    // the kit wheel is made in its final place.
    WheelCollider* AddWheel(GameObject* parent, const Vector3f& local, const char* name = "Wheel")
    {
        GameObject* go = MakeTestGameObject(name, parent);
        go->GetTransform()->SetLocalPosition(local);
        WheelCollider* wheel = NewTestObject<WheelCollider>();
        wheel->Reset();
        go->AddComponentInternal(wheel);
        return wheel;
    }

    // A 2 × 0.5 × 4 box body of `mass` with four wheels at its bottom corners.
    GameObject* MakeCar(const Vector3f& position, float mass, WheelCollider* (&wheels)[4])
    {
        GameObject* car = MakeBox("Car", position, Vector3f(2, 0.5f, 4), true);
        car->QueryComponent<Rigidbody>()->SetMass(mass);
        // Wheels 0 and 1 stand at z -1.5 and wheels 2 and 3 at 1.5. The height -0.25 is the
        // underside of a box 0.5 high.
        const float x[4] = {-1, 1, -1, 1}, z[4] = {-1.5f, -1.5f, 1.5f, 1.5f};
        for (int i = 0; i < 4; ++i)
            wheels[i] = AddWheel(car, Vector3f(x[i], -0.25f, z[i]));
        return car;
    }
};

TEST_F(WheelColliderTest, DefaultsGiveTheKitHalfTheTravelEachWay)
{
    GameObject* car = MakeBox("Car", Vector3f(0, 5, 0), Vector3f(2, 0.5f, 4), true);
    WheelCollider* wheel = AddWheel(car, Vector3f(1, -0.25f, 1.5f));
    EXPECT_FLOAT_EQ(wheel->GetRadius(), 0.5f);
    EXPECT_FLOAT_EQ(wheel->GetSuspensionSpring().spring, 35000);
    EXPECT_FLOAT_EQ(wheel->GetSuspensionSpring().damper, 4500);
    ASSERT_EQ(wheel->GetWheelIndex(), 0);
    Rigidbody* body = car->QueryComponent<Rigidbody>();
    EXPECT_EQ(wheel->GetRigidbody(), body);
    PxVehicleNoDrive* vehicle = body->GetVehicle();
    ASSERT_NE(vehicle, nullptr);
    const PxVehicleWheelsSimData& sim = vehicle->mWheelsSimData;
    // The travel of 0.3 is split by the spring's target position 0.5, which gives 0.15 up and 0.15
    // down.
    EXPECT_FLOAT_EQ(sim.getSuspensionData(0).mMaxCompression, 0.15f);
    EXPECT_FLOAT_EQ(sim.getSuspensionData(0).mMaxDroop, 0.15f);
    // The inertia of a solid disc, ½ m r²: with mass 20 and radius 0.5 it is 2.5.
    EXPECT_FLOAT_EQ(sim.getWheelData(0).mMOI, 0.5f * 20 * 0.25f);
    EXPECT_FLOAT_EQ(sim.getWheelData(0).mMaxBrakeTorque, 1500);
    // One wheel carries the whole body.
    EXPECT_FLOAT_EQ(sim.getSuspensionData(0).mSprungMass, body->GetMass());
    // The wheel centre rests 0.15 below the attachment, along the body's down axis.
    const PxVec3 centre = sim.getWheelCentreOffset(0);
    EXPECT_NEAR(centre.x, 1, 1e-5f);
    EXPECT_NEAR(centre.y, -0.25f - 0.15f, 1e-5f);
    EXPECT_NEAR(centre.z, 1.5f, 1e-5f);
    // The tire force acts at the foot of the wheel, one radius below the rest centre: -0.4 - 0.5 =
    // -0.9.
    EXPECT_NEAR(sim.getTireForceAppPointOffset(0).y, -0.4f - 0.5f, 1e-5f);
    EXPECT_EQ(sim.getSubStepThresholdSpeed(), 5);
    EXPECT_EQ(sim.getLowForwardSpeedSubStepCount(), 5u);
    EXPECT_EQ(sim.getHighForwardSpeedSubStepCount(), 1u);
    // "OnLayersChanged" reaches the wheel's ray filter.
    wheel->GetGameObject().SetLayer(3);
    // Word 0 is the layer, and words 1 and 3 are the low and high halves of the wheel's address.
    // The upper half of word 2 holds the vehicle index plus one, so that 0 can mean no vehicle.
    const PxFilterData data = sim.getSceneQueryFilterData(0);
    EXPECT_EQ(data.word0, 3u);
    EXPECT_EQ(uintptr_t(data.word1) | (uintptr_t(data.word3) << 32), reinterpret_cast<uintptr_t>(wheel));
    EXPECT_EQ(data.word2, uint32_t(body->GetVehicleIndex() + 1) << 16);

    // Scale y 2 doubles the world sizes; the setters reach the kit.
    wheel->GetGameObject().GetTransform()->SetLocalScale(Vector3f(1, 2, 1));
    // Both sizes follow the scale along y: radius 0.5 × 2 = 1 and travel 0.15 × 2 = 0.3. The
    // change of scale alone brings them to the kit.
    EXPECT_NEAR(vehicle->mWheelsSimData.getWheelData(0).mRadius, 1.0f, 1e-5f);
    EXPECT_NEAR(vehicle->mWheelsSimData.getSuspensionData(0).mMaxCompression, 0.3f, 1e-5f);
    // A mass of zero or less would make the wheel's inertia useless, so the setter holds it at
    // 1e-5. In the same way a damping rate of 0 reaches the kit as 0.001.
    wheel->SetMass(-1);
    EXPECT_FLOAT_EQ(wheel->GetMass(), 1e-5f);
    wheel->SetWheelDampingRate(0);
    EXPECT_FLOAT_EQ(vehicle->mWheelsSimData.getWheelData(0).mDampingRate, 0.001f);
}

TEST_F(WheelColliderTest, FieldsSerializeInOrderAndLoadIntoALiveWheel)
{
    WheelCollider* stored = NewTestObject<WheelCollider>();
    stored->Reset();
    TypeTree tree;
    BuildTypeTreeOf(*stored, "WheelCollider", tree, 0);
    std::vector<std::string> names;
    // Only the direct children of the root are collected, so the nested fields of the spring and
    // the curves don't appear in the list.
    for (TypeTreeIterator c = tree.Root().FirstChild(); c; c = c.NextSibling())
        names.push_back(c.Name());
    const std::vector<std::string> expected = {"m_GameObject",
                                               "m_Center",
                                               "m_Radius",
                                               "m_SuspensionSpring",
                                               "m_SuspensionDistance",
                                               "m_ForceAppPointDistance",
                                               "m_Mass",
                                               "m_WheelDampingRate",
                                               "m_ForwardFriction",
                                               "m_SidewaysFriction",
                                               "m_Enabled"};
    EXPECT_EQ(names, expected);

    Zazav::JointSpring spring = stored->GetSuspensionSpring();
    // Out of range on purpose: after loading and CheckConsistency it has to be 1.
    spring.targetPosition = 1.5f;
    stored->SetSuspensionSpring(spring);
    stored->SetSuspensionDistance(0.4f);
    stored->SetRadius(0.35f);
    GameObject* car = MakeBox("Car", Vector3f(0, 5, 0), Vector3f(2, 0.5f, 4), true);
    GameObject* go = MakeTestGameObject("Wheel", car);
    WheelCollider* loaded = NewTestObject<WheelCollider>();
    // The fields are read before the wheel is attached, so the kit wheel is created from the
    // loaded values and not from defaults.
    ReadAsStored(*stored, "WheelCollider", *loaded);
    loaded->CheckConsistency();
    EXPECT_FLOAT_EQ(loaded->GetSuspensionSpring().targetPosition, 1.0f);
    go->AddComponentInternal(loaded);
    ASSERT_EQ(loaded->GetWheelIndex(), 0);
    const PxVehicleWheelsSimData& sim = car->QueryComponent<Rigidbody>()->GetVehicle()->mWheelsSimData;
    EXPECT_FLOAT_EQ(sim.getWheelData(0).mRadius, 0.35f);
    // All travel is droop at targetPosition 1.
    EXPECT_FLOAT_EQ(sim.getSuspensionData(0).mMaxCompression, 0);
    EXPECT_FLOAT_EQ(sim.getSuspensionData(0).mMaxDroop, 0.4f);
}

TEST_F(WheelColliderTest, SprungMassesBalanceTheBodyOverItsWheels)
{
    WheelCollider* wheels[4];
    GameObject* car = MakeCar(Vector3f(0, 5, 0), 1000, wheels);
    const PxVehicleWheelsSimData& sim = car->QueryComponent<Rigidbody>()->GetVehicle()->mWheelsSimData;
    for (PxU32 i = 0; i < 4; ++i)
        EXPECT_NEAR(sim.getSuspensionData(i).mSprungMass, 250, 1e-2f) << i;

    // Off-centre: the masses still sum to the body and balance about the centre.
    const PxVec3 points[3] = {PxVec3(-1, 0, -1), PxVec3(1, 0, -1), PxVec3(0, 0, 2)};
    float masses[3];
    PxVehicleComputeSprungMasses(3, points, PxVec3(0.2f, 0, 0.5f), 600, 1, masses);
    float sum = 0, mx = 0, mz = 0;
    for (int i = 0; i < 3; ++i)
    {
        sum += masses[i];
        mx += masses[i] * (points[i].x - 0.2f);
        mz += masses[i] * (points[i].z - 0.5f);
    }
    EXPECT_NEAR(sum, 600, 1e-3f);
    EXPECT_NEAR(mx, 0, 1e-3f);
    EXPECT_NEAR(mz, 0, 1e-3f);
    // Two wheels: the lever rule along their line.
    const PxVec3 pair[2] = {PxVec3(0, 0, -1), PxVec3(0, 0, 3)};
    PxVehicleComputeSprungMasses(2, pair, PxVec3(0, 0, 0), 100, 1, masses);
    EXPECT_NEAR(masses[0], 75, 1e-3f);
    EXPECT_NEAR(masses[1], 25, 1e-3f);

    // Both wheels ahead of the centre: the balance would need a negative
    // mass, so each takes an equal share.
    GameObject* nose = MakeBox("Nose", Vector3f(20, 5, 0), Vector3f(2, 0.5f, 4), true);
    nose->QueryComponent<Rigidbody>()->SetMass(100);
    // Balance about the centre would ask for m0 + 2 m1 = 0 with a sum of 100, that is 200 and
    // -100.
    AddWheel(nose, Vector3f(0, -0.25f, 1));
    AddWheel(nose, Vector3f(0, -0.25f, 2));
    // This reference is read again after the mass change, so the test relies on the vehicle being
    // updated in place and not replaced.
    const PxVehicleWheelsSimData& front = nose->QueryComponent<Rigidbody>()->GetVehicle()->mWheelsSimData;
    EXPECT_NEAR(front.getSuspensionData(0).mSprungMass, 50, 1e-3f);
    EXPECT_NEAR(front.getSuspensionData(1).mSprungMass, 50, 1e-3f);
    // A new body mass reaches the sprung masses.
    nose->QueryComponent<Rigidbody>()->SetMass(300);
    EXPECT_NEAR(front.getSuspensionData(0).mSprungMass, 150, 1e-2f);
}

TEST_F(WheelColliderTest, TheTwentyFirstWheelIsRefusedUntilASlotIsFreed)
{
    GameObject* car = MakeBox("Car", Vector3f(0, 5, 0), Vector3f(2, 0.5f, 4), true);
    Rigidbody* body = car->QueryComponent<Rigidbody>();
    WheelCollider* wheels[21];
    LogCapture log;
    // The twenty wheels stand in two columns and ten rows, so no two share a place. They must
    // receive the slots 0 to 19 in the order they are added.
    for (int i = 0; i < 20; ++i)
        wheels[i] = AddWheel(car, Vector3f(float(i % 2), -0.25f, float(i / 2)));
    EXPECT_EQ(log.Count(kTooMany), 0u);
    wheels[20] = AddWheel(car, Vector3f(0, -0.25f, -1));
    EXPECT_EQ(log.Count(kTooMany), 1u);
    // The refused wheel stays on its object with index -1, and the vehicle keeps its 20 wheels.
    EXPECT_EQ(wheels[20]->GetWheelIndex(), -1);
    EXPECT_EQ(body->GetVehicle()->getNbWheels(), 20u);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(wheels[i]->GetWheelIndex(), i);

    wheels[7]->SetEnabled(false);
    EXPECT_EQ(wheels[7]->GetWheelIndex(), -1);
    PxVehicleNoDrive* vehicle = body->GetVehicle();
    // The slot stays in the vehicle and is only marked disabled, which is what allows its reuse.
    EXPECT_TRUE(vehicle->mWheelsSimData.getIsWheelDisabled(7));
    log.Clear();
    // Turning the wheel off and on makes it ask for a slot again, and this time the freed slot 7
    // is there.
    wheels[20]->SetEnabled(false);
    wheels[20]->SetEnabled(true);
    EXPECT_EQ(log.Count(kTooMany), 0u);
    EXPECT_EQ(wheels[20]->GetWheelIndex(), 7);
    // Reused in place: the same kit vehicle, no new slot.
    EXPECT_EQ(body->GetVehicle(), vehicle);
    // The slot must name its new owner; otherwise the kit's wheel would still lead back to the
    // disabled collider.
    EXPECT_EQ(vehicle->mWheelsSimData.getUserData(7), wheels[20]);
    EXPECT_EQ(GetVehicleCount(), 1u);
}

TEST_F(WheelColliderTest, WheelsFindTheirBodyUpTheHierarchyAndFollowReparenting)
{
    LogCapture log;
    GameObject* loose = MakeTestGameObject("Loose");
    WheelCollider* orphan = AddWheel(loose, Vector3f(0, 0, 0));
    EXPECT_EQ(log.Count(kNoBody), 1u);
    EXPECT_EQ(orphan->GetWheelIndex(), -1);

    GameObject* carA = MakeBox("A", Vector3f(0, 5, 0), Vector3f(2, 0.5f, 4), true);
    GameObject* carB = MakeBox("B", Vector3f(10, 5, 0), Vector3f(2, 0.5f, 4), true);
    // The axle has no body, so the wheel has to look two levels up to find the car's.
    GameObject* axle = MakeTestGameObject("Axle", carA);
    WheelCollider* deep = AddWheel(axle, Vector3f(1, -0.25f, 0));
    WheelCollider* other = AddWheel(carB, Vector3f(1, -0.25f, 0));
    EXPECT_EQ(deep->GetRigidbody(), carA->QueryComponent<Rigidbody>());
    EXPECT_EQ(other->GetRigidbody(), carB->QueryComponent<Rigidbody>());
    EXPECT_EQ(GetVehicleCount(), 2u);

    // Moved under a parent without a body: the wheel (and A's vehicle) go,
    // and the re-creation warns.
    log.Clear();
    // The warning count was reset just before, so the one message counted below comes from the
    // move and not from the orphan above.
    deep->GetGameObject().GetTransform()->SetParent(loose->GetTransform());
    EXPECT_EQ(deep->GetWheelIndex(), -1);
    EXPECT_EQ(deep->GetRigidbody(), nullptr);
    EXPECT_EQ(carA->QueryComponent<Rigidbody>()->GetVehicle(), nullptr);
    EXPECT_EQ(log.Count(kNoBody), 1u);
    EXPECT_EQ(GetVehicleCount(), 1u);
    // B's vehicle moved into the hole and knows its new index.
    EXPECT_EQ(carB->QueryComponent<Rigidbody>()->GetVehicleIndex(), 0);

    // And back under B: B's vehicle grows a slot.
    deep->GetGameObject().GetTransform()->SetParent(carB->GetTransform());
    EXPECT_EQ(deep->GetRigidbody(), carB->QueryComponent<Rigidbody>());
    // The wheel B already had keeps slot 0.
    EXPECT_EQ(deep->GetWheelIndex(), 1);
    EXPECT_EQ(carB->QueryComponent<Rigidbody>()->GetVehicle()->getNbWheels(), 2u);
}

TEST_F(WheelColliderTest, ThePreFilterSkipsOwnShapesTriggersAndIgnoredPairs)
{
    GameObject* ground = MakeBox("Ground", Vector3f(0, 0, 0), Vector3f(10, 1, 10), false);
    BoxCollider* box = ground->QueryComponent<BoxCollider>();
    GameObject* car = MakeBox("Car", Vector3f(0, 5, 0), Vector3f(2, 0.5f, 4), true);
    WheelCollider* wheel = AddWheel(car, Vector3f(1, -0.25f, 0));
    // Widened to 64 bits so that the shift by 32 below is valid for any pointer size.
    const uint64_t w = reinterpret_cast<uintptr_t>(wheel), b = reinterpret_cast<uintptr_t>(box);
    // The hand-made filter words of a ray from the first vehicle's wheel: layer 0, the wheel's
    // address in words 1 and 3, and 1 in the upper half of word 2. The ground's shape has 0 there.
    // This pair passes, and each check below changes one thing about it.
    const PhysicsFilterData ray{0, uint32_t(w), 1u << 16, uint32_t(w >> 32)};
    const PhysicsFilterData shape{0, uint32_t(b), 0, uint32_t(b >> 32)};
    EXPECT_TRUE(VehicleRaycastPreFilter(ray, shape));
    // The shape carries the ray's own vehicle number, so the car's rays don't stop at its own
    // body.
    EXPECT_FALSE(VehicleRaycastPreFilter(ray, PhysicsFilterData{0, uint32_t(b), 1u << 16, uint32_t(b >> 32)}));
    // A ray without a wheel address is refused, as there is no wheel whose settings could be
    // looked up.
    EXPECT_FALSE(VehicleRaycastPreFilter(PhysicsFilterData{0, 0, 1u << 16, 0}, shape));
    EXPECT_FALSE(
        VehicleRaycastPreFilter(PhysicsFilterData{0, uint32_t(w), (1u << 16) | 0x10u, uint32_t(w >> 32)}, shape));
    m_Manager->IgnoreLayerCollision(0, 4, true);
    EXPECT_FALSE(VehicleRaycastPreFilter(ray, PhysicsFilterData{4, uint32_t(b), 0, uint32_t(b >> 32)}));
    wheel->SetIgnoreCollision(*box, true);
    EXPECT_FALSE(VehicleRaycastPreFilter(ray, shape));
    // The ignored pair is lifted first, so that the last refusal can only come from the trigger
    // flag. The filter words are the same as in the passing call; the flag is read from the
    // collider they point to.
    wheel->SetIgnoreCollision(*box, false);
    box->SetIsTrigger(true);
    EXPECT_FALSE(VehicleRaycastPreFilter(ray, shape));
}

// Rest height: the body sits where each wheel centre is at its rest offset
// (0.4 below the body's centre) one radius (0.5) above the ground: 0.9.
TEST_F(WheelColliderTest, ACarSettlesOnItsSuspensionAtTheRestHeight)
{
    GameObject* ground = MakeBox("Ground", Vector3f(0, -0.5f, 0), Vector3f(40, 1, 40), false);
    WheelCollider* wheels[4];
    // The car starts 0.1 above its rest height, so it has to drop onto the springs and come to
    // rest there.
    GameObject* car = MakeCar(Vector3f(0, 1.0f, 0), 1000, wheels);
    Rigidbody* body = car->QueryComponent<Rigidbody>();
    Step(150);
    const Vector3f p = car->GetTransform()->GetPosition();
    EXPECT_NEAR(p.y, 0.9f, 0.005f);
    EXPECT_NEAR(p.x, 0, 0.005f);
    EXPECT_NEAR(p.z, 0, 0.005f);
    EXPECT_LT(Magnitude(body->GetVelocity()), 0.01f);
    // The pointer is kept and read again after the ground is switched off, to see the same results
    // change.
    const VehicleWheelQueryResult* results = body->GetWheelResults();
    PxShape* groundShape = ground->QueryComponent<BoxCollider>()->GetShape();
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FALSE(results[i].isInAir) << i;
        EXPECT_EQ(results[i].tireContactShape, reinterpret_cast<PhysicsShape*>(groundShape)) << i;
        // A jounce of 0 means the wheel sits at its rest offset, neither pressed in nor hanging.
        EXPECT_NEAR(results[i].suspensionJounce, 0, 0.005f) << i;
    }

    // The ground goes: the wheels forget it and the car falls.
    ground->QueryComponent<BoxCollider>()->SetEnabled(false);
    // No step runs in between: switching the collider off must itself clear the results, or they
    // would keep pointing to a shape that is gone.
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_TRUE(results[i].isInAir) << i;
        EXPECT_EQ(results[i].tireContactShape, nullptr) << i;
    }
    Step(10);
    EXPECT_LT(car->GetTransform()->GetPosition().y, 0.7f);
}

TEST_F(WheelColliderTest, SidewaysFrictionHoldsACarAcrossAGentleSlope)
{
    // 5° about z: the fall line runs along the car's sideways axis.
    const Quaternionf tilt = EulerToQuaternion(Vector3f(0, 0, 5 * 3.14159265f / 180));
    // The slope's normal. The tilted ground's surface passes within 0.002 of the origin, so a car
    // at 0.95 along this normal starts about 0.05 above its rest height of 0.9.
    const Vector3f up = RotateVectorByQuat(tilt, Vector3f(0, 1, 0));
    for (const bool friction : {true, false})
    {
        GameObject* ground = MakeBox("Slope", Vector3f(0, -0.5f, 0), Vector3f(40, 1, 40), false);
        ground->GetTransform()->SetRotation(tilt);
        WheelCollider* wheels[4];
        GameObject* car = MakeCar(up * 0.95f, 1000, wheels);
        car->GetTransform()->SetRotation(tilt);
        if (!friction)
            for (WheelCollider* w : wheels)
            {
                // The getter returns a copy, so the curve has to be set back. Stiffness scales the
                // force, and 0 leaves no sideways grip at all.
                WheelFrictionCurve c = w->GetSidewaysFriction();
                c.m_Stiffness = 0;
                w->SetSidewaysFriction(c);
            }
        // The drop onto the springs ends in these steps, so the drift measured afterwards is
        // sliding alone.
        Step(50);
        const Vector3f settled = car->GetTransform()->GetPosition();
        // Still awake here: held by the tires, not by sleeping.
        if (friction)
        {
            EXPECT_LT(Magnitude(car->QueryComponent<Rigidbody>()->GetVelocity()), 1e-3f);
        }
        Step(150);
        const float drift = Magnitude(car->GetTransform()->GetPosition() - settled);
        if (friction)
            EXPECT_LT(drift, 0.01f);
        else
            EXPECT_GT(drift, 0.1f); // without it the car slides
        // Both rounds build at the same place; without this the second car would start inside the
        // first one.
        DestroyTestHierarchy(*car);
        DestroyTestHierarchy(*ground);
    }
}
} // namespace

// 33 cars make 132 wheel slots: past the first 128 rays the buffer grows,
// and every wheel of every vehicle gets its own ray's ground.
TEST_F(WheelColliderTest, EveryWheelOfManyVehiclesGetsItsRay)
{
    // Reaches from x -200 to 200, well past the cars, which stand from -80 to 80.
    GameObject* ground = MakeBox("Ground", Vector3f(0, -0.5f, 0), Vector3f(400, 1, 40), false);
    PhysicsShape* groundShape = reinterpret_cast<PhysicsShape*>(ground->QueryComponent<BoxCollider>()->GetShape());
    std::vector<Rigidbody*> bodies;
    for (int c = 0; c < 33; ++c)
    {
        WheelCollider* wheels[4];
        // Placed at the rest height, so the wheels are already within reach of the ground and two
        // steps are enough.
        GameObject* car = MakeCar(Vector3f(float(c) * 5 - 80, 0.9f, 0), 1000, wheels);
        bodies.push_back(car->QueryComponent<Rigidbody>());
    }
    EXPECT_EQ(GetVehicleCount(), 33u);
    Step(2);
    EXPECT_GE(GetVehicleRaycastCapacity(), 132u);
    for (Rigidbody* body : bodies)
        for (int w = 0; w < 4; ++w)
        {
            const VehicleWheelQueryResult& r = body->GetWheelResults()[w];
            EXPECT_FALSE(r.isInAir) << body->GetVehicleIndex() << " " << w;
            EXPECT_EQ(r.tireContactShape, groundShape);
            // Each wheel's contact lies under its own corner.
            const Vector3f corner = body->GetGameObject().GetTransform()->GetPosition();
            // The distance is taken from the car's centre, and the absolute value allows either
            // side. Cars stand 5 apart, so a result mixed up with a neighbour's would be off by at
            // least 4 instead of 1.
            EXPECT_NEAR(std::fabs(r.tireContactPoint.x - corner.x), 1.0f, 0.01f);
            EXPECT_NEAR(std::fabs(r.tireContactPoint.z - corner.z), 1.5f, 0.01f);
        }
}
