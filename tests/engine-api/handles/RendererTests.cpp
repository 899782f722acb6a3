// Renderers, lights, render settings and sprites: every member is one call,
// and value results come back through locals zeroed before the call.

#include <cstring>
#include <functional>

#include "engine-api/Renderer.h"
#include "engine-api/Sprite.h"
#include "tests/engine-api/handles/HandleFakes.h"

using namespace handles_test;
using namespace ZazavEngine;

namespace handles_test
{
namespace
{
// Lets a string literal serve as a template argument, so each fake becomes a separate plain
// function that knows its own name without captured state. N counts the terminating zero:
// "get_fog" gives N = 8.
template <size_t N> struct Name
{
    // The constructor is not explicit, so Get<"get_fog"> converts the literal by itself. The copy
    // includes the terminator, which is why text can be read as an ordinary C string.
    constexpr Name(const char (&s)[N]) { std::copy(s, s + N, text); }
    char text[N];
};
void Note(std::string line)
{
    Calls().push_back(std::move(line));
}
// An out-parameter fake: notes whether the local arrived zeroed, then fills
// every float with 1.5.
template <Name N, size_t Floats> void Out(script::Object*, float* out)
{
    bool zeroed = true;
    // The check has to finish before the loop below overwrites the local. A single float other
    // than zero turns the note into "dirty", and the row then fails on its text.
    for (size_t i = 0; i < Floats; ++i)
        zeroed = zeroed && out[i] == 0.0f;
    Note(std::string(N.text) + (zeroed ? " zeroed" : " dirty"));
    // 1.5 differs from the zeroed state and is exact in binary, so a test can compare any
    // component with plain equality.
    for (size_t i = 0; i < Floats; ++i)
        out[i] = 1.5f;
}
// A static member's call has no object in front, so the pointer is the first argument here. Out
// ignores its object, so null will do.
template <Name N, size_t Floats> void StaticOut(float* out)
{
    Out<N, Floats>(nullptr, out);
}
// Writes the name and then every float in memory order. The colour {0.25, 0.5, 0.75, 1} gives
// "Light.INTERNAL_set_color 0.25 0.5 0.75 1", so swapped or lost components show in the text.
template <Name N, size_t Floats> void In(script::Object*, float* in)
{
    std::string line = N.text;
    for (size_t i = 0; i < Floats; ++i)
        line.append(" ").append(F(in[i]));
    Note(line);
}
template <Name N, size_t Floats> void StaticIn(float* in)
{
    In<N, Floats>(nullptr, in);
}
// 9 serves integer and boolean members alike. get_enabled and get_packed must read it as true, so
// a wrapper that compared with 1 would fail.
template <Name N> int32_t Get(script::Object*)
{
    Note(N.text);
    return 9;
}
template <Name N> int32_t StaticGet()
{
    Note(N.text);
    return 1;
}
// Both fog distances receive this value, so only the recorded name tells a start distance from an
// end distance.
template <Name N> float StaticFloat()
{
    Note(N.text);
    return 2.5f;
}
// Booleans arrive as integers, so false is noted as 0 and true as 1. The value is signed: a
// lightmap index of -1 is recorded as "-1".
template <Name N> void Set(script::Object*, int32_t v)
{
    Note(std::string(N.text) + " " + std::to_string(v));
}
template <Name N> void StaticSet(int32_t v)
{
    Note(std::string(N.text) + " " + std::to_string(v));
}
template <Name N> void StaticSetFloat(float v)
{
    Note(std::string(N.text) + " " + F(v));
}
// The answer is null and the rows using this fake ignore it. What they prove is the single call,
// not the passing on of an object.
template <Name N> script::Object* GetObject(script::Object*)
{
    Note(N.text);
    return nullptr;
}
// Only the presence of an object is noted, so a row can tell null from non-null but not one
// material from another.
template <Name N> void SetObject(script::Object*, script::Object* o)
{
    Note(std::string(N.text) + (o != nullptr ? " object" : " <null>"));
}
template <Name N> void StaticSetObject(script::Object* o)
{
    SetObject<N>(nullptr, o);
}
template <Name N> script::Array* GetArray(script::Object*)
{
    Note(N.text);
    return nullptr;
}
// A default-constructed ArrayOf reaches this point as null and is noted as "<null>", while an
// array made with New(2) is noted as "array".
template <Name N> void SetArray(script::Object*, script::Array* a)
{
    Note(std::string(N.text) + (a != nullptr ? " array" : " <null>"));
}
template <Name N> float GetFloat(script::Object*)
{
    Note(N.text);
    return 100.0f;
}
// The ID is part of the note, so one row checks both directions: 77 goes in and 3 comes back.
int32_t LayerValue(int32_t id)
{
    Note("GetLayerValueFromID " + std::to_string(id));
    return 3;
}
// These members are static but take the sprite as an argument, so the sprite sits where an
// instance call has its object. The signature is therefore that of Out, not of StaticOut.
template <Name N, size_t Floats> void UtilityOut(script::Object*, float* out)
{
    Out<N, Floats>(nullptr, out);
}
} // namespace

void RegisterRendererFakes()
{
    using script::AddInternalCall;
// The prefix joins the following literal at compile time, so R_ "get_enabled" is one string. Each
// such macro is undefined after its block, which keeps a later block from using the wrong class.
#define R_ "ZazavEngine.Renderer::"
    AddInternalCall(R_ "get_enabled", &Get<"Renderer.get_enabled">);
    AddInternalCall(R_ "set_enabled", &Set<"Renderer.set_enabled">);
    AddInternalCall(R_ "set_shadowCastingMode", &Set<"set_shadowCastingMode">);
    AddInternalCall(R_ "set_receiveShadows", &Set<"set_receiveShadows">);
    AddInternalCall(R_ "get_material", &GetObject<"get_material">);
    AddInternalCall(R_ "set_material", &SetObject<"set_material">);
    AddInternalCall(R_ "get_sharedMaterial", &GetObject<"get_sharedMaterial">);
    AddInternalCall(R_ "set_sharedMaterial", &SetObject<"set_sharedMaterial">);
    AddInternalCall(R_ "get_materials", &GetArray<"get_materials">);
    AddInternalCall(R_ "set_materials", &SetArray<"set_materials">);
    AddInternalCall(R_ "get_sharedMaterials", &GetArray<"get_sharedMaterials">);
    AddInternalCall(R_ "set_sharedMaterials", &SetArray<"set_sharedMaterials">);
    // The number must match the floats in the caller's local: six here, two vectors of three. A
    // larger one would write past the local, and a smaller one would leave its end unfilled and
    // unchecked.
    AddInternalCall(R_ "INTERNAL_get_bounds", &Out<"INTERNAL_get_bounds", 6>);
    AddInternalCall(R_ "get_lightmapIndex", &Get<"get_lightmapIndex">);
    AddInternalCall(R_ "set_lightmapIndex", &Set<"set_lightmapIndex">);
    AddInternalCall(R_ "INTERNAL_get_lightmapScaleOffset", &Out<"INTERNAL_get_lightmapScaleOffset", 4>);
    AddInternalCall(R_ "get_sortingLayerID", &Get<"get_sortingLayerID">);
    AddInternalCall(R_ "get_sortingOrder", &Get<"get_sortingOrder">);
#undef R_
#define S_ "ZazavEngine.SkinnedMeshRenderer::"
    AddInternalCall(S_ "get_bones", &GetArray<"get_bones">);
    AddInternalCall(S_ "set_bones", &SetArray<"set_bones">);
    // The recorded name need not equal the registered one. It is a label for the expected text,
    // here marked with the class that the call belongs to.
    AddInternalCall(S_ "get_sharedMesh", &GetObject<"Skinned.get_sharedMesh">);
    AddInternalCall(S_ "set_sharedMesh", &SetObject<"Skinned.set_sharedMesh">);
    AddInternalCall(S_ "set_updateWhenOffscreen", &Set<"set_updateWhenOffscreen">);
#undef S_
    AddInternalCall("ZazavEngine.Light::INTERNAL_get_color", &Out<"Light.INTERNAL_get_color", 4>);
    AddInternalCall("ZazavEngine.Light::INTERNAL_set_color", &In<"Light.INTERNAL_set_color", 4>);
    // Renderer has a set_material too, so the label carries the class. Without it, a call that
    // went to the wrong one of the two would leave the same note.
    AddInternalCall("ZazavEngine.Skybox::set_material", &SetObject<"Skybox.set_material">);
// Everything in this block takes the Static variants. With an instance variant, the value would
// arrive in the place of the object and the fake would read its value from an argument that was
// not passed.
#define RS_ "ZazavEngine.RenderSettings::"
    AddInternalCall(RS_ "get_fog", &StaticGet<"get_fog">);
    AddInternalCall(RS_ "set_fog", &StaticSet<"set_fog">);
    AddInternalCall(RS_ "set_fogMode", &StaticSet<"set_fogMode">);
    AddInternalCall(RS_ "INTERNAL_get_fogColor", &StaticOut<"INTERNAL_get_fogColor", 4>);
    AddInternalCall(RS_ "INTERNAL_set_fogColor", &StaticIn<"INTERNAL_set_fogColor", 4>);
    AddInternalCall(RS_ "get_fogStartDistance", &StaticFloat<"get_fogStartDistance">);
    AddInternalCall(RS_ "set_fogStartDistance", &StaticSetFloat<"set_fogStartDistance">);
    AddInternalCall(RS_ "get_fogEndDistance", &StaticFloat<"get_fogEndDistance">);
    AddInternalCall(RS_ "set_fogEndDistance", &StaticSetFloat<"set_fogEndDistance">);
    AddInternalCall(RS_ "INTERNAL_set_ambientLight", &StaticIn<"INTERNAL_set_ambientLight", 4>);
    AddInternalCall(RS_ "set_skybox", &StaticSetObject<"set_skybox">);
#undef RS_
    AddInternalCall("ZazavEngine.SortingLayer::GetLayerValueFromID", &LayerValue);
#define SP_ "ZazavEngine.Sprite::"
    AddInternalCall(SP_ "INTERNAL_get_rect", &Out<"INTERNAL_get_rect", 4>);
    AddInternalCall(SP_ "INTERNAL_get_textureRect", &Out<"INTERNAL_get_textureRect", 4>);
    AddInternalCall(SP_ "INTERNAL_get_border", &Out<"INTERNAL_get_border", 4>);
    AddInternalCall(SP_ "get_pixelsPerUnit", &GetFloat<"get_pixelsPerUnit">);
    AddInternalCall(SP_ "get_texture", &GetObject<"get_texture">);
    AddInternalCall(SP_ "get_associatedAlphaSplitTexture", &GetObject<"get_associatedAlphaSplitTexture">);
    AddInternalCall(SP_ "get_packed", &Get<"get_packed">);
#undef SP_
    AddInternalCall("ZazavEngine.SpriteRenderer::SetSprite_INTERNAL", &SetObject<"SetSprite_INTERNAL">);
#define D_ "ZazavEngine.Sprites.DataUtility::"
    AddInternalCall(D_ "INTERNAL_CALL_GetInnerUV", &UtilityOut<"GetInnerUV", 4>);
    AddInternalCall(D_ "INTERNAL_CALL_GetOuterUV", &UtilityOut<"GetOuterUV", 4>);
    AddInternalCall(D_ "INTERNAL_CALL_GetPadding", &UtilityOut<"GetPadding", 4>);
    // A size has only two components, unlike the four-float results above.
    AddInternalCall(D_ "Internal_GetMinSize", &UtilityOut<"GetMinSize", 2>);
#undef D_
}
} // namespace handles_test

namespace
{
// Adds nothing to the base fixture; it only gives the tests in this file a suite name of their
// own.
class RendererTest : public HandleApiTest
{
};
} // namespace

TEST_F(RendererTest, EveryMemberIsOneCallAndValuesComeThroughZeroedLocals)
{
    auto* r = Wrapper<Renderer>();
    auto* skinned = Wrapper<SkinnedMeshRenderer>();
    auto* light = Wrapper<Light>();
    auto* sky = Wrapper<Skybox>();
    auto* sprite = Wrapper<Sprite>();
    auto* spriteRenderer = Wrapper<SpriteRenderer>();
    auto* material = Wrapper<Material>();
    // expected is the whole record of the call and doubles as the message of a failing row. The
    // lambdas capture the wrappers above by reference, which holds because the rows run before
    // this function returns.
    struct Case
    {
        std::function<void()> call;
        const char* expected;
    } cases[] = {
        {[&] { EXPECT_TRUE(r->get_enabled()); }, "Renderer.get_enabled"},
        {[&] { r->set_enabled(false); }, "Renderer.set_enabled 0"},
        {[&] { r->set_shadowCastingMode(5); }, "set_shadowCastingMode 5"}, // the engine keeps the low bits
        {[&] { r->set_receiveShadows(true); }, "set_receiveShadows 1"},
        {[&] { r->get_material(); }, "get_material"},
        {[&] { r->set_material(material); }, "set_material object"},
        {[&] { r->get_sharedMaterial(); }, "get_sharedMaterial"},
        {[&] { r->set_sharedMaterial(nullptr); }, "set_sharedMaterial <null>"},
        {[&] { r->get_materials(); }, "get_materials"},
        {[&] { r->set_materials(script::ArrayOf<Material*>()); }, "set_materials <null>"},
        {[&] { r->get_sharedMaterials(); }, "get_sharedMaterials"},
        {[&] { r->set_sharedMaterials(script::ArrayOf<Material*>::New(2)); }, "set_sharedMaterials array"},
        {[&] { EXPECT_EQ(r->get_bounds().extents.z, 1.5f); }, "INTERNAL_get_bounds zeroed"},
        {[&] { EXPECT_EQ(r->get_lightmapIndex(), 9); }, "get_lightmapIndex"},
        {[&] { r->set_lightmapIndex(-1); }, "set_lightmapIndex -1"},
        {[&] { EXPECT_EQ(r->get_lightmapScaleOffset().w, 1.5f); }, "INTERNAL_get_lightmapScaleOffset zeroed"},
        {[&] { r->get_sortingLayerID(); }, "get_sortingLayerID"},
        {[&] { r->get_sortingOrder(); }, "get_sortingOrder"},
        {[&] { skinned->get_bones(); }, "get_bones"},
        {[&] { skinned->set_bones(script::ArrayOf<Transform*>()); }, "set_bones <null>"},
        {[&] { skinned->get_sharedMesh(); }, "Skinned.get_sharedMesh"},
        {[&] { skinned->set_sharedMesh(nullptr); }, "Skinned.set_sharedMesh <null>"},
        {[&] { skinned->set_updateWhenOffscreen(true); }, "set_updateWhenOffscreen 1"},
        {[&] { EXPECT_EQ(light->get_color().a, 1.5f); }, "Light.INTERNAL_get_color zeroed"},
        {[&] { light->set_color(Color{0.25f, 0.5f, 0.75f, 1}); }, "Light.INTERNAL_set_color 0.25 0.5 0.75 1"},
        {[&] { sky->set_material(nullptr); }, "Skybox.set_material <null>"},
        {[] { EXPECT_TRUE(RenderSettings::get_fog()); }, "get_fog"},
        {[] { RenderSettings::set_fog(true); }, "set_fog 1"},
        {[] { RenderSettings::set_fogMode(3); }, "set_fogMode 3"},
        {[] { EXPECT_EQ(RenderSettings::get_fogColor().r, 1.5f); }, "INTERNAL_get_fogColor zeroed"},
        {[] { RenderSettings::set_fogColor(Color{1, 0, 0, 1}); }, "INTERNAL_set_fogColor 1 0 0 1"},
        {[] { EXPECT_EQ(RenderSettings::get_fogStartDistance(), 2.5f); }, "get_fogStartDistance"},
        {[] { RenderSettings::set_fogStartDistance(4); }, "set_fogStartDistance 4"},
        {[] { RenderSettings::get_fogEndDistance(); }, "get_fogEndDistance"},
        {[] { RenderSettings::set_fogEndDistance(40); }, "set_fogEndDistance 40"},
        {[] { RenderSettings::set_ambientLight(Color{0.5f, 0.5f, 0.5f, 1}); }, "INTERNAL_set_ambientLight 0.5 0.5 0.5 1"},
        {[&] { RenderSettings::set_skybox(material); }, "set_skybox object"},
        {[] { EXPECT_EQ(SortingLayer::GetLayerValueFromID(77), 3); }, "GetLayerValueFromID 77"},
        {[&] { EXPECT_EQ(sprite->get_rect().get_height(), 1.5f); }, "INTERNAL_get_rect zeroed"},
        {[&] { EXPECT_EQ(sprite->get_textureRect().get_x(), 1.5f); }, "INTERNAL_get_textureRect zeroed"},
        {[&] { EXPECT_EQ(sprite->get_border().y, 1.5f); }, "INTERNAL_get_border zeroed"},
        {[&] { EXPECT_EQ(sprite->get_pixelsPerUnit(), 100.0f); }, "get_pixelsPerUnit"},
        {[&] { sprite->get_texture(); }, "get_texture"},
        {[&] { sprite->get_associatedAlphaSplitTexture(); }, "get_associatedAlphaSplitTexture"},
        {[&] { EXPECT_TRUE(sprite->get_packed()); }, "get_packed"},
        {[&] { spriteRenderer->set_sprite(nullptr); }, "SetSprite_INTERNAL <null>"},
        {[&] { EXPECT_EQ(Sprites::DataUtility::GetInnerUV(sprite).z, 1.5f); }, "GetInnerUV zeroed"},
        {[&] { EXPECT_EQ(Sprites::DataUtility::GetOuterUV(sprite).x, 1.5f); }, "GetOuterUV zeroed"},
        {[&] { EXPECT_EQ(Sprites::DataUtility::GetPadding(sprite).w, 1.5f); }, "GetPadding zeroed"},
        {[&] { EXPECT_EQ(Sprites::DataUtility::GetMinSize(sprite).y, 1.5f); }, "GetMinSize zeroed"},
    };
    for (const Case& c : cases)
    {
        // The record is shared by all fakes, so without this a row would also see the calls of the
        // rows before it.
        Calls().clear();
        c.call();
        // Comparing with a one-element vector checks the number of calls as well as the text. A
        // member that called nothing, or asked the engine twice, fails even if its value was
        // right.
        EXPECT_EQ(Calls(), std::vector<std::string>{c.expected}) << c.expected;
    }
}
