// The physics bindings as the managed wrappers call them (looked up by name
// in their table), over boxes, spheres and bodies of a real physics world,
// with the engine API's runtime for the wrappers and the class record.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <set>
#include <string>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/CollisionReports.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Player/GameObjectDestruction.h"
#include "Runtime/Scripting/BindingFrame.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ManagedValueTypes.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/PhysicsScriptingClasses.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Threads/JobQueue.h"
#include "Runtime/Transform/Transform.h"
#include "engine-api/EngineApi.h"
#include "engine-api/GameObject.h"
#include "engine-api/Physics.h"
#include "engine-api/Transform.h"
#include "platform/scriptruntime/ScriptRuntime.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace physics_bindings_test
{
using Obj = ScriptingObjectPtr;
// Passed as a ray or sweep length when the query should have no limit.
constexpr float kInf = std::numeric_limits<float>::infinity();
// Stands for bad input in directions and distances. It also prefills output buffers, because a
// component the binding leaves unwritten then fails every near comparison.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Finds a binding by comparing the full "Namespace.Class::Method" text with each row of each
// table. F is not checked against the real function: a signature that differs from the binding's
// compiles and then goes wrong at the call, so copy argument types and their order with care.
template <class F> F Binding(const char* name)
{
    size_t count = 0;
    const BindingTable* const* tables = GetBindingTables(&count);
    for (size_t t = 0; t < count; ++t)
        for (size_t i = 0; i < tables[t]->count; ++i)
            if (std::string(name) == tables[t]->rows[i].name)
                return reinterpret_cast<F>(const_cast<void*>(tables[t]->rows[i].function));
    // This failure is not fatal, so the test carries on with a null pointer. A caller that invokes
    // the result straight away crashes just after the message that names the missing binding.
    ADD_FAILURE() << "not registered: " << name;
    return nullptr;
}

// "Class: message" of the managed exception f raises, or "<none>".
template <class F> std::string Raised(F&& f)
{
    // Only managed exceptions are turned into text. A C++ exception of another type passes through
    // and fails the test in the usual way.
    try
    {
        f();
    }
    catch (const script::ManagedException& e)
    {
        // The class name comes with its namespace, as in "System.NullReferenceException". Both C
        // strings belong to this function and are freed below, once s holds their text.
        char* klass = script::TypeGetName(script::ClassGetType(script::ObjectGetClass(e.object)));
        char* text = script::StringToCString(script::ExceptionGetMessage(e.object));
        // A null message prints as "<null>", so it can't be confused with an exception whose
        // message is empty and leaves nothing after the colon.
        std::string s = std::string(klass != nullptr ? klass : "?") + ": " + (text != nullptr ? text : "<null>");
        std::free(klass);
        std::free(text);
        return s;
    }
    return "<none>";
}

using V = ManagedVector3;
using RaycastFn = ScriptingBool (*)(const V*, const V*, RaycastHit*, float, int32_t, int32_t);
using RaycastTestFn = ScriptingBool (*)(const V*, const V*, float, int32_t, int32_t);
using RaycastAllFn = ScriptingArrayPtr (*)(const V*, const V*, float, int32_t, int32_t);
using RaycastNonAllocFn = int32_t (*)(const V*, const V*, ScriptingArrayPtr, float, int32_t, int32_t);
using CapsuleCastFn = ScriptingBool (*)(const V*, const V*, float, const V*, RaycastHit*, float, int32_t, int32_t);

// Gives each test its own object world, physics manager and scripting runtime, so colliders,
// wrappers and class records don't carry over from one test to the next. The helpers build boxes
// and step between a native object and its managed wrapper.
class PhysicsBindingsTest : public testing::Test
{
protected:
    // The order matters: classes are registered between the begin and finish of the object world,
    // managers are made once their classes exist, and the scripting runtime must be up before the
    // MonoManager loads its assembly.
    void SetUp() override
    {
        // The job queue is process-wide and TearDown leaves it alone, so only the first test
        // creates it.
        if (GetJobQueue() == nullptr)
            CreateJobQueue();
        BeginTestObjectWorld();
        Transform::RegisterClass();
        Behaviour::RegisterClass();
        GameManager::RegisterClass();
        NamedObject::RegisterClass();
        RegisterPhysicsModuleClasses();
        RegisterScriptingEngineClasses();
        FinishTestObjectWorld();
        ClearManagerContext();
        FillManagerContext();
        physics = NewTestObject<PhysicsManager>();
        // The manager is placed in its slot before AfterLoad runs.
        SetManagerInSlot(kManagerPhysicsManager, physics);
        physics->AfterLoad(0);

        // SetUp runs once per test, but the registrar is added for the whole process. Without the
        // flag each further test would add it again.
        static std::once_flag once;
        std::call_once(once, [] { engine_api::AddEngineApiImageRegistrar(); });
        const char* argv[] = {""};
        LogCapture quiet; // the engine API lacks classes of subsystems not built yet
        // A fatal failure here ends SetUp, and gtest then skips the test body but still runs
        // TearDown.
        ASSERT_TRUE(InitializeScriptingRuntime("/tmp/Data/Managed", "/tmp/Data/Managed", 1, argv));
        mono = NewTestObject<MonoManager>();
        mono->m_AssemblyNames = {CoreString("ZazavEngine.dll")};
        mono->AfterLoad(0);
        GetCommonScriptingClasses();
    }
    // Undoes SetUp from the top down: objects go first, while the runtime that holds their
    // wrappers is still up, then the runtime, the manager slots and the object world.
    void TearDown() override
    {
        {
            LogCapture quiet;
            DestroyRootHierarchies();
            DestroyAllTestObjects();
        }
        CleanupScriptingRuntime();
        ClearManagerContext();
        EndTestObjectWorld();
    }

    // Makes a box centred on position, with size as full edge lengths, so size 1 reaches 0.5 to
    // each side. A dynamic box also gets a Rigidbody without gravity. The default layer 0 is
    // inside the mask -5 that most queries here use.
    GameObject* Box(const char* name, Vector3f position, Vector3f size, bool dynamic = false, int layer = 0)
    {
        GameObject* go = MakeTestGameObject(name);
        go->SetLayer(uint32_t(layer));
        go->GetTransform()->SetPosition(position);
        if (dynamic)
        {
            // The body is added before the collider, so it is already on the object when the
            // collider joins.
            Rigidbody* body = NewTestObject<Rigidbody>();
            body->Reset();
            body->SetUseGravity(false);
            go->AddComponentInternal(body);
        }
        BoxCollider* box = NewTestObject<BoxCollider>();
        // Reset runs before SetSize so that the size given by the caller is the one that stands.
        box->Reset();
        box->SetSize(size);
        go->AddComponentInternal(box);
        return go;
    }
    Obj Wrap(Object* object) { return ScriptingWrapperFor(object); }
    // Asks for the base class, so it finds a box or any other collider kind on the object itself.
    // It does not look at children.
    static Collider* ColliderOf(GameObject* go) { return go->QueryComponent<Collider>(); }
    // Gives null for a null wrapper and otherwise the native pointer stored in the wrapper, which
    // lets tests compare identities on the native side.
    static Object* NativeOf(Obj managed)
    {
        return static_cast<Object*>(managed != nullptr ? ScriptingObjectGetCachedPtr(managed) : nullptr);
    }
    // The hit's collider slot as the managed side reads it.
    static Obj ManagedCollider(const RaycastHit& hit)
    {
        Obj o = nullptr;
        // The slot holds a managed reference although the native struct declares another type for
        // it. Copying the bytes reads it without a cast between unrelated pointer types.
        std::memcpy(&o, &hit.m_Collider, sizeof o);
        return o;
    }

    PhysicsManager* physics = nullptr;
    // Kept so that a test can empty the manager's slot and put the same manager back, and for its
    // table of common classes.
    MonoManager* mono = nullptr;
};

// The ray starts at y = 5 and the box's top face is at 0.5, so the hit is 4.5 away. The direction
// has length 3: a distance counted in multiples of it would read 1.5 instead.
TEST_F(PhysicsBindingsTest, RaysFindTheClosedFormHitAndHandBackTheSameColliderWrapper)
{
    GameObject* unit = Box("Unit", {0, 0, 0}, {1, 1, 1});
    auto raycast = Binding<RaycastFn>("ZazavEngine.Physics::INTERNAL_CALL_Internal_Raycast");
    const V origin{0, 5, 0}, down{0, -3, 0}; // not unit: the binding normalises
    RaycastHit first{}, second{};
    // The mask -5 has every bit set except bit 2, so layer 2 is left out and layer 0 is in.
    ASSERT_EQ(raycast(&origin, &down, &first, kInf, -5, 0), 1);
    EXPECT_NEAR(first.m_Point.y, 0.5f, 1e-4f);
    EXPECT_NEAR(first.m_Normal.y, 1.0f, 1e-4f);
    EXPECT_NEAR(first.m_Distance, 4.5f, 1e-4f);
    // A box has no mesh triangle to name, hence -1.
    EXPECT_EQ(first.m_FaceIndex, -1);
    // A second query with a finite length fills a separate record, so the two collider slots can
    // be compared as references.
    ASSERT_EQ(raycast(&origin, &down, &second, 100, -5, 0), 1);
    EXPECT_NE(ManagedCollider(first), nullptr);
    EXPECT_EQ(ManagedCollider(first), ManagedCollider(second)); // one wrapper per collider
    EXPECT_EQ(NativeOf(ManagedCollider(first)), ColliderOf(unit));
    // The wrapper has the collider's own class, not the Collider base class that the slot is
    // declared with in managed code.
    EXPECT_EQ(script::ClassGetName(script::ObjectGetClass(ManagedCollider(first))), std::string("BoxCollider"));

    auto test = Binding<RaycastTestFn>("ZazavEngine.Physics::INTERNAL_CALL_Internal_RaycastTest");
    EXPECT_EQ(test(&origin, &down, kInf, -5, 0), 1);
    EXPECT_EQ(test(&origin, &down, 4.4f, -5, 0), 0); // short of the box
    EXPECT_EQ(test(&origin, &down, kInf, 0, 0), 0);  // mask 0 hits nothing

    // A refused direction queries nothing and leaves no collider behind.
    const V none[] = {{0, 0, 0}, {0, 1e-6f, 0}, {kNaN, -1, 0}};
    // Three ways for a direction to be unusable: no length at all, a length too small to
    // normalise, and one component that is not a number.
    for (const V& d : none)
    {
        // Starting from an earlier hit puts a live collider in the slot, so the null seen
        // afterwards must have been written by the binding.
        RaycastHit hit = first;
        EXPECT_EQ(raycast(&origin, &d, &hit, kInf, -5, 0), 0);
        EXPECT_EQ(hit.m_Collider, nullptr);
        EXPECT_EQ(test(&origin, &d, kInf, -5, 0), 0);
    }
    // A miss clears the collider too.
    RaycastHit miss = first;
    const V up{0, 1, 0};
    EXPECT_EQ(raycast(&origin, &up, &miss, kInf, -5, 0), 0);
    EXPECT_EQ(miss.m_Collider, nullptr);
}

// Three boxes stand at z = 0, 3 and 6 on the ray's path, and a fourth at z = 9 is on layer 2. The
// mask alone decides whether the fourth one counts.
TEST_F(PhysicsBindingsTest, RaycastAllGivesAManagedRecordPerColliderAndAnEmptyArrayForNoDirection)
{
    // Colliders are compared as sets, so the test does not depend on the order in which hits come
    // back.
    std::set<Object*> colliders;
    for (int i = 0; i < 3; ++i)
        colliders.insert(ColliderOf(Box("Row", {0, 0, float(i) * 3}, {1, 1, 1})));
    Box("Ignored", {0, 0, 9}, {1, 1, 1}, false, 2); // layer 2: not in -5
    auto all = Binding<RaycastAllFn>("ZazavEngine.Physics::INTERNAL_CALL_RaycastAll");
    const V origin{0, 0, -5}, forward{0, 0, 1};
    ScriptingArrayPtr hits = all(&origin, &forward, kInf, -5, 0);
    ASSERT_EQ(ScriptingArrayLength(hits), 3);
    EXPECT_EQ(script::ClassGetName(script::ClassGetElementClass(script::ObjectGetClass(hits))),
              std::string("RaycastHit"));
    std::set<Object*> seen;
    for (int32_t i = 0; i < 3; ++i)
    {
        // The elements are plain structs stored inline in the managed array, so the address of an
        // element can be read directly as the native record. Both layouts must have the same size.
        const auto* hit = static_cast<const RaycastHit*>(ScriptingArrayElementAddress(hits, i, sizeof(RaycastHit)));
        seen.insert(NativeOf(ManagedCollider(*hit)));
    }
    EXPECT_EQ(seen, colliders);
    EXPECT_EQ(ScriptingArrayLength(all(&origin, &forward, kInf, -1, 0)), 4); // with layer 2

    const V zero{0, 0, 0};
    ScriptingArrayPtr empty = all(&origin, &zero, kInf, -5, 0);
    // Managed callers loop over the result without a null check, so a refused direction has to
    // give an array of length 0.
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(ScriptingArrayLength(empty), 0);
}

// The return value is the number of records written, which is bounded by both the hits found and
// the array's length. Three boxes are hit, and arrays of 5, 2 and 0 elements give 3, 2 and 0.
TEST_F(PhysicsBindingsTest, RaycastNonAllocFillsTheCallersArrayAsFarAsItHoldsAndRefusesOtherArrays)
{
    std::set<Object*> colliders;
    for (int i = 0; i < 3; ++i)
        colliders.insert(ColliderOf(Box("Row", {0, 0, float(i) * 3}, {1, 1, 1})));
    auto into = Binding<RaycastNonAllocFn>("ZazavEngine.Physics::INTERNAL_CALL_RaycastNonAlloc");
    ScriptingClassPtr hitClass = GetPhysicsScriptingClasses().raycastHit;
    const V origin{0, 0, -5}, forward{0, 0, 1}, zero{0, 0, 0};

    ScriptingArrayPtr room = ScriptingArrayNew(hitClass, sizeof(RaycastHit), 5);
    auto* elements = static_cast<RaycastHit*>(ScriptingArrayElementAddress(room, 0, sizeof(RaycastHit)));
    // A marker in the first element after the three expected hits, to show that the binding writes
    // no further than its count.
    elements[3].m_Distance = 42; // past the hits: untouched
    ASSERT_EQ(into(&origin, &forward, room, kInf, -5, 0), 3);
    std::set<Object*> seen;
    for (int32_t i = 0; i < 3; ++i)
        seen.insert(NativeOf(ManagedCollider(elements[i])));
    EXPECT_EQ(seen, colliders);
    EXPECT_EQ(elements[3].m_Distance, 42);

    // A smaller array gets what it holds; the count says so.
    ScriptingArrayPtr two = ScriptingArrayNew(hitClass, sizeof(RaycastHit), 2);
    EXPECT_EQ(into(&origin, &forward, two, kInf, -5, 0), 2);
    EXPECT_EQ(into(&origin, &zero, room, kInf, -5, 0), 0);
    EXPECT_EQ(into(&origin, &forward, ScriptingArrayNew(hitClass, sizeof(RaycastHit), 0), kInf, -5, 0), 0);

    // An array of another element would be written past its elements.
    ScriptingArrayPtr ints = ScriptingArrayNew(mono->GetCommonClasses().int32, sizeof(int32_t), 64);
    EXPECT_NE(Raised([&] { into(&origin, &forward, ints, kInf, -5, 0); }).find("ArgumentException"),
              std::string::npos);
    // A null array raises a different exception from a wrong one. Only the class name is searched
    // for, so the message text may change freely.
    EXPECT_NE(Raised([&] { into(&origin, &forward, nullptr, kInf, -5, 0); }).find("NullReferenceException"),
              std::string::npos);
}

// A capsule whose two ends coincide is a sphere. With radius 0.25 starting at y = 5, it touches
// the top face at 0.5 after 5 - 0.5 - 0.25 = 4.25.
TEST_F(PhysicsBindingsTest, ASphereSweepIsTheCapsuleCastWithBothEndsAtTheOrigin)
{
    GameObject* unit = Box("Unit", {0, 0, 0}, {1, 1, 1});
    auto capsule = Binding<CapsuleCastFn>("ZazavEngine.Physics::INTERNAL_CALL_Internal_CapsuleCast");
    const V origin{0, 5, 0}, down{0, -2, 0};
    RaycastHit hit{};
    ASSERT_EQ(capsule(&origin, &origin, 0.25f, &down, &hit, kInf, -5, 0), 1);
    EXPECT_NEAR(hit.m_Distance, 4.25f, 1e-3f);
    EXPECT_EQ(hit.m_UV[0], 0);
    EXPECT_EQ(hit.m_UV[1], 0);
    EXPECT_EQ(NativeOf(ManagedCollider(hit)), ColliderOf(unit));
    const V zero{0, 0, 0};
    // hit still carries the collider from the successful sweep, so the null below shows that a
    // refused direction clears it here as well.
    EXPECT_EQ(capsule(&origin, &origin, 0.25f, &zero, &hit, kInf, -5, 0), 0);
    EXPECT_EQ(hit.m_Collider, nullptr);
    // Negative and NaN distances ask for nothing.
    EXPECT_EQ(capsule(&origin, &origin, 0.25f, &down, &hit, -1, -5, 0), 0);
    EXPECT_EQ(capsule(&origin, &origin, 0.25f, &down, &hit, kNaN, -5, 0), 0);
}

TEST_F(PhysicsBindingsTest, IgnoreLayerCollisionRefusesLayersOutsideTheMatrix)
{
    auto ignore = Binding<void (*)(int32_t, int32_t, ScriptingBool)>("ZazavEngine.Physics::IgnoreLayerCollision");
    // A copy of all 32 rows, taken first, so that the refused calls can be shown to change nothing
    // in the matrix.
    uint32_t before[32];
    for (int i = 0; i < 32; ++i)
        before[i] = physics->GetLayerCollisionMask(i);
    {
        LogCapture log;
        // 32 is the first number past the end and -1 the first below the start. The bad layer is
        // given once as the second and once as the first argument, and each call logs one message.
        ignore(3, 32, 1);
        ignore(-1, 3, 1);
        EXPECT_EQ(log.Count("layer numbers must be between 0 and 31"), 2u);
    }
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(physics->GetLayerCollisionMask(i), before[i]) << i;
    ignore(3, 4, 2); // any non-zero bool is true
    EXPECT_TRUE(physics->GetIgnoreLayerCollision(3, 4));
    ignore(3, 4, 0);
    EXPECT_FALSE(physics->GetIgnoreLayerCollision(3, 4));
}

// Each setter is called through its binding on the wrapper and then checked on the native body, so
// the test covers the table entry, the unwrapping and the argument passing together.
TEST_F(PhysicsBindingsTest, BodySettersReachTheBody)
{
    GameObject* go = Box("Body", {0, 0, 0}, {1, 1, 1}, true);
    Rigidbody* body = go->QueryComponent<Rigidbody>();
    Obj managed = Wrap(body);
    // Freezing x comes before the velocity is set, so {1, 2, 3} must arrive as {0, 2, 3}: the
    // binding goes through the setter that respects constraints.
    body->SetConstraints(RigidbodyConstraints::FreezePositionX);
    const V velocity{1, 2, 3};
    Binding<void (*)(Obj, const V*)>("ZazavEngine.Rigidbody::INTERNAL_set_velocity")(managed, &velocity);
    EXPECT_EQ(body->GetVelocity().x, 0);
    EXPECT_EQ(body->GetVelocity().y, 2);
    EXPECT_EQ(body->GetVelocity().z, 3);
    const V spin{0, 1, 0};
    Binding<void (*)(Obj, const V*)>("ZazavEngine.Rigidbody::INTERNAL_set_angularVelocity")(managed, &spin);
    EXPECT_NEAR(body->GetAngularVelocity().y, 1, 1e-6f);
    // Box turned gravity off, so reading true proves the call took effect. The value 2 checks that
    // any non-zero managed bool counts as true.
    Binding<void (*)(Obj, ScriptingBool)>("ZazavEngine.Rigidbody::set_useGravity")(managed, 2);
    EXPECT_TRUE(body->GetUseGravity());
    Binding<void (*)(Obj, ScriptingBool)>("ZazavEngine.Rigidbody::set_isKinematic")(managed, 1);
    EXPECT_TRUE(body->GetIsKinematic());
    {
        LogCapture log;
        // A quaternion of length 2, given to draw the complaint about unit length. Only the log is
        // checked, not the rotation that results.
        const ManagedVector4 twice{0, 0, 0, 2};
        Binding<void (*)(Obj, const ManagedVector4*)>("ZazavEngine.Rigidbody::INTERNAL_set_rotation")(managed, &twice);
        EXPECT_EQ(log.Count("Rotation quaternions must be unit length."), 1u);
    }

    // Null and destroyed bodies raise with an empty message.
    auto setGravity = Binding<void (*)(Obj, ScriptingBool)>("ZazavEngine.Rigidbody::set_useGravity");
    EXPECT_EQ(Raised([&] { setGravity(nullptr, 1); }), "System.NullReferenceException: ");
    // From here on body is a dangling pointer and must not be used. The wrapper outlives it, and
    // calling through the wrapper raises the same exception as null does.
    DestroyObjectChecked(body, true);
    EXPECT_EQ(Raised([&] { setGravity(managed, 1); }), "System.NullReferenceException: ");
}

// The steps build on each other: the box is disabled and enabled again, made a trigger, measured,
// reshaped and finally hit by a ray, so moving a step can change what later ones see.
TEST_F(PhysicsBindingsTest, ColliderStateAndShapes)
{
    GameObject* dynamicBox = Box("Dynamic", {1, 2, 3}, {2, 4, 6}, true);
    GameObject* staticBox = Box("Static", {0, 0, 0}, {1, 1, 1});
    Obj box = Wrap(ColliderOf(dynamicBox));
    auto attached = Binding<Obj (*)(Obj)>("ZazavEngine.Collider::get_attachedRigidbody");
    // Compares references, so the binding must return the body's existing wrapper and not a new
    // one. A collider without a body gives null.
    EXPECT_EQ(attached(box), Wrap(dynamicBox->QueryComponent<Rigidbody>()));
    EXPECT_EQ(attached(Wrap(ColliderOf(staticBox))), nullptr);

    Binding<void (*)(Obj, ScriptingBool)>("ZazavEngine.Collider::set_enabled")(box, 0);
    EXPECT_FALSE(ColliderOf(dynamicBox)->GetEnabled());
    EXPECT_EQ(Binding<ScriptingBool (*)(Obj)>("ZazavEngine.Collider::get_enabled")(box), 0);
    Binding<void (*)(Obj, ScriptingBool)>("ZazavEngine.Collider::set_enabled")(box, 1);
    Binding<void (*)(Obj, ScriptingBool)>("ZazavEngine.Collider::set_isTrigger")(box, 1);
    EXPECT_TRUE(ColliderOf(dynamicBox)->GetIsTrigger());

    // Centre and half size are both {1, 2, 3} for a box of size {2, 4, 6} at that position. The
    // NaN prefill exposes any of the six floats that is not written.
    ManagedBounds bounds{{kNaN, kNaN, kNaN}, {kNaN, kNaN, kNaN}};
    Binding<void (*)(Obj, ManagedBounds*)>("ZazavEngine.Collider::INTERNAL_get_bounds")(box, &bounds);
    const float expected[6] = {1, 2, 3, 1, 2, 3};
    // Indices 0 to 2 read the centre and 3 to 5 the extents, in the same order as the expected
    // values.
    const float* written = bounds.center;
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(i < 3 ? written[i] : bounds.extents[i - 3], expected[i], 1e-3f) << i;

    auto setSize = Binding<void (*)(Obj, const V*)>("ZazavEngine.BoxCollider::INTERNAL_set_size");
    auto getSize = Binding<void (*)(Obj, V*)>("ZazavEngine.BoxCollider::INTERNAL_get_size");
    auto setCenter = Binding<void (*)(Obj, const V*)>("ZazavEngine.BoxCollider::INTERNAL_set_center");
    auto getCenter = Binding<void (*)(Obj, V*)>("ZazavEngine.BoxCollider::INTERNAL_get_center");
    // The centre is relative to the object, which stands at {1, 2, 3}, so the box moves up by 1.
    const V size{3, 3, 3}, centre{0, 1, 0};
    setSize(box, &size);
    setCenter(box, &centre);
    V got{}, at{};
    getSize(box, &got);
    getCenter(box, &at);
    EXPECT_EQ(got.x, 3);
    EXPECT_EQ(at.y, 1);
    // The new shape is what the queries see: the top face moved to 2 + 1 + 1.5.
    auto raycast = Binding<RaycastFn>("ZazavEngine.Physics::INTERNAL_CALL_Internal_Raycast");
    // The ray drops through the middle of the box at x = 1, z = 3, starting well above its new
    // top.
    const V from{1, 10, 3}, down{0, -1, 0};
    RaycastHit hit{};
    // The box is a trigger by now. This query passes 2 as its last argument, where the other ray
    // queries pass 0.
    ASSERT_EQ(raycast(&from, &down, &hit, kInf, -1, 2), 1);
    EXPECT_NEAR(hit.m_Point.y, 4.5f, 1e-3f);

    GameObject* go = MakeTestGameObject("Capsule");
    CapsuleCollider* capsule = NewTestObject<CapsuleCollider>();
    capsule->Reset();
    go->AddComponentInternal(capsule);
    // The capsule sits on an object without a body. Its height is passed by value, unlike the
    // vector properties, which go by pointer.
    Binding<void (*)(Obj, float)>("ZazavEngine.CapsuleCollider::set_height")(Wrap(capsule), 5);
    EXPECT_EQ(capsule->GetHeight(), 5);
}

// Walks the record through its life: released, built by the getter, released again, built without
// the assembly, rebuilt by the lookups, and at last built by a binding.
TEST_F(PhysicsBindingsTest, TheClassRecordIsBuiltOnFirstUseLogsMissingClassesAndIsRebuiltAfterRelease)
{
    RunScriptingClassesCleanups();
    // This question does not build the record, whereas the getter does. Asking with the getter
    // would make the check pass or fail for the wrong reason.
    EXPECT_FALSE(HasPhysicsScriptingClasses());
    const PhysicsScriptingClasses& record = GetPhysicsScriptingClasses();
    EXPECT_TRUE(HasPhysicsScriptingClasses());
    EXPECT_NE(record.collision, nullptr);
    EXPECT_NE(record.contactPoint, nullptr);
    EXPECT_NE(record.controllerColliderHit, nullptr);
    EXPECT_NE(record.raycast, nullptr);
    EXPECT_NE(record.raycastAll, nullptr);
    EXPECT_NE(record.raycastHit, nullptr);

    // Released with the managed classes; without the engine's assembly the
    // logging lookups say what is missing and the silent ones say nothing.
    RunScriptingClassesCleanups();
    EXPECT_FALSE(HasPhysicsScriptingClasses());
    // With the MonoManager's slot empty the lookups can't reach the engine assembly, so the fields
    // checked below come back null.
    SetManagerInSlot(kManagerMonoManager, nullptr);
    {
        LogCapture log;
        const PhysicsScriptingClasses& missing = GetPhysicsScriptingClasses();
        EXPECT_EQ(missing.collision, nullptr);
        EXPECT_EQ(missing.raycastHit, nullptr);
        EXPECT_EQ(log.Count("Unable to find type [ZazavEngine.dll]ZazavEngine.Collision"), 1u);
        EXPECT_EQ(log.Count("Unable to find type [ZazavEngine.dll]ZazavEngine.ControllerColliderHit"), 1u);
        EXPECT_EQ(log.Count("Unable to find method Raycast in [ZazavEngine.dll]ZazavEngine.Physics"), 1u);
        EXPECT_EQ(log.Count("Unable to find method RaycastAll in [ZazavEngine.dll]ZazavEngine.Physics"), 1u);
        // The exact total matters: the two classes and two methods above are reported, while
        // raycastHit is also null but has no message of its own, nor does contactPoint.
        EXPECT_EQ(log.Entries().size(), 4u);
    }
    // The manager must be back in its slot before the lookups run again, or they would come up
    // empty once more.
    SetManagerInSlot(kManagerMonoManager, mono);
    // Resolving the managed classes again rebuilds the record in place.
    {
        LogCapture quiet;
        RunScriptingClassesLookups();
    }
    EXPECT_NE(GetPhysicsScriptingClasses().collision, nullptr);
    // A binding after a release builds it anew.
    RunScriptingClassesCleanups();
    // Even a refused direction needs the RaycastHit class to make its empty array, so this call is
    // enough to build the record.
    auto all = Binding<RaycastAllFn>("ZazavEngine.Physics::INTERNAL_CALL_RaycastAll");
    const V origin{0, 0, 0}, zero{0, 0, 0};
    ScriptingArrayPtr empty = all(&origin, &zero, kInf, -5, 0);
    EXPECT_TRUE(HasPhysicsScriptingClasses());
    EXPECT_EQ(script::ClassGetName(script::ClassGetElementClass(script::ObjectGetClass(empty))),
              std::string("RaycastHit"));
}

// The record is filled in by hand, without a simulation step, so each expected value can be traced
// to one field. Side 0 is A, with its collider on a child, and side 1 is B.
TEST_F(PhysicsBindingsTest, AManagedCollisionIsTheReceiversViewAndFallsBackToTheColliderWhenTheBodyDied)
{
    // A is a compound body: its collider sits on a child.
    GameObject* a = MakeTestGameObject("A");
    Rigidbody* bodyA = NewTestObject<Rigidbody>();
    bodyA->Reset();
    a->AddComponentInternal(bodyA);
    GameObject* child = Box("A child", {-1, 0, 0}, {1, 1, 1});
    // The collider's object and the body's object now differ, which lets the checks below tell
    // which of the two a collision reports.
    child->GetTransform()->SetParent(a->GetTransform());
    GameObject* b = Box("B", {1, 0, 0}, {1, 1, 1}, true);
    Collision record;
    record.events = 4;
    // receiverSide selects who is told. The managed object then names the other side's body and
    // collider as the ones that were hit.
    record.receiverSide = 1; // told to B
    record.body0 = bodyA;
    record.body1 = b->QueryComponent<Rigidbody>();
    record.collider0 = ColliderOf(child);
    record.collider1 = ColliderOf(b);
    record.impulse = Vector3f(0, 0, 3);
    record.relativeVelocity = Vector3f(2, 0, 0);
    ContactPointRecord contact;
    contact.collider0 = record.collider0;
    contact.collider1 = record.collider1;
    contact.point = Vector3f(0, 0.25f, 0);
    // Stored as seen from side 0: it points along -x, from B at x = 1 towards A at x = -1.
    contact.normal = Vector3f(-1, 0, 0);
    contact.separation = -0.01f;
    record.contacts.push_back(contact);

    auto* managed = static_cast<ZazavEngine::Collision*>(ScriptingCollisionFor(record));
    ASSERT_NE(managed, nullptr);
    EXPECT_EQ(managed->m_Impulse.z, 3);
    // The relative velocity is stored as side 1 sees it, so B gets 2 unchanged and A, further
    // down, gets -2.
    EXPECT_EQ(managed->m_RelativeVelocity.x, 2);
    EXPECT_EQ(NativeOf(managed->m_Rigidbody), record.body0);
    EXPECT_EQ(NativeOf(managed->m_Collider), record.collider0);
    ASSERT_EQ(managed->m_Contacts.Length(), 1);
    const ZazavEngine::ContactPoint& point = managed->m_Contacts[0];
    // The contact's pair follows the receiver: "this" is B's collider, although the record holds
    // it in second place.
    EXPECT_EQ(point.m_ThisColliderInstanceID, record.collider1->GetInstanceID());
    EXPECT_EQ(point.m_OtherColliderInstanceID, record.collider0->GetInstanceID());
    EXPECT_EQ(point.m_Normal.x, 1); // pointing away from the other side
    EXPECT_EQ(point.m_Point.y, 0.25f);
    EXPECT_EQ(point.m_Separation, -0.01f);
    // While the body lives, the transform is that of the body's object A and not of the child that
    // carries the collider.
    EXPECT_EQ(NativeOf(managed->get_transform()), a->GetTransform());

    // The same record told to A sees B.
    record.receiverSide = 0;
    // Only receiverSide changed. The first managed collision is a separate object and is used
    // again below.
    auto* toA = static_cast<ZazavEngine::Collision*>(ScriptingCollisionFor(record));
    EXPECT_EQ(NativeOf(toA->m_Collider), record.collider1);
    EXPECT_EQ(toA->m_RelativeVelocity.x, -2);

    // A's body destroyed this frame: the collision reports the collider's
    // transform and object.
    EXPECT_EQ(NativeOf(managed->get_gameObject()), a);
    // Leaves the pointers in record.body0 and bodyA dangling, so neither the record nor bodyA may
    // be used for a lookup after this. The managed collision still holds the wrapper, whose native
    // side is gone, and so turns to its collider.
    DestroyObjectChecked(record.body0, true);
    EXPECT_EQ(NativeOf(managed->get_transform()), child->GetTransform());
    EXPECT_EQ(NativeOf(managed->get_gameObject()), child);
    EXPECT_EQ(managed->get_other(), managed->m_Collider);
}
// The ground's top lies at y = 0 and the player starts at y = 2. A move of 5 downwards is
// therefore stopped by the ground, and the result is exactly the flag for a contact below.
TEST_F(PhysicsBindingsTest, TheControllerMoveReturnsItsCollisionFlags)
{
    Box("Ground", {0, -0.5f, 0}, {20, 1, 20});
    GameObject* go = MakeTestGameObject("Player");
    go->GetTransform()->SetPosition(Vector3f(0, 2, 0));
    CharacterController* controller = NewTestObject<CharacterController>();
    controller->Reset();
    go->AddComponentInternal(controller);
    auto move = Binding<int32_t (*)(Obj, const V*)>("ZazavEngine.CharacterController::INTERNAL_CALL_Move");
    const V down{0, -5, 0};
    Obj managed = Wrap(controller);
    EXPECT_EQ(move(managed, &down), CharacterController::kCollidedBelow);
    // Drops the controller's physics shape but keeps the component, so the wrapper stays valid.
    // The move then reports no contact and does not raise, unlike a null controller.
    controller->ReleaseShape();
    EXPECT_EQ(move(managed, &down), 0); // no kit controller
    EXPECT_EQ(Raised([&] { move(nullptr, &down); }), "System.NullReferenceException: ");
}
} // namespace physics_bindings_test
