// One camera post effect with its fields as a scene or bundle could hold
// them, in the order its type tree lists them (NaN, infinities, extremes,
// unknown techniques, curves without keys or with NaN, strips of any size
// with any pixels, grids of any size), the device's answers and shader
// support from the bytes too, then one frame on the recording engine of the
// effects' suites. Nothing may escape or trap, every temporary goes back in
// its frame, and a grid stays within its meshes' capacity.
//
// Input: selector byte (the effect), then the fields.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine-api/Debug.h"
#include "engine-api/EngineApi.h"
#include "game/effects/image/AntialiasingEffect.h"
#include "game/effects/image/CreaseEffect.h"
#include "game/effects/image/CurvesColorCorrectionEffect.h"
#include "game/effects/image/ImageEffects.h"
#include "game/effects/image/LookupTexture2DEffect.h"
#include "game/effects/image/LookupTexture3DEffect.h"
#include "game/effects/image/PostEffectDrawHelper.h"
#include "game/effects/image/UnsharpMaskEffect.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptRuntime.h"
#include "tests/game/effects/image/RecordingImageEngine.h"

using namespace zz::game;
using E = game_test::RecordingImageEngine;
using Scene = game_test::FakeUnitScene;

namespace
{
// Cursor over the input that hands out typed values in sequence. The order of the calls below is
// therefore the input's layout, and moving a read changes what stored inputs mean.
struct Reader
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    // Past the end the value is zero, and the cursor moves on all the same. With 10 bytes and the
    // cursor at 8, an int32_t gives 0 and leaves it at 12, so a later one-byte read gets 0 too and
    // not the two leftover bytes. The memcpy lets a value start at any alignment.
    template <class T> T Next()
    {
        T value{};
        if (at + sizeof(T) <= size)
            std::memcpy(&value, data + at, sizeof(T));
        at += sizeof(T);
        return value;
    }
    // Takes a whole byte but looks at its low bit only: 3 is true, 2 is false.
    bool Bool() { return (Next<uint8_t>() & 1) != 0; }
};

void IgnoreLog(ZazavEngine::LogType, script::String*, ZazavEngine::Object*) {}
void IgnoreException(script::Exception*, ZazavEngine::Object*) {}

// Opens the engine image before registering the effect classes. Start passes this function as the
// registrar of the harness's own image.
void RegisterFuzzImage(script::ImageBuilder& image)
{
    script::AssemblyOpen(script::DomainGet(), engine_api::kImageFileName);
    RegisterImageEffectClasses(image);
}

// Handed to the recording engine for each input, and emptied at the end of the input so that the
// collector can take the objects.
std::vector<script::Rooted<script::Object>> g_Roots;

// Both image registrars are added before the runtime is initialized; the harness's image is opened
// by name only afterwards.
void Start()
{
    engine_api::AddEngineApiImageRegistrar();
    script::AddImageRegistrar("ImageEffectsFuzz.dll", &RegisterFuzzImage);
    const char* argv[] = {""};
    script::SetUnhandledExceptionPolicy(0);
    script::SetCommandLine(1, argv);
    script::SetConfigDirectory("/tmp/Managed");
    script::SetDataDirectory("/tmp/Managed");
    script::Initialize("AOT Root Domain");
    script::AssemblyOpen(script::DomainGet(), "ImageEffectsFuzz.dll");
}

// Takes one byte. Kind 0 gives no shader, kind 1 passes false as the second argument, and the
// third argument runs from 1 to 3: kind 5 gives 1 + 2 = 3.
ZazavEngine::Shader* Shader(Reader& in, const char* name)
{
    const uint8_t kind = in.Next<uint8_t>() % 8;
    if (kind == 0)
        return nullptr; // missing
    return E::NewShader(name, kind != 1, 1 + kind % 3);
}

// A missing curve takes one byte, any other nine. The curve is the line a * t + b, whose floats
// may be NaN or infinite; kind 1 passes 0 as the last argument and the other kinds pass 2.
ZazavEngine::AnimationCurve* Curve(Reader& in)
{
    const uint8_t kind = in.Next<uint8_t>() % 6;
    if (kind == 0)
        return nullptr;
    const float a = in.Next<float>(), b = in.Next<float>();
    return E::NewCurve([a, b](float t) { return a * t + b; }, kind == 1 ? 0 : 2);
}

// One selector value in four gives no texture. Otherwise the width is 0 to 1099 and the height 0
// to 39, so zero-sized strips occur as well.
ZazavEngine::Texture2D* Strip(Reader& in)
{
    if (in.Next<uint8_t>() % 4 == 0)
        return nullptr;
    // Sizes of real strips and near misses; pixels repeat the bytes.
    const int32_t w = int32_t(in.Next<uint16_t>() % 1100), h = int32_t(in.Next<uint8_t>() % 40);
    const float p = in.Next<float>();
    const bool matching = in.Bool();
    // A matching strip has one pixel per texel, 32768 for 1024 by 32. Otherwise one more byte sets
    // the count, 0 to 255, whatever the size says, and the fields that follow start a byte later.
    std::vector<ZazavEngine::Color> pixels(matching ? size_t(w) * size_t(h) : size_t(in.Next<uint8_t>()),
                                           ZazavEngine::Color{p, p, p, 1.0f});
    return E::NewTexture2D("strip", w, h, std::move(pixels));
}

// Names the broken rule on stderr, then aborts so that the fuzzer records the input as a crash.
void Fail(const char* what)
{
    std::fprintf(stderr, "imageeffects: %s\n", what);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = (Start(), true);
    (void)started;
    Reader in{data, size};
    E::Install(&g_Roots);
    script::AddInternalCall("ZazavEngine.DebugLogHandler::Internal_Log(ZazavEngine.LogType,System.String,"
                            "ZazavEngine.Object)",
                            &IgnoreLog);
    script::AddInternalCall("ZazavEngine.DebugLogHandler::Internal_LogException(System.Exception,ZazavEngine.Object)",
                            &IgnoreException);
    // Image effects are reported as missing for one byte value in eight.
    E::imageEffects = in.Next<uint8_t>() % 8 != 0;
    // Formats 0 and 7 are present for every input; the low two bits of the next byte add 1 and 2,
    // and its top bit is the colour space. 0x83 gives all four formats and colour space 1.
    E::formats = {0, 7};
    const uint8_t formats = in.Next<uint8_t>();
    if (formats & 1)
        E::formats.insert(1);
    if (formats & 2)
        E::formats.insert(2);
    E::colorSpace = formats >> 7;
    ZazavEngine::GameObject* go = Scene::NewObject("Camera");
    Scene::Add<ZazavEngine::Camera>(go);
    // Sources of any size the engine could hand over, the back buffer too.
    ZazavEngine::RenderTexture* source =
        E::NewRenderTexture("src", int32_t(in.Next<uint16_t>() % 4097), int32_t(in.Next<uint16_t>() % 4097));
    ZazavEngine::RenderTexture* destination = in.Bool() ? E::NewRenderTexture("dst", 64, 64) : nullptr;

    // The effect's byte sits at offset 7: one byte for image effects, one for formats, four for
    // the source size and one for the destination come before it. Values 0 to 5 run an effect and
    // 6 builds a grid.
    switch (in.Next<uint8_t>() % 7)
    {
    case 0:
    {
        auto* fx = Scene::Add<AntialiasingEffect>(go);
        // Any 32-bit value is allowed, so most inputs name a technique the effect doesn't know
        // unless the bytes are chosen for it.
        fx->technique = in.Next<int32_t>();
        fx->alternatePass = in.Bool();
        fx->sampleOffset = in.Next<float>();
        fx->sampleRadius = in.Next<float>();
        fx->thresholdLow = in.Next<float>();
        fx->thresholdHigh = in.Next<float>();
        fx->sharpness = in.Next<float>();
        fx->sharpSecondPass = in.Bool();
        // One byte per slot, taken in this order and not by slot number; the first byte decides
        // slot 5.
        for (int32_t t : {5, 6, 4, 2, 3, 0, 1})
            *fx->ShaderSlot(t) = Shader(in, "aa");
        fx->Start();
        fx->OnRenderImage(source, destination);
        break;
    }
    case 1:
    {
        auto* fx = Scene::Add<CurvesColorCorrectionEffect>(go);
        // The comma operator runs left to right, so red is read first, then green, then blue.
        fx->redCurve = Curve(in), fx->greenCurve = Curve(in), fx->blueCurve = Curve(in);
        fx->depthCorrection = in.Bool();
        fx->depthCurve = Curve(in);
        fx->depthRedCurve = Curve(in), fx->depthGreenCurve = Curve(in), fx->depthBlueCurve = Curve(in);
        fx->saturation = in.Next<float>();
        fx->selectiveEnabled = in.Bool();
        // A braced list is evaluated left to right, which keeps the four floats in input order;
        // plain function arguments would not promise that.
        fx->selectiveFrom = {in.Next<float>(), in.Next<float>(), in.Next<float>(), in.Next<float>()};
        fx->correctionMode = in.Next<int32_t>();
        fx->depthCurvesShader = Shader(in, "depth");
        fx->simpleCurvesShader = Shader(in, "simple");
        fx->selectiveShader = Shader(in, "selective");
        fx->Start();
        fx->OnRenderImage(source, destination);
        break;
    }
    case 2:
    {
        auto* fx = Scene::Add<LookupTexture3DEffect>(go);
        fx->shader = Shader(in, "lookup3d");
        // The strip is converted before the frame, so the render runs with whatever state a
        // missing or badly sized strip leaves behind.
        fx->ConvertStrip(Strip(in), script::StringNew("strip"));
        fx->OnRenderImage(source, destination);
        fx->OnDisable();
        fx->OnDestroy();
        break;
    }
    case 3:
    {
        auto* fx = Scene::Add<LookupTexture2DEffect>(go);
        fx->shader = Shader(in, "lookup2d");
        fx->blend = in.Next<float>();
        const uint8_t steps = in.Next<uint8_t>();
        // The low two bits allow zero to three changes. Each one sets a lookup or starts a
        // transition, so a transition can follow another before anything is rendered.
        for (int i = 0; i < (steps & 3); ++i)
        {
            if (in.Bool())
                fx->SetLookup(Strip(in));
            else
                fx->TransitionTo(Strip(in));
        }
        fx->OnRenderImage(source, destination);
        fx->OnDestroy();
        break;
    }
    case 4:
    {
        auto* fx = Scene::Add<UnsharpMaskEffect>(go);
        fx->intensity = in.Next<float>();
        fx->threshold = in.Next<float>();
        fx->blurSpread = in.Next<float>();
        fx->blurShader = Shader(in, "blur");
        fx->compositeShader = Shader(in, "composite");
        fx->OnRenderImage(source, destination);
        break;
    }
    case 5:
    {
        auto* fx = Scene::Add<CreaseEffect>(go);
        fx->intensity = in.Next<float>();
        fx->softness = in.Next<int32_t>();
        fx->spread = in.Next<float>();
        fx->blurShader = Shader(in, "blur");
        fx->depthFetchShader = Shader(in, "fetch");
        fx->applyShader = Shader(in, "apply");
        fx->OnRenderImage(source, destination);
        break;
    }
    default:
    {
        const int32_t w = in.Next<int32_t>(), h = in.Next<int32_t>();
        // Grids stay small enough to build here: the sides' bytes still
        // reach the refusals of sizes beyond the limit.
        const bool build = int64_t(w) * int64_t(h) <= 200000;
        // A product of up to 200000 passes unchanged, 500 by 400 included. Beyond that bit 30 is
        // set in the width: 1000 by 1000 is asked for as 1073742824 by 1000, which must be refused
        // and not built.
        auto quads = QuadMeshGrid::AcquireMeshes(build ? w : w | 0x40000000, h);
        // Four vertices per quad, so a mesh may hold at most four times the capacity.
        for (int32_t i = 0; i < quads.Length(); ++i)
            if (E::meshes[quads[i]].vertices.size() > size_t(QuadMeshGrid::kCapacity) * 4)
                Fail("a quad mesh beyond its capacity");
        QuadMeshGrid::Release();
        TriangleMeshGrid::Release();
        break;
    }
    }
    // Checked after every case, before the roots are cleared, so the count is that of the frame
    // just run.
    if (E::liveTemporaries != 0)
        Fail("a temporary was not released in its frame");
    // The roots go first; while they stood, the collection would keep this input's objects alive.
    g_Roots.clear();
    script::Collect();
    return 0;
}
