// Halos: their handles, the fade as the camera comes close, the strip
// around each, and the chunks one camera draws them in.

#include "tests/Runtime/Camera/Overlays/OverlayTestSupport.h"

#include <cstring>

#include "Runtime/Camera/Halo.h"
#include "Runtime/Renderers/GraphicsSettings.h"

namespace
{
// One halo vertex as BuildHaloStrip writes it and the recorder stores it: 24 bytes, so index times
// sizeof gives a vertex's byte offset.
struct HaloVertexView
{
    float x, y, z;
    uint32_t color;
    float u, v;
};
} // namespace

class HaloTest : public OverlayTest
{
protected:
    void SetUp() override
    {
        OverlayTest::SetUp();
        settings = NewTestObject<GraphicsSettings>();
        // Halos borrow the base fixture's GUI shader, so OverlayTest::SetUp has to run first.
        settings->GetBuiltinShaderSettings(kBuiltinShaderLightHalo).m_Shader = PPtr<Shader>(guiShader->GetInstanceID());
        SetManagerInSlot(kManagerGraphicsSettings, settings);
        camera = MakeCameraWithLayer();
        GetRenderManagerPtr()->SetCurrentCamera(camera);
    }
    void TearDown() override
    {
        // The current camera and the manager slot point at objects the base TearDown destroys, so
        // both are cleared before it.
        GetRenderManagerPtr()->SetCurrentCamera(nullptr);
        SetManagerInSlot(kManagerGraphicsSettings, nullptr);
        OverlayTest::TearDown();
    }
    // A halo entry `depth` in front of the camera (which looks down +z).
    int AddHalo(float depth, float size, int layer = 0)
    {
        HaloManager& m = *GetHaloManager();
        const int handle = m.AddHalo();
        m.UpdateHalo(handle, Vector3f(0, 0, depth), 0xFFFFFFFFu, size, 1u << layer);
        return handle;
    }
    void Render() { GetHaloManager()->RenderHalos(false, GetDefaultPassContext().properties, camera->GetWorldToCameraMatrix()); }

    GraphicsSettings* settings = nullptr;
    Camera* camera = nullptr;
};

TEST_F(HaloTest, HandlesFollowTheLastEntry)
{
    HaloManager& m = *GetHaloManager();
    EXPECT_EQ(m.AddHalo(), 1);
    EXPECT_EQ(m.AddHalo(), 2);
    EXPECT_EQ(m.AddHalo(), 3);
    // A new handle is the last entry's plus one. Deleting 3 leaves 2 last, so 3 is given out
    // again; deleting 2 leaves 3 last, so the next is 4. Handle 99 matches no entry, and the list
    // stays 1, 3, 4.
    m.DeleteHalo(3);
    EXPECT_EQ(m.AddHalo(), 3);
    m.DeleteHalo(2);
    EXPECT_EQ(m.AddHalo(), 4);
    m.DeleteHalo(99);
    ASSERT_EQ(m.GetHalos().size(), 3u);
    EXPECT_EQ(m.GetHalos()[1].handle, 3);

    // A Halo component keeps its entry at its transform, on its layer.
    Halo* halo = NewTestObject<Halo>();
    halo->Reset();
    GameObject* go = MakeTestGameObject("halo", nullptr, halo);
    go->SetLayer(4);
    // Handle 0 means unregistered; the check avoids a second entry if the component was already
    // added when its object was made.
    if (halo->GetHandle() == 0)
        halo->AddToManager();
    ASSERT_NE(halo->GetHandle(), 0);
    // The move comes after registration, so the entry has to follow the transform without an
    // update call from here.
    go->GetTransform()->SetPosition(Vector3f(1, 2, 3));
    const HaloEntry* entry = m.FindHalo(halo->GetHandle());
    ASSERT_NE(entry, nullptr);
    EXPECT_FLOAT_EQ(entry->position.y, 2);
    EXPECT_EQ(entry->layerMask, 1u << 4);
    EXPECT_FLOAT_EQ(entry->size, 5);
    EXPECT_EQ(entry->color, ColorRGBA32(128, 128, 128, 255).GetUInt32());
    const int handle = halo->GetHandle();
    halo->RemoveFromManager();
    EXPECT_EQ(m.FindHalo(handle), nullptr);
}

TEST_F(HaloTest, FadeBetweenOneAndTwoRadii)
{
    struct Case
    {
        float z;
        uint32_t e;
    } cases[] = {{-1.0f, 1}, {-1.5f, 129}, {-2.0f, 256}, {-5.0f, 256}};
    for (const Case& c : cases)
    {
        // z counts in radii: -1.5 with radius 2 lies 3 units away and keeps 129/256 of the colour,
        // 200 * 129 >> 8 = 100. The four colour bytes are equal, so channel order does not matter.
        const uint32_t faded = HaloFadedColor(0xC8C8C8C8u, c.z * 2.0f, 2.0f, false);
        EXPECT_EQ(faded & 0xFF, (200u * c.e) >> 8) << c.z;
        EXPECT_EQ(faded >> 24, (200u * c.e) >> 8) << c.z;
    }
}

TEST_F(HaloTest, StripRingAndDegenerateEnds)
{
    HaloVertexView v[kHaloVertexCount];
    BuildHaloStrip(Vector3f(1, 2, -10), 2.0f, 0x11223344u, v);
    // These are the centre vertices, raised by a third of the size towards the camera. The outer
    // ones keep the halo's own z, from x = 1 - 2 = -1 at vertex 2 round to vertex 18, which
    // repeats vertex 2 to close the ring.
    for (int i : {0, 1, 3, 19, 20})
    {
        EXPECT_FLOAT_EQ(v[i].z, -10 + 0.333f * 2) << i;
        EXPECT_FLOAT_EQ(v[i].u, 0.5f);
    }
    EXPECT_FLOAT_EQ(v[2].x, -1);
    EXPECT_FLOAT_EQ(v[2].y, 2);
    EXPECT_FLOAT_EQ(v[2].u, 0);
    EXPECT_FLOAT_EQ(v[2].v, 0.5f);
    EXPECT_FLOAT_EQ(v[8].x, 3);
    EXPECT_FLOAT_EQ(v[8].y, 0);
    EXPECT_FLOAT_EQ(v[8].u, 1);
    EXPECT_FLOAT_EQ(v[8].v, 0);
    EXPECT_FLOAT_EQ(v[18].x, v[2].x);
    EXPECT_FLOAT_EQ(v[18].z, -10);
    EXPECT_EQ(v[7].color, 0x11223344u);
}

TEST_F(HaloTest, OneCameraDrawsVisibleHalosInChunksOf64)
{
    // At 21 vertices a halo, the first 64 fill one chunk with 1344 and the 65th leaves 21 for the
    // next.
    for (int i = 0; i < 65; ++i)
        AddHalo(10.0f, 1.0f);
    AddHalo(0.5f, 1.0f);       // closer than its radius
    AddHalo(10.0f, 1.0f, 9);   // outside the culling mask
    camera->SetCullingMask(~(1u << 9));
    Render();
    const dynamic_array<uint32_t>& chunks = GetHaloManager()->GetLastChunkVertexCounts();
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[0], 1344u);
    EXPECT_EQ(chunks[1], 21u);
    // One strip draw of every vertex.
    const auto& draws = device.Recorder().draws;
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].vertexCount, 1365u);
    EXPECT_EQ(draws[0].channelMask, 0x0Du);
    HaloVertexView first;
    // Skips the two centre vertices that open the strip, to read the first one on the ring: x = 0
    // - 1.
    std::memcpy(&first, draws[0].vertices.data() + 2 * sizeof(first), sizeof(first));
    EXPECT_FLOAT_EQ(first.z, -10);
    EXPECT_FLOAT_EQ(first.x, -1);

    // A replacement-shader render draws none.
    device.Recorder().draws.clear();
    GetHaloManager()->RenderHalos(true, GetDefaultPassContext().properties, camera->GetWorldToCameraMatrix());
    EXPECT_TRUE(device.Recorder().draws.empty());
}
