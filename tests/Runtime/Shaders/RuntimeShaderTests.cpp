// Runtime shaders built by hand: light modes, queues, render paths, support
// checks with their removals, and fallback chains.

#include <gtest/gtest.h>

#include <map>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "tests/Runtime/Shaders/ShaderTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestObjectWorld.h"

using namespace ShaderLab;

namespace
{
ShaderTag Tag(const char* text)
{
    return ShaderTagRegistry::GetOrCreate(text);
}

// The caller gets the program with a reference it must release. The single variant matters,
// because a pass marks itself unsupported when it is given a program without variants.
Program* ProgramWithOneVariant(int stage)
{
    Program* program = CreateProgram(stage);
    const uint8_t code[] = {1};
    program->AddSubProgram(new SubProgram("T", 0, code, 1, nullptr, ShaderKeywordMask()));
    return program;
}

// A pass with a vertex and a fragment program unless `supported` is false.
Pass* MakePass(const char* lightMode, bool supported = true)
{
    Pass* pass = CreatePass();
    pass->name = lightMode != nullptr ? lightMode : "Unnamed";
    if (lightMode != nullptr)
        pass->tags[kShaderTagLightMode] = Tag(lightMode);
    // Stage 1 is the vertex program and stage 2 the fragment program; a pass needs both to count
    // as supported.
    for (int stage : {1, 2})
    {
        Program* program = ProgramWithOneVariant(stage);
        pass->state.SetProgram(stage, program);
        // The pass holds its own reference after SetProgram, so the one from creation is dropped
        // here and the program then lives as long as the pass needs it.
        program->ReleaseReference();
    }
    // Both programs stay attached in either case; the flag alone makes the pass unsupported.
    if (!supported)
        pass->state.unsupported = true;
    return pass;
}

// The sub-shader takes over the creation reference of each pass, so callers don't release passes
// they hand in. A null queue leaves the tag unset, which differs from a tag that can't be parsed.
SubShader* MakeSubShader(std::initializer_list<Pass*> passes, const char* queue = nullptr, int lod = 0)
{
    SubShader* s = new SubShader;
    for (Pass* p : passes)
        s->AddPass(p);
    if (queue != nullptr)
        s->tags[kShaderTagQueue] = Tag(queue);
    s->lod = lod;
    return s;
}

TEST(PassLightModes, ParsedWithoutCaseAndUnknownIsAlways)
{
    const std::pair<const char*, int> cases[] = {{"forwardbase", kLightModeForwardBase},
                                                 {"ShadowCaster", kLightModeShadowCaster},
                                                 {"MotionVectors", kLightModeMotionVectors},
                                                 {"Always", kLightModeAlways}};
    for (const auto& c : cases)
    {
        // MakePass stores the light mode as a tag; state.lightMode gets its value from
        // ParseLightMode.
        Pass* pass = MakePass(c.first);
        pass->ParseLightMode();
        EXPECT_EQ(pass->state.lightMode, c.second) << c.first;
        pass->Release();
    }
    LogCapture log;
    // "Forward" looks like a light mode but isn't one, so the pass falls back to Always and logs
    // once. The same call still reads the other tags.
    Pass* pass = MakePass("Forward");
    pass->tags[kShaderTagRequireOptions] = Tag("SoftVegetation");
    pass->tags[kShaderTagPassFlags] = Tag("OnlyDirectional");
    pass->ParseLightMode();
    EXPECT_EQ(pass->state.lightMode, kLightModeAlways);
    EXPECT_EQ(log.Count("Invalid lightMode: Forward"), 1u);
    // The two flags come from different tags, RequireOptions and PassFlags, and are combined in
    // one mask.
    EXPECT_EQ(pass->passFlags, kPassFlagSoftVegetation | kPassFlagOnlyDirectional);
    pass->Release();
}

TEST(RenderQueues, TagValues)
{
    // A queue is a base name in any case plus an optional signed offset: AlphaTest is 2450, so
    // "AlphaTest-50" gives 2400, and "Transparent+100" gives 3000 + 100 = 3100.
    const std::pair<const char*, int> good[] = {{"Transparent+100", 3100}, {"AlphaTest-50", 2400},
                                                {"overlay", 4000},         {"Geometry+1", 2001},
                                                {"geometry", 2000},        {"Background", 1000}};
    for (const auto& c : good)
    {
        int queue = 0;
        EXPECT_TRUE(ParseQueue(c.first, queue)) << c.first;
        EXPECT_EQ(queue, c.second) << c.first;
    }
    // A sign needs digits after it, a bare number is no queue, and an unknown name is refused
    // instead of being given a default.
    for (const char* bad : {"Geometry+", "2500", "Opaque", ""})
    {
        int queue = -7;
        EXPECT_FALSE(ParseQueue(bad, queue)) << bad;
    }
}

// Gives each test a fresh object world and keeps track of its shaders. MakeShader fills a list for
// cleanup and a name map, and the map serves as the lookup for fallbacks and dependencies once
// InstallFinder has been called.
class RuntimeShaderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        BeginTestObjectWorld();
        NamedObject::RegisterClass();
        Shader::RegisterClass();
        FinishTestObjectWorld();
        // With the global limit out of the way, a sub-shader can be ruled out by its shader's own
        // maximumLOD alone.
        SetGlobalMaximumLOD(INT32_MAX);
    }
    void TearDown() override
    {
        // The finder reads the name map of this fixture, so it is taken out before the map goes
        // away.
        SetReferencedShaderFinder(nullptr);
        for (Shader* s : shaders)
        {
            // MakeShader allocated the runtime shader with new. It is deleted and the pointer
            // cleared while the Shader object still exists, so that destroying the objects
            // afterwards meets no stale pointer.
            delete s->GetRuntimeShader();
            s->SetRuntimeShader(nullptr);
        }
        DestroyAllTestObjects();
        EndTestObjectWorld();
    }
    Shader* MakeShader(const char* name)
    {
        Shader* s = NewTestObject<Shader>();
        s->SetName(name);
        RuntimeShader* r = new RuntimeShader;
        r->name = name;
        s->SetRuntimeShader(r);
        shaders.push_back(s);
        // A repeated name replaces the map entry, but the list above keeps both shaders.
        // RenderPathTables makes four called "Paths", and TearDown still frees each runtime
        // shader.
        byName[name] = s;
        return s;
    }
    // The finder is a plain function pointer and can't carry the fixture, so the map is reached
    // through a static pointer. The shader that asks is ignored, and an unknown name gives null.
    static Shader* Find(Shader*, const char* name)
    {
        auto found = s_ByName->find(name);
        return found != s_ByName->end() ? found->second : nullptr;
    }
    void InstallFinder()
    {
        s_ByName = &byName;
        SetReferencedShaderFinder(&Find);
    }
    std::vector<Shader*> shaders;
    std::map<std::string, Shader*> byName;
    static std::map<std::string, Shader*>* s_ByName;
};
std::map<std::string, Shader*>* RuntimeShaderTest::s_ByName = nullptr;

TEST_F(RuntimeShaderTest, QueueFromTagsAndUndefinedQueueLogs)
{
    Shader* shader = MakeShader("Queues");
    RuntimeShader& r = *shader->GetRuntimeShader();
    r.AddSubShader(MakeSubShader({MakePass(nullptr)}, "Transparent+100"));
    r.AddSubShader(MakeSubShader({MakePass(nullptr)}, "Geometry+"));
    LogCapture log;
    r.PostLoad(shader);
    // The shader takes the queue of its first sub-shader. The second one's tag fails to parse, so
    // its own queue stays -1, and asking for it through GetSubShaderQueue gives the shader's 3100
    // instead.
    EXPECT_EQ(r.queue, 3100);
    EXPECT_EQ(r.subShaders[0]->queue, 3100);
    EXPECT_EQ(r.subShaders[1]->queue, -1);
    EXPECT_EQ(log.Count("Shader Queues uses undefined Queue: 'Geometry+'"), 1u);
    EXPECT_EQ(r.GetSubShaderQueue(1), 3100);
}

TEST_F(RuntimeShaderTest, RenderPathTables)
{
    // Builds one sub-shader from each list of light modes and returns the resulting table: the
    // position is the render path, the value the index of the sub-shader serving it, and -1 means
    // none.
    auto paths = [&](std::initializer_list<const char*> first, std::initializer_list<const char*> second)
    {
        Shader* shader = MakeShader("Paths");
        RuntimeShader& r = *shader->GetRuntimeShader();
        for (auto modes : {first, second})
        {
            SubShader* s = MakeSubShader({});
            for (const char* m : modes)
                s->AddPass(MakePass(m));
            r.AddSubShader(s);
        }
        // Passes built by hand carry just the tag, so the light modes are parsed before PostLoad
        // fills the table.
        for (SubShader* s : r.subShaders)
            for (Pass* p : s->passes)
                p->ParseLightMode();
        r.PostLoad(shader);
        return std::vector<int>(r.pathSubShaders, r.pathSubShaders + kRenderPathCount);
    };
    // Order matters. A forward sub-shader behind a vertex one gets no entry, yet two lines down a
    // VertexLM sub-shader behind a forward one still gets path 1.
    EXPECT_EQ(paths({"Vertex"}, {"ForwardBase"}), (std::vector<int>{0, -1, -1, -1, -1, -1}));
    EXPECT_EQ(paths({"VertexLM"}, {"ForwardBase"}), (std::vector<int>{-1, 0, -1, -1, -1, -1}));
    EXPECT_EQ(paths({"ForwardBase"}, {"VertexLM"}), (std::vector<int>{-1, 1, 0, -1, -1, -1}));
    // One sub-shader can serve two paths, here 2 and 3, and the Deferred one behind it is left
    // without an entry.
    EXPECT_EQ(paths({"ForwardBase", "PrePassBase"}, {"Deferred"}), (std::vector<int>{-1, -1, 0, 0, -1, -1}));
}

TEST_F(RuntimeShaderTest, AllAlwaysPassesGiveMaskFiveAndNoLitFlag)
{
    Shader* shader = MakeShader("Always");
    RuntimeShader& r = *shader->GetRuntimeShader();
    r.AddSubShader(MakeSubShader({MakePass(nullptr), MakePass("Always")}));
    for (Pass* p : r.subShaders[0]->passes)
        p->ParseLightMode();
    r.PostLoad(shader);
    // Five is bits 0 and 2, the same two paths that point at sub-shader 0 below. A pass without a
    // light mode counts like one tagged Always.
    EXPECT_EQ(r.subShaders[0]->renderPathMask, 5);
    EXPECT_FALSE(r.subShaders[0]->hasLitPasses);
    EXPECT_EQ(r.pathSubShaders[0], 0);
    EXPECT_EQ(r.pathSubShaders[2], 0);
}

TEST_F(RuntimeShaderTest, LodAboveTheLimitLeavesNothingUsable)
{
    Shader* shader = MakeShader("Lod");
    RuntimeShader& r = *shader->GetRuntimeShader();
    r.maximumLOD = 200;
    r.AddSubShader(MakeSubShader({MakePass("ForwardBase")}, "Overlay", 300));
    r.subShaders[0]->passes[0]->ParseLightMode();
    r.PostLoad(shader);
    // An LOD of 300 exceeds the limit of 200, so no path gets a sub-shader. Index 0 nevertheless
    // stays active, and the queue is still read from its Overlay tag.
    EXPECT_EQ(r.activeSubShader, 0);
    for (int p : r.pathSubShaders)
        EXPECT_EQ(p, -1);
    EXPECT_EQ(r.queue, 4000);
}

TEST_F(RuntimeShaderTest, UnsupportedPassesAndSubShadersAreRemoved)
{
    Shader* shader = MakeShader("Support");
    RuntimeShader& r = *shader->GetRuntimeShader();
    // An unsupported shadow caster goes; the forward-base pass stays.
    r.AddSubShader(MakeSubShader({MakePass("ShadowCaster", false), MakePass("ForwardBase")}));
    // An unsupported pass without a light mode drops its sub-shader.
    r.AddSubShader(MakeSubShader({MakePass(nullptr, false), MakePass("ForwardBase")}));
    // A removed forward-add pass takes its light mode and render path along.
    r.AddSubShader(MakeSubShader(
        {MakePass("ForwardAdd", false), MakePass("ForwardAdd"), MakePass("ForwardBase"), MakePass("ShadowCaster")}));
    // Nothing left.
    r.AddSubShader(MakeSubShader({MakePass("ForwardAdd", false), MakePass("ForwardBase")}));
    // Set by hand to the index of the pass about to be removed, to show that the removal resets it
    // to -1.
    r.subShaders[0]->shadowCasterPass = 0;
    testing::internal::CaptureStdout();
    // Nothing parsed the light modes beforehand, yet they are checked below: this call has to set
    // them itself.
    r.DeleteUnsupportedSubShaders();
    const std::string console = testing::internal::GetCapturedStdout();
    // The first and third sub-shaders survive, so index 1 now means the third. Its failed
    // ForwardAdd took the other ForwardAdd and the ForwardBase along, which leaves the shadow
    // caster.
    ASSERT_EQ(r.subShaders.size(), 2u);
    EXPECT_EQ(r.subShaders[0]->passCount, 1);
    EXPECT_EQ(r.subShaders[1]->passCount, 1);
    EXPECT_EQ(r.subShaders[1]->passes[0]->state.lightMode, kLightModeShadowCaster);
    EXPECT_EQ(r.subShaders[0]->passes[0]->state.lightMode, kLightModeForwardBase);
    EXPECT_EQ(r.subShaders[0]->shadowCasterPass, -1);
    EXPECT_NE(console.find("Unsupported: 'Support' - All passes removed"), std::string::npos);
    EXPECT_TRUE(r.removedSubShaders.empty());
}

TEST_F(RuntimeShaderTest, PassWithoutAFragmentProgramIsUnsupported)
{
    Pass* pass = CreatePass();
    pass->name = "P";
    Program* vertex = ProgramWithOneVariant(1);
    pass->state.SetProgram(1, vertex);
    vertex->ReleaseReference();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(pass->IsSupported("Frag"));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Unsupported: 'Frag' - Pass 'P' has no fragment shader"),
              std::string::npos);
    // A program that was never given a variant marks the pass unsupported.
    Program* empty = CreateProgram(2);
    pass->state.SetProgram(2, empty);
    EXPECT_TRUE(pass->state.unsupported);
    // A program without variants is not kept in the slot, and the reference from CreateProgram
    // still has to be released here.
    EXPECT_EQ(pass->state.programs[2], nullptr);
    empty->ReleaseReference();
    pass->Release();
}

TEST_F(RuntimeShaderTest, BlendOperationsTheDeviceLacksMakeThePassUnsupported)
{
    ShaderRecordingDevice device(kGfxRendererOpenGLES3x);
    ScopedTestDevice scope(&device);
    // The capabilities are shared by reference, so the old value is saved and put back at the end
    // for later tests.
    GraphicsCaps& caps = GetGraphicsCaps();
    const bool savedLogic = caps.hasBlendLogicOps;
    caps.hasBlendLogicOps = false;
    Pass* pass = MakePass("ForwardBase");
    // Operation 7 depends on hasBlendLogicOps. Asking the same pass again after the capability
    // flips shows that the answer isn't remembered.
    pass->state.rtBlend[0].blendOp.val = 7;
    pass->state.rtBlend[0].blendOpAlpha.val = 7;
    pass->state.AddStateKey(0, nullptr, nullptr);
    EXPECT_FALSE(pass->IsSupported("Blend"));
    caps.hasBlendLogicOps = true;
    EXPECT_TRUE(pass->IsSupported("Blend"));
    caps.hasBlendLogicOps = savedLogic;
    pass->Release();
}

TEST_F(RuntimeShaderTest, FallbackChainAppendsInOrder)
{
    InstallFinder();
    Shader* c = MakeShader("C");
    c->GetRuntimeShader()->AddSubShader(MakeSubShader({MakePass("C")}));
    Shader* b = MakeShader("B");
    b->GetRuntimeShader()->AddSubShader(MakeSubShader({MakePass("B")}));
    b->GetRuntimeShader()->fallbackName = "C";
    // B is linked before A, so B already lists its own sub-shader and C's when A appends B's list.
    // That gives A, B, C.
    b->GetRuntimeShader()->LinkFallback(b);
    Shader* a = MakeShader("A");
    a->GetRuntimeShader()->AddSubShader(MakeSubShader({MakePass("A")}));
    a->GetRuntimeShader()->fallbackName = "B";
    a->GetRuntimeShader()->LinkFallback(a);
    const auto& subs = a->GetRuntimeShader()->subShaders;
    ASSERT_EQ(subs.size(), 3u);
    EXPECT_EQ(subs[0]->passes[0]->name, "A");
    EXPECT_EQ(subs[1]->passes[0]->name, "B");
    EXPECT_EQ(subs[2]->passes[0]->name, "C");
    // Shared, not copied: C's pass is held by C, B and A.
    EXPECT_EQ(subs[2]->passes[0]->refCount.load(), 3);

    // A missing fallback or dependency is reported on standard output and nothing more; loading
    // goes on.
    testing::internal::CaptureStdout();
    Shader* d = MakeShader("D");
    d->GetRuntimeShader()->fallbackName = "Nowhere";
    d->GetRuntimeShader()->dependencies.push_back({"Base", "Missing"});
    d->GetRuntimeShader()->LinkFallback(d);
    d->GetRuntimeShader()->ResolveDependencies(d);
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_NE(console.find("Shader 'D': fallback shader 'Nowhere' not found"), std::string::npos);
    EXPECT_NE(console.find("Shader 'D': dependency 'Base' shader 'Missing' not found"), std::string::npos);
}

TEST_F(RuntimeShaderTest, StatePropertiesAndTagQueries)
{
    Shader* shader = MakeShader("States");
    RuntimeShader& r = *shader->GetRuntimeShader();
    SubShader* s = MakeSubShader({MakePass("ForwardBase")}, "Geometry");
    s->tags[Tag("RenderType")] = Tag("Opaque");
    r.AddSubShader(s);
    Pass* pass = s->passes[0];
    pass->state.zTest.nameId = PropertyNameToID("_ZTest");
    pass->state.culling.nameId = PropertyNameToID("_Cull");
    pass->state.rtBlend[0].srcBlend.nameId = PropertyNameToID("_ZTest");
    // This binding points at a built-in vector instead of a sheet property, so it must not show up
    // in the list of state properties checked below.
    pass->state.offsetUnits.nameId = int32_t(kBuiltinVectorNameTag | 3);
    r.defaultProperties = new ShaderPropertySheet(kMemShader);
    r.defaultProperties->SetFloat(PropertyNameToID("_ZTest"), 4);
    r.defaultProperties->SetFloat(PropertyNameToID("_Cull"), 2);
    r.ResolveDependencies(shader);
    // _ZTest drives both the depth test and a blend factor but is listed once, ahead of _Cull.
    EXPECT_EQ(pass->state.stateProperties,
              (std::vector<int32_t>{PropertyNameToID("_ZTest"), PropertyNameToID("_Cull")}));
    // Both names have a value in the shader's default sheet, so the pass doesn't depend on global
    // properties.
    EXPECT_FALSE(pass->state.dependsOnGlobalProperties);
    EXPECT_EQ(r.stateProperties.size(), 2u);
    EXPECT_EQ(r.GetTagValue(Tag("RenderType"), true), Tag("Opaque"));
    EXPECT_EQ(r.FindSubShaderWithTag(Tag("RenderType"), Tag("Opaque")), 0);
    EXPECT_EQ(r.FindSubShaderWithTag(Tag("RenderType"), Tag("Transparent")), -1);
}
} // namespace
