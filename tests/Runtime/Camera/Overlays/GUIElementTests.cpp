// GUI textures and layers on a recording device: draw order and hit tests,
// screen rectangles, the nine-slice mesh, DrawGUITexture's checks and the
// scale of padded textures.

#include "tests/Runtime/Camera/Overlays/OverlayTestSupport.h"

#include <cstring>

using namespace ShaderLab;

typedef OverlayTest GUIElementTest;

TEST_F(GUIElementTest, DrawnByLocalZAndHitByTheNearest)
{
    Camera* camera = MakeCameraWithLayer();
    Texture2D* tex = MakeTexture(16, 16);
    // Added z 2 first: the draw order comes from z, not from the registry.
    MakeGUITexture("far", tex, Vector3f(0.25f, 0.5f, 2), Vector3f(0.5f, 0.5f, 1));
    MakeGUITexture("near", tex, Vector3f(0.5f, 0.5f, 1), Vector3f(0.5f, 0.5f, 1));
    GUITexture* hidden = MakeGUITexture("layer2", tex, Vector3f(0.5f, 0.5f, 5), Vector3f(1, 1, 1), 2);

    RenderCameraGUILayer(*camera, GetDefaultPassContext());
    const auto& draws = device.Recorder().draws;
    // Two passes per element; each element one 16-vertex, 54-index chunk.
    ASSERT_EQ(draws.size(), 6u);
    for (const auto& d : draws)
    {
        EXPECT_EQ(d.vertexCount, 16u);
        EXPECT_EQ(d.indexCount, 54u);
        EXPECT_EQ(d.channelMask, 0x0Du);
    }
    // z 1 (centred at x 400) before z 2 (centred at x 200), then layer 2.
    EXPECT_FLOAT_EQ(VerticesOf(draws[0])[0].x, 200);
    EXPECT_FLOAT_EQ(VerticesOf(draws[2])[0].x, 0);
    EXPECT_FLOAT_EQ(VerticesOf(draws[4])[0].x, 0);

    // Both z 1 and z 2 contain (300, 300): the greater z wins; the layer-2
    // element, though drawn and nearest, never hits.
    GUILayer* layer = camera->GetGameObject().QueryComponent<GUILayer>();
    GUIElement* hit = layer->HitTest(Vector2f(300, 300));
    ASSERT_NE(hit, nullptr);
    EXPECT_STREQ(hit->GetGameObject().GetName(), "far");
    EXPECT_NE(hit, static_cast<GUIElement*>(hidden));
    EXPECT_EQ(layer->HitTest(Vector2f(790, 10)), nullptr);

    // Culled by the camera's mask: not drawn.
    camera->SetCullingMask(~(1u << 2));
    device.Recorder().draws.clear();
    RenderCameraGUILayer(*camera, GetDefaultPassContext());
    EXPECT_EQ(device.Recorder().draws.size(), 4u);
    // Removal takes effect at the next draw.
    hidden->RemoveFromManager();
    camera->SetCullingMask(~0u);
    device.Recorder().draws.clear();
    RenderCameraGUILayer(*camera, GetDefaultPassContext());
    EXPECT_EQ(device.Recorder().draws.size(), 4u);
}

TEST_F(GUIElementTest, InsetPlacesAPixelSquareAndBordersSliceIt)
{
    Texture2D* tex = MakeTexture(64, 32);
    GUITexture* gui = MakeGUITexture("square", tex, Vector3f(0.5f, 0.5f, 0), Vector3f(0, 0, 0));
    gui->SetPixelInset(GUIRect{-32, -32, 64, 64});
    const GUIRect camera{0, 0, 800, 600};
    const GUIRect r = gui->GetScreenRect(camera);
    EXPECT_FLOAT_EQ(r.x, 368);
    EXPECT_FLOAT_EQ(r.y, 268);
    EXPECT_FLOAT_EQ(r.width, 64);
    EXPECT_FLOAT_EQ(r.height, 64);

    gui->SetBorders(8, 16, 4, 2);
    gui->Draw(camera, GetDefaultPassContext());
    ASSERT_FALSE(device.Recorder().draws.empty());
    const std::vector<Vertex> v = VerticesOf(device.Recorder().draws[0]);
    const float xs[4] = {368, 376, 416, 432}, us[4] = {0, 8.0f / 64, 1 - 16.0f / 64, 1};
    const float ys[4] = {268, 270, 328, 332}, vs[4] = {0, 2.0f / 32, 1 - 4.0f / 32, 1};
    for (int row = 0; row < 4; ++row)
        for (int c = 0; c < 4; ++c)
        {
            const Vertex& p = v[row * 4 + c];
            EXPECT_FLOAT_EQ(p.x, xs[c]);
            EXPECT_FLOAT_EQ(p.y, ys[row]);
            EXPECT_FLOAT_EQ(p.u, us[c]);
            EXPECT_FLOAT_EQ(p.v, vs[row]);
            EXPECT_EQ(p.color[0], 128);
            EXPECT_EQ(p.color[3], 128);
        }
}

TEST_F(GUIElementTest, DrawGUITextureChecksItsArguments)
{
    Texture2D* tex = MakeTexture(8, 8);
    Material* material = GetGUITextureMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetPassCount(), 2);
    {
        LogCapture log;
        DrawGUITexture(GUIRect{0, 0, 10, 10}, nullptr, ColorRGBA32(255, 255, 255, 255));
        EXPECT_EQ(log.Count("DrawGUITexture: texture is null"), 1u);
    }
    {
        LogCapture log;
        DrawGUITexture(GUIRect{0, 0, 10, 10}, tex, ColorRGBA32(255, 255, 255, 255), material, 3);
        EXPECT_EQ(log.Count("Invalid pass number (3) for Graphics.DrawTexture. Material=" +
                            std::string(material->GetName()) + ", npasses=2"),
                  1u);
        EXPECT_TRUE(device.Recorder().draws.empty());
    }
    // One pass, then all of them; a plain quad of 4 vertices and 6 indices.
    DrawGUITexture(GUIRect{10.4f, 20.6f, 30, 40}, tex, ColorRGBA32(255, 0, 0, 255), material, 1);
    ASSERT_EQ(device.Recorder().draws.size(), 1u);
    EXPECT_EQ(device.Recorder().draws[0].vertexCount, 4u);
    EXPECT_EQ(device.Recorder().draws[0].indices, (std::vector<uint16_t>{0, 2, 1, 1, 2, 3}));
    const std::vector<Vertex> v = VerticesOf(device.Recorder().draws[0]);
    EXPECT_FLOAT_EQ(v[0].x, 10);
    EXPECT_FLOAT_EQ(v[0].y, 61);
    EXPECT_FLOAT_EQ(v[3].x, 40);
    EXPECT_FLOAT_EQ(v[3].y, 21);
    DrawGUITexture(GUIRect{0, 0, 10, 10}, tex, 1, 1, 1, 1, ColorRGBA32(255, 255, 255, 255));
    EXPECT_EQ(device.Recorder().draws.size(), 3u);
    EXPECT_EQ(device.Recorder().draws[2].indexCount, 54u);
}

TEST_F(GUIElementTest, PaddedTexturesDrawWithTheirUsedPart)
{
    GetGraphicsCaps().npot = 0;
    Texture2D* plain = MakeTexture(100, 60);
    ASSERT_EQ(plain->GetGPUWidth(), 128);
    ASSERT_EQ(plain->GetGPUHeight(), 64);
    Vector2f s = GUITextureScale(*plain, 0);
    EXPECT_FLOAT_EQ(s.x, 100.0f / 128);
    EXPECT_FLOAT_EQ(s.y, 60.0f / 64);
    Texture2D* mipped = MakeTexture(100, 60, true);
    ASSERT_GT(mipped->CountMipmaps(), 1);
    s = GUITextureScale(*mipped, 1);
    EXPECT_FLOAT_EQ(s.x, 50.0f / 64);
    EXPECT_FLOAT_EQ(s.y, 30.0f / 32);
    Texture2D* pow2 = MakeTexture(64, 32);
    s = GUITextureScale(*pow2, 0);
    EXPECT_FLOAT_EQ(s.x, 1);

    // The element's sheet takes the scale at its first draw.
    GUITexture* gui = MakeGUITexture("padded", plain, Vector3f(0.5f, 0.5f, 0), Vector3f(0.1f, 0.1f, 1));
    gui->Draw(GUIRect{0, 0, 800, 600}, GetDefaultPassContext());
    const ShaderPropertySheet* sheet = gui->GetPropertySheet();
    ASSERT_NE(sheet, nullptr);
    const int mainTex = PropertyNameToID("_MainTex");
    const ShaderTextureValue* value = sheet->GetTextureValue(sheet->FindTexture(mainTex));
    EXPECT_EQ(value->textureId, int32_t(plain->GetTextureID()));
}
