// Lens flares: atlas images, the fade per camera, the flare layers that
// give cameras their factors, and where the elements of a flare land.

#include "tests/Runtime/Camera/Overlays/OverlayTestSupport.h"

#include <cstring>

#include "Runtime/Camera/LensFlare.h"
#include "Runtime/Player/RaycastInterface.h"
#include "Runtime/Renderers/GraphicsSettings.h"

namespace
{
// One flare vertex as it lies in the recorded bytes. Its 24 bytes equal the stride the deferred
// draw passes by hand, so the two have to change together.
struct FlareVertexView
{
    float x, y, z;
    uint32_t color;
    float u, v;
};
} // namespace

// Holds the flare geometry jobs back until asked, as a threaded device does
// when its worker runs them after the frame's commands were queued.
class DeferringGeometryDevice : public RecordingGfxDevice
{
public:
    // Keeps the arguments and runs nothing. The header is held by pointer, so it has to stay alive
    // until RunHeldJobs; a second call before then would replace the first. The caller's chunk
    // handle is left unfilled.
    void ScheduleDynamicVBOGeometryJobs(JobForEachFunc job, JobFunc finish, DynamicVBOGeometryJobHeader& header,
                                        int topology, DynamicVBOChunkHandle*) override
    {
        m_Job = job;
        m_Finish = finish;
        m_Header = &header;
        m_Topology = topology;
    }
    // Ending the fence during the frame does nothing here, so the jobs stay held; RunHeldJobs
    // calls the base version itself.
    void EndGeometryJob(GeometryJobFence) override {}
    // Runs the held jobs; the chunk they filled.
    DynamicVBOChunkHandle RunHeldJobs()
    {
        // Stays a default handle when no jobs are held, which the caller can tell by IsEmpty.
        DynamicVBOChunkHandle chunk;
        if (m_Header == nullptr)
            return chunk;
        // Copied out before the base call gets the finish function, so the header is not read
        // again once that has run.
        const GeometryJobFence fence = m_Header->fence;
        // The base class is named explicitly: a plain call would reach the override above and hold
        // the jobs again instead of running them.
        RecordingGfxDevice::ScheduleDynamicVBOGeometryJobs(m_Job, m_Finish, *m_Header, m_Topology, &chunk);
        RecordingGfxDevice::EndGeometryJob(fence);
        // Clearing the header marks the jobs as run, so HoldsJobs turns false and a second
        // RunHeldJobs does not build the geometry twice.
        m_Header = nullptr;
        return chunk;
    }
    bool HoldsJobs() const { return m_Header != nullptr; }

private:
    JobForEachFunc m_Job = nullptr;
    JobFunc m_Finish = nullptr;
    // Doubles as the flag for held jobs: null means there are none.
    DynamicVBOGeometryJobHeader* m_Header = nullptr;
    int m_Topology = 0;
};

class LensFlareTest : public OverlayTest
{
protected:
    void SetUp() override
    {
        OverlayTest::SetUp();
        settings = NewTestObject<GraphicsSettings>();
        // Flares are drawn with the base fixture's GUI shader, which exists once
        // OverlayTest::SetUp has returned.
        settings->GetBuiltinShaderSettings(kBuiltinShaderLensFlare).m_Shader =
            PPtr<Shader>(guiShader->GetInstanceID());
        SetManagerInSlot(kManagerGraphicsSettings, settings);
        camera = MakeCameraWithLayer();
        layer = NewTestObject<FlareLayer>();
        camera->GetGameObject().AddComponentInternal(layer);
        // Registers the camera with the flare manager; the tests read their per-camera fade
        // factors through GetCameraFactors(camera), which is null for a camera without them.
        layer->AddToManager();
        GetRenderManagerPtr()->SetCurrentCamera(camera);
    }
    void TearDown() override
    {
        // The camera and the settings die in the base TearDown, so the globals that refer to them
        // are cleared first.
        GetRenderManagerPtr()->SetCurrentCamera(nullptr);
        SetManagerInSlot(kManagerGraphicsSettings, nullptr);
        OverlayTest::TearDown();
    }
    LensFlare* MakeLensFlare(const Vector3f& position, Flare* flare)
    {
        LensFlare* lens = NewTestObject<LensFlare>();
        lens->Reset();
        lens->SetFlare(flare);
        lens->SetColor(ColorRGBAf(1, 1, 1, 1));
        GameObject* go = MakeTestGameObject("flare", nullptr, lens);
        go->GetTransform()->SetPosition(position);
        // Here -1 is the unregistered handle, unlike the 0 of halos. A component that registered
        // itself when its object was made is not added twice.
        if (lens->GetHandle() == -1)
            lens->AddToManager();
        // Brings the manager's entry up to date with the flare, colour and position set above,
        // whichever way the component was registered.
        lens->UpdateManagerEntry();
        return lens;
    }

    GraphicsSettings* settings = nullptr;
    Camera* camera = nullptr;
    FlareLayer* layer = nullptr;
};

TEST_F(LensFlareTest, AtlasImagesByLayout)
{
    struct Case
    {
        int layout;
        uint32_t image;
        // The edges are in the order low u, low v, high u, high v, pulled in by 0.01 across and
        // 0.02 up. Layout 4 is a 3 x 3 grid: image 5 is column 5 % 3 = 2, row 5 / 3 = 1, so u runs
        // from 2/3 to 1 and v from 1/3 to 2/3. Layout 2 gives the whole texture for any image
        // tested.
        float rect[4];
    } cases[] = {{0, 0, {0.01f, 0.02f, 0.99f, 0.48f}},
                 {0, 3, {0.01f, 0.77f, 0.49f, 0.98f}},
                 {1, 2, {0, 0.75f, 0.49f, 0.98f}},
                 {1, 4, {0.76f, 0.52f, 0.99f, 0.605f}},
                 {2, 0, {0.01f, 0.02f, 0.99f, 0.98f}},
                 {2, 7, {0.01f, 0.02f, 0.99f, 0.98f}},
                 {4, 5, {2.0f / 3 + 0.01f, 1.0f / 3 + 0.02f, 1 - 0.01f, 2.0f / 3 - 0.02f}}};
    for (const Case& c : cases)
    {
        float r[4];
        FlareImageRect(c.layout, c.image, 0.01f, 0.02f, r);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(r[i], c.rect[i], 1e-6f) << c.layout << "/" << c.image << " " << i;
    }
}

TEST_F(LensFlareTest, FadeInAndOutPerCamera)
{
    float v = 0;
    const float in[4] = {0.3f, 0.6f, 0.9f, 1.0f};
    for (float expected : in)
    {
        // The third argument is speed times seconds, 3 * 0.1 = 0.3 a step. The fourth step would
        // reach 1.2 and stops at 1.
        v = FlareFadeStep(v, 1, 3 * 0.1f);
        EXPECT_NEAR(v, expected, 1e-6f);
    }
    // Fading out moves at half the rate: 1 - 0.3 / 2 = 0.85.
    EXPECT_NEAR(FlareFadeStep(v, 0, 0.3f), 0.85f, 1e-6f);

    // In front, beyond the far plane, and directional (which ignores it).
    FlareManager& m = GetFlareManager();
    const int near = m.AddFlare(), far = m.AddFlare(), directional = m.AddFlare();
    // The last argument is the fade speed, so one update of 0.1 s lifts a visible flare from 0 to
    // 0.3. The factors are indexed by the handle AddFlare returned.
    m.UpdateFlare(near, nullptr, Vector3f(0, 0, 10), false, ColorRGBAf(1, 1, 1, 1), 1, 0, 1, 3);
    m.UpdateFlare(far, nullptr, Vector3f(0, 0, camera->GetFar() + 10), false, ColorRGBAf(1, 1, 1, 1), 1, 0, 1, 3);
    m.UpdateFlare(directional, nullptr, Vector3f(0, 0, 1), true, ColorRGBAf(1, 1, 1, 1), 1, 0, 1, 3);
    m.UpdateVisibility(*camera, 0.1f);
    std::vector<float>* f = m.GetCameraFactors(camera);
    ASSERT_NE(f, nullptr);
    EXPECT_NEAR((*f)[size_t(near)], 0.3f, 1e-6f);
    EXPECT_EQ((*f)[size_t(far)], 0.0f);
    EXPECT_NEAR((*f)[size_t(directional)], 0.3f, 1e-6f);
    // Released entries are reused, at 0 for every camera.
    m.ReleaseFlare(near);
    // The same number comes back for a different flare, so the 0.3 left by the old one must not
    // carry over, or the new flare would start partly visible.
    EXPECT_EQ(m.AddFlare(), near);
    EXPECT_EQ((*m.GetCameraFactors(camera))[size_t(near)], 0.0f);
}

TEST_F(LensFlareTest, TwoFlareLayersOnOneCamera)
{
    FlareManager& m = GetFlareManager();
    const int h = m.AddFlare();
    m.UpdateFlare(h, nullptr, Vector3f(0, 0, 10), false, ColorRGBAf(1, 1, 1, 1), 1, 0, 1, 3);
    m.UpdateVisibility(*camera, 0.1f);
    ASSERT_GT((*m.GetCameraFactors(camera))[size_t(h)], 0.0f);
    FlareLayer* second = NewTestObject<FlareLayer>();
    camera->GetGameObject().AddComponentInternal(second);
    second->AddToManager();
    // Factors belong to the camera, not to the layer. Registering a second layer starts them again
    // at 0, and removing it drops them although the first layer is still registered. The first
    // layer's own removal then has to cope with finding none.
    EXPECT_EQ((*m.GetCameraFactors(camera))[size_t(h)], 0.0f);
    second->RemoveFromManager();
    EXPECT_EQ(m.GetCameraFactors(camera), nullptr);
    layer->RemoveFromManager();
    EXPECT_EQ(m.GetCameraFactors(camera), nullptr);
}

TEST_F(LensFlareTest, ElementsLieOnTheLineThroughTheScreenCentre)
{
    Texture2D* atlas = MakeTexture(16, 16);
    Flare* flare = NewTestObject<Flare>();
    flare->Reset();
    flare->m_FlareTexture = PPtr<Texture>(atlas->GetInstanceID());
    flare->m_TextureLayout = 2;
    flare->m_UseFog = false;
    flare->m_Elements.resize(3);
    const float positions[3] = {0, 1, 2};
    for (int i = 0; i < 3; ++i)
    {
        // An element at position p lands at the light's view position times 1 - p: 0 sits on the
        // light, 1 on the screen centre, 2 mirrored on the far side.
        flare->m_Elements[size_t(i)].m_Position = positions[i];
        flare->m_Elements[size_t(i)].m_Zoom = false;
        flare->m_Elements[size_t(i)].m_Color = ColorRGBAf(1, 1, 1, 1);
    }
    MakeLensFlare(Vector3f(2, 1, 10), flare);
    GetFlareManager().RenderFlares(camera->GetWorldToCameraMatrix());
    ASSERT_EQ(GetFlareManager().GetLastDrawnFlares().size(), 1u);
    const auto& draws = device.Recorder().draws;
    ASSERT_EQ(draws.size(), 1u);
    // Three elements of four corners each, in element order, so element e starts at vertex 4 * e.
    ASSERT_EQ(draws[0].vertexCount, 12u);
    FlareVertexView v[12];
    std::memcpy(v, draws[0].vertices.data(), sizeof(v));
    // Averages the four corners of an element, which makes the checks independent of its size and
    // of the order of its corners.
    auto centre = [&](int element, int axis) {
        float sum = 0;
        for (int k = 0; k < 4; ++k)
            sum += axis == 0 ? v[element * 4 + k].x : v[element * 4 + k].y;
        return sum / 4;
    };
    // The recorded positions are in view space, so the light goes through the same matrix that
    // RenderFlares was given before the two are compared.
    const Vector3f light = camera->GetWorldToCameraMatrix().MultiplyPoint3(Vector3f(2, 1, 10));
    EXPECT_NEAR(centre(0, 0), light.x, 1e-4f);
    EXPECT_NEAR(centre(0, 1), light.y, 1e-4f);
    EXPECT_NEAR(centre(1, 0), 0, 1e-4f);
    EXPECT_NEAR(centre(1, 1), 0, 1e-4f);
    EXPECT_NEAR(centre(2, 0), -light.x, 1e-4f);
    EXPECT_NEAR(centre(2, 1), -light.y, 1e-4f);
    // Layout 2 shows the whole texture, inset by half a texel.
    EXPECT_NEAR(v[0].u, 1 - 0.5f / 16, 1e-6f);

    // No flare layer, no flares.
    device.Recorder().draws.clear();
    // The draw above called the manager directly. This one goes through RenderCameraFlares, which
    // is given the camera whose flare layer is now off.
    layer->SetEnabled(false);
    RenderCameraFlares(*camera, camera->GetWorldToCameraMatrix());
    EXPECT_TRUE(device.Recorder().draws.empty());
}

// A flare exactly on the viewport's left or right border is off screen (the
// bounds are strict) and fades out; one just inside fades in.
TEST_F(LensFlareTest, AFlareOnTheViewportBorderIsOffScreen)
{
    camera->SetOrthographic(true);
    FlareManager& m = GetFlareManager();
    struct Case
    {
        float x;
        bool visible;
    } cases[] = {{0.0f, false}, {1.0f, false}, {0.25f, true}};
    std::vector<int> handles;
    for (const Case& c : cases)
    {
        const Vector3f world = camera->ViewportToWorldPoint(Vector3f(c.x, 0.5f, 10));
        // Compared exactly on purpose: the bounds are strict, so a rounding error in the round
        // trip could put the point just inside and turn the expected result round.
        ASSERT_EQ(camera->WorldToViewportPoint(world).x, c.x) << "the border itself, not near it";
        const int h = m.AddFlare();
        m.UpdateFlare(h, nullptr, world, false, ColorRGBAf(1, 1, 1, 1), 1, 0, 1, 3);
        handles.push_back(h);
    }
    // Taken after the flares are added, so there is a factor for each handle. Starting at 0.5
    // leaves room to see both directions; from 0, a fade out would change nothing.
    std::vector<float>& f = *m.GetCameraFactors(camera);
    for (int h : handles)
        f[size_t(h)] = 0.5f;
    // From 0.5, fading in gains 0.3 (speed 3, 0.1 s) and fading out loses
    // half as much.
    m.UpdateVisibility(*camera, 0.1f);
    for (size_t i = 0; i < handles.size(); ++i)
        EXPECT_NEAR(f[size_t(handles[i])], cases[i].visible ? 0.8f : 0.35f, 1e-6f)
            << "viewport x " << cases[i].x;
}

namespace
{
// Hits whenever the mask holds layer 0; records each cast.
struct RecordingRaycast : IRaycast
{
    // The arguments of one Raycast call, copied so they can be checked after the update that made
    // it.
    struct Cast
    {
        Ray ray;
        int32_t mask;
        float distance;
    };
    std::vector<Cast> casts;
    void BatchedSphereSweep(const SweepSegmentPacket*, int, dynamic_array<SphereSweepContact>&, int32_t, bool, int, int,
                            bool) override
    {
    }
    void BatchedSweepTest(SweepTestPacket*, int, Collider* const*, int) override {}
    // The hit record is left unwritten, so a caller can go by the return value alone. Mask ~0
    // contains bit 0 and hits; ~1 lacks it and misses.
    bool Raycast(const Ray& ray, int32_t mask, int, RaycastHit&, float distance) override
    {
        casts.push_back({ray, mask, distance});
        return (mask & 1) != 0;
    }
    void RaycastAll(const Ray&, int32_t, int, dynamic_array<RaycastHit>&, float) override {}
    GameObject* GetHitGameObject(const RaycastHit&) override { return nullptr; }
};
} // namespace

TEST_F(LensFlareTest, CollidersBetweenCameraAndFlareHideIt)
{
    RecordingRaycast raycast;
    // The slot answers what it now holds: the one to restore is read first.
    IRaycast* previous = GetIRaycast();
    SetIRaycast(&raycast);
    FlareManager& m = GetFlareManager();
    const Vector3f eye = camera->GetPosition();
    // The casts come in the order the flares are added, which is what the indices 0 to 2 below
    // rely on; the off-screen flare comes last and adds none.
    const int hidden = m.AddFlare(), ignored = m.AddFlare(), directional = m.AddFlare(), offscreen = m.AddFlare();
    m.UpdateFlare(hidden, nullptr, eye + Vector3f(0, 0, 10), false, ColorRGBAf(1, 1, 1, 1), 1, 0, 1, 3);
    // Layer 0 ignored: the occluder's layer does not hide it.
    m.UpdateFlare(ignored, nullptr, eye + Vector3f(0, 0, 10), false, ColorRGBAf(1, 1, 1, 1), 1, 1, 1, 3);
    m.UpdateFlare(directional, nullptr, Vector3f(0, 0, 1), true, ColorRGBAf(1, 1, 1, 1), 1, 1, 1, 3);
    m.UpdateFlare(offscreen, nullptr, eye + Vector3f(100, 0, 10), false, ColorRGBAf(1, 1, 1, 1), 1, 0, 1, 3);
    m.UpdateVisibility(*camera, 0.1f);
    // Restored before the assertions: a failing ASSERT leaves the function at once, and the slot
    // would go on pointing at a local that is gone.
    SetIRaycast(previous);

    std::vector<float>& f = *m.GetCameraFactors(camera);
    EXPECT_EQ(f[size_t(hidden)], 0.0f);
    EXPECT_NEAR(f[size_t(ignored)], 0.3f, 1e-6f);
    EXPECT_NEAR(f[size_t(directional)], 0.3f, 1e-6f);
    EXPECT_EQ(f[size_t(offscreen)], 0.0f);
    // One cast per on-screen flare, from the camera: towards a point flare over
    // its distance, against a directional one's direction over 10000.
    ASSERT_EQ(raycast.casts.size(), 3u);
    // The cast's mask is the complement of the flare's ignored layers: 0 gives every bit, 1 clears
    // bit 0. That clear bit lets the second flare fade in past the same occluder.
    EXPECT_EQ(raycast.casts[0].mask, int32_t(~0u));
    EXPECT_EQ(raycast.casts[1].mask, int32_t(~1u));
    EXPECT_NEAR(raycast.casts[0].distance, 10.0f, 1e-4f);
    EXPECT_NEAR(raycast.casts[0].ray.direction.z, 1.0f, 1e-6f);
    EXPECT_NEAR(raycast.casts[0].ray.origin.z, eye.z, 1e-6f);
    EXPECT_EQ(raycast.casts[2].distance, 10000.0f);
    EXPECT_NEAR(raycast.casts[2].ray.direction.z, -1.0f, 1e-6f);
}

// The flare asset destroyed after the frame queued its geometry jobs and
// before they ran: the jobs build from what the frame copied, never from the
// freed flare.
TEST_F(LensFlareTest, AFlareDestroyedBeforeItsJobsRunIsNotRead)
{
    Texture2D* atlas = MakeTexture(16, 16);
    Flare* flare = NewTestObject<Flare>();
    flare->Reset();
    flare->m_FlareTexture = PPtr<Texture>(atlas->GetInstanceID());
    flare->m_TextureLayout = 2;
    flare->m_UseFog = false;
    flare->m_Elements.resize(3);
    for (int i = 0; i < 3; ++i)
    {
        flare->m_Elements[size_t(i)].m_Position = float(i);
        flare->m_Elements[size_t(i)].m_Zoom = false;
        flare->m_Elements[size_t(i)].m_Color = ColorRGBAf(1, 1, 1, 1);
    }
    MakeLensFlare(Vector3f(2, 1, 10), flare);
    // Declared outside the scope below, so its recorded draws can still be read after the previous
    // device is back.
    DeferringGeometryDevice deferring;
    {
        ScopedTestGfxDevice scope(deferring);
        GetFlareManager().RenderFlares(camera->GetWorldToCameraMatrix());
        ASSERT_TRUE(deferring.HoldsJobs());
        // Destroyed between queuing and running, the moment this test is about. The assertion
        // before it makes sure the jobs really are still waiting.
        DestroySingleObject(flare);
        DynamicVBOChunkHandle chunk = deferring.RunHeldJobs();
        ASSERT_FALSE(chunk.IsEmpty());
        // The held schedule call filled no chunk during the frame, so the counts and the range are
        // set by hand here: three elements of four vertices, 24 bytes apart.
        chunk.vertexCount = 12; // three elements, as the frame set it
        chunk.indexCount = 0;
        DynamicVBOChunkRange range;
        range.stride = 24;
        range.firstVertex = 0;
        range.vertexCount = 12;
        VertexChannelLayout layout = {};
        deferring.GetDynamicVBO().DrawChunk(chunk, 0x0D, deferring.GetVertexDeclaration(layout), &range, 1);
    }
    const auto& draws = deferring.Recorder().draws;
    ASSERT_EQ(draws.size(), 1u);
    // The copy below reads twelve vertices, so the recorded bytes have to hold at least that many.
    ASSERT_GE(draws[0].vertices.size(), 12 * sizeof(FlareVertexView));
    FlareVertexView v[12];
    std::memcpy(v, draws[0].vertices.data(), sizeof(v));
    // The middle element sits on the screen centre, the last opposite the light.
    const Vector3f light = camera->GetWorldToCameraMatrix().MultiplyPoint3(Vector3f(2, 1, 10));
    float x1 = 0, x2 = 0;
    for (int k = 0; k < 4; ++k)
    {
        // Vertices 4 to 7 belong to the second element and 8 to 11 to the third; adding quarters
        // gives the mean x of each.
        x1 += v[4 + k].x / 4;
        x2 += v[8 + k].x / 4;
    }
    EXPECT_NEAR(x1, 0, 1e-4f);
    EXPECT_NEAR(x2, -light.x, 1e-4f);
}
