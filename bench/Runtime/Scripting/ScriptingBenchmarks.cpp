// The scripting layer's hot paths against baselines in the same binary:
// - a Transform-style value getter called the way managed code calls it
//   (its binding slot, ManagedObjectToNative, the engine call, every field
//   written through the out address), against the direct engine call
//   Transform::GetPosition; and ManagedObjectToNative alone against reading
//   the pointer from the object;
// - ScriptingStringToUTF8 of 100 and 1,000 UTF-16 units (stack buffer and
//   temporary heap block), against a plain conversion into a std::string.

#include <benchmark/benchmark.h>

#include <string>

#include "Runtime/Math/Vector3.h"
#include "Runtime/Scripting/BindingFrame.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingManagerAccess.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Transform/Transform.h"
#include "engine-api/EngineApi.h"
#include "engine-api/Object.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// The slot passes the address of one of these and the native function fills it as a Vector3f, so
// the three floats must keep the order and size that Vector3f has.
struct ManagedVector3
{
    float x, y, z;
};

// The managed side, shaped as engine-api's Transform will be.
class BenchTransform : public ZazavEngine::Object
{
public:
// The text before the parameter list is the name World passes to ScriptingAddInternalCall. The two
// strings must stay in step, because nothing at compile time ties the slot to its native function.
#define ZZ_BENCH_TRANSFORM_CALLS(ICALL)                                                                                \
    ICALL(s_INTERNAL_get_position, "Bench.Transform::INTERNAL_get_position(Bench.Vector3&)",                           \
          void(BenchTransform*, ManagedVector3*))
    ZZ_INTERNAL_CALLS(ZZ_BENCH_TRANSFORM_CALLS)

    ManagedVector3 get_position()
    {
        // The local is the storage the native side writes into: its address goes through the slot,
        // and the filled struct is then returned by value.
        ManagedVector3 value{};
        s_INTERNAL_get_position(this, &value);
        return value;
    }
};

// The native side, written as a bindings file writes it.
void Transform_INTERNAL_get_position(ScriptingObjectPtr self, Vector3f* out)
{
    *out = ManagedObjectToNative<Transform>(self)->GetPosition();
}

// World hands this to AddImageRegistrar for Bench.dll, and both types must be described here
// before a class can be looked up by name in that image.
void RegisterBenchImage(script::ImageBuilder& b)
{
    // Its classes derive from the engine image's: that image opens first.
    script::AssemblyOpen(script::DomainGet(), "ZazavEngine.dll");
    // Each field name is bound to a member pointer, so a field added to ManagedVector3 needs its
    // own line here.
    b.ValueType<ManagedVector3>("Bench", "Vector3")
        .Field("x", &ManagedVector3::x)
        .Field("y", &ManagedVector3::y)
        .Field("z", &ManagedVector3::z);
    b.Class<BenchTransform>("Bench", "Transform").Parent<ZazavEngine::Object>();
}

// World fills this and the index below once the image is open. Until then ClassForTypeIndex
// returns null for every index, even for 0, which matches the initial index but finds a null
// class.
ScriptingClassPtr g_TransformClass = nullptr;
uint32_t g_TransformTypeIndex = 0;
ScriptingClassPtr ClassForTypeIndex(uint32_t index)
{
    return index == g_TransformTypeIndex ? g_TransformClass : nullptr;
}
// SetScriptingManagerAccess receives the address of this table, so it lives at namespace scope and
// stays valid until the destructor of World sets the access back to null.
const ScriptingManagerAccess kAccess = {&ClassForTypeIndex, nullptr};

struct World
{
    // The order matters: Transform is registered between the begin and finish of the object world,
    // the image registrars and the internal call are added before the runtime starts, and the
    // class lookup follows the opening of Bench.dll.
    World()
    {
        BeginTestObjectWorld();
        Transform::RegisterClass();
        FinishTestObjectWorld();
        engine_api::AddEngineApiImageRegistrar();
        script::AddImageRegistrar("Bench.dll", &RegisterBenchImage);
        ScriptingAddInternalCall("Bench.Transform::INTERNAL_get_position", &Transform_INTERNAL_get_position);
        const char* argv[] = {""};
        InitializeScriptingRuntime("Managed", "Managed", 1, argv);
        script::Image* image = script::AssemblyOpen(script::DomainGet(), "Bench.dll");
        g_TransformClass = script::ClassFromName(image, "Bench", "Transform");
        g_TransformTypeIndex = TypeOf<Transform>()->typeIndex;
        // Installed only after both globals are set, so a lookup made through the table finds the
        // class for Transform's type index.
        SetScriptingManagerAccess(&kAccess);

        GameObject* parent = MakeTestGameObject("parent");
        GameObject* child = MakeTestGameObject("child", parent);
        parent->GetTransform()->SetPosition(Vector3f(1, 2, 3));
        // The measured transform sits under a parent, so its position has to combine two levels.
        // With an unrotated, unscaled parent at (1, 2, 3) the result is (1.5, 1, 5).
        child->GetTransform()->SetLocalPosition(Vector3f(0.5f, -1, 2));
        transform = child->GetTransform();
        // The downcast relies on the wrapper being of the class registered for BenchTransform,
        // which is the one ClassForTypeIndex gives for this type.
        wrapper = static_cast<BenchTransform*>(ScriptingWrapperFor(transform));
    }
    // Teardown runs roughly backwards: the objects go while the scripting runtime is still up,
    // then the access table is withdrawn, then the runtime ends, and the object world closes last.
    ~World()
    {
        DestroyRootHierarchies();
        DestroyAllTestObjects();
        SetScriptingManagerAccess(nullptr);
        CleanupScriptingRuntime();
        EndTestObjectWorld();
    }
    Transform* transform = nullptr;
    BenchTransform* wrapper = nullptr;
};

// The world is built on the first call and shared by the benchmarks here. They call this before
// their timing loops, so the setup is not measured.
World& GetWorld()
{
    static World world;
    return world;
}

void BM_TransformGetPosition_Direct(benchmark::State& state)
{
    Transform* t = GetWorld().transform;
    for (auto _ : state)
    {
        // Makes the pointer opaque to the compiler on each pass, so the call cannot be computed
        // once and moved out of the loop. The same step in the other loops keeps the comparison
        // even.
        benchmark::DoNotOptimize(t);
        Vector3f p = t->GetPosition();
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_TransformGetPosition_Direct);

void BM_TransformGetPosition_ThroughSlot(benchmark::State& state)
{
    BenchTransform* w = GetWorld().wrapper;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(w);
        ManagedVector3 p = w->get_position();
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_TransformGetPosition_ThroughSlot);

void BM_ReadNativePointer_Baseline(benchmark::State& state)
{
    BenchTransform* w = GetWorld().wrapper;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(w);
        // A single member load is the least work that yields the native pointer; what
        // BM_ManagedObjectToNative takes beyond it is the cost of the conversion.
        void* p = w->m_NativePtr;
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_ReadNativePointer_Baseline);

void BM_ManagedObjectToNative(benchmark::State& state)
{
    ScriptingObjectPtr w = GetWorld().wrapper;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(w);
        Transform* t = ManagedObjectToNative<Transform>(w);
        benchmark::DoNotOptimize(t);
    }
}
BENCHMARK(BM_ManagedObjectToNative);

// Every seventh unit, starting with the first, is a character that takes two bytes in UTF-8, and
// the rest are one-byte letters. 100 units hold 15 such characters and give 115 bytes; 1,000 units
// hold 143 and give 1,143.
ScriptingStringPtr MixedString(int units)
{
    std::u16string text;
    for (int i = 0; i < units; ++i)
        text += (i % 7 == 0) ? u'\u00e9' : char16_t(u'a' + i % 26);
    return script::StringNewUTF16(text.data(), int32_t(text.size()));
}

void BM_StringToUTF8_Plain(benchmark::State& state)
{
    // Called for its side effect: the runtime must be running before MixedString creates a managed
    // string.
    GetWorld();
    ScriptingStringPtr s = MixedString(int(state.range(0)));
    for (auto _ : state)
    {
        std::string out;
        // Four bytes per unit is more than UTF-8 can need for a UTF-16 unit, so the conversion
        // cannot run past the buffer. The second resize cuts it to the count returned, for example
        // from 400 to 115.
        out.resize(4 * size_t(s->Length()));
        out.resize(script::UTF16ToUTF8(s->Chars(), s->Length(), out.data()));
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_StringToUTF8_Plain)->Arg(100)->Arg(1000);

void BM_ScriptingStringToUTF8(benchmark::State& state)
{
    GetWorld();
    ScriptingStringPtr s = MixedString(int(state.range(0)));
    for (auto _ : state)
    {
        // The result is created and destroyed inside the loop, so its allocation and release are
        // timed, as they are for the std::string in the plain version.
        CoreString out = ScriptingStringToUTF8(s);
        benchmark::DoNotOptimize(out.c_str());
    }
}
BENCHMARK(BM_ScriptingStringToUTF8)->Arg(100)->Arg(1000);
} // namespace
