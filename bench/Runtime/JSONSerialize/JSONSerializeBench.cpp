// FromJson of a 1 MB document (30,000 Vector3 elements of a script array)
// against RapidJSON's bare in-situ parse of the same text, and writing
// 10,000 Vector3f values through the JSON write transfer against RapidJSON's
// Writer fed the same values directly. Both pairs make the same work: the
// same text parsed, the same text written.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/JSONSerialize/JSONScriptFields.h"
#include "Runtime/JSONSerialize/JSONWrite.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "engine-api/EngineApi.h"
#include "platform/scriptruntime/ScriptRuntime.h"
#include "tests/Runtime/Scripting/Fields/ScriptFieldTestClasses.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// Ignores the message and its arguments; installed as the console hook before the set-up below
// starts.
bool Quiet(int, const char*, va_list)
{
    return false;
}

// Brings up the object and scripting systems once per process and looks up the class to
// deserialize. The order matters: object classes are registered between the begin and finish
// calls, script images before the runtime starts, and the assembly names are set before AfterLoad.
// The class lookup comes after all of these.
ScriptingClassPtr PointCloudClass()
{
    static ScriptingClassPtr klass = [] {
        SetConsoleHook(Quiet);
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
        InitializeScriptingRuntime("/tmp/Data/Managed", "/tmp/Data/Managed", 1, argv);
        MonoManager* manager = NewTestObject<MonoManager>();
        manager->m_AssemblyNames = {CoreString("ZazavEngine.dll"), CoreString("ScriptFieldTest.dll")};
        manager->AfterLoad(0);
        RebuildCommonScriptingClasses();
        InitializeJSONSerializeModule();
        return GetScriptingClassByName("ScriptFieldTest.dll", "FieldTest", "PointCloud");
    }();
    return klass;
}

const std::string& MegabyteText()
{
    static const std::string text = [] {
        std::string t = "{\"points\":[";
        char element[96];
        // Stops at the first size of 1,048,512 or more. An element takes well under 64 bytes, so
        // the text with its closing brackets stays just below 1 MiB. Element 0 has no leading
        // comma and reads {"x":0.5,"y":0.25,"z":-0.125}.
        for (int i = 0; t.size() < (1u << 20) - 64; ++i)
        {
            std::snprintf(element, sizeof element, "%s{\"x\":%d.5,\"y\":%d.25,\"z\":-%d.125}", i ? "," : "", i,
                          i % 1000, i % 77);
            t += element;
        }
        return t + "]}";
    }();
    return text;
}

void BM_FromJsonMegabyteScriptObject(benchmark::State& state)
{
    ScriptingClassPtr klass = PointCloudClass();
    const std::string& text = MegabyteText();
    for (auto _ : state)
    {
        std::string copy = text; // the binding parses a private copy
        CoreString error;
        ScriptingObjectPtr o = JsonUtilityReadNewObject(&copy[0], klass, error, 0);
        benchmark::DoNotOptimize(o);
        // A null object means the read failed, and the benchmark is then reported with the error
        // text in place of a time.
        if (o == nullptr)
            state.SkipWithError(error.c_str());
        script::Collect();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_FromJsonMegabyteScriptObject)->Unit(benchmark::kMillisecond);

void BM_BaselineRapidJSONInSituParse(benchmark::State& state)
{
    const std::string& text = MegabyteText();
    for (auto _ : state)
    {
        // In-situ parsing overwrites its input, so each iteration needs a fresh copy. The
        // document's strings point into that copy, which is therefore declared first and destroyed
        // last.
        std::string copy = text;
        rapidjson::Document document;
        document.ParseInsitu(&copy[0]);
        benchmark::DoNotOptimize(document.IsObject());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_BaselineRapidJSONInSituParse)->Unit(benchmark::kMillisecond);

constexpr int kValues = 10000;

// Both writers read this one array, built on first use. Element 101 is (50.5, 0.25, -101). All
// components are multiples of 0.25 and exact as floats, so widening them to double adds no stray
// digits. Element 0 has a z of negative zero, whose sign RapidJSON writes out.
const dynamic_array<Vector3f>& Points()
{
    static const dynamic_array<Vector3f> points = [] {
        dynamic_array<Vector3f> p(kMemDefault);
        for (int i = 0; i < kValues; ++i)
            p.push_back(Vector3f(float(i) * 0.5f, float(i % 100) * 0.25f, -float(i)));
        return p;
    }();
    return points;
}

// Writes the points as an array under the key "points" and copies the text into a std::string.
// WriteDirectly ends with the same kind of copy, so that cost is on both sides.
std::string WriteThroughTransfer()
{
    JSONWriteTransfer writer;
    writer.TransferArray(Points(), "points");
    CoreString out;
    writer.OutputToString(out);
    return std::string(out.c_str(), out.size());
}

std::string WriteDirectly()
{
    rapidjson::StringBuffer buffer;
    // The flag lets the writer emit NaN and infinity, which Double would otherwise refuse by
    // returning false. The points contain neither.
    rapidjson::Writer<rapidjson::StringBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>, rapidjson::CrtAllocator,
                      rapidjson::kWriteNanAndInfFlag>
        writer(buffer);
    writer.StartObject();
    writer.Key("points");
    writer.StartArray();
    for (const Vector3f& p : Points())
    {
        writer.StartObject();
        writer.Key("x");
        writer.Double(p.x);
        writer.Key("y");
        writer.Double(p.y);
        writer.Key("z");
        writer.Double(p.z);
        writer.EndObject();
    }
    writer.EndArray();
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

void BM_WriteTenThousandValues(benchmark::State& state)
{
    // Compares the two texts byte for byte before timing starts. If they differ, the error keeps
    // the loop from running, so no time is reported for unequal work.
    if (WriteThroughTransfer() != WriteDirectly())
        state.SkipWithError("the two writers disagree");
    for (auto _ : state)
        benchmark::DoNotOptimize(WriteThroughTransfer());
    state.SetItemsProcessed(int64_t(state.iterations()) * kValues);
}
BENCHMARK(BM_WriteTenThousandValues)->Unit(benchmark::kMicrosecond);

void BM_BaselineRapidJSONWriter(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(WriteDirectly());
    state.SetItemsProcessed(int64_t(state.iterations()) * kValues);
}
BENCHMARK(BM_BaselineRapidJSONWriter)->Unit(benchmark::kMicrosecond);
} // namespace
