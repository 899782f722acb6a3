// Lookup-table colour correction over the recording engine: which strips
// are usable, the 3D table's identity and conversion, the 2D atlases, their
// transitions and their blend; a converted identity strip is the identity
// atlas.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "game/effects/image/LookupTexture2DEffect.h"
#include "game/effects/image/LookupTexture3DEffect.h"
#include "tests/game/effects/image/ImageEffectTestWorld.h"

namespace
{
using namespace zz::game;
using E = game_test::RecordingImageEngine;
using Calls = std::vector<std::string>;
using ZazavEngine::Color;
using ZazavEngine::Object;

// An identity strip of N tiles of N x N: tile z holds blue z / (N - 1);
// rows are stored bottom first, so green grows toward row 0's opposite.
std::vector<Color> IdentityStrip(int n)
{
    // The strip is n * n wide and n high, which makes n * n * n pixels.
    std::vector<Color> c(size_t(n * n * n));
    // For n = 16, pixel (35, 0) is column 3 of tile 2: red 3 / 15, green 15 / 15 because row 0
    // holds full green, blue 2 / 15.
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n * n; ++x)
            c[size_t(x + y * n * n)] = {float(x % n) / float(n - 1), float(n - 1 - y) / float(n - 1),
                                        float(x / n) / float(n - 1), 1.0f};
    return c;
}

// Shared by the 3D and 2D suites; it adds only a way to run one frame of either effect.
class LookupTest : public game_test::ImageEffectTestWorld
{
protected:
    // OnRenderImage is called on the concrete type, so the type is found first. Only the two
    // lookup effects may be passed, as whatever is not the 3D one is cast to the 2D one unchecked.
    Calls Frame(CameraPostEffect* fx)
    {
        E::calls.clear();
        if (auto* a = dynamic_cast<LookupTexture3DEffect*>(fx))
            a->OnRenderImage(source, destination);
        else
            static_cast<LookupTexture2DEffect*>(fx)->OnRenderImage(source, destination);
        return FrameCalls();
    }
};

TEST_F(LookupTest, StripsAreUsableOnlyAsNTilesOfNByN)
{
    auto* fx3 = AddEffect<LookupTexture3DEffect>();
    auto* fx2 = AddEffect<LookupTexture2DEffect>();
    // The width must be the height squared: 32 * 32 = 1024 passes, 260 and 15 * 15 = 225 do not. 0
    // x 0 meets that equation and 65536 x 256 does too, yet both are refused. The 2D effect takes
    // the 16-tile strip but not the 32-tile one.
    struct Case
    {
        int w, h;
        bool in3D, in2D;
    } cases[] = {{1024, 32, true, false}, {256, 16, true, true}, {0, 0, false, false},
                 {260, 16, false, false}, {256, 15, false, false}, {65536, 256, false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        ZazavEngine::Texture2D* t = E::NewTexture2D("strip", c.w, c.h);
        EXPECT_EQ(fx3->IsValidStrip(t), c.in3D);
        EXPECT_EQ(fx2->IsValid2DStrip(t), c.in2D);
    }
    EXPECT_FALSE(fx3->IsValidStrip(nullptr));
}

TEST_F(LookupTest, The3DEffectRendersTheIdentityUntilAStripIsConverted)
{
    auto* fx = AddEffect<LookupTexture3DEffect>();
    // Two passes, because the linear colour space below renders with pass 1.
    fx->shader = E::NewShader("Lookup3D", true, 2);
    // No strip was given, so the frame itself makes a 16-wide identity table. Scale is 15 / 16 =
    // 0.9375 and offset 0.5 / 16 = 0.03125, which map 0..1 onto the centres of the first and last
    // texels.
    EXPECT_EQ(Frame(fx), (Calls{"texture3d 16x16x16", "float _Scale 0.9375", "float _Offset 0.03125",
                                "texture _ClutTex tex3d1", "blit src dst M(Lookup3D) 0"}));
    const E::Tex& table = E::textures[fx->lookup3D];
    ASSERT_EQ(table.pixels.size(), 4096u);
    // Red runs fastest, then green, then blue: entry (3, 5, 15) is index 3 + 80 + 3840 = 3923.
    // Each step is 1 / 15.
    const Color c = table.pixels[3 + 16 * 5 + 256 * 15];
    EXPECT_FLOAT_EQ(c.r, 3.0f * 0.06666667f);
    EXPECT_FLOAT_EQ(c.g, 5.0f * 0.06666667f);
    EXPECT_FLOAT_EQ(c.b, 15.0f * 0.06666667f);
    EXPECT_EQ(E::wraps[fx->lookup3D], 1);
    E::colorSpace = 1;
    EXPECT_EQ(Frame(fx).back(), "blit src dst M(Lookup3D) 1") << "linear colour space";

    // A 1024 x 32 strip becomes a 32^3 table, rows flipped.
    ZazavEngine::Texture2D* strip = E::NewTexture2D("Strip32", 1024, 32, IdentityStrip(32));
    ZazavEngine::Texture3D* identity = fx->lookup3D;
    fx->ConvertStrip(strip, script::StringNew("Strip32"));
    // The pointer itself is still set; the engine's own truth test is what reports a destroyed
    // object.
    EXPECT_FALSE(Object::op_Implicit(identity)) << "the old table is destroyed";
    const E::Tex& converted = E::textures[fx->lookup3D];
    EXPECT_EQ(converted.d, 32);
    // Entry (7, 9, 20) comes from strip column 20 * 32 + 7 = 647. Green 9 / 31 lies in strip row
    // 31 - 9 = 22, so without the flip green would be 22 / 31.
    const Color e = converted.pixels[7 + 32 * 9 + 1024 * 20];
    EXPECT_FLOAT_EQ(e.r, 7.0f / 31.0f);
    EXPECT_FLOAT_EQ(e.g, 9.0f / 31.0f);
    EXPECT_FLOAT_EQ(e.b, 20.0f / 31.0f);
    EXPECT_EQ(game_test::Utf8(fx->lookupSourceName), "Strip32");
    // The scale follows the new size, 31 / 32, and is the first call, so no identity table was
    // made again.
    EXPECT_EQ(Frame(fx)[0], "float _Scale 0.96875");
}

TEST_F(LookupTest, AnUnusableStripKeepsTheTableAndEmptiesItsName)
{
    auto* fx = AddEffect<LookupTexture3DEffect>();
    fx->SetIdentityLookup();
    ZazavEngine::Texture3D* table = fx->lookup3D;
    fx->lookupSourceName = script::StringNew("Before");
    // 17 * 17 is 289, not 300, so the strip is refused. The table stays but the old name does not,
    // and the warning names the strip.
    fx->ConvertStrip(E::NewTexture2D("Wide", 300, 17), script::StringNew("Wide"));
    EXPECT_EQ(fx->lookup3D, table);
    EXPECT_EQ(game_test::Utf8(fx->lookupSourceName), "");
    EXPECT_EQ(Logged(2, "Wide"), 1);
    // Pixels that do not match the strip's size are refused too.
    fx->ConvertStrip(E::NewTexture2D("Short", 256, 16, std::vector<Color>(10)), script::StringNew("Short"));
    EXPECT_EQ(fx->lookup3D, table);
    fx->ConvertStrip(nullptr, nullptr);
    // The two refusals above logged type 2, so this count of type 0 belongs to the null strip
    // alone.
    EXPECT_EQ(game_test::CountLog(0), 1) << "a missing strip is an error";
    fx->OnDestroy();
    EXPECT_FALSE(Object::op_Implicit(table));
}

// Adds an awakened 2D effect to the lookup fixture.
class Lookup2DTest : public LookupTest
{
protected:
    void SetUp() override
    {
        LookupTest::SetUp();
        // Registered before Awake, which looks the shader up by this name; Find answers null for a
        // name it does not hold.
        E::NewShader(LookupTexture2DEffect::kShaderName);
        fx = AddEffect<LookupTexture2DEffect>();
        fx->Awake();
    }
    LookupTexture2DEffect* fx = nullptr;
};

TEST_F(Lookup2DTest, NoLookupGivesTwoIdentityAtlasesThatRenderWithTheirTileFactors)
{
    ASSERT_NE(fx->shader, nullptr) << "found by its fixed name";
    EXPECT_EQ(Frame(fx), Calls{"blit src dst"}) << "no atlases yet: the frame goes through";
    fx->SetLookup(nullptr);
    ASSERT_NE(fx->lookupA, nullptr);
    // Two objects even though both are identities: a transition destroys the old A, and a shared
    // texture would take B with it.
    EXPECT_NE(fx->lookupA, fx->lookupB);
    EXPECT_EQ(game_test::Utf8(fx->lookupNameA), "");
    const E::Tex& a = E::textures[fx->lookupA];
    ASSERT_EQ(a.pixels.size(), 65536u);
    // Pixel (16 i + k, 16 j + l): (k / 15, l / 15, (16 j + i) / 255).
    const Color c = a.pixels[(16 * 3 + 4) + 256 * (16 * 2 + 5)];
    EXPECT_FLOAT_EQ(c.r, 4.0f * 0.06666667f);
    EXPECT_FLOAT_EQ(c.g, 5.0f * 0.06666667f);
    EXPECT_FLOAT_EQ(c.b, 35.0f / 255.0f);
    fx->SetBlend(0.25f);
    // The labels are read back, so the test does not depend on how many textures were made before
    // these.
    const std::string lutA = E::Label(fx->lookupA), lutB = E::Label(fx->lookupB);
    // The tile scale is 15 / 256 and the offset 0.5 / 256, printed to six significant digits.
    EXPECT_EQ(Frame(fx), (Calls{"float _TileScale 0.0585938", "float _TileCount 16", "float _Offset 0.00195312",
                                "float _Blend 0.25", "texture _LutA " + lutA, "texture _LutB " + lutB,
                                "blit src dst M(" + std::string(LookupTexture2DEffect::kShaderName) + ") 0"}));
}

TEST_F(Lookup2DTest, TransitionsMoveBIntoAAndDestroyTheOldA)
{
    ZazavEngine::Texture2D* warm = E::NewTexture2D("Warm", 256, 16, IdentityStrip(16));
    ZazavEngine::Texture2D* cold = E::NewTexture2D("Cold", 256, 16, IdentityStrip(16));
    // The effect reads the name from the scene's table; the label given above serves only the call
    // lines.
    game_test::FakeUnitScene::names[warm] = "Warm";
    fx->SetLookup(warm);
    EXPECT_EQ(game_test::Utf8(fx->lookupNameB), "Warm");
    ZazavEngine::Texture2D* oldA = fx->lookupA;
    ZazavEngine::Texture2D* oldB = fx->lookupB;
    fx->TransitionTo(warm);
    EXPECT_EQ(fx->lookupA, oldA) << "the texture already in B changes nothing";
    EXPECT_EQ(fx->lookupB, oldB);
    // B becomes A together with its source, the former A is destroyed, and a newly converted atlas
    // fills B.
    fx->TransitionTo(cold);
    EXPECT_FALSE(Object::op_Implicit(oldA));
    EXPECT_EQ(fx->lookupA, oldB);
    EXPECT_EQ(fx->sourceA, warm);
    EXPECT_EQ(fx->sourceB, cold);
    EXPECT_NE(fx->lookupB, oldB);
    fx->TransitionTo(nullptr);
    EXPECT_EQ(game_test::Utf8(fx->lookupNameB), "") << "no texture: the identity";
    fx->OnDestroy();
    EXPECT_EQ(fx->lookupA, nullptr);
}

TEST_F(Lookup2DTest, AConvertedIdentityStripIsTheIdentityAtlas)
{
    ZazavEngine::Texture2D* converted = fx->ConvertToAtlas(E::NewTexture2D("Id", 256, 16, IdentityStrip(16)));
    ZazavEngine::Texture2D* identity = fx->MakeIdentityAtlas();
    const std::vector<Color>& a = E::textures[converted].pixels;
    const std::vector<Color>& b = E::textures[identity].pixels;
    ASSERT_EQ(a.size(), b.size());
    float worst = 0.0f;
    for (size_t i = 0; i < a.size(); ++i)
        worst = std::fmax(worst, std::fmax(std::fabs(a[i].r - b[i].r),
                                           std::fmax(std::fabs(a[i].g - b[i].g), std::fabs(a[i].b - b[i].b))));
    // The strip has 16 blue levels and the atlas 256, so slices between two tiles must be blended.
    // Taking the nearest tile could miss by 1 / 30, more than eight times this limit.
    EXPECT_LE(worst, 1.0f / 255.0f);
    // The last tiles hold the last slice.
    EXPECT_FLOAT_EQ(a[(16 * 15 + 0) + 256 * (16 * 15)].b, 1.0f);
    // 1024 x 32 is a usable strip for the 3D effect but not here: the result is null, with one
    // warning.
    EXPECT_EQ(fx->ConvertToAtlas(E::NewTexture2D("Big", 1024, 32)), nullptr);
    EXPECT_EQ(game_test::CountLog(2), 1);
}

TEST_F(Lookup2DTest, ANaNBlendPassesTheFrameThroughWithOneWarning)
{
    // The atlases must exist first. Without them the frame passes through anyway, and the NaN
    // would not be what is tested.
    fx->SetLookup(nullptr);
    fx->SetBlend(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(Frame(fx), Calls{"blit src dst"});
    EXPECT_EQ(Frame(fx), Calls{"blit src dst"});
    EXPECT_EQ(game_test::CountLog(2), 1);
}
} // namespace
