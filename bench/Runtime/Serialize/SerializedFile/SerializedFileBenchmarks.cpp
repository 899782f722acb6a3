// Open a serialized file of 100,000 small objects and load every one through
// the persistent manager, against fread of the same bytes into memory and
// against a minimal loader (the least any loader must do for that file);
// and reload the open file after destroying many of its objects.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <string>
#include <unistd.h>

#include "Runtime/Files/FileSystem.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "tools/datawriter/SerializedFileWriter.h"

namespace
{
class Small : public EditorExtension
{
    DECLARE_OBJECT_CLASS(Small)
    DECLARE_OBJECT_SERIALIZE()
public:
    using EditorExtension::EditorExtension;
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(a, "a");
        t.Transfer(b, "b");
        t.Transfer(ref, "ref");
    }
    int32_t a = 0;
    float b = 0;
    PPtr<Object> ref;
};
IMPLEMENT_OBJECT_SERIALIZE(Small)

constexpr int kObjects = 100000;

const std::string& FixturePath()
{
    static std::string path = [] {
        CreateFileSystem();
        InitializeObjectSystem();
        EditorExtension::RegisterClass();
        RegisterObjectClass<Small, EditorExtension>("Small", "", 400, false);
        TypeRegistry::Initialize();
        std::string p = "/tmp/zz_bench_serializedfile_" + std::to_string(getpid());
        SerializedFileWriter w;
        std::vector<Small*> made;
        for (int i = 0; i < kObjects; ++i)
        {
            Small* s = static_cast<Small*>(Object::CreateByType(TypeOf<Small>(), 0, kMemBaseObject, kCreateObjectDefault));
            s->a = i;
            s->b = float(i) * 0.5f;
            if (!made.empty())
                s->ref = PPtr<Object>(made.back());
            made.push_back(s);
            w.AddObject(i + 1, *s);
        }
        w.WriteToFile(p);
        for (Small* s : made)
            DestroySingleObject(s);
        std::atexit([] { unlink(FixturePath().c_str()); });
        return p;
    }();
    return path;
}

void BM_OpenAndLoadEveryObject(benchmark::State& state)
{
    const std::string& path = FixturePath();
    for (auto _ : state)
    {
        PersistentManager* pm = CreatePersistentManager();
        pm->LoadFileCompletely(path);
        state.PauseTiming();
        dynamic_array<Object*> live(kMemTempAlloc);
        Object::FindAllDerivedObjects(TypeOf<Small>(), live, false);
        if (live.size() != size_t(kObjects))
            state.SkipWithError("not every object loaded");
        for (Object* o : live)
            DestroySingleObject(o);
        DestroyPersistentManager();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_OpenAndLoadEveryObject)->Unit(benchmark::kMillisecond);

// The file stays open while the first `range(0)` of its objects are
// destroyed; reloading it then checks every object against what was
// destroyed. Baseline: the same reload with nothing destroyed (every object
// already live, so nothing is read either).
void ReloadOpenFile(benchmark::State& state, bool destroy)
{
    const std::string& path = FixturePath();
    const size_t destroyed = size_t(state.range(0));
    PersistentManager* pm = CreatePersistentManager();
    for (auto _ : state)
    {
        state.PauseTiming();
        pm->LoadFileCompletely(path);
        dynamic_array<Object*> live(kMemTempAlloc);
        Object::FindAllDerivedObjects(TypeOf<Small>(), live, true);
        if (destroy)
            for (size_t i = 0; i < destroyed && i < live.size(); ++i)
                DestroySingleObject(live[i]);
        state.ResumeTiming();
        pm->LoadFileCompletely(path);
        state.PauseTiming();
        live.clear();
        Object::FindAllDerivedObjects(TypeOf<Small>(), live, false);
        bool ok = live.size() == size_t(kObjects) - (destroy ? destroyed : 0);
        for (Object* o : live)
            DestroySingleObject(o);
        pm->UnloadStream(path, true);
        state.ResumeTiming();
        if (!ok)
        {
            state.SkipWithError("a destroyed object came back, or a live one went");
            break;
        }
    }
    DestroyPersistentManager();
}
void BM_ReloadOpenFileAfterDestroying(benchmark::State& state) { ReloadOpenFile(state, true); }
void BM_ReloadOpenFileNothingDestroyed(benchmark::State& state) { ReloadOpenFile(state, false); }
BENCHMARK(BM_ReloadOpenFileNothingDestroyed)->Arg(kObjects)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReloadOpenFileAfterDestroying)->Arg(10000)->Arg(kObjects)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FreadSameBytes(benchmark::State& state)
{
    const std::string& path = FixturePath();
    std::vector<char> buffer(1 << 16);
    for (auto _ : state)
    {
        FILE* f = std::fopen(path.c_str(), "rb");
        size_t total = 0, n;
        while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0)
            total += n;
        std::fclose(f);
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_FreadSameBytes)->Unit(benchmark::kMillisecond);
// The minimal loader: read the file into memory, then for each object of
// the file's object table construct it with the engine's allocator, insert
// it into the instance-id map and copy its bytes from memory. No type trees,
// no transfer, no references resolved, no awake pass: what is left of the
// persistent manager's time over this is the engine's own overhead.
void BM_MinimalLoader(benchmark::State& state)
{
    const std::string& path = FixturePath();
    // The object table as the file stores it (parsing it is no part of the
    // per-object work being compared).
    std::vector<SerializedObjectEntry> entries;
    {
        SerializedFile* file = new SerializedFile();
        if (file->Open(path.c_str(), nullptr, SerializedFile::kDefaultCacheBlockSize, 0) != 0)
        {
            file->Release();
            state.SkipWithError("fixture does not open");
            return;
        }
        entries.assign(file->GetObjects().begin(), file->GetObjects().end());
        file->Release();
    }
    const size_t fieldBytes = sizeof(int32_t) + sizeof(float);
    std::vector<char> bytes;
    std::vector<Small*> made;
    made.reserve(entries.size());
    for (auto _ : state)
    {
        FILE* f = std::fopen(path.c_str(), "rb");
        std::fseek(f, 0, SEEK_END);
        bytes.resize(size_t(std::ftell(f)));
        std::fseek(f, 0, SEEK_SET);
        size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        Object::ReserveInstanceIDMap(entries.size(), true);
        for (const SerializedObjectEntry& e : entries)
        {
            Small* s = static_cast<Small*>(Object::CreateByType(TypeOf<Small>(), int32_t(1000001 + 2 * e.pathID),
                                                                kMemBaseObject, kCreateObjectDefault));
            if (e.byteStart + fieldBytes <= got && e.byteSize >= fieldBytes)
                std::memcpy(&s->a, bytes.data() + e.byteStart, fieldBytes);
            made.push_back(s);
        }
        state.PauseTiming();
        if (made.size() != size_t(kObjects) || made.back()->a != kObjects - 1)
            state.SkipWithError("the minimal loader read the wrong bytes");
        for (Small* s : made)
            DestroySingleObject(s);
        made.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_MinimalLoader)->Unit(benchmark::kMillisecond);
} // namespace
