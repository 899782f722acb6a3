// Reading script fields through their command lists against hand-written
// transfers: 10,000 script objects of eight primitive fields against the
// same eight fields of a C++ struct through the stream reader's own
// Transfer; a 10,000-element Vector3 array field read again and again
// (counting managed allocations after the first read: none) against a
// memcpy of its bytes.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/MonoScriptCache.h"
#include "Runtime/Scripting/ScriptFieldSerialization.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "engine-api/EngineApi.h"
#include "platform/scriptruntime/ScriptRuntime.h"
#include "tests/Runtime/Scripting/Fields/ScriptFieldTestClasses.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// Times how fast serialised bytes land in script objects, against native code handling the same
// bytes. One World, built on first use and shared by the benchmarks here, registers classes,
// starts the scripting runtime, makes the script objects and writes two byte streams. Each read
// pass then starts a fresh StreamReadTransfer at offset 0 of a stream and runs through it. The
// World writes raw values with no names or padding, so readers must take fields in exactly the
// order in which they were written.
constexpr int kObjects = 10000;

void Append(dynamic_array<uint8_t>& out, const void* data, size_t size)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i)
        out.push_back(p[i]);
}
constexpr int kPoints = 10000;

struct EightFieldsNative
{
    int32_t a, b, c, d;
    float e, f, g, h;
    // The calls must keep this order, four ints and then four floats, because the World writes
    // each record that way. Swapping d and e would put the bits of a float into an int.
    template <class TransferFunction> void Transfer(TransferFunction& t)
    {
        t.Transfer(a, "a");
        t.Transfer(b, "b");
        t.Transfer(c, "c");
        t.Transfer(d, "d");
        t.Transfer(e, "e");
        t.Transfer(f, "f");
        t.Transfer(g, "g");
        t.Transfer(h, "h");
    }
};

struct World
{
    World()
    {
        // The order matters: native classes register between the Begin and Finish calls, image
        // registrars are added before the runtime starts, and the assembly names are set before
        // AfterLoad. The class lookups below come last because they need the loaded images.
        BeginTestObjectWorld();
        NamedObject::RegisterClass();
        GameManager::RegisterClass();
        Behaviour::RegisterClass();
        RegisterScriptingEngineClasses();
        RegisterScriptComponentClasses();
        FinishTestObjectWorld();
        ClearManagerContext();
        engine_api::AddEngineApiImageRegistrar();
        sf_test::RegisterScriptFieldTestImage();
        const char* argv[] = {""};
        InitializeScriptingRuntime("Managed", "Managed", 1, argv);
        MonoManager* manager = NewTestObject<MonoManager>();
        manager->m_AssemblyNames = {CoreString("ZazavEngine.dll"), CoreString("ScriptFieldTest.dll")};
        manager->AfterLoad(0);
        RebuildCommonScriptingClasses();
        eight = GetScriptingClassByName("ScriptFieldTest.dll", "FieldTest", "EightFields");
        cloud = GetScriptingClassByName("ScriptFieldTest.dll", "FieldTest", "PointCloud");
        // Both caches are made here and kept, so the timed loops pay only for running the field
        // commands, not for building them.
        eightCache = GetOrCreateScriptCache(eight, nullptr, 0);
        cloudCache = GetOrCreateScriptCache(cloud, nullptr, 0);
        for (int i = 0; i < kObjects; ++i)
            objects.push_back(ScriptingObjectNewAndConstruct(eight));
        objectRoots = script::ArrayOf<script::Object*>::New(kObjects); // keeps them from the collector
        for (int i = 0; i < kObjects; ++i)
            objectRoots[i] = objects[size_t(i)];
        // The handle holds the array and the array holds the objects, so one handle covers all
        // 10,000. The raw pointers in the objects vector stay usable only while this chain stands.
        handle = ScriptingGCHandleNew(reinterpret_cast<ScriptingObjectPtr>(objectRoots.Get()));
        for (int i = 0; i < kObjects; ++i)
        {
            // One record is 32 bytes: object 3 gets the ints 3, 4, 5, 6 and the floats 3.0, 0.5,
            // 0.25, 2.0. The whole stream is 10,000 x 32 = 320,000 bytes.
            int32_t ints[4] = {i, i + 1, i + 2, i + 3};
            float floats[4] = {float(i), 0.5f, 0.25f, 2.0f};
            Append(eightBytes, ints, 16);
            Append(eightBytes, floats, 16);
        }
        // An array field starts with its element count, followed by the elements. Here that is 4
        // bytes plus 30,000 floats, 120,004 bytes in all, and point k holds (3k, 3k + 1, 3k + 2).
        int32_t count = kPoints;
        Append(pointBytes, &count, 4);
        for (int i = 0; i < kPoints * 3; ++i)
        {
            float v = float(i);
            Append(pointBytes, &v, 4);
        }
        pointCloud = ScriptingObjectNewAndConstruct(cloud);
        cloudHandle = ScriptingGCHandleNew(pointCloud);
    }

    ScriptingClassPtr eight = nullptr, cloud = nullptr;
    MonoScriptCache* eightCache = nullptr;
    MonoScriptCache* cloudCache = nullptr;
    std::vector<ScriptingObjectPtr> objects;
    script::ArrayOf<script::Object*> objectRoots;
    ScriptingGCHandle handle = kScriptingGCHandleNone, cloudHandle = kScriptingGCHandleNone;
    dynamic_array<uint8_t> eightBytes{kMemTempAlloc};
    dynamic_array<uint8_t> pointBytes{kMemTempAlloc};
    ScriptingObjectPtr pointCloud = nullptr;
};

// The static is built by whichever benchmark runs first. Callers fetch it before their timing
// loop, so the set-up is never measured.
World& GetWorld()
{
    static World world;
    return world;
}

void BM_ReadEightFieldsThroughCommands(benchmark::State& state)
{
    World& w = GetWorld();
    MemoryCacheReader source(w.eightBytes);
    for (auto _ : state)
    {
        // A new reader for each pass rewinds to offset 0; the source over the bytes is made once,
        // outside the loop.
        StreamReadTransfer reader;
        reader.GetCachedReader().InitRead(source, 0, w.eightBytes.size());
        for (ScriptingObjectPtr o : w.objects)
            TransferScriptFields(reader, o, w.eight, w.eightCache);
        reader.GetCachedReader().End();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_ReadEightFieldsThroughCommands);

void BM_ReadEightFieldsHandWritten(benchmark::State& state)
{
    World& w = GetWorld();
    MemoryCacheReader source(w.eightBytes);
    // Allocated once and overwritten by every pass, as the script objects are, so neither side
    // times allocation.
    std::vector<EightFieldsNative> natives(kObjects);
    for (auto _ : state)
    {
        StreamReadTransfer reader;
        reader.GetCachedReader().InitRead(source, 0, w.eightBytes.size());
        for (EightFieldsNative& n : natives)
            n.Transfer(reader);
        reader.GetCachedReader().End();
        benchmark::DoNotOptimize(natives.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_ReadEightFieldsHandWritten);

void BM_ReadVector3ArrayField(benchmark::State& state)
{
    World& w = GetWorld();
    MemoryCacheReader source(w.pointBytes);
    // The warm-up and the timed loop share this body, so what is measured is exactly the read that
    // was warmed up.
    auto readOnce = [&]
    {
        StreamReadTransfer reader;
        reader.GetCachedReader().InitRead(source, 0, w.pointBytes.size());
        TransferScriptFields(reader, w.pointCloud, w.cloud, w.cloudCache);
        reader.GetCachedReader().End();
    };
    readOnce(); // the first read makes the array
    // Taken after the warm-up read, so the array made by that read is not counted against the
    // loop.
    size_t objectsBefore = script::GCObjectCount();
    size_t heapBefore = script::GCUsedHeapSize();
    for (auto _ : state)
    {
        readOnce();
        benchmark::ClobberMemory();
    }
    // These are totals over the whole loop, not per iteration: a single stray allocation in any
    // pass would show up here.
    state.counters["managed_objects_made"] = double(script::GCObjectCount() - objectsBefore);
    state.counters["managed_bytes_made"] = double(script::GCUsedHeapSize() - heapBefore);
    // The size includes the 4-byte count. The memcpy benchmark uses the same figure, so the two
    // rates compare directly.
    state.SetBytesProcessed(state.iterations() * int64_t(w.pointBytes.size()));
}
BENCHMARK(BM_ReadVector3ArrayField);

void BM_MemcpyVector3Bytes(benchmark::State& state)
{
    World& w = GetWorld();
    std::vector<uint8_t> destination(w.pointBytes.size());
    for (auto _ : state)
    {
        std::memcpy(destination.data(), w.pointBytes.data(), w.pointBytes.size());
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(w.pointBytes.size()));
}
BENCHMARK(BM_MemcpyVector3Bytes);
} // namespace
