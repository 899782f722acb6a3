// The managed Gradient and AnimationCurve over their real bindings, and the
// maths wrappers over the real maths bindings. Binding slots resolve once per
// process, so these live apart from the suites that use the fake bindings.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>

#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "engine-api/EngineApi.h"
#include "engine-api/MathTypes.h"
#include "engine-api/ValueTypes.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "tests/support/objects/TestObjectWorld.h"

using ManagedCurve = ZazavEngine::AnimationCurve;
using ZazavEngine::Matrix4x4;
using ZazavEngine::Quaternion;
using ZazavEngine::Vector3;
using MKey = ZazavEngine::Keyframe;

namespace
{
// Copies the text into a std::string and then releases the C buffer, which the caller of
// StringToCString owns and must hand to std::free. A null buffer becomes "<null>", because
// building a std::string from a null pointer is undefined; freeing null is harmless.
std::string Utf8(script::String* s)
{
    char* c = script::StringToCString(s);
    std::string out = c != nullptr ? c : "<null>";
    std::free(c);
    return out;
}
// Gives the name with its namespace, such as "System.IndexOutOfRangeException", since it goes
// through the type and not the class name. The returned buffer is owned here and freed in the same
// way as in Utf8.
std::string ClassOfException(script::Object* e)
{
    char* text = script::TypeGetName(script::ClassGetType(script::ObjectGetClass(e)));
    std::string s = text != nullptr ? text : "<null>";
    std::free(text);
    return s;
}
// Turns a throw into a value: the managed exception object when f raises, null when f returns
// normally. Callers assert that the result is not null before they read its class or message. A
// C++ exception of another type is not caught and fails the test through gtest.
template <class F> script::Object* RaisedBy(F&& f)
{
    try
    {
        f();
    }
    catch (const script::ManagedException& e)
    {
        return e.object;
    }
    return nullptr;
}

// The runtime with the engine image and a scripting manager that loaded it,
// so that the common managed classes (the keyframe element class) resolve.
class HandleBindingsTest : public testing::Test
{
protected:
    // Order matters. Native classes are registered between the begin and finish calls of the test
    // world, the engine image registrar is added before the runtime starts, and the manager is
    // created last, because its AfterLoad needs a running runtime to load the named assembly.
    void SetUp() override
    {
        BeginTestObjectWorld();
        NamedObject::RegisterClass();
        GameManager::RegisterClass();
        RegisterScriptingEngineClasses();
        FinishTestObjectWorld();
        ClearManagerContext();
        // SetUp runs before each test, but the registrar must go in once per process, so a
        // once_flag guards it.
        static std::once_flag once;
        std::call_once(once, [] { engine_api::AddEngineApiImageRegistrar(); });
        const char* argv[] = {""};
        // A fatal failure here leaves SetUp early with manager still null. gtest then skips the
        // test body but still runs TearDown.
        ASSERT_TRUE(InitializeScriptingRuntime("/tmp/Data/Managed", "/tmp/Data/Managed", 1, argv));
        manager = NewTestObject<MonoManager>();
        manager->m_AssemblyNames = {CoreString("ZazavEngine.dll")};
        manager->AfterLoad(0);
    }
    // Undoes SetUp in reverse: objects go while the runtime is still up, then the runtime, then
    // the world. The manager is one of the test objects, so its pointer is only cleared, not
    // deleted.
    void TearDown() override
    {
        DestroyAllTestObjects();
        manager = nullptr;
        CleanupScriptingRuntime();
        EndTestObjectWorld();
    }

    // Allocation and construction are separate steps: ObjectNew gives an object whose constructor
    // has not run. A constructor's exception comes back through the out parameter and is recorded
    // as a non-fatal failure, so the object is returned even then.
    template <class T> T* New()
    {
        script::Object* exception = nullptr;
        script::Object* o = script::ObjectNew(script::ClassOf<T>());
        script::ObjectRunConstructor(o, &exception);
        EXPECT_EQ(exception, nullptr);
        return static_cast<T*>(o);
    }
    ManagedCurve* NewCurve() { return New<ManagedCurve>(); }
    // Builds a curve through its key-array constructor, called directly in place of the
    // parameterless one that New would run. The keys are copied into the managed array as raw
    // bytes, which requires that Keyframe be trivially copyable and that array elements lie side
    // by side with the same size.
    ManagedCurve* CurveOf(std::initializer_list<MKey> keys)
    {
        script::Array* array = script::ArrayNew(script::ClassOf<MKey>(), int64_t(keys.size()));
        std::memcpy(array->Data(), keys.begin(), keys.size() * sizeof(MKey));
        auto* curve = static_cast<ManagedCurve*>(script::ObjectNew(script::ClassOf<ManagedCurve>()));
        curve->ConstructWithKeys(script::ArrayOf<MKey>(array));
        return curve;
    }

    MonoManager* manager = nullptr;
};
} // namespace

TEST_F(HandleBindingsTest, CurveKeysAreSortedAndCleaned)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The times go in as 2, 0, 1 and must come out as 0, 1, 2. The values move with their times,
    // so the last key read back holds 20.
    ManagedCurve* c = CurveOf({{2, 20, 0, 0}, {0, 0, 0, 0}, {1, 10, 0, 0}});
    ASSERT_EQ(c->get_length(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(c->GetKey_Internal(i).m_Time, float(i));
    script::ArrayOf<MKey> keys = c->get_keys();
    ASSERT_EQ(keys.Length(), 3);
    EXPECT_EQ(keys.Data()[2].m_Value, 20.0f);

    // One key has a NaN value and one an infinite time. Both are dropped, which leaves the keys at
    // times 0 and 2.
    ManagedCurve* dropped = CurveOf({{0, 1, 0, 0}, {1, nan, 0, 0}, {inf, 3, 0, 0}, {2, 2, 0, 0}});
    EXPECT_EQ(dropped->get_length(), 2);

    // The native curve starts clamped both ways with rotation order 4.
    const auto* native = static_cast<const ::AnimationCurve*>(c->m_Ptr);
    EXPECT_EQ(native->preInfinity, 2);
    EXPECT_EQ(native->postInfinity, 2);
    EXPECT_EQ(native->rotationOrder, 4);
}

TEST_F(HandleBindingsTest, CurveEvaluationAndErrors)
{
    // A curve without keys evaluates to 0, and its key array is an empty array, not null.
    auto* empty = NewCurve();
    EXPECT_EQ(empty->Evaluate(0.3f), 0.0f);
    EXPECT_EQ(empty->get_length(), 0);
    script::ArrayOf<MKey> none = empty->get_keys();
    ASSERT_TRUE(bool(none));
    EXPECT_EQ(none.Length(), 0);

    // With a single key the curve is constant: times before, at and after 0.5 all give 7.
    ManagedCurve* one = CurveOf({{0.5f, 7.0f, 0, 0}});
    for (float t : {-3.0f, 0.5f, 9.0f})
        EXPECT_EQ(one->Evaluate(t), 7.0f) << t;

    // Index 1 is one past the end of a curve with one key.
    script::Object* e = RaisedBy([&] { one->GetKey_Internal(1); });
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(ClassOfException(e), "System.IndexOutOfRangeException");
    EXPECT_EQ(Utf8(script::ExceptionGetMessage(e)), "GetKey");

    // Without a native curve: a negative index is reported before the missing curve.
    one->Finalize();
    EXPECT_EQ(one->m_Ptr, nullptr);
    e = RaisedBy([&] { one->GetKey_Internal(-1); });
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(ClassOfException(e), "System.IndexOutOfRangeException");
    EXPECT_EQ(Utf8(script::ExceptionGetMessage(e)), "GetKey");
    // The unary plus turns each captureless lambda into a plain function pointer. Without it the
    // four would have different types and could not share one initializer list. GetKey_Internal
    // gets index 0 here, which passes the negative check and so reaches the missing curve.
    for (auto call : {+[](ManagedCurve* c) { c->Evaluate(0.0f); }, +[](ManagedCurve* c) { c->get_length(); },
                      +[](ManagedCurve* c) { c->get_keys(); }, +[](ManagedCurve* c) { c->GetKey_Internal(0); }})
    {
        e = RaisedBy([&] { call(one); });
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(ClassOfException(e), "System.NullReferenceException");
        EXPECT_EQ(Utf8(script::ExceptionGetMessage(e)), "GetRef");
    }
}

TEST_F(HandleBindingsTest, GradientOwnsANativeOpaqueWhiteGradient)
{
    auto* g = New<ZazavEngine::Gradient>();
    ASSERT_NE(g->m_Ptr, nullptr);
    const ::Gradient& native = *static_cast<const ::Gradient*>(g->m_Ptr);
    // Opaque white has all bits set in each of its four channels, so this comparison does not
    // depend on the channel order.
    EXPECT_EQ(native.EvaluateRGBA32(0.5f), 0xFFFFFFFFu);
    EXPECT_EQ(native.numColorKeys, 2);
    EXPECT_EQ(native.alphaTimes[1], 65535);
    // The finalizer frees the record and clears the handle; a second run does nothing.
    g->Finalize();
    EXPECT_EQ(g->m_Ptr, nullptr);
    g->Finalize();
}

TEST_F(HandleBindingsTest, MathWrappersReachTheRealBindings)
{
    // The axis has length 2 and must be normalised first. A turn of 90 degrees uses the half angle
    // of 45, so y is sin(45) = 0.7071; an axis used as given would double it.
    const Quaternion q = Quaternion::AngleAxis(90.0f, Vector3{0, 2, 0});
    EXPECT_NEAR(q.y, std::sin(3.1415927f / 4.0f), 1e-6f);
    EXPECT_NEAR(q.w, std::cos(3.1415927f / 4.0f), 1e-6f);
    // Inverse is the conjugate: w stays 2, where a division by the squared length 4 would give
    // 0.5.
    const Quaternion inv = Quaternion::Inverse(Quaternion{0, 0, 0, 2});
    EXPECT_EQ(inv.w, 2.0f);
    const Quaternion a{0.1f, 0.7f, -0.1f, 0.7f};
    // The second argument is a negated, which is the same rotation. A plain blend at 0.5 would
    // cancel to zero, so a positive w shows that one side's sign was flipped before blending.
    const Quaternion l = Quaternion::Lerp(a, Quaternion{-a.x, -a.y, -a.z, -a.w}, 0.5f);
    EXPECT_GT(l.w, 0.0f);
    const Matrix4x4 zero{};
    // A singular matrix gives a zero matrix. The comparison is by bytes, so even a negative zero
    // would fail it.
    const Matrix4x4 zi = Matrix4x4::Inverse(zero);
    EXPECT_EQ(std::memcmp(&zi, &zero, sizeof zero), 0);
    EXPECT_EQ(ZazavEngine::LayerMask::NameToLayer(script::StringNew("")), -1);
}
