/*
 * Drives sprite renderers from their serialized fields down to the vertex bytes a recording device
 * captures. The fixture gives each test a fresh object world, renderer scene and texture state,
 * and its helpers build a sprite mesh, hang a renderer on a game object and flatten that renderer
 * to a render node. Some tests stop at the node or at the batch plan, others call the draw
 * functions directly and read the recorded draws back. The animation registrar and the colour
 * space provider are plain function pointers, so their fakes keep their state in globals that
 * SetUp resets.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/SpriteRenderer.h"
#include "Runtime/Lighting/LightPropertyBinding.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshDraw.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Player/AnimationBindingInterface.h"
#include "Runtime/Renderers/LODGroupManager.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Renderers/RenderNodeQueue.h"
#include "Runtime/Renderers/RendererScene.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Textures/Sprite.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Transform/Transform.h"
#include "tests/support/LogCapture.h"
#include "tests/support/gfx/RecordingGfxDevice.h"
#include "tests/support/gfx/TextureRecordingGfxDevice.h"
#include "tests/support/gfxthreaded/HeldThreadedDevice.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// Class and kind are packed into one number as classID * 100 + kind, so class 212 with kind 23 is
// stored as 21223.
std::vector<std::pair<int, IAnimationBinding*>> g_Registered;
void FakeAnimationModule(int classID, int kind, IAnimationBinding* binding)
{
    g_Registered.push_back({classID * 100 + kind, binding});
}

// The provider is asked through a function pointer, so a test can switch colour space halfway by
// assigning this; 1 turns on the linear conversion of the tint.
int g_ColorSpace = 0;
int ColorSpace()
{
    return g_ColorSpace;
}

class SpriteRendererTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The caps are shared by the whole process. A full copy is kept and written back as the
        // last step of TearDown, or the texture limit set on the next line would carry over into
        // other tests.
        savedCaps = GetGraphicsCaps();
        GetGraphicsCaps().maxTextureSize = 16384;
        scope = new ScopedTestGfxDevice(device);
        g_Registered.clear();
        // Installed before the classes are registered, with the list already emptied: the
        // animation test expects exactly one binding to have arrived by the end of SetUp.
        SetAnimationBindingRegistrar(&FakeAnimationModule);
        g_ColorSpace = 0;
        SetActiveColorSpaceProvider(&ColorSpace);
        // Classes register between the Begin and Finish calls, a base before what derives from it,
        // as with Texture and Texture2D. The scene and the LOD manager are created after that,
        // once the world is complete.
        BeginTestObjectWorld();
        Transform::RegisterClass();
        NamedObject::RegisterClass();
        RegisterMeshModuleClasses();
        Shader::RegisterClass();
        Material::RegisterClass();
        GameManager::RegisterClass();
        QualitySettings::RegisterClass();
        Texture::RegisterClass();
        Texture2D::RegisterClass();
        RegisterSpriteClasses();
        RegisterRendererSceneModuleClasses();
        RegisterSpriteRendererClasses();
        FinishTestObjectWorld();
        InitializeTextureState();
        ShaderKeywordRegistry::Initialize();
        CreateRendererScene();
        CreateLODGroupManager();
    }
    void TearDown() override
    {
        // Pending renderers are processed while the scene still exists. The hierarchies and
        // objects then go before the scene and the LOD manager, so a renderer being destroyed
        // still finds both.
        Renderer::ProcessPendingRenderers(true);
        DestroyRootHierarchies();
        DestroyAllTestObjects();
        DestroyRendererScene();
        DestroyLODGroupManager();
        EndTestObjectWorld();
        CleanupTextureState();
        ShaderKeywordRegistry::Shutdown();
        SetAnimationBindingRegistrar(nullptr);
        SetActiveColorSpaceProvider(nullptr);
        // The scope refers to the device member, so it is deleted here by hand, before the
        // fixture's own members are destroyed.
        delete scope;
        GetGraphicsCaps() = savedCaps;
    }

    // A sprite of `quads` unit quads side by side along x.
    Sprite* MakeSprite(int quads = 1)
    {
        Sprite* s = NewTestObject<Sprite>();
        // The render data is shared and reference counted; MakeUnique yields a block this sprite
        // may write to.
        SharedSpriteRenderData& d = s->GetRenderData().MakeUnique();
        for (int q = 0; q < quads; ++q)
        {
            const float x = float(q);
            // Indices are relative to the whole sprite, so quad 1 uses 4, 5, 6, 4, 6, 7. With a
            // 16-bit base up to 16384 quads can be addressed: the last base is 65532 and its last
            // vertex 65535.
            const uint16_t b = uint16_t(4 * q);
            d.vertices.push_back(SpriteVertex{Vector3f(x, 0, 0), Vector2f(0, 0)});
            d.vertices.push_back(SpriteVertex{Vector3f(x + 1, 0, 0), Vector2f(1, 0)});
            d.vertices.push_back(SpriteVertex{Vector3f(x + 1, 1, 0), Vector2f(1, 1)});
            d.vertices.push_back(SpriteVertex{Vector3f(x, 1, 0), Vector2f(0, 1)});
            for (uint16_t i : {0, 1, 2, 0, 2, 3})
                d.indices.push_back(uint16_t(b + i));
        }
        return s;
    }

    // The sprite is passed on by instance ID, with 0 for none, and is set after the component has
    // joined its game object. One material slot is set because the node path refuses a renderer
    // with two.
    SpriteRenderer* MakeRenderer(const char* name, Sprite* sprite, const Vector3f& position = Vector3f(0, 0, 0))
    {
        GameObject* go = MakeTestGameObject(name);
        go->GetTransform()->SetPosition(position);
        SpriteRenderer* r = NewTestObject<SpriteRenderer>();
        go->AddComponentInternal(r);
        r->SetMaterialCount(1);
        r->SetSprite(sprite != nullptr ? sprite->GetInstanceID() : 0);
        return r;
    }

    // What the generic node path writes for the renderer; -1 without a node.
    int WriteNode(SpriteRenderer& r, RenderNodeQueue& queue)
    {
        PagedBuffer pages(queue.GetPageStorage());
        dynamic_array<RenderNode>& nodes = queue.GetNodeArray();
        // The slot must exist before the renderer is asked, since it writes straight into the
        // array, and data() is taken after the resize because growing can move the storage. When
        // the renderer refuses, the unwritten slot is dropped again so the queue holds no garbage
        // node.
        nodes.resize_uninitialized(nodes.size() + 1);
        RenderNodeFlattenRequest request{&r, 0.0f, uint32_t(nodes.size() - 1), &pages};
        const int index = r.FlattenToRenderNode(nodes.data(), request);
        if (index < 0)
            nodes.resize_uninitialized(nodes.size() - 1);
        return index;
    }

    RecordingDynamicVBO& Recorder() { return device.Recorder(); }

    GraphicsCaps savedCaps;
    RecordingGfxDevice device;
    ScopedTestGfxDevice* scope = nullptr;
};

// The position is the first attribute of the formats used here, so it starts at vertex * stride.
// The bytes are copied out rather than cast because the buffer promises no float alignment. The
// vertex must lie below the draw's vertex count.
Vector3f PositionAt(const RecordingDynamicVBO::Draw& draw, uint32_t vertex)
{
    Vector3f p;
    std::memcpy(&p, draw.vertices.data() + size_t(vertex) * draw.stride, 12);
    return p;
}
} // namespace

// The values are read before any setter has run and with no game object attached, so they are the
// renderer's own defaults.
TEST_F(SpriteRendererTest, NewRendererCastsAndReceivesNoShadowsAndUsesNoProbes)
{
    SpriteRenderer* r = NewTestObject<SpriteRenderer>();
    EXPECT_EQ(r->GetRendererType(), kRendererSprite);
    EXPECT_EQ(r->GetCastShadows(), 0);
    EXPECT_FALSE(r->GetReceiveShadows());
    EXPECT_EQ(r->GetReflectionProbeUsage(), 0);
    EXPECT_EQ(r->GetLightProbeUsage(), 0);
    EXPECT_EQ(r->GetColor(), ColorRGBAf(1, 1, 1, 1));
}

TEST_F(SpriteRendererTest, TwoMaterialsWarnAtEveryNodeRequestAndDrawNothing)
{
    SpriteRenderer* r = MakeRenderer("Hero", MakeSprite());
    RenderNodeQueue queue;
    r->SetMaterialCount(2);
    LogCapture log;
    EXPECT_EQ(WriteNode(*r, queue), -1);
    EXPECT_EQ(WriteNode(*r, queue), -1);
    // Two requests give two warnings, so the message is not limited to the first time.
    EXPECT_EQ(log.Count("Hero has more than 1 material attached to its SpriteRenderer. Use Debug Inspector to reset "
                        "the SpriteRenderer's material list."),
              2u);
    // Nothing about the refusal sticks: with one material again the same renderer gets its node.
    r->SetMaterialCount(1);
    const int index = WriteNode(*r, queue);
    ASSERT_GE(index, 0);
    const RenderNode& node = queue.GetNode(index);
    EXPECT_EQ(node.batchFlag, 0u); // the generic path draws alone
    EXPECT_EQ(node.drawFunction, &DrawSpriteSingle);
    // typeRecord carries no type of its own. Reading it as a sprite record is valid because the
    // draw function compared above is the sprite one.
    const SpriteNodeRecord* record = static_cast<const SpriteNodeRecord*>(node.typeRecord);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->data, r->GetCachedSprite()->GetSharedRenderData());
    EXPECT_EQ(record->data->GetRefCount(), 2); // the node holds one
}

TEST_F(SpriteRendererTest, RendererWithoutSpriteGetsNoNode)
{
    SpriteRenderer* r = MakeRenderer("Empty", nullptr);
    RenderNodeQueue queue;
    EXPECT_EQ(WriteNode(*r, queue), -1);
    EXPECT_EQ(r->GetSharedRenderData(), nullptr);
}

// The unit quad covers x 0 to 1 and is mirrored about the local origin, not its own centre, so it
// then covers -1 to 0 with centre -0.5. Adding the position 10 gives the world centre 9.5.
TEST_F(SpriteRendererTest, FlipXMirrorsLocalBoundsAndWorldBoundsFollow)
{
    SpriteRenderer* r = MakeRenderer("Flip", MakeSprite(), Vector3f(10, 0, 0));
    AABB local, world;
    r->GetLocalAABB(local);
    EXPECT_EQ(local.center, Vector3f(0.5f, 0.5f, 0));
    r->SetFlipX(true);
    r->GetLocalAABB(local);
    r->GetWorldAABB(world);
    EXPECT_EQ(local.center, Vector3f(-0.5f, 0.5f, 0));
    // The vertices all lie at z 0, yet the box has a half depth of 0.1, so a flat sprite still has
    // some volume.
    EXPECT_EQ(local.extent, Vector3f(0.5f, 0.5f, 0.1f));
    EXPECT_EQ(world.center, Vector3f(9.5f, 0.5f, 0));
}

// The renderer counts as a user of its sprite. Destroying the sprite must clear the cached
// pointer, otherwise the node request at the end would read freed render data.
TEST_F(SpriteRendererTest, DestroyedSpriteIsForgotten)
{
    Sprite* s = MakeSprite();
    SpriteRenderer* r = MakeRenderer("Gone", s);
    EXPECT_EQ(r->GetCachedSprite(), s);
    EXPECT_EQ(s->GetUserCount(), 1);
    DestroySingleObject(s);
    EXPECT_EQ(r->GetCachedSprite(), nullptr);
    RenderNodeQueue queue;
    EXPECT_EQ(WriteNode(*r, queue), -1);
}

// A draw closes when the next sprite would bring its index total to 32000 or its sprite count
// above 8192. The first sprite of a draw is exempt from the index limit, since it could not be
// split further.
TEST_F(SpriteRendererTest, BatchPlanSplitsAtTheIndexAndRecordLimits)
{
    struct Case
    {
        std::vector<uint32_t> indices;
        std::vector<int> spritesPerDraw;
    };
    std::vector<Case> cases;
    cases.push_back({{31000, 999}, {2}});            // 31999 fit
    cases.push_back({{31000, 1000}, {1, 1}});        // 32000 do not
    cases.push_back({{40000, 3}, {1, 1}});           // a lone sprite may exceed the limit
    // 8193 sprites of 3 indices make 24579 in total, well under the index limit, so this split
    // comes from the sprite count alone.
    cases.push_back({std::vector<uint32_t>(8193, 3), {8192, 1}}); // 128 records of 64
    for (const Case& c : cases)
    {
        std::vector<uint32_t> vertices(c.indices.size(), 3);
        dynamic_array<SpriteBatchDraw> draws(kMemTempAlloc);
        PlanSpriteBatchDraws(vertices.data(), c.indices.data(), int(c.indices.size()), draws);
        ASSERT_EQ(draws.size(), c.spritesPerDraw.size());
        // The running sum checks that the draws follow each other without a gap or an overlap, so
        // no sprite is lost or drawn twice.
        int first = 0;
        for (size_t d = 0; d < draws.size(); ++d)
        {
            EXPECT_EQ(draws[d].firstSprite, first);
            EXPECT_EQ(draws[d].spriteCount, c.spritesPerDraw[d]);
            first += draws[d].spriteCount;
        }
    }
}

// Three quads merge into one draw of 3 * 4 vertices and 3 * 6 indices. A stride of 24 is 12 bytes
// of position, 4 of colour and 8 of texture coordinate.
TEST_F(SpriteRendererTest, BatchWritesWorldVerticesWithIndicesOffsetPerSprite)
{
    Sprite* s = MakeSprite(1);
    std::vector<SpriteBatchItem> items(3);
    for (int i = 0; i < 3; ++i)
    {
        items[size_t(i)].data = s->GetSharedRenderData();
        items[size_t(i)].matrix = Matrix4x4f::identity;
        // Element (0, 3) is the x translation, so the sprites stand at 0, 10 and 20.
        items[size_t(i)].matrix.Get(0, 3) = 10.0f * float(i);
        items[size_t(i)].color = ColorRGBA32(255, 0, 0, 255);
    }
    DrawSpriteBatchItems(items.data(), 3, 13, nullptr);
    ASSERT_EQ(Recorder().draws.size(), 1u);
    const RecordingDynamicVBO::Draw& draw = Recorder().draws[0];
    EXPECT_EQ(draw.stride, 24u);
    EXPECT_EQ(draw.vertexCount, 12u);
    EXPECT_EQ(draw.indexCount, 18u);
    // Vertices 8 to 11 belong to the third sprite; 9 is its corner (1, 0), moved by 20 to x 21.
    // Its indices begin at entry 12 and are raised by 8, so the last one is 3 + 8 = 11.
    EXPECT_EQ(PositionAt(draw, 9), Vector3f(21, 0, 0)); // third sprite, second corner
    ASSERT_EQ(draw.indices.size(), 18u);
    EXPECT_EQ(draw.indices[12], 8);
    EXPECT_EQ(draw.indices[17], 11);
}

namespace
{
// The batch's items live in this frame only, as the renderer's do.
[[gnu::noinline]] void DrawThreeSpritesFromAFrame(const SharedSpriteRenderData* data)
{
    // Keeping the function out of line gives this array a stack frame that ends on return. A draw
    // that had only stored the pointer would later read dead stack.
    SpriteBatchItem items[3];
    for (int i = 0; i < 3; ++i)
    {
        items[i].data = data;
        items[i].matrix = Matrix4x4f::identity;
        items[i].matrix.Get(0, 3) = 10.0f * float(i);
        items[i].color = ColorRGBA32(255, 0, 0, 255);
    }
    DrawSpriteBatchItems(items, 3, 13, nullptr);
}
} // namespace

// The device's commands are held back until the caller's frame is gone and overwritten, then
// released. The result matches the direct test only if the items were copied when the batch was
// submitted.
TEST_F(SpriteRendererTest, ThreadedDeviceRunningTheBatchLateStillWritesEverySprite)
{
    Sprite* s = MakeSprite(1);
    HeldThreadedDevice threaded;
    threaded.Hold();
    DrawThreeSpritesFromAFrame(s->GetSharedRenderData());
    ScribbleOverStack();
    threaded.ReleaseAndFinish();
    // The draws are recorded by the device behind the thread, not by the fixture's own recorder.
    ASSERT_EQ(threaded.real->Recorder().draws.size(), 1u);
    const RecordingDynamicVBO::Draw& draw = threaded.real->Recorder().draws[0];
    ASSERT_EQ(draw.vertexCount, 12u);
    EXPECT_EQ(PositionAt(draw, 9), Vector3f(21, 0, 0));
    ASSERT_EQ(draw.indices.size(), 18u);
    EXPECT_EQ(draw.indices[17], 11);
}

TEST_F(SpriteRendererTest, EightThousandOneHundredNinetyThreeSpritesTakeTwoDraws)
{
    // Three points on a line are enough, as only counts and indices are checked. The first draw
    // ends at index 8192 * 3 - 1 = 24575, which still fits 16 bits.
    Sprite* s = NewTestObject<Sprite>();
    SharedSpriteRenderData& d = s->GetRenderData().MakeUnique();
    for (int i = 0; i < 3; ++i)
        d.vertices.push_back(SpriteVertex{Vector3f(float(i), 0, 0), Vector2f(0, 0)});
    for (uint16_t i : {0, 1, 2})
        d.indices.push_back(i);
    std::vector<SpriteBatchItem> items(8193, SpriteBatchItem{s->GetSharedRenderData(), Matrix4x4f::identity,
                                                             ColorRGBA32(255, 255, 255, 255)});
    DrawSpriteBatchItems(items.data(), int(items.size()), 13, nullptr);
    ASSERT_EQ(Recorder().draws.size(), 2u);
    EXPECT_EQ(Recorder().draws[0].indexCount, 8192u * 3);
    EXPECT_EQ(Recorder().draws[1].indexCount, 3u);
    // The last index of the first draw addresses its last vertex.
    EXPECT_EQ(Recorder().draws[0].indices.back(), 8192 * 3 - 1);
}

// The base format takes 24 bytes. Pass bit 2 adds a 12-byte normal and bit 0x80 a 16-byte tangent,
// so both together give 24 + 12 + 16 = 52, and the format mask grows from 13 by the same bits to
// 143.
TEST_F(SpriteRendererTest, VertexFormatsFollowThePassChannels)
{
    struct Case
    {
        uint32_t passMask;
        uint32_t stride, mask;
    } cases[] = {{1, 24, 13}, {3, 36, 15}, {0x81, 40, 141}, {0x83, 52, 143}};
    Sprite* s = MakeSprite();
    Matrix4x4f m = Matrix4x4f::identity;
    m.Get(0, 0) = 2.0f; // x axis (2, 0, 0)
    for (const Case& c : cases)
    {
        const int format = SpriteVertexFormatIndex(c.passMask);
        EXPECT_EQ(SpriteVertexFormatStride(format), c.stride);
        EXPECT_EQ(SpriteVertexFormatMask(format), c.mask);
        std::vector<uint8_t> out(c.stride * 4);
        std::vector<uint16_t> idx(6);
        WriteSpriteVertices(out.data(), idx.data(), *s->GetSharedRenderData(), m, ColorRGBA32(1, 2, 3, 4), format, 0);
        // The third corner is (1, 1) in both position and texture coordinate, so the matrix's
        // doubled x axis shows as 2 in the position while the coordinate stays 1.
        const uint8_t* v2 = out.data() + 2 * c.stride;
        float pos[3];
        std::memcpy(pos, v2, 12);
        EXPECT_EQ(pos[0], 2.0f);
        const bool normal = c.mask & 2, tangent = c.mask & 0x80;
        if (normal)
        {
            float n[3];
            std::memcpy(n, v2 + 12, 12);
            EXPECT_EQ(n[2], -1.0f); // -(z axis), not normalised
        }
        // The normal sits between position and colour, so the colour and whatever follows it move
        // from offset 12 to 24 when it is present.
        const uint32_t colorAt = normal ? 24 : 12;
        EXPECT_EQ(std::memcmp(v2 + colorAt, "\1\2\3\4", 4), 0);
        float uv[2];
        std::memcpy(uv, v2 + colorAt + 4, 8);
        EXPECT_EQ(uv[0], 1.0f);
        EXPECT_EQ(uv[1], 1.0f);
        if (tangent)
        {
            float t[4];
            std::memcpy(t, v2 + colorAt + 12, 16); // after the texture coordinate
            // The tangent is the matrix's x axis with its length kept, hence 2, and a w of -1.
            EXPECT_EQ(t[0], 2.0f);
            EXPECT_EQ(t[3], -1.0f);
        }
        EXPECT_EQ(idx[5], 3);
    }
}

// The second comparison takes one channel through each branch: 0.02 is divided by 12.92, 1 stays
// 1, and 2 goes through a power of 2.2. Alpha is left as it was.
TEST_F(SpriteRendererTest, LinearSpaceConvertsTheTintBeforePacking)
{
    const ColorRGBAf c = SpriteVertexColor(ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f), true);
    EXPECT_NEAR(c.r, 0.214f, 0.001f);
    EXPECT_NEAR(c.b, 0.214f, 0.001f);
    EXPECT_EQ(c.a, 0.5f);
    EXPECT_EQ(SpriteVertexColor(ColorRGBAf(0.02f, 1.0f, 2.0f, 1), true),
              ColorRGBAf(0.02f / 12.92f, 1.0f, std::pow(2.0f, 2.2f), 1));
    EXPECT_EQ(SpriteVertexColor(ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f), false).r, 0.5f);

    // Through a single draw: 0.214 packs to 55, alpha 0.5 to 128.
    g_ColorSpace = 1;
    SpriteRenderer* r = MakeRenderer("Tint", MakeSprite());
    r->SetColor(ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f));
    RenderNodeQueue queue;
    const int index = WriteNode(*r, queue);
    ASSERT_GE(index, 0);
    ChannelAssigns channels;
    channels.channelMask = 13;
    // The draw function is called directly with the node, as a render loop would call it. The
    // colour starts 12 bytes in, after the position: 0.214 * 255 is about 54.6 and packs to 55,
    // and 0.5 * 255 = 127.5 packs to 128.
    DrawSpriteSingle(queue.GetNode(index), channels, 0);
    ASSERT_EQ(Recorder().draws.size(), 1u);
    const uint8_t* color = Recorder().draws[0].vertices.data() + 12;
    EXPECT_EQ(color[0], 55);
    EXPECT_EQ(color[3], 128);
}

TEST_F(SpriteRendererTest, AlphaTextureSwitchesTheKeywordOnTheMaterial)
{
    Material* material = Material::CreateMaterial(nullptr, 0);
    Texture2D* alpha = NewTestObject<Texture2D>();
    ASSERT_TRUE(alpha->InitTexture(4, 4, 4, 0, 1, -1, 0));
    Sprite* withAlpha = MakeSprite();
    withAlpha->GetRenderData().alphaTexture = PPtr<Texture2D>(alpha->GetInstanceID());
    Sprite* plain = MakeSprite();

    // The renderer starts without a sprite so that the material is already in place when SetSprite
    // runs, as that call is what changes the material's keywords.
    SpriteRenderer* r = MakeRenderer("Keyword", nullptr);
    r->SetMaterial(material->GetInstanceID(), 0);
    r->SetSprite(withAlpha->GetInstanceID());
    EXPECT_NE(material->GetShaderKeywords().find("ETC1_EXTERNAL_ALPHA"), std::string::npos);
    ASSERT_NE(r->GetCustomProperties(), nullptr);
    r->SetSprite(plain->GetInstanceID());
    // Changing to a sprite without an alpha texture must also take the keyword off, or the
    // material would go on sampling a texture the new sprite lacks.
    EXPECT_EQ(material->GetShaderKeywords().find("ETC1_EXTERNAL_ALPHA"), std::string::npos);
}

// The sprite is compared by instance ID because the stream holds a reference, not the sprite. The
// two flips are given different values so that a mix-up between them would show.
TEST_F(SpriteRendererTest, FieldsRoundTripThroughTheStream)
{
    Sprite* s = MakeSprite();
    SpriteRenderer* r = MakeRenderer("Saved", s);
    r->SetColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1));
    r->SetFlipY(true);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBuffer(*r, bytes, 0);
    SpriteRenderer* back = NewTestObject<SpriteRenderer>();
    ReadObjectFromBuffer(*back, bytes, 0);
    EXPECT_EQ(back->GetSpriteID(), s->GetInstanceID());
    EXPECT_EQ(back->GetColor(), ColorRGBAf(0.25f, 0.5f, 0.75f, 1));
    EXPECT_TRUE(back->GetFlipY());
    EXPECT_FALSE(back->GetFlipX());
}

TEST_F(SpriteRendererTest, AnimationBindingDrivesTheSpriteReference)
{
    ASSERT_EQ(g_Registered.size(), 1u);
    EXPECT_EQ(g_Registered[0].first, 212 * 100 + 23);
    IAnimationBinding* binding = g_Registered[0].second;
    ASSERT_EQ(binding, GetSpriteRendererAnimationBinding());
    GenericBinding generic;
    // A binding needs both the right property name and a reference curve: the first call fails on
    // the curve kind, the second on the name.
    EXPECT_FALSE(binding->GenerateBinding("m_Sprite", false, generic));
    EXPECT_FALSE(binding->GenerateBinding("m_Color", true, generic));
    ASSERT_TRUE(binding->GenerateBinding("m_Sprite", true, generic));

    Sprite* a = MakeSprite();
    Sprite* b = MakeSprite();
    SpriteRenderer* r = MakeRenderer("Animated", a);
    BoundCurve bound;
    bound.targetObject = static_cast<Object*>(r);
    bound.isPPtrCurve = true;
    // Starts at a value BindValue would not produce here, so the 0 below proves that the call
    // wrote it.
    uint32_t index = 99;
    EXPECT_EQ(binding->BindValue(r, generic, index), 213);
    EXPECT_EQ(index, 0u);
    EXPECT_EQ(binding->GetPPtrValue(bound), a->GetInstanceID());
    // Setting the ID through the binding has the effect of SetSprite: the cached sprite follows at
    // once. Asking this reference curve for a float gives 0.
    binding->SetPPtrValue(bound, b->GetInstanceID());
    EXPECT_EQ(r->GetCachedSprite(), b);
    EXPECT_EQ(binding->GetFloatValue(bound), 0.0f);
}
