// The managed physics classes over recording fakes of their internal calls:
// the defaults each query overload fills in, the sphere sweep as a capsule
// sweep, the records' derived members and their marshalling. (Slots keep the
// first binding they resolve: these fakes take slots no other suite of this
// binary fakes.)

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine-api/Physics.h"
#include "tests/engine-api/EngineApiFixture.h"

namespace
{
using namespace ZazavEngine;
using Q = QueryTriggerInteraction;

// What the overloads pass as distance when the caller gives none.
constexpr float kInf = std::numeric_limits<float>::infinity();

// One query as the fakes saw it.
struct Query
{
    // The fakes fill this struct by position, so a change in the order of its fields must be
    // repeated in every push_back below.
    std::string kind;
    // For rays a is the origin and b stays zero; for the capsule sweep they are its two end
    // points.
    Vector3 a{}, b{}, direction{};
    float radius = 0;
    float distance = 0;
    int32_t mask = 0;
    // -1 lies outside the values the overloads pass, which are 0 when left out, 1 for Ignore and 2
    // for Collide.
    int32_t trigger = -1;
    // Whether the binding received a hit pointer, which tells the forms that fill a hit from those
    // that only test.
    bool hasHit = false;
};
// Grows by one entry per binding call, so its size also tells how many engine calls an overload
// made.
std::vector<Query> g_Queries;

// Answers as a hit and writes distance 7 through the pointer, so a test can tell that the caller's
// own record was reached and not a temporary.
int32_t FakeRaycast(Vector3* o, Vector3* d, RaycastHit* hit, float distance, int32_t mask, Q q)
{
    g_Queries.push_back({"Raycast", *o, {}, *d, 0, distance, mask, int32_t(q), hit != nullptr});
    hit->m_Distance = 7;
    return 1;
}
int32_t FakeRaycastTest(Vector3* o, Vector3* d, float distance, int32_t mask, Q q)
{
    g_Queries.push_back({"RaycastTest", *o, {}, *d, 0, distance, mask, int32_t(q), false});
    return 1;
}
// The length 2 is a marker the test looks for to see that the engine's array is returned.
script::ArrayOf<RaycastHit> FakeRaycastAll(Vector3* o, Vector3* d, float distance, int32_t mask, Q q)
{
    g_Queries.push_back({"RaycastAll", *o, {}, *d, 0, distance, mask, int32_t(q), false});
    return script::ArrayOf<RaycastHit>::New(2);
}
// Kept as a raw pointer for an identity check against the array the caller passed.
script::Array* g_Results = nullptr;
// Reports one hit but leaves the array untouched; only the identity of the array and the returned
// count are under test.
int32_t FakeRaycastNonAlloc(Vector3* o, Vector3* d, script::Array* results, float distance, int32_t mask, Q q)
{
    g_Queries.push_back({"RaycastNonAlloc", *o, {}, *d, 0, distance, mask, int32_t(q), false});
    g_Results = results;
    return 1;
}
// Always a miss, which lets the sphere sweep test check that 0 becomes false. The hit pointer is
// recorded but not written to.
int32_t FakeCapsuleCast(Vector3* p1, Vector3* p2, float radius, Vector3* d, RaycastHit* hit, float distance,
                        int32_t mask, Q q)
{
    g_Queries.push_back({"CapsuleCast", *p1, *p2, *d, radius, distance, mask, int32_t(q), hit != nullptr});
    return 0;
}
std::vector<int32_t> g_Ignored;
void FakeIgnoreLayerCollision(int32_t a, int32_t b, int32_t ignore)
{
    // Each call replaces the whole triple, so only the latest call can be checked.
    g_Ignored = {a, b, ignore};
}
// The collider's current body, as the engine would answer.
Rigidbody* g_AttachedBody = nullptr;
// Reads the global at the time of the call, so a test can change the body between two calls and
// see whether the caller asks again.
Rigidbody* FakeAttachedRigidbody(Collider*)
{
    return g_AttachedBody;
}
// SetUp does not reset this, and the miss test expects exactly 1. Another test that casts a 2D ray
// in the same process has to take that into account.
int g_Raycasts2D = 0;
void FakeRaycast2DMiss(Vector2*, Vector2*, float, int32_t, float, float, RaycastHit2D*)
{
    ++g_Raycasts2D; // a miss writes nothing
}

class PhysicsApiTest : public engine_api_test::EngineApiTest
{
protected:
    void SetUp() override
    {
        EngineApiTest::SetUp();
        // Registered after the base start-up, so these replace whatever it put under the same
        // names. The argument list of each fake has to match its call site, as nothing checks it
        // when the pointer is registered.
        script::AddInternalCall("ZazavEngine.Physics::INTERNAL_CALL_Internal_Raycast", &FakeRaycast);
        script::AddInternalCall("ZazavEngine.Physics::INTERNAL_CALL_Internal_RaycastTest", &FakeRaycastTest);
        script::AddInternalCall("ZazavEngine.Physics::INTERNAL_CALL_RaycastAll", &FakeRaycastAll);
        script::AddInternalCall("ZazavEngine.Physics::INTERNAL_CALL_RaycastNonAlloc", &FakeRaycastNonAlloc);
        script::AddInternalCall("ZazavEngine.Physics::INTERNAL_CALL_Internal_CapsuleCast", &FakeCapsuleCast);
        script::AddInternalCall("ZazavEngine.Physics::IgnoreLayerCollision", &FakeIgnoreLayerCollision);
        script::AddInternalCall("ZazavEngine.Collider::get_attachedRigidbody", &FakeAttachedRigidbody);
        script::AddInternalCall("ZazavEngine.Physics2D::INTERNAL_CALL_Internal_Raycast", &FakeRaycast2DMiss);
        // Only the query list starts fresh for each test; g_Results, g_Ignored and g_AttachedBody
        // keep their last value until a test sets them.
        g_Queries.clear();
    }
};

// Exact comparison is right here because the vectors are only passed through: any difference means
// that something was computed on the way.
bool Same(Vector3 a, Vector3 b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Runs each overload of Raycast, RaycastAll and RaycastNonAlloc and checks which binding it
// reaches and what it fills in. Left-out arguments become infinity for the distance, -5 for the
// mask and 0 for the trigger mode.
TEST_F(PhysicsApiTest, EveryOverloadPassesTheDefaultsItLeavesOut)
{
    const Vector3 o{1, 2, 3}, d{0, 0, 2}; // not unit: the engine normalises
    const Ray ray{o, d};
    RaycastHit hit{};
    // Shared by the NonAlloc cases; its four slots stay unfilled, since the fake writes none.
    const auto into = script::ArrayOf<RaycastHit>::New(4);
    struct Case
    {
        // Used only in failure messages, to say which row broke.
        const char* overload;
        std::function<void()> call;
        const char* kind;
        // The distance, mask and trigger below are the values the binding must receive, whether
        // the caller gave them or the overload filled them in.
        float distance;
        int32_t mask;
        int32_t trigger;
    };
    // A row reads as label, call, binding reached, then distance, mask and trigger. "(o, d, 5)"
    // leaves out the last two, so it expects 5, -5, 0; "(o, d)" leaves out the distance too and
    // expects kInf, -5, 0. As bits, -5 is every bit set except bit 2. The lambdas capture the
    // locals above by reference, so they must run within this test.
    const Case cases[] = {
        {"(o, d, 5, 8, Collide)", [&] { Physics::Raycast(o, d, 5, 8, Q::Collide); }, "RaycastTest", 5, 8, 2},
        {"(o, d, 5, 8)", [&] { Physics::Raycast(o, d, 5, 8); }, "RaycastTest", 5, 8, 0},
        {"(o, d, 5)", [&] { Physics::Raycast(o, d, 5); }, "RaycastTest", 5, -5, 0},
        {"(o, d)", [&] { Physics::Raycast(o, d); }, "RaycastTest", kInf, -5, 0},
        {"(o, d, hit, 5, 8, Ignore)", [&] { Physics::Raycast(o, d, hit, 5, 8, Q::Ignore); }, "Raycast", 5, 8, 1},
        {"(o, d, hit, 5, 8)", [&] { Physics::Raycast(o, d, hit, 5, 8); }, "Raycast", 5, 8, 0},
        {"(o, d, hit, 5)", [&] { Physics::Raycast(o, d, hit, 5); }, "Raycast", 5, -5, 0},
        {"(o, d, hit)", [&] { Physics::Raycast(o, d, hit); }, "Raycast", kInf, -5, 0},
        {"(ray, 5, 8, Collide)", [&] { Physics::Raycast(ray, 5, 8, Q::Collide); }, "RaycastTest", 5, 8, 2},
        {"(ray, 5, 8)", [&] { Physics::Raycast(ray, 5, 8); }, "RaycastTest", 5, 8, 0},
        {"(ray, 5)", [&] { Physics::Raycast(ray, 5); }, "RaycastTest", 5, -5, 0},
        {"(ray)", [&] { Physics::Raycast(ray); }, "RaycastTest", kInf, -5, 0},
        {"(ray, hit, 5, 8, Collide)", [&] { Physics::Raycast(ray, hit, 5, 8, Q::Collide); }, "Raycast", 5, 8, 2},
        {"(ray, hit, 5, 8)", [&] { Physics::Raycast(ray, hit, 5, 8); }, "Raycast", 5, 8, 0},
        {"(ray, hit, 5)", [&] { Physics::Raycast(ray, hit, 5); }, "Raycast", 5, -5, 0},
        {"(ray, hit)", [&] { Physics::Raycast(ray, hit); }, "Raycast", kInf, -5, 0},
        {"All(o, d, 5, 8, Collide)", [&] { Physics::RaycastAll(o, d, 5, 8, Q::Collide); }, "RaycastAll", 5, 8, 2},
        {"All(o, d, 5, 8)", [&] { Physics::RaycastAll(o, d, 5, 8); }, "RaycastAll", 5, 8, 0},
        {"All(o, d, 5)", [&] { Physics::RaycastAll(o, d, 5); }, "RaycastAll", 5, -5, 0},
        {"All(o, d)", [&] { Physics::RaycastAll(o, d); }, "RaycastAll", kInf, -5, 0},
        {"All(ray, 5, 8, Collide)", [&] { Physics::RaycastAll(ray, 5, 8, Q::Collide); }, "RaycastAll", 5, 8, 2},
        {"All(ray, 5, 8)", [&] { Physics::RaycastAll(ray, 5, 8); }, "RaycastAll", 5, 8, 0},
        {"All(ray, 5)", [&] { Physics::RaycastAll(ray, 5); }, "RaycastAll", 5, -5, 0},
        {"All(ray)", [&] { Physics::RaycastAll(ray); }, "RaycastAll", kInf, -5, 0},
        {"NonAlloc(o, d, into, 5, 8, Collide)", [&] { Physics::RaycastNonAlloc(o, d, into, 5, 8, Q::Collide); },
         "RaycastNonAlloc", 5, 8, 2},
        {"NonAlloc(o, d, into, 5, 8)", [&] { Physics::RaycastNonAlloc(o, d, into, 5, 8); }, "RaycastNonAlloc", 5, 8,
         0},
        {"NonAlloc(o, d, into, 5)", [&] { Physics::RaycastNonAlloc(o, d, into, 5); }, "RaycastNonAlloc", 5, -5, 0},
        {"NonAlloc(o, d, into)", [&] { Physics::RaycastNonAlloc(o, d, into); }, "RaycastNonAlloc", kInf, -5, 0},
        {"NonAlloc(ray, into, 5, 8, Ignore)", [&] { Physics::RaycastNonAlloc(ray, into, 5, 8, Q::Ignore); },
         "RaycastNonAlloc", 5, 8, 1},
        {"NonAlloc(ray, into, 5, 8)", [&] { Physics::RaycastNonAlloc(ray, into, 5, 8); }, "RaycastNonAlloc", 5, 8, 0},
        {"NonAlloc(ray, into, 5)", [&] { Physics::RaycastNonAlloc(ray, into, 5); }, "RaycastNonAlloc", 5, -5, 0},
        {"NonAlloc(ray, into)", [&] { Physics::RaycastNonAlloc(ray, into); }, "RaycastNonAlloc", kInf, -5, 0},
    };
    for (const Case& c : cases)
    {
        // Emptied for each row, so that a size of 1 afterwards means this one overload made
        // exactly one engine call.
        g_Queries.clear();
        c.call();
        // An assertion that stops the test, because the next line reads element 0.
        ASSERT_EQ(g_Queries.size(), 1u) << c.overload;
        const Query& q = g_Queries[0];
        EXPECT_EQ(q.kind, c.kind) << c.overload;
        EXPECT_TRUE(Same(q.a, o) && Same(q.direction, d)) << c.overload << ": origin and direction unchanged";
        // Exact equality also works for the infinite default, since infinity equals itself.
        EXPECT_EQ(q.distance, c.distance) << c.overload;
        EXPECT_EQ(q.mask, c.mask) << c.overload;
        EXPECT_EQ(q.trigger, c.trigger) << c.overload;
    }
    // The hit the caller passed is the one the call fills.
    RaycastHit mine{};
    EXPECT_TRUE(Physics::Raycast(o, d, mine));
    // The record started at zero, so the 7 can only have come through the pointer given to the
    // fake.
    EXPECT_EQ(mine.m_Distance, 7);
    EXPECT_EQ(Physics::RaycastAll(ray).Length(), 2);
    // The caller's array is the one the engine fills.
    g_Results = nullptr;
    // The result is the engine's count, 1, and not the length of the array, 4.
    EXPECT_EQ(Physics::RaycastNonAlloc(ray, into), 1);
    EXPECT_EQ(g_Results, into.Get());

    Physics::IgnoreLayerCollision(3, 4, true);
    // The bool crosses the binding as an integer, so true is seen as 1.
    EXPECT_EQ(g_Ignored, (std::vector<int32_t>{3, 4, 1}));
}

// A capsule whose two ends coincide is a sphere, so the sweep needs no binding of its own. Both
// overloads must pass the origin twice and leave the radius, direction, distance and mask alone.
TEST_F(PhysicsApiTest, ASphereCastIsACapsuleCastWithBothEndsAtTheOrigin)
{
    const Vector3 o{4, 5, 6}, d{1, 0, 0};
    RaycastHit hit{};
    EXPECT_FALSE(Physics::SphereCast(o, 0.5f, d, hit, 9, 16));
    EXPECT_FALSE(Physics::SphereCast(o, 0.5f, d, hit, 9, 16, Q::Collide));
    // Two calls give two entries, in call order, which the index checks at the end depend on.
    ASSERT_EQ(g_Queries.size(), 2u);
    for (const Query& q : g_Queries)
    {
        EXPECT_EQ(q.kind, "CapsuleCast");
        EXPECT_TRUE(Same(q.a, o) && Same(q.b, o) && Same(q.direction, d));
        EXPECT_EQ(q.radius, 0.5f);
        EXPECT_EQ(q.distance, 9);
        EXPECT_EQ(q.mask, 16);
        EXPECT_TRUE(q.hasHit);
    }
    // The first call left the trigger mode out and gets 0; the second passed Collide, which is 2.
    EXPECT_EQ(g_Queries[0].trigger, 0);
    EXPECT_EQ(g_Queries[1].trigger, 2);
}

// Covers members that are worked out from a record's fields: which of body and collider stands for
// the other party, the walk over the contacts, and the body of a controller hit, which is asked
// for again at each access.
TEST_F(PhysicsApiTest, RecordsDeriveTheirMembers)
{
    Collision* collision = NewObject<Collision>();
    collision->m_RelativeVelocity = Vector3{1, 2, 3};
    collision->m_Impulse = Vector3{4, 5, 6};
    // Stays zero although m_Impulse is {4, 5, 6}: this accessor does not draw on the impulse.
    EXPECT_TRUE(Same(collision->get_impactForceSum(), Vector3{0, 0, 0}));
    EXPECT_TRUE(Same(collision->get_relativeVelocityDeprecated(), Vector3{1, 2, 3}));
    // Neither body nor collider: the derived accessors raise.
    EXPECT_EQ(engine_api_test::ClassNameOf(engine_api_test::Raised([&] { collision->get_transform(); })), "System.NullReferenceException");
    // No contact array has been assigned yet. The walk further down assigns one before it asks for
    // an enumerator.
    EXPECT_EQ(engine_api_test::ClassNameOf(engine_api_test::Raised([&] { collision->GetEnumerator(); })), "System.NullReferenceException");
    // A destroyed body (no native object) counts as absent.
    Rigidbody* body = NewObject<Rigidbody>();
    BoxCollider* box = NewObject<BoxCollider>();
    // Any non-null address counts as alive, so the object's own address will do; no accessor used
    // here may read engine data through it.
    box->m_NativePtr = box; // alive
    collision->m_Rigidbody = body;
    collision->m_Collider = box;
    // The body reference is set but its native pointer is still null, so the choice falls through
    // to the collider. A plain null test on the reference would wrongly pick the body.
    EXPECT_EQ(collision->get_other(), box);
    body->m_NativePtr = body;
    // With both alive the body takes precedence over the collider.
    EXPECT_EQ(collision->get_other(), body);

    // The contacts walk as boxed contact points, in order.
    collision->m_Contacts = script::ArrayOf<ContactPoint>::New(2);
    collision->m_Contacts[0].m_Separation = -0.5f;
    collision->m_Contacts[1].m_Separation = 0.25f;
    // The enumerator starts before the first element, so MoveNext has to succeed before
    // get_Current is read.
    Collision::Enumerator* e = collision->GetEnumerator();
    std::vector<float> seen;
    while (e->MoveNext())
        seen.push_back(static_cast<ContactPoint*>(script::Unbox(e->get_Current()))->m_Separation);
    // Both values are exact in binary, so comparing floats for equality holds, and the vector
    // comparison checks order and count at once.
    EXPECT_EQ(seen, (std::vector<float>{-0.5f, 0.25f}));

    // The controller hit asks the collider for its body every time.
    ControllerColliderHit* hit = NewObject<ControllerColliderHit>();
    // With no collider set there is nothing to ask for a body, so the accessor raises instead of
    // returning null.
    EXPECT_EQ(engine_api_test::ClassNameOf(engine_api_test::Raised([&] { hit->get_rigidbody(); })), "System.NullReferenceException");
    hit->m_Collider = box;
    g_AttachedBody = body;
    EXPECT_EQ(hit->get_rigidbody(), body);
    g_AttachedBody = nullptr;
    // The same hit now gives null because the engine's answer changed, so the first body was not
    // cached. A missing body is a normal result, unlike a missing collider.
    EXPECT_EQ(hit->get_rigidbody(), nullptr);
    hit->set_push(true);
    // The flag is stored as an integer: the setter writes 1 for true, and the getter takes any
    // non-zero value, such as the 5 below, as true.
    EXPECT_EQ(hit->m_Push, 1);
    hit->m_Push = 5;
    EXPECT_TRUE(hit->get_push());
    // The self-pointing addresses are cleared so that nothing later takes these two for live
    // engine objects.
    box->m_NativePtr = nullptr;
    body->m_NativePtr = nullptr;
}

// A record that holds references to engine objects has no native layout, so its conversion
// functions raise and name the field that stands in the way.
TEST_F(PhysicsApiTest, RecordsWithEngineReferencesDoNotMarshal)
{
    Collision* collision = NewObject<Collision>();
    Collision2D* collision2D = NewObject<Collision2D>();
    ControllerColliderHit* hit = NewObject<ControllerColliderHit>();
    ContactPoint2D point{};
    // Each pair is a conversion and the exact message it must raise. The native side is null
    // throughout, which works only because the functions raise before they touch it.
    const std::pair<std::function<void()>, const char*> cases[] = {
        {[&] { Collision_ToNative(*collision, nullptr); },
         "Cannot marshal field 'm_Rigidbody' of type 'Collision': Reference type field marshaling is not supported."},
        {[&] { Collision_FromNative(nullptr, *collision); },
         "Cannot marshal field 'm_Rigidbody' of type 'Collision': Reference type field marshaling is not supported."},
        {[&] { Collision2D_ToNative(*collision2D, nullptr); },
         "Cannot marshal field 'm_Rigidbody' of type 'Collision2D': Reference type field marshaling is not supported."},
        {[&] { ControllerColliderHit_FromNative(nullptr, *hit); },
         "Cannot marshal field 'm_Controller' of type 'ControllerColliderHit': Reference type field marshaling is not "
         "supported."},
        {[&] { ContactPoint2D_ToNative(point, nullptr); },
         "Cannot marshal field 'm_Collider' of type 'ContactPoint2D': Reference type field marshaling is not "
         "supported."},
    };
    for (const auto& [call, text] : cases)
    {
        script::Object* e = engine_api_test::Raised(call);
        EXPECT_EQ(engine_api_test::ClassNameOf(e), "System.Runtime.InteropServices.MarshalDirectiveException");
        // The text is part of the contract: it names the field and the type, so renaming either
        // one changes the expected message.
        EXPECT_EQ(engine_api_test::MessageOf(e), text);
    }
}

// On a miss the 2D binding writes nothing, so the caller sees whatever the record held before the
// call. It has to be zeroed first, or the result would carry leftover memory.
TEST_F(PhysicsApiTest, A2DRaycastThatMissesReturnsTheZeroRecord)
{
    const RaycastHit2D hit = Physics2D::Raycast(Vector2{1, 1}, Vector2{1, 0});
    EXPECT_EQ(g_Raycasts2D, 1);
    // A null collider is how the returned record shows a miss, as this overload has no separate
    // bool result.
    EXPECT_EQ(hit.m_Collider, nullptr);
    EXPECT_EQ(hit.m_Distance, 0);
    EXPECT_EQ(hit.m_Point.x, 0);
    // The class initialiser made its list.
    EXPECT_NE(Physics2D::s_RigidbodyList, nullptr);
}
} // namespace
