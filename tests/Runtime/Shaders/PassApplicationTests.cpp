// Applying passes on a recording device: variant choice, failed variants
// and the error shader, render-state conversion, grab passes and the
// built-in time values.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "Runtime/Shaders/GrabPass.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "tests/Runtime/Shaders/ShaderTestSupport.h"
#include "tests/support/LogCapture.h"

using namespace ShaderLab;

namespace
{
// Applies hand-built passes to a device that records what it is asked to do, so variant choice and
// converted states can be checked without a graphics driver. MakePass turns pairs of a letter and
// a keyword mask into sub-programs whose entire code is that letter, and the device refuses code
// that starts with 'X', which is how a test stages a failure. Apply runs a pass with the fixture's
// context and hands back the chosen sub-programs. The service callbacks report through the globals
// g_Queued and g_Grabs, which have to be reset before use because they outlive a single test.
ShaderKeywordMask Mask(std::initializer_list<const char*> names)
{
    ShaderKeywordMask m;
    for (const char* n : names)
        m.Enable(ShaderKeywordRegistry::GetOrCreate(n));
    return m;
}

// The caller gets a raw pointer and passes it to a Program through AddSubProgram. The letter is a
// label for the reader, apart from 'X', which the device refuses; tests tell variants apart by
// their keywords or position.
SubProgram* Variant(char code, const ShaderKeywordMask& mask)
{
    const uint8_t bytes[] = {uint8_t(code)};
    return new SubProgram("Test", 0, bytes, 1, nullptr, mask);
}

// Counts what the error-shader services were asked to do, and holds the runtime shader they hand
// out.
struct Queued
{
    int rechecks = 0;
    int resets = 0;
    // Not owned: it points at the fixture's errorShader, which TearDown deletes. While null, the
    // service reports that there is no error shader.
    RuntimeShader* error = nullptr;
};
Queued g_Queued;

// Gives each test a fresh recording device and context. Passes made by MakePass are released in
// TearDown, and the device, being a member, is still alive at that point.
class PassTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetGfxDevice(&device);
        SetRealGfxDevice(&device);
        // The empty check comes first because code[0] may not be read from an empty vector.
        device.supports = [](const std::vector<uint8_t>& code) { return code.empty() || code[0] != 'X'; };
        // Clears counts and the error pointer left by the test before, whose shader has been
        // deleted.
        g_Queued = Queued();
        ErrorShaderServices services;
        // The pointer is read when the service is called, so InstallErrorShader can run after
        // SetUp and still take effect.
        services.getErrorRuntimeShader = [] { return g_Queued.error; };
        services.queueSupportRecheck = [](Shader*) { g_Queued.rechecks++; };
        services.queueResetToError = [](Shader*) { g_Queued.resets++; };
        SetErrorShaderServices(services);
    }
    void TearDown() override
    {
        for (Pass* p : passes)
            p->Release();
        // Null unless InstallErrorShader ran, and deleting null does nothing.
        delete errorShader;
        SetErrorShaderServices(ErrorShaderServices());
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
    }
    // A pass whose vertex program holds `variants` and whose fragment
    // program holds one plain variant.
    Pass* MakePass(std::vector<std::pair<char, ShaderKeywordMask>> variants)
    {
        Pass* pass = CreatePass();
        Program* vertex = CreateProgram(1);
        for (auto& v : variants)
            vertex->AddSubProgram(Variant(v.first, v.second));
        Program* fragment = CreateProgram(2);
        // The device accepts 'f', so failures staged through `variants` stay in the vertex stage.
        fragment->AddSubProgram(Variant('f', ShaderKeywordMask()));
        pass->state.SetProgram(1, vertex);
        pass->state.SetProgram(2, fragment);
        // The pass holds its own references by now, so the ones from CreateProgram are dropped.
        vertex->ReleaseReference();
        fragment->ReleaseReference();
        // Adds the state entry for key 0, the key of a pass with no property-driven states and the
        // one Apply uses. Tests that count cache entries have to include it.
        pass->state.AddStateKey(0, nullptr, nullptr);
        passes.push_back(pass);
        return pass;
    }
    void InstallErrorShader()
    {
        errorShader = new RuntimeShader;
        SubShader* s = new SubShader;
        Pass* pass = CreatePass();
        for (int stage : {1, 2})
        {
            Program* p = CreateProgram(stage);
            p->AddSubProgram(Variant('E', ShaderKeywordMask()));
            pass->state.SetProgram(stage, p);
            p->ReleaseReference();
        }
        // The pass belongs to the error shader from here on and is left out of `passes`, which
        // would release it a second time.
        s->AddPass(pass);
        errorShader->AddSubShader(s);
        g_Queued.error = errorShader;
    }
    const ChannelAssigns* Apply(Pass* pass, SubProgram* out[6], ShaderPropertySheet* material = nullptr)
    {
        // The Shader pointer is a mere token, the fixture's own address cast to that type. The
        // queue callbacks ignore it; code on this path that dereferenced it would read the
        // fixture's memory as a Shader.
        return pass->ApplyPass(0, material, context, reinterpret_cast<Shader*>(this), 0, nullptr, out);
    }

    ShaderRecordingDevice device{kGfxRendererOpenGLES3x};
    ShaderPassContext context;
    std::vector<Pass*> passes;
    RuntimeShader* errorShader = nullptr;
};

TEST(KeywordScores, PopcountsWithAPenaltyForExtraKeywords)
{
    // The score is the number of shared keywords minus 16 for each keyword of the variant that was
    // not asked for. For a request of {A, B}, {A} scores 1 and {A, C} scores 1 - 16 = -15.
    // Keywords that the variant lacks cost nothing beyond the missing point.
    const ShaderKeywordMask ab = Mask({"SEL_A", "SEL_B"});
    EXPECT_EQ(ComputeKeywordMatchScore(ab, Mask({})), 0);
    EXPECT_EQ(ComputeKeywordMatchScore(ab, Mask({"SEL_A"})), 1);
    EXPECT_EQ(ComputeKeywordMatchScore(ab, Mask({"SEL_A", "SEL_B"})), 2);
    EXPECT_EQ(ComputeKeywordMatchScore(ab, Mask({"SEL_A", "SEL_C"})), -15);
    // Nothing shared and one extra gives 0 - 16 = -16, so a plain variant at 0 wins when no
    // keyword is on.
    EXPECT_EQ(ComputeKeywordMatchScore(Mask({}), Mask({"SEL_A"})), -16);
}

TEST_F(PassTest, BestVariantWinsAndTiesTakeTheEarlier)
{
    Pass* pass = MakePass(
        {{'0', Mask({})}, {'a', Mask({"SEL_A"})}, {'b', Mask({"SEL_A", "SEL_B"})}, {'c', Mask({"SEL_A", "SEL_C"})}});
    SubProgram* out[6];
    // The four variants score 0, 1, 2 and -15 here, so {A, B} wins.
    context.keywords = Mask({"SEL_A", "SEL_B"});
    Apply(pass, out);
    EXPECT_EQ(out[1]->GetKeywords(), Mask({"SEL_A", "SEL_B"}));
    // With no keywords the scores are 0, -16, -32 and -32, so the plain variant wins.
    context.keywords = Mask({});
    Apply(pass, out);
    EXPECT_EQ(out[1]->GetKeywords(), Mask({}));

    Pass* tie = MakePass({{'1', Mask({"SEL_A"})}, {'2', Mask({"SEL_B"})}});
    context.keywords = Mask({"SEL_A", "SEL_B"});
    Apply(tie, out);
    // Both variants score 1, and the one at index 0 is kept. The result therefore depends on the
    // order in which variants were added.
    EXPECT_EQ(out[1], tie->state.programs[1]->GetSubProgram(0));
}

TEST_F(PassTest, AppliedPassBindsProgramsAndStatesInOrder)
{
    Pass* pass = MakePass({{'v', Mask({})}});
    // Set after MakePass has added the state entry, yet expected on the device, so the reference
    // has to be read when the pass is applied.
    pass->state.stencilRef.val = 3;
    SubProgram* out[6];
    const ChannelAssigns* channels = Apply(pass, out);
    ASSERT_NE(channels, nullptr);
    // The returned pointer refers to the chosen vertex sub-program's own channels and is valid as
    // long as that sub-program lives.
    EXPECT_EQ(channels, &out[1]->GetChannels());
    EXPECT_EQ(device.setShadersCalls, 1);
    EXPECT_EQ(device.lastPrograms[1], out[1]->GetGpuProgram());
    EXPECT_NE(device.lastPrograms[2], nullptr);
    EXPECT_EQ(device.GetFrameStats().draw.setPassCalls, 1);
    EXPECT_EQ(device.stateCalls, (std::vector<std::string>{"blend", "depth", "raster", "stencil"}));
    EXPECT_EQ(device.lastStencilRef, 3);

    // A warm lookup creates nothing new.
    const int created = device.createdPrograms;
    Apply(pass, out);
    EXPECT_EQ(device.createdPrograms, created);

    // Without the stencil, only the reference is recorded.
    context.stencilEnabled = false;
    pass->state.stencilRef.val = 9;
    Apply(pass, out);
    // The two applies above made these two calls, so the third, with the stencil switched off,
    // added none.
    EXPECT_EQ(device.stencilStateCalls, 2);
    EXPECT_EQ(device.GetStencilRef(), 9);
}

TEST_F(PassTest, RejectedOnlyVariantIsPrunedAndTheErrorShaderDraws)
{
    InstallErrorShader();
    Pass* pass = MakePass({{'X', Mask({"SEL_A"})}});
    SubProgram* out[6];
    // The request differs from the variant's own mask on purpose, so that the checks can tell the
    // two recorded masks apart.
    context.keywords = Mask({"SEL_A", "SEL_B"});
    Apply(pass, out);
    // The rejected variant is removed from its program, which leaves the program empty and the
    // pass unsupported.
    EXPECT_EQ(pass->state.programs[1]->GetSubProgramCount(), 0);
    EXPECT_TRUE(pass->state.unsupported);
    const auto failed = pass->state.GetFailedKeywordMasks();
    // Both masks are recorded as failed: the one the variant was built with and the one that was
    // requested.
    EXPECT_NE(std::find(failed.begin(), failed.end(), Mask({"SEL_A"})), failed.end());
    EXPECT_NE(std::find(failed.begin(), failed.end(), Mask({"SEL_A", "SEL_B"})), failed.end());
    Program* errorVertex = errorShader->subShaders[0]->passes[0]->state.programs[1];
    EXPECT_EQ(out[1], errorVertex->GetSubProgram(0));
    EXPECT_NE(out[1]->GetGpuProgram(), nullptr);
    // One recheck of the shader's support is queued, while the reset to the error shader is not
    // asked for.
    EXPECT_EQ(g_Queued.rechecks, 1);
    EXPECT_EQ(g_Queued.resets, 0);
}

TEST_F(PassTest, RejectedVariantGivesWayToTheNextBest)
{
    // The rejected variant scores 1 and is tried first; the plain one scores 0 and takes over. No
    // error shader is installed, so a non-null result can come from the plain variant alone.
    Pass* pass = MakePass({{'0', Mask({})}, {'X', Mask({"SEL_A"})}});
    SubProgram* out[6];
    context.keywords = Mask({"SEL_A"});
    Apply(pass, out);
    ASSERT_NE(out[1], nullptr);
    EXPECT_EQ(out[1]->GetKeywords(), Mask({}));
    EXPECT_EQ(pass->state.programs[1]->GetSubProgramCount(), 1);
    EXPECT_FALSE(pass->state.unsupported);
}

TEST_F(PassTest, TenFailuresEndTheTries)
{
    InstallErrorShader();
    std::vector<std::pair<char, ShaderKeywordMask>> variants;
    // Each variant is {SEL_A, Tn}, which scores 1 - 16 = -15 against a request of {SEL_A}. With
    // equal scores they are tried in the order added, one failure after another.
    for (int i = 0; i < 12; ++i)
        variants.push_back({'X', Mask({"SEL_A", std::vector<const char*>{"T0", "T1", "T2", "T3", "T4", "T5", "T6", "T7",
                                                                         "T8", "T9", "T10", "T11"}[size_t(i)]})});
    Pass* pass = MakePass(variants);
    SubProgram* out[6];
    context.keywords = Mask({"SEL_A"});
    // Taken as a baseline so that the count below covers just this one apply.
    const int before = device.createdPrograms;
    Apply(pass, out);
    // Ten rejected variants, the fragment program that selection goes on to
    // after the tenth, and the error shader's two; the last two variants are
    // never tried.
    EXPECT_EQ(device.createdPrograms - before, 13);
    EXPECT_EQ(out[1], errorShader->subShaders[0]->passes[0]->state.programs[1]->GetSubProgram(0));
    EXPECT_EQ(g_Queued.rechecks, 1);
}

TEST_F(PassTest, JobifiedRenderingKeepsFailedVariants)
{
    Pass* pass = MakePass({{'0', Mask({})}, {'X', Mask({"SEL_A"})}});
    SubProgram* out[6];
    context.keywords = Mask({"SEL_A"});
    // In this mode a failed variant may not be removed from its program, so the count stays at 2
    // where the same pass would otherwise drop to 1. Selection still has to skip the failed one.
    context.jobifiedRendering = true;
    LogCapture log;
    Apply(pass, out);
    EXPECT_EQ(log.Count("ShaderProgram is unsupported, but because jobified rendering is enabled the ShaderProgram "
                        "can not be removed."),
              1u);
    EXPECT_EQ(pass->state.programs[1]->GetSubProgramCount(), 2);
    ASSERT_NE(out[1], nullptr);
    EXPECT_EQ(out[1]->GetKeywords(), Mask({}));
}

TEST_F(PassTest, NoErrorShaderBindsNothingAndLogsOnce)
{
    // InstallErrorShader is not called, so the service returns null and there is nothing to fall
    // back on.
    Pass* pass = MakePass({{'X', Mask({})}});
    SubProgram* out[6];
    LogCapture log;
    Apply(pass, out);
    Apply(pass, out);
    // The array starts uninitialised, so this also shows that each of the six slots is written
    // even when nothing is bound.
    for (SubProgram* s : out)
        EXPECT_EQ(s, nullptr);
    // The second apply meets the same failure without logging it again.
    EXPECT_EQ(log.Entries().size(), 1u);
}

TEST_F(PassTest, RenderStateValuesAreClamped)
{
    Pass* pass = MakePass({{'v', Mask({})}});
    PassState& s = pass->state;
    // The operation comes from the material, where it is 40, and is limited to 35. The fixed
    // values are limited the same way: a colour mask of -3 becomes 0 and a source factor of 12
    // becomes 10.
    s.rtBlend[0].blendOp.nameId = PropertyNameToID("_BlendOp");
    s.rtBlend[0].colMask.val = -3;
    s.rtBlend[0].srcBlend.val = 12;
    s.culling.val = 2.7f;
    // This property is set nowhere, so the depth function falls to 0.
    s.zTest.nameId = PropertyNameToID("_ZTestNowhere");
    s.offsetUnits.val = -2.9f;
    s.offsetFactor.val = 1.5f;
    s.stencilReadMask.val = 300;
    s.dependsOnGlobalProperties = true;
    ShaderPropertySheet material(kMemShader);
    material.SetFloat(PropertyNameToID("_BlendOp"), 40);
    SubProgram* out[6];
    Apply(pass, out, &material);
    EXPECT_EQ(device.lastBlend.blendOp, 35);
    EXPECT_EQ(device.lastBlend.renderTargetWriteMask, 0);
    EXPECT_EQ(device.lastBlend.srcBlend, 10);
    EXPECT_EQ(device.lastRaster.cullMode, 2);
    // -2.9 becomes -2: the fraction is cut off toward zero, where rounding down would give -3. The
    // slope factor next to it keeps its fraction.
    EXPECT_EQ(device.lastRaster.depthBias, -2);
    EXPECT_EQ(device.lastRaster.slopeScaledDepthBias, 1.5f);
    EXPECT_EQ(device.lastDepth.depthFunc, 0);
    // The mask is narrowed to a byte and not clamped: 300 - 256 = 44, where a clamp would give
    // 255.
    EXPECT_EQ(device.lastStencil.readMask, uint8_t(300));
    // Changing a mask does not switch the stencil on while the operations have their defaults.
    EXPECT_EQ(device.lastStencil.stencilEnable, 0);
}

TEST_F(PassTest, StencilFacesFollowTheCulling)
{
    Pass* pass = MakePass({{'v', Mask({})}});
    PassState& s = pass->state;
    s.stencilOp.comp.val = 3;
    s.stencilOp.pass.val = 2;
    s.stencilOpBack.comp.val = 5;
    s.stencilOpFront.comp.val = 6;
    struct Case
    {
        float cull;
        int front, back;
    };
    // With culling 2 the front face uses stencilOp (3) and the back face stencilOpBack (5). With
    // culling 1 the front uses stencilOpFront (6) and the back stencilOp (3). With culling 0 both
    // faces use stencilOp.
    for (const Case& c : {Case{2, 3, 5}, Case{1, 6, 3}, Case{0, 3, 3}})
    {
        s.culling.val = c.cull;
        // The states are built directly, so the pass's cached entry cannot hide the changed
        // culling value.
        const DeviceStates states = s.CreateDeviceStates(device, nullptr, nullptr);
        EXPECT_EQ(states.stencil->sourceState.stencilFuncFront, c.front) << c.cull;
        EXPECT_EQ(states.stencil->sourceState.stencilFuncBack, c.back) << c.cull;
        EXPECT_EQ(states.stencil->sourceState.stencilEnable, 1);
    }
    StencilOpValues defaults;
    s.stencilOp = defaults;
    s.stencilOpFront = defaults;
    s.stencilOpBack = defaults;
    // Once the three sets of operations are back at their defaults, the stencil test is switched
    // off.
    EXPECT_EQ(s.CreateDeviceStates(device, nullptr, nullptr).stencil->sourceState.stencilEnable, 0);
}

TEST_F(PassTest, TimeGlobals)
{
    SetTimeGlobals(10.0f);
    const BuiltinShaderValues& v = device.GetBuiltinValues();
    int time = -1, delta = -1, pi = -1;
    ASSERT_TRUE(FindBuiltinVectorParam("_Time", time));
    ASSERT_TRUE(FindBuiltinVectorParam("zazav_DeltaTime", delta));
    ASSERT_TRUE(FindBuiltinVectorParam("_PiTime", pi));
    // For t = 10 the vector is t/20, t, 2t and 3t.
    EXPECT_EQ(v.vectors[time].x, 0.5f);
    EXPECT_EQ(v.vectors[time].y, 10.0f);
    EXPECT_EQ(v.vectors[time].z, 20.0f);
    EXPECT_EQ(v.vectors[time].w, 30.0f);
    EXPECT_EQ(v.vectors[delta].x, 0.005f);
    // The second component is the inverse of the first: 1 / 0.005 = 200. Float rounding makes an
    // exact comparison unsuitable.
    EXPECT_FLOAT_EQ(v.vectors[delta].y, 200.0f);
    // 10 - 3 * pi is about 0.575, so the value wraps at pi.
    EXPECT_FLOAT_EQ(v.vectors[pi].x, std::fmod(10.0f, 3.14159265f));
}

TEST_F(PassTest, StateKeysAndParameterHashes)
{
    ShaderPropertySheet a(kMemShader), b(kMemShader);
    const int id = PropertyNameToID("_KeyValue");
    a.SetFloat(id, 1);
    b.SetFloat(id, 2);
    // With no property ids the key is 0 whatever the sheet holds, which is the key MakePass
    // registers.
    EXPECT_EQ(ComputeStateKey({}, &a, nullptr), 0u);
    EXPECT_EQ(ComputeStateKey({id}, &a, nullptr), ComputeStateKey({id}, &a, nullptr));
    EXPECT_NE(ComputeStateKey({id}, &a, nullptr), ComputeStateKey({id}, &b, nullptr));

    Pass* pass = MakePass({{'v', Mask({})}});
    EXPECT_TRUE(pass->state.AddStateKey(7, &a, nullptr));
    // The key alone decides: 7 is present already, so the call adds nothing although the other
    // sheet has a different value. The cache then holds keys 0 and 7.
    EXPECT_FALSE(pass->state.AddStateKey(7, &b, nullptr));
    EXPECT_EQ(pass->state.stateCache.size(), 2u);
    EXPECT_EQ(pass->state.ComputeParametersHash(pass, Mask({}), &a, nullptr),
              pass->state.ComputeParametersHash(pass, Mask({}), &a, nullptr));
}

// Camera and render textures stand-ins for grab passes.
struct FakeGrabs
{
    int copies = 0;
    int taken = 0;
    int released = 0;
    // When false, the service reports no current camera and a grab has nothing to copy.
    bool camera = true;
};
FakeGrabs g_Grabs;

GrabPassServices FakeGrabServices()
{
    GrabPassServices s;
    // The address of g_Grabs is a non-null token for the camera; the fakes below never look inside
    // it.
    s.getCurrentCamera = []() -> GrabCamera { return g_Grabs.camera ? &g_Grabs : nullptr; };
    s.isCameraHDR = [](GrabCamera) { return false; };
    s.getCameraPixelRect = [](GrabCamera) { return RectInt{0, 0, 64, 32}; };
    // No active target rectangle is offered, so the 64 by 32 size checked in getTempBuffer has to
    // come from the camera.
    s.getActiveTargetRect = [](RectInt&) { return false; };
    s.getTempBuffer = [](int w, int h, int, int format, const char* name) -> GrabTexture
    {
        EXPECT_EQ(w, 64);
        EXPECT_EQ(h, 32);
        EXPECT_EQ(format, 7);
        EXPECT_STREQ(name, "GrabPass Temp");
        g_Grabs.taken++;
        // Handles are the numbers 1, 2, 3 and so on, never real pointers. The counter is raised
        // first so that the first handle is not null.
        return reinterpret_cast<GrabTexture>(uintptr_t(g_Grabs.taken));
    };
    s.releaseTempBuffer = [](GrabTexture) { g_Grabs.released++; };
    s.copyTarget = [](GrabTexture, const RectInt&) { g_Grabs.copies++; };
    s.getTextureID = [](GrabTexture t) { return TextureID(uintptr_t(t) + 100); };
    s.getTextureSize = [](GrabTexture, int& w, int& h)
    {
        w = 64;
        h = 32;
    };
    return s;
}

TEST_F(PassTest, DefaultGrabsCopyEveryTimeNamedOnesOnce)
{
    g_Grabs = FakeGrabs();
    SetGrabPassServices(FakeGrabServices());
    Pass* defaultGrab = CreatePass();
    defaultGrab->kind = kPassGrab;
    passes.push_back(defaultGrab);
    Pass* named = CreatePass();
    named->kind = kPassGrab;
    named->grabTextureName = PropertyNameToID("_Refraction");
    passes.push_back(named);
    SubProgram* out[6];
    // Filled with a non-null marker so that the null check below proves the grab pass cleared the
    // slot.
    for (SubProgram*& s : out)
        s = reinterpret_cast<SubProgram*>(1);
    EXPECT_EQ(Apply(defaultGrab, out), nullptr);
    EXPECT_EQ(out[0], nullptr);
    Apply(defaultGrab, out);
    EXPECT_EQ(g_Grabs.copies, 2);
    // The second default grab gives back the buffer of the first, so one is released and one is
    // still held.
    EXPECT_EQ(g_Grabs.released, 1);
    Apply(named, out);
    Apply(named, out);
    // Two applies of the named pass add a single copy, bringing 2 to 3.
    EXPECT_EQ(g_Grabs.copies, 3);
    EXPECT_GE(context.properties.FindTexture(PropertyNameToID("_Refraction")), 0);
    EXPECT_GE(context.properties.FindTexture(PropertyNameToID("_GrabTexture")), 0);
    GrabPass::ReleaseTextures();
    // The last default buffer and the named one are given back, 1 + 2 = 3.
    EXPECT_EQ(g_Grabs.released, 3);
    // A new camera render grabs the named texture again; no camera, nothing.
    Apply(named, out);
    EXPECT_EQ(g_Grabs.copies, 4);
    g_Grabs.camera = false;
    Apply(defaultGrab, out);
    EXPECT_EQ(g_Grabs.copies, 4);
    // Has to run before the services are reset, because buffers are given back through them.
    GrabPass::ReleaseTextures();
    SetGrabPassServices(GrabPassServices());
}
} // namespace

namespace
{
// Rendering jobs look variants up and fill the cache at once.
TEST_F(PassTest, ConcurrentLookupsAgreeWithTheScoring)
{
    std::vector<std::pair<char, ShaderKeywordMask>> variants;
    const char* names[] = {"CC_0", "CC_1", "CC_2", "CC_3", "CC_4"};
    // The 32 variants are the subsets of five keywords, with bit i standing for names[i]: v = 5 is
    // {CC_0, CC_2}.
    for (int v = 0; v < 32; ++v)
    {
        ShaderKeywordMask m;
        for (int i = 0; i < 5; ++i)
            if (v & (1 << i))
                m.Enable(ShaderKeywordRegistry::GetOrCreate(names[i]));
        variants.push_back({'v', m});
    }
    Pass* pass = MakePass(variants);
    Program* program = pass->state.programs[1];
    // GPU programs exist before the jobs start, as building makes them.
    for (int i = 0; i < program->GetSubProgramCount(); ++i)
        program->GetSubProgram(i)->CreateGpuProgram();
    std::vector<ShaderKeywordMask> requests;
    // Bit 5 adds a keyword that no variant has, which costs no points. Request 37 (32 + 5)
    // therefore expects the same variant as request 5.
    for (int r = 0; r < 64; ++r)
    {
        ShaderKeywordMask m;
        for (int i = 0; i < 5; ++i)
            if (r & (1 << i))
                m.Enable(ShaderKeywordRegistry::GetOrCreate(names[i]));
        if (r & 32)
            m.Enable(ShaderKeywordRegistry::GetOrCreate("CC_EXTRA"));
        requests.push_back(m);
    }
    std::vector<SubProgram*> expected;
    // Worked out on one thread before the jobs start, so the expected answers do not depend on the
    // code path being raced.
    for (const ShaderKeywordMask& m : requests)
        expected.push_back(program->GetSubProgram(program->FindBestSubProgramIndex(m)));
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&, t]
            {
                for (int round = 0; round < 50; ++round)
                    for (size_t i = 0; i < requests.size(); ++i)
                    {
                        // The step of 7 shares no factor with 64, so a round visits each request
                        // once. The thread and round offsets make threads meet in different
                        // places: in round 0, thread 1 starts at 13 and goes on to 20.
                        const size_t r = (i * 7 + size_t(t) * 13 + size_t(round)) % requests.size();
                        int status = 0;
                        // Threads count mismatches in an atomic and leave the check to the main
                        // thread after the join.
                        if (program->FindSubProgram(requests[r], nullptr, status) != expected[r])
                            mismatches++;
                    }
            });
    // The threads use the locals above by reference, so they have to finish before the result is
    // read and the locals go away.
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(mismatches.load(), 0);
}
} // namespace
