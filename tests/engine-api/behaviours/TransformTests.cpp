// ZazavEngine.Transform against recording fakes: one internal call per
// property, the composed operations (Translate, both Rotate forms, LookAt,
// the parent setters) and the child enumerator that asks the count anew.

#include <functional>

#include "engine-api/Input.h"
#include "engine-api/Transform.h"
#include "tests/engine-api/behaviours/BehaviourApiFixture.h"
#include "tests/engine-api/behaviours/BehaviourTestClasses.h"

using namespace behaviours_test;
using ZazavEngine::Quaternion;
using ZazavEngine::Space;
using ZazavEngine::Transform;
using ZazavEngine::Vector3;

namespace
{
// Checks the transform wrapper by comparing the text log of its internal calls with an exact
// expectation. Simple properties must give one line; composed operations must give a fixed
// sequence, because later calls use the results of earlier ones. Tests feed the fakes through
// Script() with positions, rotations and children, and the wrapper reads these back through its
// own getters. The fixture runs the base setup and then makes a new wrapper, t, for each test.
class TransformTest : public BehaviourApiTest
{
protected:
    void SetUp() override
    {
        BehaviourApiTest::SetUp();
        t = Wrapper<Transform>();
    }
    Transform* t = nullptr;
};

// Compares raw bytes, so a difference in the last bit of rounding counts. A comparison with a
// tolerance would miss the difference between two groupings of the same product.
bool SameBits(Quaternion a, Quaternion b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}
} // namespace

TEST_F(TransformTest, EachPropertyIsOneInternalCall)
{
    // These components are exact in binary and print briefly, so the expected text can be written
    // by hand.
    const Vector3 v{1.5f, -2.0f, 4.0f};
    const Quaternion q{0.0f, 0.6f, 0.0f, 0.8f};
    // Numbers after "in" or "out" are the vector as the binding received it, so zeros there show a
    // cleared local. Some rows pin defaults: LookAt supplies the up vector 0 1 0, and SetParent
    // with one argument sends 1 as its flag. Find and FindChildByPath share one internal call.
    struct Case
    {
        std::function<void(Transform*)> call;
        const char* expected;
    } cases[] = {
        {[](Transform* x) { x->get_position(); }, "INTERNAL_get_position in 0 0 0"},
        {[&](Transform* x) { x->set_position(v); }, "INTERNAL_set_position 1.5 -2 4"},
        {[](Transform* x) { x->get_localPosition(); }, "INTERNAL_get_localPosition in 0 0 0"},
        {[&](Transform* x) { x->set_localPosition(v); }, "INTERNAL_set_localPosition 1.5 -2 4"},
        {[](Transform* x) { x->get_localScale(); }, "INTERNAL_get_localScale in 0 0 0"},
        {[&](Transform* x) { x->set_localScale(v); }, "INTERNAL_set_localScale 1.5 -2 4"},
        {[](Transform* x) { x->get_lossyScale(); }, "INTERNAL_get_lossyScale in 0 0 0"},
        {[](Transform* x) { x->get_rotation(); }, "get_rotation"},
        {[&](Transform* x) { x->set_rotation(q); }, "set_rotation 0 0.6 0 0.8"},
        {[](Transform* x) { x->get_localRotation(); }, "get_localRotation"},
        {[&](Transform* x) { x->set_localRotation(q); }, "set_localRotation 0 0.6 0 0.8"},
        {[](Transform* x) { x->get_worldToLocalMatrix(); }, "INTERNAL_get_worldToLocalMatrix"},
        {[](Transform* x) { x->get_localToWorldMatrix(); }, "INTERNAL_get_localToWorldMatrix"},
        {[](Transform* x) { x->get_parent(); }, "get_parentInternal"},
        {[](Transform* x) { x->get_root(); }, "get_root"},
        {[](Transform* x) { x->get_childCount(); }, "get_childCount"},
        {[](Transform* x) { x->DetachChildren(); }, "DetachChildren"},
        {[](Transform* x) { x->SetAsFirstSibling(); }, "SetAsFirstSibling"},
        {[](Transform* x) { x->SetAsLastSibling(); }, "SetAsLastSibling"},
        {[](Transform* x) { x->Find(script::StringNew("a/b")); }, "Find a/b"},
        {[](Transform* x) { x->FindChildByPath(script::StringNew("c")); }, "Find c"},
        {[](Transform* x) { x->IsChildOf(x); }, "IsChildOf"},
        {[](Transform* x) { x->get_hasChanged(); }, "get_hasChanged"},
        {[](Transform* x) { x->set_hasChanged(true); }, "set_hasChanged 1"},
        {[&](Transform* x) { x->TransformDirection(v); }, "TransformDirection 1.5 -2 4 out 0 0 0"},
        {[&](Transform* x) { x->InverseTransformDirection(v); }, "InverseTransformDirection 1.5 -2 4 out 0 0 0"},
        {[&](Transform* x) { x->TransformPoint(v); }, "TransformPoint 1.5 -2 4 out 0 0 0"},
        {[](Transform* x) { x->TransformPoint(7.0f, 8.0f, 9.0f); }, "TransformPoint 7 8 9 out 0 0 0"},
        {[&](Transform* x) { x->InverseTransformPoint(v); }, "InverseTransformPoint 1.5 -2 4 out 0 0 0"},
        {[&](Transform* x) { x->LookAt(v); }, "LookAt 1.5 -2 4 up 0 1 0"},
        {[&](Transform* x) { x->SetParent(x); }, "SetParent ZazavEngine.Transform 1"},
        {[&](Transform* x) { x->SetParent(nullptr, false); }, "SetParent <null> 0"},
    };
    for (const Case& c : cases)
    {
        Calls().clear();
        c.call(t);
        EXPECT_EQ(Join(Calls()), c.expected);
    }
    // A getter hands back what the binding wrote.
    Script().position = {9.0f, 8.0f, 7.0f};
    Vector3 p = t->get_position();
    EXPECT_EQ(p.x, 9.0f);
    EXPECT_EQ(p.z, 7.0f);
}

TEST_F(TransformTest, DirectionsAndEulerAnglesComeFromOneRotationRead)
{
    // A quarter turn about y: forward becomes +x.
    const float s = std::sqrt(0.5f);
    Script().rotations = {Quaternion{0.0f, s, 0.0f, s}};
    Vector3 forward = t->get_forward();
    EXPECT_NEAR(forward.x, 1.0f, 1e-6f);
    EXPECT_NEAR(forward.z, 0.0f, 1e-6f);
    EXPECT_EQ(Join(Calls()), "get_rotation");

    Calls().clear();
    t->set_eulerAngles(Vector3{0.0f, 90.0f, 0.0f});
    ASSERT_EQ(Calls().size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The components are left out because they come from rounded trigonometry; the zero angles
    // below give an exact identity that can be compared whole.
    EXPECT_EQ(Calls()[0].rfind("set_rotation ", 0), 0u) << Calls()[0];
    Calls().clear();
    t->set_localEulerAngles(Vector3{0.0f, 0.0f, 0.0f});
    EXPECT_EQ(Join(Calls()), "set_localRotation 0 0 0 1");
}

TEST_F(TransformTest, TranslateTreatsEverySpaceButWorldAsSelf)
{
    const Vector3 by{0.5f, 0.25f, -1.0f};
    t->Translate(by, Space::World);
    // The fake's position is 1 2 3, so adding 0.5 0.25 -1 gives 1.5 2.25 2.
    EXPECT_EQ(Join(Calls()), "INTERNAL_get_position in 0 0 0 | INTERNAL_set_position 1.5 2.25 2");
    // The fake answers TransformDirection with 10 20 30, and added to 1 2 3 this gives 11 22 33.
    // The same sum holds in both rounds because the fake's position does not follow the set calls.
    for (Space space : {Space::Self, static_cast<Space>(5)})
    {
        Calls().clear();
        t->Translate(by, space);
        EXPECT_EQ(Join(Calls()), "INTERNAL_get_position in 0 0 0 | TransformDirection 0.5 0.25 -1 out 0 0 0 | "
                                 "INTERNAL_set_position 11 22 33");
    }
    Calls().clear();
    // Three calls identify the Self path; the World path makes two.
    t->Translate(by); // default Self
    EXPECT_EQ(Calls().size(), 3u);
}

TEST_F(TransformTest, RotateByEulerAnglesInWorldSpaceReadsTheRotationThreeTimes)
{
    // Three different rotations are handed out to the successive reads, so the result reveals
    // which read was used in which place of the product.
    const Quaternion r1{0.0f, 0.0f, std::sin(0.1f), std::cos(0.1f)};
    const Quaternion r2{std::sin(0.2f), 0.0f, 0.0f, std::cos(0.2f)};
    const Quaternion r3{0.0f, std::sin(0.3f), 0.0f, std::cos(0.3f)};
    const Vector3 e{10.0f, 20.0f, 30.0f};
    const Quaternion q = Quaternion::Euler(e);
    // The first read is the left factor, the second is inverted and the third is on the right.
    // When all three reads give the same rotation r, the product reduces to q * r apart from
    // rounding, which is a turn about the world axes.
    const Quaternion expected = r1 * ((Quaternion::Inverse(r2) * q) * r3);
    // Another grouping gives another rotation, so the check sees the order.
    ASSERT_FALSE(SameBits(expected, ((r1 * Quaternion::Inverse(r2)) * q) * r3));

    // An unknown space falls on the World side here, whereas Translate treats the same value 5 as
    // Self.
    for (Space space : {Space::World, static_cast<Space>(5)})
    {
        // Set again in each round so that the reads start from r1.
        Script().rotations = {r1, r2, r3};
        Calls().clear();
        t->Rotate(e, space);
        // An ASSERT, because the lines below index into the log and would run past its end if
        // calls were missing.
        ASSERT_EQ(Calls().size(), 4u) << Join(Calls());
        EXPECT_EQ(Calls()[0], "get_rotation");
        EXPECT_EQ(Calls()[2], "get_rotation");
        // The %g format keeps six significant digits, so the comparison has that precision. The
        // longer text below needs at most 73 characters, so 96 bytes hold either one.
        char written[96];
        std::snprintf(written, sizeof written, "set_rotation %g %g %g %g", double(expected.x), double(expected.y),
                      double(expected.z), double(expected.w));
        EXPECT_EQ(Calls()[3], written);
    }

    // Self (the default): local rotation times q.
    Script().localRotation = r2;
    Calls().clear();
    t->Rotate(10.0f, 20.0f, 30.0f);
    // The turn is multiplied on the right, so it acts in the transform's own frame. A single read
    // of the local rotation is enough here.
    Quaternion local = r2 * q;
    char written[96];
    std::snprintf(written, sizeof written, "set_localRotation %g %g %g %g", double(local.x), double(local.y),
                  double(local.z), double(local.w));
    EXPECT_EQ(Join(Calls()), std::string("get_localRotation | ") + written);
}

TEST_F(TransformTest, RotateAboutAnAxisTurnsTheAxisOnlyInSelfSpace)
{
    const Vector3 axis{0.0f, 1.0f, 0.0f};
    t->Rotate(axis, 90.0f, Space::Self);
    char radians[32];
    // The binding takes radians. The product is computed in float before it is widened for
    // printing, so its rounding matches the logged value of about 1.5708.
    std::snprintf(radians, sizeof radians, "%g", double(90.0f * 0.017453292f));
    // The axis handed on is 10 20 30, the fake's answer to TransformDirection, and not the 0 1 0
    // that was passed in.
    EXPECT_EQ(Join(Calls()), std::string("TransformDirection 0 1 0 out 0 0 0 | RotateAroundInternal 10 20 30 ") +
                                 radians);
    for (Space space : {Space::World, static_cast<Space>(5)})
    {
        Calls().clear();
        t->Rotate(axis, 90.0f, space);
        EXPECT_EQ(Join(Calls()), std::string("RotateAroundInternal 0 1 0 ") + radians);
    }
}

TEST_F(TransformTest, ParentPropertyWarnsOnlyForExactlyARectTransformAndStillReparents)
{
    Transform* parent = Wrapper<Transform>();
    t->set_parent(parent);
    EXPECT_EQ(Join(Calls()), "set_parentInternal ZazavEngine.Transform");
    EXPECT_TRUE(engine_api_test::g_EngineLog.empty());

    auto* rect = Wrapper<RectTransform>();
    Calls().clear();
    rect->set_parent(parent);
    EXPECT_EQ(Join(Calls()), "set_parentInternal ZazavEngine.Transform");
    ASSERT_EQ(engine_api_test::g_EngineLog.size(), 1u);
    EXPECT_EQ(engine_api_test::g_EngineLog[0].type, 2); // warning
    // The warning is attached to the transform being moved, not to its new parent.
    EXPECT_EQ(engine_api_test::g_EngineLog[0].context, rect);

    engine_api_test::g_EngineLog.clear();
    // StretchedRect is a different class and draws no warning, so the check looks for
    // RectTransform itself and not for whatever can be cast to it.
    Wrapper<StretchedRect>()->set_parent(nullptr);
    EXPECT_TRUE(engine_api_test::g_EngineLog.empty());
}

TEST_F(TransformTest, ChildEnumeratorAsksTheCountAtEveryStepAndTakesNoSnapshot)
{
    Transform* a = Wrapper<Transform>();
    Transform* b = Wrapper<Transform>();
    Transform* c = Wrapper<Transform>();
    auto* e = t->GetEnumerator();
    EXPECT_EQ(e->outer, t);
    // The index starts before the first child, so MoveNext has to succeed once before Current
    // refers to one.
    EXPECT_EQ(e->currentIndex, -1);

    // No children: no step.
    EXPECT_FALSE(e->MoveNext());
    EXPECT_EQ(Join(Calls()), "get_childCount");

    // Reparenting the current child shifts the rest down: one is skipped.
    Script().children = {a, b, c};
    e->Reset();
    std::vector<script::Object*> seen;
    int counts = 0;
    Calls().clear();
    // At index 0 the loop sees a and removes it, leaving b and c. Index 1 is then c, so b is never
    // seen, and index 2 reaches the new count of 2 and ends the loop. That makes three count
    // reads.
    while (e->MoveNext())
    {
        script::Object* child = e->get_Current();
        seen.push_back(child);
        if (child == a)
            Script().children.erase(Script().children.begin());
    }
    for (const std::string& line : Calls())
        counts += line == "get_childCount";
    EXPECT_EQ(seen, (std::vector<script::Object*>{a, c}));
    EXPECT_EQ(counts, 3); // every MoveNext, the last one too

    // Current is fetched anew on each read; Reset starts at child 0 again.
    e->Reset();
    ASSERT_TRUE(e->MoveNext());
    Calls().clear();
    // The list is now b and c, so child 0 is b. The two reads log two GetChild calls, since the
    // enumerator does not keep the child.
    EXPECT_EQ(e->get_Current(), b);
    EXPECT_EQ(e->get_Current(), b);
    EXPECT_EQ(Join(Calls()), "GetChild 0 | GetChild 0");

    // A null outer raises the null-reference error.
    auto* orphan = Transform::Enumerator::New(nullptr);
    EXPECT_EQ(engine_api_test::ClassNameOf(engine_api_test::Raised([&] { orphan->MoveNext(); })),
              "System.NullReferenceException");
}

TEST_F(TransformTest, ValueAccessorsAllocateNoManagedObject)
{
    // One touch must exist, or GetTouch(0) below would raise an exception instead of returning a
    // value.
    Script().touchCount = 1;
    size_t before = script::GCObjectCount();
    // The loop repeats the calls so that even one object created per round would show as a
    // difference of about 100 in the count.
    for (int i = 0; i < 100; ++i)
    {
        t->set_position(t->get_position());
        t->set_localRotation(t->get_localRotation());
        t->get_forward();
        t->TransformPoint(Vector3{1.0f, 0.0f, 0.0f});
        ZazavEngine::Input::get_mousePosition();
        ZazavEngine::Input::GetTouch(0);
    }
    EXPECT_EQ(script::GCObjectCount(), before);
}
