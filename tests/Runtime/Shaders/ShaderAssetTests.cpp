// Building runtime shaders from the parsed form, the Shader asset's load
// sequence and its error-shader fallback, and finding shaders by name.

#include <thread>

#include "Runtime/Player/PlayerFrameHooks.h"
#include "Runtime/Player/PlayerLoop.h"
#include "tests/Runtime/Shaders/ShaderAssetFixture.h"

using namespace shader_asset_fixture;

namespace
{
// ---- building ----

TEST_F(ShaderAssetTest, UsePassNamesSplitAtTheLastSlash)
{
    // Registered because a use pass finds its source through the name map; a shader that was
    // merely loaded would not be found by name.
    SerializedShader source = OnePassShader("Lib/Base/Shared");
    source.m_SubShaders[0].m_Passes.push_back(DrawablePass("SECOND"));
    Shader* base = Register(source);
    ASSERT_TRUE(base->IsSupported());
    Pass* shared = base->GetRuntimeShader()->subShaders[0]->passes[0];

    // "Lib/Base/Shared/FIRST" splits into shader "Lib/Base/Shared" and pass "FIRST". The failing
    // names each break one part: wrong case in the pass name, no slash at all, nothing before the
    // slash, a shader name that is not registered ("Lib/Base"), and nothing after the slash.
    struct Case
    {
        const char* useName;
        bool resolves;
    } cases[] = {
        {"Lib/Base/Shared/FIRST", true}, {"Lib/Base/Shared/first", false}, {"FIRST", false},
        {"/FIRST", false},               {"Lib/Base/FIRST", false},        {"Lib/Base/Shared/", false},
    };
    for (const Case& c : cases)
    {
        SerializedSubShader sub;
        SerializedPass use;
        use.m_Type = kSerializedPassUse;
        use.m_UseName = c.useName;
        sub.m_Passes.push_back(use);
        sub.m_Passes.push_back(DrawablePass("OWN"));
        SubShader* built = BuildSubShader(sub, base);
        // One use pass that does not resolve makes the whole sub-shader null, although OWN could
        // be drawn without it.
        EXPECT_EQ(built != nullptr, c.resolves) << c.useName;
        if (built == nullptr)
            continue;
        ASSERT_EQ(built->passCount, 2) << c.useName;
        EXPECT_EQ(built->passes[0], shared);
        // The built sub-shader points at the source's own pass instead of a copy and holds a
        // reference to it: the count goes from 1 to 2, and deleting the sub-shader brings it back
        // to 1.
        EXPECT_EQ(shared->refCount.load(), 2);
        delete built;
        EXPECT_EQ(shared->refCount.load(), 1);
    }
}

// The light mode is compared without regard to case, unlike pass names. A dropped pass does not
// fail its sub-shader: of four passes the three deferred spellings go, and D remains as pass 0.
TEST_F(ShaderAssetTest, DeferredPassesAreDroppedInAnyCase)
{
    // The passes are dropped only where this path is unsupported, so the test states that
    // precondition first.
    ASSERT_FALSE(GetGraphicsCaps().renderingPath3Supported);
    SerializedSubShader sub;
    sub.m_Passes.push_back(DrawablePass("A", "Deferred"));
    sub.m_Passes.push_back(DrawablePass("B", "DEFERRED"));
    sub.m_Passes.push_back(DrawablePass("C", "deferred"));
    sub.m_Passes.push_back(DrawablePass("D", "ForwardBase"));
    Shader* owner = NewTestObject<Shader>();
    SubShader* built = BuildSubShader(sub, owner);
    ASSERT_NE(built, nullptr);
    ASSERT_EQ(built->passCount, 1);
    EXPECT_EQ(built->passes[0]->name, "D");
    delete built;
}

// The pair is zeroed only when units and factor are both the constant 1 and the light mode is
// ShadowCaster. So 1 and 2 pass through unchanged, as do 1 and 1 under another light mode or none.
TEST_F(ShaderAssetTest, ShadowCasterOffsetsOfOneAndOneBecomeZero)
{
    struct Case
    {
        float units, factor;
        const char* lightMode;
        bool propertyBound;
        float expectUnits, expectFactor;
    } cases[] = {
        {1, 1, "ShadowCaster", false, 0, 0}, {1, 2, "ShadowCaster", false, 1, 2},
        {1, 1, "ForwardBase", false, 1, 1},  {1, 1, nullptr, false, 1, 1},
        {1, 1, "ShadowCaster", true, 0, 1},
    };
    for (const Case& c : cases)
    {
        SerializedShaderState state;
        state.offsetUnits.val = c.units;
        state.offsetFactor.val = c.factor;
        // Binding units to a property takes the pass out of the special case. Units then read 0
        // because a bound value drops its constant, while the factor keeps its 1, which gives the
        // expected 0 and 1.
        if (c.propertyBound)
            state.offsetUnits.name.Init("_OffsetUnits");
        if (c.lightMode != nullptr)
            state.m_Tags.tags[kShaderTagLightMode] = Tag(c.lightMode);
        PassState built;
        PropertyIdList used;
        BuildPassState(built, state, used);
        EXPECT_EQ(built.offsetUnits.val, c.expectUnits) << c.lightMode << " " << c.factor;
        EXPECT_EQ(built.offsetFactor.val, c.expectFactor) << c.lightMode << " " << c.factor;
    }
}

// Builds the same state twice, first with one blend setting for all targets and then with separate
// ones, to show which fields are converted, which are left at zero and which property names are
// reported.
TEST_F(ShaderAssetTest, PassStateConversion)
{
    SerializedShaderState state;
    state.rtBlend[0].srcBlend.val = 5;
    state.rtBlend[1].srcBlend.val = 7;
    state.rtBlend[2].destBlend.name.Init("_DstBlend");
    state.stencilRef.name.Init("_StencilRef");
    state.zTest.val = 9; // bound to a property: the constant is not kept
    state.zTest.name.Init("_ZTest");
    state.gpuProgramID = 12;

    PassState single;
    PropertyIdList used;
    BuildPassState(single, state, used);
    EXPECT_EQ(single.rtBlend[0].srcBlend.val, 5.0f);
    // With rtSeparateBlend off only target 0 is converted, so the 7 set on target 1 does not
    // arrive.
    EXPECT_EQ(single.rtBlend[1].srcBlend.val, 0.0f); // not converted
    EXPECT_EQ(single.zTest.val, 0.0f);
    EXPECT_EQ(single.zTest.nameId, FastPropertyName("_ZTest").index);
    EXPECT_EQ(single.gpuProgramId, 12);
    // Only the stencil reference's property is reported. _ZTest is bound as well but does not
    // appear, so this list must not be taken for all properties the state depends on.
    EXPECT_EQ(used, PropertyIdList{FastPropertyName("_StencilRef").index});
    EXPECT_EQ(single.stateCache.size(), 1u);
    EXPECT_EQ(single.stateCache[0].key, 0);

    state.rtSeparateBlend = true;
    // Overwriting the index turns the reference from a material property into a built-in one,
    // which is not reported. The list therefore stays empty, even though _ZTest and _DstBlend are
    // still bound.
    state.stencilRef.name.index = int(0x40000000u | 3u); // a built-in value
    PassState separate;
    PropertyIdList none;
    BuildPassState(separate, state, none);
    EXPECT_EQ(separate.rtBlend[1].srcBlend.val, 7.0f);
    EXPECT_EQ(separate.rtBlend[2].destBlend.nameId, FastPropertyName("_DstBlend").index);
    EXPECT_TRUE(none.empty());
}

// The Vertex light mode is a default for lit passes that carry no LightMode tag; a tag set by the
// pass itself wins over it.
TEST_F(ShaderAssetTest, LightingWithoutALightModeGivesVertex)
{
    Shader* owner = NewTestObject<Shader>();
    SerializedPass lit = DrawablePass("LIT");
    lit.m_State.lighting = true;
    // BuildPass hands its caller a reference, which has to be given back with Release once the
    // checks are done.
    Pass* pass = BuildPass(lit, owner);
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(pass->GetTag(kShaderTagLightMode), kShaderTagVertex);
    EXPECT_EQ(pass->name, "LIT");
    pass->Release();

    SerializedPass own = DrawablePass("OWN", "ForwardBase");
    own.m_State.lighting = true;
    pass = BuildPass(own, owner);
    EXPECT_EQ(pass->GetTag(kShaderTagLightMode), Tag("ForwardBase"));
    pass->Release();
}

// A grab pass takes its name and tags from the pass itself and not from its state. The LightMode
// tag is put into m_State only to show that it does not come through.
TEST_F(ShaderAssetTest, GrabPassKeepsItsNameTagsAndTexture)
{
    SerializedPass grab;
    grab.m_Type = kSerializedPassGrab;
    grab.m_Name = "GRAB";
    grab.m_TextureName = "_GrabTexture";
    grab.m_Tags.tags[Tag("Custom")] = Tag("Value");
    grab.m_State.m_Tags.tags[kShaderTagLightMode] = Tag("Always");
    Pass* pass = BuildGrabPass(grab);
    EXPECT_EQ(pass->kind, kPassGrab);
    EXPECT_EQ(pass->name, "GRAB");
    EXPECT_EQ(pass->grabTextureName, FastPropertyName("_GrabTexture").index);
    EXPECT_EQ(pass->GetTag(Tag("Custom")), Tag("Value"));
    EXPECT_FALSE(pass->HasTag(kShaderTagLightMode));
    pass->Release();
    // Without a texture name the pass stores -1, not the index of a property with an empty name,
    // so -1 can be tested for as "no name".
    grab.m_TextureName.clear();
    pass = BuildGrabPass(grab);
    EXPECT_EQ(pass->grabTextureName, -1);
    pass->Release();
}

TEST_F(ShaderAssetTest, DefaultPropertiesAndNames)
{
    SerializedShader source = OnePassShader("Test/Props");
    source.m_FallbackName = "Test/Props"; // its own name: no fallback
    source.m_CustomEditorName = "Editor";
    // Kept as a pair of names: the second is still the plain string "Test/Base" after the load,
    // although no such shader exists here.
    source.m_Dependencies.push_back({"BaseMapShader", "Test/Base"});
    SerializedProperty color;
    color.m_Name = "_Color";
    color.m_Type = kSerializedPropertyColor;
    color.m_DefValue[0] = color.m_DefValue[1] = color.m_DefValue[2] = color.m_DefValue[3] = 1.0f;
    SerializedProperty range;
    range.m_Name = "_Glossiness";
    range.m_Type = kSerializedPropertyRange;
    range.m_DefValue[0] = 0.5f;
    SerializedProperty texture;
    texture.m_Name = "_MainTex";
    texture.m_Type = kSerializedPropertyTexture;
    texture.m_DefTexture.m_DefaultName = "white";
    source.m_PropInfo.m_Props = {color, range, texture};
    LogCapture log;
    Shader* shader = Load(source);
    RuntimeShader* runtime = shader->GetRuntimeShader();
    ASSERT_NE(runtime, nullptr);
    EXPECT_TRUE(runtime->fallbackName.empty());
    EXPECT_EQ(runtime->customEditorName, "Editor");
    ASSERT_EQ(runtime->dependencies.size(), 1u);
    EXPECT_EQ(runtime->dependencies[0].second, "Test/Base");
    // The caller owns the sheet that CreatePropertySheet returns, hence the unique_ptr.
    std::unique_ptr<ShaderPropertySheet> sheet(shader->CreatePropertySheet(kMemShader));
    // Properties are looked up by storage type, not by declared type: a colour is stored as a
    // vector and a range as a single float. A texture has its own lookup, FindTexture.
    const int c = sheet->FindProperty(FastPropertyName("_Color").index, kShaderPropVector);
    ASSERT_GE(c, 0);
    float value[4];
    sheet->GetVector(c, value);
    EXPECT_EQ(value[0], 1.0f);
    EXPECT_EQ(value[3], 1.0f);
    const int g = sheet->FindProperty(FastPropertyName("_Glossiness").index, kShaderPropFloat);
    ASSERT_GE(g, 0);
    EXPECT_EQ(sheet->GetFloat(g), 0.5f);
    EXPECT_GE(sheet->FindTexture(FastPropertyName("_MainTex").index), 0);
    // Load never sets a name on the object, so this one came from the parsed form during the load.
    EXPECT_EQ(std::string(shader->GetName()), "Test/Props");
}

// ---- the asset ----

TEST_F(ShaderAssetTest, AnUnusableShaderSharesTheErrorRuntime)
{
    // The error shader has to exist before the broken one loads, since the load looks for a
    // runtime to share.
    Shader* error = MakeErrorShader();
    SerializedShader source;
    source.m_Name = "Test/Broken";
    source.m_SubShaders.resize(1);
    // A pass with no programs cannot be drawn, which leaves the only sub-shader, and so the
    // shader, with nothing usable.
    SerializedPass noPrograms;
    noPrograms.m_State.m_Name = "P";
    source.m_SubShaders[0].m_Passes.push_back(noPrograms);
    ConsoleCapture log;
    Shader* broken = Load(source);
    // Both shaders return the same pointer. A shader on the shared runtime counts as unsupported,
    // so a non-null runtime does not mean that the shader itself works.
    EXPECT_EQ(broken->GetRuntimeShader(), error->GetRuntimeShader());
    EXPECT_FALSE(broken->IsSupported());
    EXPECT_TRUE(error->IsSupported() == false); // the error shader is on its own shared runtime
    EXPECT_NE(log.Text().find(
                  "ERROR: Shader Shader is not supported on this GPU (none of subshaders/fallbacks are suitable)"),
              std::string::npos);
    EXPECT_NE(log.Text().find("WARNING: Shader Unsupported: 'Test/Broken' - Setting to default shader.\n"),
              std::string::npos);
    EXPECT_TRUE(broken->GetDecompressedBlob().empty());

    // Turned off by the shader: only the warning.
    source.m_DisableNoSubshadersMessage = true;
    source.m_Name = "Test/Quiet";
    ConsoleCapture quiet;
    Load(source);
    EXPECT_EQ(quiet.Text().find("none of subshaders"), std::string::npos);
    EXPECT_NE(quiet.Text().find("Unsupported: 'Test/Quiet' - Setting to default shader."), std::string::npos);
}

// Parses one object twice, as a reload does. The second form differs in its pass name, so reading
// the name back proves that the runtime was built from the new form; runtime pointers taken before
// the reload must not be used after it.
TEST_F(ShaderAssetTest, ReReadingAShaderRebuildsItsRuntime)
{
    Shader* shader = Load(OnePassShader("Test/One"));
    RuntimeShader* first = shader->GetRuntimeShader();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->subShaders[0]->passes[0]->name, "FIRST");
    SerializedShader second = OnePassShader("Test/One");
    second.m_SubShaders[0].m_Passes[0].m_State.m_Name = "REREAD";
    shader->GetParsedForm() = second;
    shader->PrepareForParse();
    shader->AfterLoad(0);
    ASSERT_NE(shader->GetRuntimeShader(), nullptr);
    EXPECT_EQ(shader->GetRuntimeShader()->subShaders[0]->passes[0]->name, "REREAD");
}

TEST_F(ShaderAssetTest, ShadowCastersComeFromTheFallback)
{
    // Has to be in the name map before Test/Plain loads, because the fallback is resolved during
    // that load.
    Register(OnePassShader("Test/Caster", "ShadowCaster"));
    SerializedShader source = OnePassShader("Test/Plain", "ForwardBase");
    source.m_FallbackName = "Test/Caster";
    Shader* plain = Load(source);
    // One sub-shader is the shader's own and the other comes from the fallback. The first has only
    // a ForwardBase pass, so the caster found below belongs to the second.
    ASSERT_EQ(plain->GetRuntimeShader()->subShaders.size(), 2u);
    int index = -1;
    Pass* caster = plain->GetShadowCasterPass(0, index);
    ASSERT_NE(caster, nullptr);
    EXPECT_EQ(caster->GetTag(kShaderTagLightMode), kShaderTagShadowCaster);
    EXPECT_EQ(index, 0);
    // The fallback was found by name and is remembered.
    EXPECT_EQ(plain->GetDependencies().size(), 1u);

    // This tag on the shader's own sub-shader also shuts off the caster that the fallback would
    // supply.
    source.m_SubShaders[0].m_Tags.tags[kShaderTagForceNoShadowCasting] = kShaderTagTrue;
    Shader* noCast = Load(source);
    EXPECT_EQ(noCast->GetShadowCasterPass(0, index), nullptr);
    // The index is 0 with or without a caster, so a caller has to test the returned pointer.
    EXPECT_EQ(index, 0);
}

TEST_F(ShaderAssetTest, BakedShadersResolveThroughTheirReferencesAndAliases)
{
    // Loaded but not registered, so the first baked load can reach it only through its reference
    // list.
    Shader* legacy = Load(OnePassShader("Legacy Shaders/Diffuse", "ShadowCaster"));
    SerializedShader source = OnePassShader("Test/Baked", "ForwardBase");
    source.m_FallbackName = "Diffuse";
    ConsoleCapture log;
    Shader* baked = Load(source, true, {legacy});
    // "Diffuse" matches no reference directly; its alias "Legacy Shaders/Diffuse" does, and the
    // fallback's sub-shader brings the count to 2.
    EXPECT_EQ(baked->GetRuntimeShader()->subShaders.size(), 2u);
    EXPECT_EQ(log.Text().find("not found"), std::string::npos);
    // Not in the references: not found, even though the map knows it.
    mapper->AddShader(legacy->GetInstanceID(), "Legacy Shaders/Diffuse");
    ConsoleCapture missing;
    Shader* alone = Load(source, true);
    // A missing fallback costs only the extra sub-shader: the shader keeps its own and still
    // loads.
    EXPECT_EQ(alone->GetRuntimeShader()->subShaders.size(), 1u);
    EXPECT_NE(missing.Text().find("fallback shader 'Diffuse' not found"), std::string::npos);
    // Not baked: the map's alias step finds it.
    Shader* looked = Load(source, false);
    EXPECT_EQ(looked->GetRuntimeShader()->subShaders.size(), 2u);
}

// Failures are only noted when they are queued; the switch to the error runtime waits for
// ProcessPendingChecks, so a shader in use keeps its runtime until then. The same shader twice and
// a null are both accepted.
TEST_F(ShaderAssetTest, QueuedFailuresAreHandledOnceAfterRendering)
{
    Shader* error = MakeErrorShader();
    Shader* shader = Load(OnePassShader("Test/Reset"));
    ASSERT_TRUE(shader->IsSupported());
    Shader::QueueReset(shader);
    Shader::QueueReset(shader);
    Shader::QueueReset(nullptr);
    EXPECT_TRUE(shader->IsSupported()); // nothing happens mid-frame
    Shader::ProcessPendingChecks();
    EXPECT_EQ(shader->GetRuntimeShader(), error->GetRuntimeShader());

    // A re-check that leaves no sub-shader resets too.
    Shader* recheck = Load(OnePassShader("Test/Recheck"));
    // Marks the only pass as unusable after the load. The shader does not notice until the queued
    // check looks at its passes again.
    recheck->GetRuntimeShader()->subShaders[0]->passes[0]->state.unsupported = true;
    Shader::QueueSupportCheck(recheck);
    Shader::ProcessPendingChecks();
    EXPECT_FALSE(recheck->IsSupported());

    // The frame's end-of-frame slot processes the queues too.
    Shader* late = Load(OnePassShader("Test/EndOfFrame"));
    Shader::QueueReset(late);
    // The earlier calls emptied the queues, so only this one entry is pending.
    EXPECT_EQ(Shader::GetPendingCheckCount(), 1u);
    InstallPlayerLoopHooks();
    ASSERT_NE(PlayerLoopHooks[91], nullptr);
    PlayerLoopHooks[91]();
    UninstallPlayerLoopHooks();
    EXPECT_FALSE(late->IsSupported());
    EXPECT_EQ(Shader::GetPendingCheckCount(), 0u);
}

// Four threads queue into the same lists 1600 times in total. Thread t resets shader t and asks
// for a check of shader (t + 1) % 4, so two threads compete over each shader: shader 0 gets resets
// from thread 0 and checks from thread 3.
TEST_F(ShaderAssetTest, RenderJobsQueueFailuresConcurrently)
{
    Shader* error = MakeErrorShader();
    std::vector<Shader*> shaders;
    for (int i = 0; i < 4; ++i)
        shaders.push_back(Load(OnePassShader("Test/Jobs")));
    std::vector<std::thread> jobs;
    for (int t = 0; t < 4; ++t)
        jobs.emplace_back(
            [&, t]
            {
                for (int i = 0; i < 200; ++i)
                {
                    Shader::QueueReset(shaders[size_t(t)]);
                    Shader::QueueSupportCheck(shaders[size_t((t + 1) % 4)]);
                }
            });
    for (std::thread& job : jobs)
        job.join();
    // Runs on the test's own thread after the joins, so nothing is being queued while the lists
    // are worked off. Each shader has a reset pending, which is why all four end on the error
    // runtime.
    Shader::ProcessPendingChecks();
    for (Shader* s : shaders)
        EXPECT_EQ(s->GetRuntimeShader(), error->GetRuntimeShader());
}

TEST_F(ShaderAssetTest, ShutDownLeavesErrorShadersWithoutARuntimeUntilTheNextStart)
{
    Shader* error = MakeErrorShader();
    SerializedShader none;
    none.m_Name = "Test/None";
    LogCapture log;
    Shader* broken = Load(none);
    RuntimeShader* errorRuntime = error->GetRuntimeShader();
    ASSERT_EQ(broken->GetRuntimeShader(), errorRuntime);
    // After this call errorRuntime may be compared but no longer followed.
    Shader::ReleaseErrorRuntime();
    EXPECT_EQ(broken->GetRuntimeShader(), nullptr);
    EXPECT_EQ(error->GetRuntimeShader(), nullptr);
    EXPECT_EQ(Shader::GetSharedErrorRuntime(), nullptr);
    // The next start's error shader.
    Shader* next = Load(OnePassShader("Hidden/InternalErrorShader"));
    // The broken shader picks up the new runtime without being loaded again, so replacing the
    // shared runtime is enough to serve the shaders that rely on it.
    Shader::SetSharedErrorRuntime(next->GetRuntimeShader());
    EXPECT_EQ(broken->GetRuntimeShader(), next->GetRuntimeShader());
    EXPECT_FALSE(broken->IsSupported());
}

TEST_F(ShaderAssetTest, NewShadersStartOnTheErrorRuntime)
{
    Shader* error = MakeErrorShader();
    // Neither parsed nor loaded, yet its runtime is not null once an error shader is set; code
    // that meets it early has something to draw with.
    Shader* fresh = NewTestObject<Shader>();
    EXPECT_EQ(fresh->GetRuntimeShader(), error->GetRuntimeShader());
    EXPECT_FALSE(fresh->IsSupported());
}

// ---- name map ----

TEST_F(ShaderAssetTest, NamesAndAliases)
{
    Shader* diffuse = Register(OnePassShader("Legacy Shaders/Diffuse"));
    Shader* specular = Register(OnePassShader("Legacy Shaders/Specular"));
    // Neither short name is registered. FindShader tries the map first and then the alias, whereas
    // FindShaderInMap stops after the map. Matching is exact, down to the case and the leading
    // space in " Glossy".
    EXPECT_EQ(mapper->FindShader("Diffuse"), diffuse);
    EXPECT_EQ(mapper->FindShader(" Glossy"), specular);
    EXPECT_EQ(mapper->FindShader("diffuse"), nullptr);
    EXPECT_EQ(mapper->FindShader("Legacy Shaders/Diffuse"), diffuse);
    EXPECT_EQ(mapper->FindShaderInMap("Diffuse"), nullptr);
    EXPECT_STREQ(ScriptMapper::LookupShaderAlias("Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass"),
                 "Nature/Terrain/Diffuse");
    EXPECT_STREQ(ScriptMapper::LookupShaderAlias("Transparent/Cutout/Soft Edge Unlit"),
                 "Legacy Shaders/Transparent/Cutout/Soft Edge Unlit");
    EXPECT_EQ(ScriptMapper::LookupShaderAlias("Legacy Shaders/Diffuse"), nullptr); // applied once
    // A name whose entry resolves to nothing falls through to the alias.
    mapper->AddShader(123456, "Specular");
    // No object has the ID 123456, so the direct entry yields nothing and the search goes on to
    // "Legacy Shaders/Specular".
    EXPECT_EQ(mapper->FindShader("Specular"), specular);
}

TEST_F(ShaderAssetTest, TheVisibleShaderWinsOverHiddenBuiltIns)
{
    for (bool hiddenFirst : {true, false})
    {
        // A separate map for each round, so that the entry from the first order cannot affect the
        // second.
        ScriptMapper* m = NewTestObject<ScriptMapper>();
        Shader* a = Load(OnePassShader("Same"));
        Shader* b = Load(OnePassShader("Same"));
        (hiddenFirst ? a : b)->SetHideFlags(61);
        // The order of adding stays the same and the hidden one changes: a visible newcomer
        // replaces a hidden entry, and a hidden newcomer does not replace a visible one.
        m->AddShader(a->GetInstanceID(), "Same");
        m->AddShader(b->GetInstanceID(), "Same");
        // Either way the visible one (a when the second is hidden) wins.
        EXPECT_EQ(m->FindShaderInMap("Same"), hiddenFirst ? b : a) << hiddenFirst;
    }
}

TEST_F(ShaderAssetTest, TheMapRoundTripsAndHonoursThePreloadOption)
{
    Shader* a = Load(OnePassShader("Test/A"));
    Shader* b = Load(OnePassShader("Test/B"));
    mapper->AddShader(a->GetInstanceID(), "Test/A");
    mapper->AddShader(b->GetInstanceID(), "Test/B");
    mapper->AddShader(a->GetInstanceID(), "Test/Renamed"); // keeps its first name
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBuffer(*mapper, bytes, 0);

    ScriptMapper* back = NewTestObject<ScriptMapper>();
    ReadObjectFromBuffer(*back, bytes, 0);
    // Three adds leave two entries, because an object that is already in the map is not entered
    // again under another name.
    EXPECT_EQ(back->GetShaders().m_ObjectToName.size(), 2u);
    EXPECT_EQ(back->FindShader("Test/A"), a);
    EXPECT_EQ(back->FindShader("Test/B"), b);
    EXPECT_EQ(back->FindShader("Test/Renamed"), nullptr);

    // With the option set and no preload flag the map is skipped on both
    // sides: an empty manager written so keeps a reader's map.
    ScriptMapper* empty = NewTestObject<ScriptMapper>();
    dynamic_array<uint8_t> skipped(kMemTempAlloc);
    // Writer and reader must get the same option, since it decides whether the map is part of the
    // data at all.
    WriteObjectToBuffer(*empty, skipped, kTransferSkipShaderMapUnlessPreloaded);
    ReadObjectFromBuffer(*back, skipped, kTransferSkipShaderMapUnlessPreloaded);
    // Had the empty map been read, it would have replaced this one and the name would be gone.
    EXPECT_EQ(back->FindShader("Test/A"), a);
    EXPECT_FALSE(back->GetPreloadShaders());
}
} // namespace
