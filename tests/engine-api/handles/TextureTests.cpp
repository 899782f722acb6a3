// Textures and render textures: whole-mip-level blocks through the
// overridable size, the constructors' defaults, the render texture's
// construction order and sRGB choice, and the temporary-request defaults.

#include <functional>

#include "engine-api/Texture.h"
#include "tests/engine-api/handles/HandleFakes.h"

using namespace handles_test;
using engine_api_test::ClassNameOf;
using engine_api_test::MessageOf;
using engine_api_test::Raised;
using ZazavEngine::Color;
using ZazavEngine::RenderTexture;
using ZazavEngine::Texture;
using ZazavEngine::Texture2D;

namespace
{
class TextureTest : public HandleApiTest
{
};
} // namespace

// A level's side is the texture's side shifted right by the level and raised to at least 1. With
// the 256 by 64 used here, level 7 gives 256 >> 7 = 2 and 64 >> 7 = 0, which becomes 1, so the
// block holds 2 pixels. Level -1 shifts by 31, which takes both sides to 0 and then to 1.
TEST_F(TextureTest, WholeMipLevelBlocksReadTheSizeOnceEach)
{
    auto* texture = Wrapper<Texture2D>();
    struct
    {
        int32_t mip;
        // x, y, width, height and level as the fake records them. The level is passed on unmasked,
        // so 33 arrives as 33 although the size was worked out with a shift of 1.
        const char* block;
        int32_t length;
    } cases[] = {{0, "0 0 256 64 0", 16384},
                 {7, "0 0 2 1 7", 2},
                 {8, "0 0 1 1 8", 1},
                 {33, "0 0 128 32 33", 4096}, // 33 AND 31 = 1
                 {-1, "0 0 1 1 -1", 1}};
    for (const auto& c : cases)
    {
        Calls().clear();
        EXPECT_EQ(texture->GetPixels(c.mip).Length(), c.length);
        EXPECT_EQ(Calls(), (std::vector<std::string>{"Texture.Internal_GetWidth", "Texture.Internal_GetHeight",
                                                     std::string("GetPixels ") + c.block}))
            << c.mip;
        Calls().clear();
        // One pixel is enough, since the recorded block follows from the level and not from the
        // array's length.
        texture->SetPixels(script::ArrayOf<Color>::New(1), c.mip);
        EXPECT_EQ(Calls(), (std::vector<std::string>{"Texture.Internal_GetWidth", "Texture.Internal_GetHeight",
                                                     std::string("SetPixels ") + c.block}))
            << c.mip;
    }
    // The form without an argument must ask for level 0, the full 256 by 64 block.
    Calls().clear();
    texture->GetPixels();
    EXPECT_EQ(Calls().back(), "GetPixels 0 0 256 64 0");
}

TEST_F(TextureTest, ConstructorsAndApplyFillTheirDefaults)
{
    struct Case
    {
        // Booleans appear as 1 and 0 in the expected text, so the two-argument constructor's "4 1
        // 0 0" is its default format, mip chain on, and the last two arguments off or zero.
        std::function<void(Texture2D*)> call;
        const char* expected;
    } cases[] = {
        {[](Texture2D* t) { t->Construct(8, 4); }, "Texture2D.Internal_Create 8 4 4 1 0 0"},
        {[](Texture2D* t) { t->Construct(8, 4, 5, false); }, "Texture2D.Internal_Create 8 4 5 0 0 0"},
        {[](Texture2D* t) { t->Construct(8, 4, 5, true, true); }, "Texture2D.Internal_Create 8 4 5 1 1 0"},
        {[](Texture2D* t) { t->Construct(8, 4, 5, true, true, 77); }, "Texture2D.Internal_Create 8 4 5 1 1 77"},
        {[](Texture2D*) { Texture2D::CreateExternalTexture(2, 2, 3, false, true, 9); },
         "Texture2D.Internal_Create 2 2 3 0 1 9"},
        {[](Texture2D* t) { t->Apply(); }, "Texture2D.Apply 1 0"},
    };
    for (const Case& c : cases)
    {
        Calls().clear();
        // Constructor cases run on a fresh object that has not been constructed.
        // CreateExternalTexture is static and ignores it. The exact comparison below also shows
        // that allocating the object records no call.
        c.call(NewObject<Texture2D>());
        EXPECT_EQ(Calls(), std::vector<std::string>{c.expected}) << c.expected;
    }
}

TEST_F(TextureTest, BaseSizeSettersRaiseButRenderTexturesOverrideThem)
{
    // Held as the base type, so the setters below are reached through virtual dispatch, as they
    // are for the render texture further down.
    Texture* plain = Wrapper<Texture2D>();
    script::Object* e = Raised([&] { plain->set_width(3); });
    EXPECT_EQ(ClassNameOf(e), "System.Exception");
    EXPECT_EQ(MessageOf(e), Texture::kSizeNotSettable);
    EXPECT_NE(Raised([&] { plain->set_height(3); }), nullptr);
    // The raise has to come before any engine call is made.
    EXPECT_TRUE(Calls().empty());

    Texture* target = Wrapper<RenderTexture>();
    target->set_width(3);
    target->set_height(4);
    // The fake setters record their value without storing it, so the width read back is still 256
    // and not 3.
    EXPECT_EQ(target->get_width(), 256);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Internal_SetWidth 3", "Internal_SetHeight 4",
                                                 "RenderTexture.Internal_GetWidth"}));
}

TEST_F(TextureTest, RenderTextureConstructionOrderAndSRGB)
{
    struct Case
    {
        // 2 gives sRGB on and 1 gives it off, whatever the colour space is. 0 and the
        // three-argument form take the answer from the active colour space: 1 gives on, 0 gives
        // off.
        int32_t readWrite; // -1: the three-argument form
        int32_t colorSpace;
        const char* format;
        const char* sRGB;
        bool asksColorSpace;
    } cases[] = {
        {2, 0, "5", "1", false}, {1, 1, "5", "0", false}, {0, 1, "5", "1", true},
        {0, 0, "5", "0", true},  {-1, 1, "7", "1", true}, {-1, 0, "7", "0", true},
    };
    for (const Case& c : cases)
    {
        Script().colorSpace = c.colorSpace;
        Calls().clear();
        auto* rt = NewObject<RenderTexture>();
        if (c.readWrite < 0)
            rt->Construct(64, 32, 24);
        else
            rt->Construct(64, 32, 24, 5, c.readWrite);
        // Order counts here: the native texture is created before its size, depth and format are
        // set, and the sRGB choice comes last.
        std::vector<std::string> expected{"Internal_CreateRenderTexture", "Internal_SetWidth 64",
                                          "Internal_SetHeight 32", "set_depth 24",
                                          std::string("set_format ") + c.format};
        // The colour space is queried just when the choice depends on it, so an explicit 1 or 2
        // must leave no such call in the list.
        if (c.asksColorSpace)
            expected.push_back("get_activeColorSpace");
        expected.push_back(std::string("Internal_SetSRGBReadWrite ") + c.sRGB);
        EXPECT_EQ(Calls(), expected) << c.readWrite << " " << c.colorSpace;
    }
}

TEST_F(TextureTest, TemporaryShortFormsFillTheDefaults)
{
    // From the full form down, each shorter call leaves more to the defaults: 0 and 1 for the last
    // two arguments, then 7 for the fourth, then 0 for the third.
    RenderTexture::GetTemporary(1, 2, 3, 4, 2, 8);
    RenderTexture::GetTemporary(1, 2, 3, 4);
    RenderTexture::GetTemporary(1, 2, 3);
    RenderTexture::GetTemporary(1, 2);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"GetTemporary 1 2 3 4 2 8", "GetTemporary 1 2 3 4 0 1",
                                                 "GetTemporary 1 2 3 7 0 1", "GetTemporary 1 2 0 7 0 1"}));
}
