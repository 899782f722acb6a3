// The graphics facts of SystemInfo, the shader and material bindings and the
// texture, 3D texture and render-texture bindings, called as the managed
// wrappers call them.

#include <cstdint>
#include <functional>
#include <vector>

#include "Runtime/Math/Color.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Scripting/BindingFrame.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture3D.h"
#include "tests/Runtime/Scripting/Bindings/Rendering/RenderingBindingsWorld.h"

namespace
{
using Obj = ScriptingObjectPtr;
using Str = ScriptingStringPtr;

// Gives the tests below their suite name; set-up, tear-down and helpers all come from the base.
class RenderingBindings : public RenderingBindingsWorld
{
};

// The cached pointer is untyped, so it is first turned back into Object* and then downcast to T.
// The downcast is unchecked: T must be the real native class. An unbound managed object yields
// null.
template <class T> T* NativeOf(Obj managed)
{
    return static_cast<T*>(static_cast<Object*>(ScriptingObjectGetCachedPtr(managed)));
}

// ---------------------------------------------------------------------------
// SystemInfo

TEST_F(RenderingBindings, GraphicsFactsComeFromTheCapabilityRecord)
{
    auto supports = Binding<ScriptingBool (*)(int32_t)>("ZazavEngine.SystemInfo::SupportsRenderTextureFormat");
    // The entry is flipped both ways between calls, which shows that the binding reads the
    // capability record on every call and keeps no earlier answer.
    GetGraphicsCaps().renderTextureFormatSupport[22] = false;
    EXPECT_EQ(supports(22), 0);
    GetGraphicsCaps().renderTextureFormatSupport[22] = true;
    EXPECT_EQ(supports(22), 1);
    // 22 is accepted above, so 23 is the first value past the valid range; -1 and INT32_MIN cover
    // the negative side. All three must raise before the support table is indexed.
    for (int32_t bad : {23, -1, INT32_MIN})
        EXPECT_EQ(RaisedBy([&] { supports(bad); }),
                  "System.ArgumentException: Failed SupportsRenderTextureFormat; format is not a valid "
                  "RenderTextureFormat")
            << bad;

    auto effects = Binding<ScriptingBool (*)()>("ZazavEngine.SystemInfo::get_supportsImageEffects");
    // Support is a level in the record but a bool to scripts: 0 gives false, while 1 and 2 both
    // give true.
    for (int level : {0, 1, 2})
    {
        GetGraphicsCaps().imageEffectSupportLevel = level;
        EXPECT_EQ(effects(), level > 0 ? 1 : 0) << level;
    }
    GetGraphicsCaps().graphicsShaderLevel = 35;
    GetGraphicsCaps().supportsComputeShaders = true;
    EXPECT_EQ(Binding<int32_t (*)()>("ZazavEngine.SystemInfo::get_graphicsShaderLevel")(), 35);
    EXPECT_EQ(Binding<ScriptingBool (*)()>("ZazavEngine.SystemInfo::get_supportsComputeShaders")(), 1);
}

// ---------------------------------------------------------------------------
// Shader and Material

TEST_F(RenderingBindings, PropertyIdsAndShaderLookup)
{
    auto toID = Binding<int32_t (*)(Str)>("ZazavEngine.Shader::PropertyToID");
    // A null name answers -1 and does not raise. Real ids start at 0, so the two cannot be
    // confused.
    EXPECT_EQ(toID(nullptr), -1);
    const int32_t a = toID(ManagedString("_RbindColor"));
    EXPECT_GE(a, 0);
    EXPECT_EQ(toID(ManagedString("_RbindColor")), a);
    EXPECT_EQ(a, PropertyNameToID("_RbindColor")); // the engine's own table
    EXPECT_NE(toID(ManagedString("_RbindOther")), a);

    Shader* shader = NewShader("Rbind/Unlit");
    auto find = Binding<Obj (*)(Str)>("ZazavEngine.Shader::Find");
    // Finding by name goes through the script mapper that NewShader registered the shader with.
    // The returned wrapper must lead back to the very same native object, while an unknown name
    // gives null.
    EXPECT_EQ(NativeOf<Shader>(find(ManagedString("Rbind/Unlit"))), shader);
    EXPECT_EQ(find(ManagedString("Rbind/Missing")), nullptr);
    EXPECT_EQ(Binding<ScriptingBool (*)(Obj)>("ZazavEngine.Shader::get_isSupported")(Wrapper(shader)), 1);
}

TEST_F(RenderingBindings, SetPassChecksTheIndexAndRecordsTheScriptPass)
{
    Material* material = NewMaterial(NewShader("Rbind/OnePass"));
    material->SetName("Mat");
    Obj self = Wrapper(material);
    auto setPass = Binding<ScriptingBool (*)(Obj, int32_t)>("ZazavEngine.Material::SetPass");
    ASSERT_EQ(Binding<int32_t (*)(Obj)>("ZazavEngine.Material::get_passCount")(self), 1);
    // With one pass, 0 is the sole valid index, and -1 and 1 are its nearest neighbours on either
    // side.
    for (int32_t bad : {-1, 1})
    {
        // Declared inside the loop so that each index gets its own capture and the count of one
        // holds per call.
        LogCapture log;
        EXPECT_EQ(setPass(self, bad), 0);
        EXPECT_EQ(log.Count("Trying to access pass " + std::to_string(bad) +
                            ", but material 'Mat' subshader (0) has only 1 valid passes."),
                  1u);
        // A refused index must leave the last-pass record as the previous TearDown reset it. The
        // accepted call below then fills in the shader's id and a result.
        EXPECT_EQ(GetScriptingLastSetPass().shaderInstanceID, 0);
    }
    EXPECT_EQ(setPass(self, 0), 1);
    EXPECT_EQ(GetScriptingLastSetPass().shaderInstanceID, material->GetShader()->GetInstanceID());
    EXPECT_NE(GetScriptingLastSetPass().result, nullptr);

    // A null `this` raises with an empty message, so the expected text stops after the colon and
    // space.
    EXPECT_EQ(RaisedBy([&] { setPass(nullptr, 0); }), "System.NullReferenceException: ");
}

// The material stores scale and offset together as four floats, scale x and y first, then offset x
// and y. Each binding replaces two of them and must carry the other two over: scale (2, 3)
// followed by offset (0.25, 0.5) reads back as {2, 3, 0.25, 0.5}.
TEST_F(RenderingBindings, TextureOffsetAndScaleKeepTheOtherHalf)
{
    Material* material = NewMaterial(NewShader("Rbind/Tex"));
    Obj self = Wrapper(material);
    // Stands for the managed two-float vector, which these bindings take by address; the fields
    // must stay two consecutive floats.
    struct V2
    {
        float x, y;
    };
    auto setOffset = Binding<void (*)(Obj, Str, const V2*)>("ZazavEngine.Material::INTERNAL_CALL_SetTextureOffset");
    auto setScale = Binding<void (*)(Obj, Str, const V2*)>("ZazavEngine.Material::INTERNAL_CALL_SetTextureScale");
    const V2 scale{2, 3}, offset{0.25f, 0.5f};
    setScale(self, ManagedString("_MainTex"), &scale);
    setOffset(self, ManagedString("_MainTex"), &offset);
    float st[4];
    material->GetTextureScaleAndOffset(PropertyNameToID("_MainTex"), st);
    EXPECT_EQ(std::vector<float>(st, st + 4), (std::vector<float>{2, 3, 0.25f, 0.5f}));

    // A property the material never had: the offset goes in with scale (1, 1).
    setOffset(self, ManagedString("_RbindNew"), &offset);
    material->GetTextureScaleAndOffset(PropertyNameToID("_RbindNew"), st);
    EXPECT_EQ(std::vector<float>(st, st + 4), (std::vector<float>{1, 1, 0.25f, 0.5f}));
}

TEST_F(RenderingBindings, RenderQueueShaderAndPropertyCopies)
{
    Shader* first = NewShader("Rbind/A");
    Material* material = NewMaterial(first);
    Obj self = Wrapper(material);
    auto getQueue = Binding<int32_t (*)(Obj)>("ZazavEngine.Material::get_renderQueue");
    auto setQueue = Binding<void (*)(Obj, int32_t)>("ZazavEngine.Material::set_renderQueue");
    auto setShader = Binding<void (*)(Obj, Obj)>("ZazavEngine.Material::set_shader");
    auto getShader = Binding<Obj (*)(Obj)>("ZazavEngine.Material::get_shader");
    setQueue(self, 3000);
    EXPECT_EQ(getQueue(self), 3000);
    // -1 removes the custom queue, so the getter falls back to the shader's own value, 2000 for
    // shaders made by NewShader.
    setQueue(self, -1);
    EXPECT_EQ(getQueue(self), 2000);
    // Set again on purpose. After the -1 above the queue already reads 2000, so without this line
    // the check after the shader change would pass even if the custom value were kept.
    setQueue(self, 3000);
    setShader(self, Wrapper(NewShader("Rbind/B")));
    EXPECT_EQ(getQueue(self), 2000); // a new shader drops the custom queue

    // Assigning a null shader makes the material use the error shader. The test installs one of
    // its own so that it has a known pointer to compare with.
    Shader* error = NewShader("Hidden/InternalErrorShader");
    SetErrorShader(error);
    setShader(self, nullptr);
    EXPECT_EQ(NativeOf<Shader>(getShader(self)), error);

    // Colours and floats through the ids; missing ones answer zero.
    auto toID = Binding<int32_t (*)(Str)>("ZazavEngine.Shader::PropertyToID");
    const float red[4] = {1, 0, 0, 1};
    Binding<void (*)(Obj, int32_t, const float*)>("ZazavEngine.Material::INTERNAL_CALL_SetColor")(
        self, toID(ManagedString("_Color")), red);
    // Filled with nines so that the zeros expected below prove that the binding wrote all four
    // components for the missing property.
    float got[4] = {9, 9, 9, 9};
    Binding<void (*)(Obj, int32_t, float*)>("ZazavEngine.Material::INTERNAL_CALL_GetColor")(
        self, toID(ManagedString("_RbindNoColor")), got);
    EXPECT_EQ(std::vector<float>(got, got + 4), (std::vector<float>{0, 0, 0, 0}));

    // Covers both copy calls below, hence the expected count of two: a null source is logged and
    // does not raise.
    LogCapture log;
    auto copy = Binding<void (*)(Obj, Obj)>("ZazavEngine.Material::CopyPropertiesFromMaterial");
    EXPECT_EQ(RaisedBy([&] { copy(self, nullptr); }), "<none>");
    EXPECT_EQ(RaisedBy([&] { copy(nullptr, nullptr); }), "<none>"); // `this` is not looked at
    EXPECT_EQ(log.Count("Trying to copy properties from null material."), 2u);
}

TEST_F(RenderingBindings, CreatedMaterialsBindTheObjectBeingConstructed)
{
    Shader* shader = NewShader("Rbind/Create");
    Obj fresh = NewManaged("Material");
    // The managed object exists first and the binding attaches a new native material to it. The
    // checks that follow look at the link from both ends: cached pointer to native, and native
    // back to wrapper.
    Binding<void (*)(Obj, Obj)>("ZazavEngine.Material::Internal_CreateWithShader")(fresh, Wrapper(shader));
    Material* made = NativeOf<Material>(fresh);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetManagedWrapper(), fresh);
    EXPECT_EQ(made->GetShader(), shader);
    // Enabled on the source before it is copied, so finding the keyword on the second material
    // shows that its state was copied and not just its shader.
    made->EnableKeyword("RBIND_KW");

    Obj copy = NewManaged("Material");
    Binding<void (*)(Obj, Obj)>("ZazavEngine.Material::Internal_CreateWithMaterial")(copy, fresh);
    ASSERT_NE(NativeOf<Material>(copy), nullptr);
    EXPECT_NE(NativeOf<Material>(copy), made);
    EXPECT_EQ(NativeOf<Material>(copy)->GetShaderKeywords(), "RBIND_KW");
    EXPECT_EQ(RaisedBy(
                  [&] {
                      Binding<void (*)(Obj, Obj)>("ZazavEngine.Material::Internal_CreateWithShader")(
                          NewManaged("Material"), nullptr);
                  }),
              "System.NullReferenceException: ");
    // These two materials were created by the bindings and not by the fixture's helpers, and the
    // test destroys them itself.
    DestroySingleObject(NativeOf<Material>(copy));
    DestroySingleObject(made);
}

// ---------------------------------------------------------------------------
// Texture2D and Texture3D

const char* const kNotReadable = "ZazavEngine.ZazavException: Texture 'Locked' is not readable, the texture memory "
                                 "can not be accessed from scripts. You can make the texture readable in the Texture "
                                 "Import Settings.";

using CreateTexture2D = void (*)(Obj, int32_t, int32_t, int32_t, ScriptingBool, ScriptingBool, intptr_t);

// Creates a texture the way a managed constructor would: a bare managed object first, then the
// binding that attaches the native one. Callers get the managed side back through
// GetManagedWrapper. The result is null if nothing was attached.
Texture2D* CreateTexture(RenderingBindingsWorld& world, int width, int height, int format = 4)
{
    Obj managed = world.NewManaged("Texture2D");
    Binding<CreateTexture2D>("ZazavEngine.Texture2D::Internal_Create")(managed, width, height, format, 0, 0, 0);
    return NativeOf<Texture2D>(managed);
}

TEST_F(RenderingBindings, PixelBindingsRaiseBeforeTouchingANonReadableTexture)
{
    Texture2D* texture = CreateTexture(*this, 4, 4);
    ASSERT_NE(texture, nullptr);
    Obj self = texture->GetManagedWrapper() != nullptr ? static_cast<Obj>(texture->GetManagedWrapper()) : nullptr;
    ASSERT_NE(self, nullptr);
    // A write and a read at (1, 2) succeed first, so the exceptions later in the test come from
    // the readable flag and not from the arguments.
    const ColorRGBAf red(1, 0, 0, 1);
    Binding<void (*)(Obj, int32_t, int32_t, const ColorRGBAf*)>("ZazavEngine.Texture2D::INTERNAL_CALL_SetPixel")(
        self, 1, 2, &red);
    ColorRGBAf got;
    auto getPixel =
        Binding<void (*)(Obj, int32_t, int32_t, ColorRGBAf*)>("ZazavEngine.Texture2D::INTERNAL_CALL_GetPixel");
    getPixel(self, 1, 2, &got);
    EXPECT_EQ(got.r, 1.0f);
    EXPECT_EQ(got.g, 0.0f);

    // The name is part of the expected text in kNotReadable, which speaks of 'Locked'.
    texture->SetName("Locked");
    texture->SetIsReadable(false);
    // Seven is a marker. The call must raise before it writes its result, so the value has to be
    // unchanged afterwards.
    got = ColorRGBAf(7, 7, 7, 7);
    EXPECT_EQ(RaisedBy([&] { getPixel(self, 1, 2, &got); }), kNotReadable);
    EXPECT_EQ(got.r, 7.0f); // nothing written
    // Each entry pairs a label with a deferred call, so that one loop can run them all and a
    // failure names the binding concerned.
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"SetPixel",
         [&]
         {
             Binding<void (*)(Obj, int32_t, int32_t, const ColorRGBAf*)>(
                 "ZazavEngine.Texture2D::INTERNAL_CALL_SetPixel")(self, 0, 0, &red);
         }},
        {"GetPixels",
         [&]
         {
             Binding<ScriptingArrayPtr (*)(Obj, int32_t, int32_t, int32_t, int32_t, int32_t)>(
                 "ZazavEngine.Texture2D::GetPixels")(self, 0, 0, 1, 1, 0);
         }},
        {"Apply",
         [&] { Binding<void (*)(Obj, ScriptingBool, ScriptingBool)>("ZazavEngine.Texture2D::Apply")(self, 1, 0); }},
    };
    LogCapture log;
    for (const auto& call : calls)
        EXPECT_EQ(RaisedBy(call.second), kNotReadable) << call.first;
    EXPECT_TRUE(log.Entries().empty()); // raised, not logged
}

// Width 16385 is one over the maxTextureSize of 16384 set by the fixture. The log carries the
// specific reason while the exception has a general text. Besides raising, the binding must leave
// the managed object unbound and the number of live Texture2D objects as it was, so a half-made
// texture would show up in the second count.
TEST_F(RenderingBindings, AFailedCreationRaisesAndLeavesNoTexture)
{
    dynamic_array<Object*> before(kMemTempAlloc), after(kMemTempAlloc);
    Object::FindAllDerivedObjects(TypeOf<Texture2D>(), before, false);
    LogCapture log;
    Obj managed = NewManaged("Texture2D");
    EXPECT_EQ(
        RaisedBy(
            [&] { Binding<CreateTexture2D>("ZazavEngine.Texture2D::Internal_Create")(managed, 16385, 4, 4, 0, 0, 0); }),
        "ZazavEngine.ZazavException: Failed to create texture because of invalid parameters.");
    EXPECT_TRUE(log.Contains("Texture has out of range width / height"));
    EXPECT_EQ(ScriptingObjectGetCachedPtr(managed), nullptr);
    Object::FindAllDerivedObjects(TypeOf<Texture2D>(), after, false);
    EXPECT_EQ(after.size(), before.size());
}

// The array length is width times height of the block, so 4 x 3 gives 12 colours. Blocks that
// cannot fit must raise an ArgumentException before an array is made; among them, 9 x 1 is one
// column wider than the 8 x 8 texture.
TEST_F(RenderingBindings, GetPixelsSizesTheArrayFromTheBlockAndRefusesImpossibleBlocks)
{
    Texture2D* texture = CreateTexture(*this, 8, 8);
    Obj self = static_cast<Obj>(texture->GetManagedWrapper());
    const ColorRGBAf blue(0, 0, 1, 1);
    // The blue pixel at (2, 1) lies inside the block that starts at (1, 1). Rows are stored one
    // after another, so its index is (2 - 1) + (1 - 1) * 4 = 1.
    texture->SetPixel(0, 2, 1, blue);
    auto getPixels = Binding<ScriptingArrayPtr (*)(Obj, int32_t, int32_t, int32_t, int32_t, int32_t)>(
        "ZazavEngine.Texture2D::GetPixels");
    ScriptingArrayPtr colors = getPixels(self, 1, 1, 4, 3, 0);
    ASSERT_EQ(ScriptingArrayLength(colors), 12);
    // 16 is the element size in bytes: a ColorRGBAf is four floats.
    const ColorRGBAf* data = static_cast<const ColorRGBAf*>(ScriptingArrayElementAddress(colors, 0, 16));
    EXPECT_EQ(data[1].b, 1.0f); // (2, 1) is the second of the first row
    EXPECT_EQ(data[0].b, 0.0f);
    // A side of zero is a valid block and yields an empty array, unlike the negative sides below.
    EXPECT_EQ(ScriptingArrayLength(getPixels(self, 0, 0, 0, 5, 0)), 0);

    // 65536 x 65536 would overflow 32 bits; negative sides never fit.
    for (auto block : std::vector<std::pair<int32_t, int32_t>>{{65536, 65536}, {-1, 4}, {4, -2}, {9, 1}})
        EXPECT_NE(RaisedBy([&] { getPixels(self, 0, 0, block.first, block.second, 0); }).find("ArgumentException"),
                  std::string::npos)
            << block.first << " x " << block.second;
}

// The binding lets a null array through as zero colours and does not raise. The 2 x 2 block needs
// four, so the complaint comes from the texture and appears in the log.
TEST_F(RenderingBindings, SetPixelsWithANullArrayPassesNoColours)
{
    Texture2D* texture = CreateTexture(*this, 4, 4);
    Obj self = static_cast<Obj>(texture->GetManagedWrapper());
    LogCapture log;
    Binding<void (*)(Obj, int32_t, int32_t, int32_t, int32_t, ScriptingArrayPtr, int32_t)>(
        "ZazavEngine.Texture2D::SetPixels")(self, 0, 0, 2, 2, nullptr, 0);
    EXPECT_FALSE(log.Entries().empty()); // the texture reports the size mismatch
}

TEST_F(RenderingBindings, ReadPixelsTruncatesTheRectangle)
{
    Texture2D* texture = CreateTexture(*this, 32, 32);
    Obj self = static_cast<Obj>(texture->GetManagedWrapper());
    device.SetInsideFrame(true);
    struct R
    {
        float x, y, w, h;
    };
    // Each component is cut toward zero on its own: 10.9 becomes 10, 3.99 becomes 3, 8.7 becomes 8
    // and 4.5 becomes 4. Rounding would give 11, 4 and 9 for the first three. Cutting the right
    // edge, 19.6, to 19 and subtracting 10 would give a width of 9.
    const R source{10.9f, 3.99f, 8.7f, -0.5f + 5.0f};
    Binding<void (*)(Obj, const R*, int32_t, int32_t, ScriptingBool)>(
        "ZazavEngine.Texture2D::INTERNAL_CALL_ReadPixels")(self, &source, 2, 1, 0);
    device.SetInsideFrame(false);
    // Stops the test here if no capture was recorded, since the lines below index the first one.
    ASSERT_EQ(device.captures.size(), 1u);
    EXPECT_EQ(device.captures[0].left, 10);
    EXPECT_EQ(device.captures[0].bottom, 3);
    EXPECT_EQ(device.captures[0].width, 8);
    EXPECT_EQ(device.captures[0].height, 4);
    EXPECT_EQ(device.captures[0].destX, 2);
}

TEST_F(RenderingBindings, Texture3DCreationPixelsAndUpload)
{
    Obj managed = NewManaged("Texture3D");
    using Create3D = void (*)(Obj, int32_t, int32_t, int32_t, int32_t, ScriptingBool);
    Binding<Create3D>("ZazavEngine.Texture3D::Internal_Create")(managed, 2, 2, 2, 4, 0);
    Texture3D* texture = NativeOf<Texture3D>(managed);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetManagedWrapper(), managed);

    // Eight elements fill the 2 x 2 x 2 volume exactly. Only the last one is set, so the check
    // after SetPixels also proves that the whole array is copied in order.
    ScriptingArrayPtr colors = ScriptingArrayNew(GetCommonScriptingClasses().color, sizeof(ColorRGBAf), 8);
    static_cast<ColorRGBAf*>(ScriptingArrayElementAddress(colors, 0, 16))[7] = ColorRGBAf(1, 1, 1, 1);
    Binding<void (*)(Obj, ScriptingArrayPtr, int32_t)>("ZazavEngine.Texture3D::SetPixels")(managed, colors, 0);
    // Texels take four bytes here, so the last one starts at byte 28, and a component of 1.0 is
    // stored as 255.
    EXPECT_EQ(texture->GetData()[7 * 4], 255);
    auto apply = Binding<void (*)(Obj, ScriptingBool, ScriptingBool)>("ZazavEngine.Texture3D::Apply");
    // The last argument gives up the readable copy. From then on even another Apply must raise,
    // which the next call checks.
    apply(managed, 0, 1);
    EXPECT_FALSE(texture->GetIsReadable());
    texture->SetName("Locked");
    EXPECT_EQ(RaisedBy([&] { apply(managed, 0, 0); }), kNotReadable);

    LogCapture log;
    // A width of 3 is not a power of two. As with Texture2D, the log names the reason and the
    // exception carries the general text.
    EXPECT_EQ(
        RaisedBy(
            [&]
            { Binding<Create3D>("ZazavEngine.Texture3D::Internal_Create")(NewManaged("Texture3D"), 3, 2, 2, 4, 0); }),
        "ZazavEngine.ZazavException: Failed to create texture because of invalid parameters.");
    EXPECT_TRUE(log.Contains("Texture3D has non-power of two size"));
}

// ---------------------------------------------------------------------------
// RenderTexture

TEST_F(RenderingBindings, TemporaryDepthBitsMapToDepthFormats)
{
    auto getTemporary = Binding<Obj (*)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)>(
        "ZazavEngine.RenderTexture::GetTemporary");
    auto release = Binding<void (*)(Obj)>("ZazavEngine.RenderTexture::ReleaseTemporary");
    // Pairs of requested depth bits and expected depth format. Zero and below give 0, 1 to 16 give
    // 1, and larger values give 2; 16 and 17 sit on either side of the step.
    const std::vector<std::pair<int32_t, int>> cases = {{-5, 0}, {0, 0}, {1, 1}, {16, 1}, {17, 2}, {24, 2}};
    for (const auto& c : cases)
    {
        Obj rt = getTemporary(64, 32, c.first, 0, 0, 1);
        ASSERT_NE(rt, nullptr) << c.first;
        EXPECT_EQ(NativeOf<RenderTexture>(rt)->GetDepthFormat(), c.second) << c.first;
        EXPECT_EQ(NativeOf<RenderTexture>(rt)->GetWidth(), 64);
        // Handed back before the next request, so that no temporary is still held when the loop
        // moves on.
        release(rt);
    }
    EXPECT_EQ(getTemporary(64, 32, 0, 0, 0, 3), nullptr); // the pool refuses 3 samples
}

TEST_F(RenderingBindings, CreatedRenderTexturesAndTheActiveTarget)
{
    Obj managed = NewManaged("RenderTexture");
    Binding<void (*)(Obj)>("ZazavEngine.RenderTexture::Internal_CreateRenderTexture")(managed);
    RenderTexture* rt = NativeOf<RenderTexture>(managed);
    ASSERT_NE(rt, nullptr);
    EXPECT_EQ(rt->GetManagedWrapper(), managed);
    EXPECT_FALSE(rt->IsCreated()); // no surface until asked

    // Size and depth are set while no surface exists yet, since Create below builds the surface
    // from them and a later change of width is refused.
    Binding<void (*)(Obj, int32_t)>("ZazavEngine.RenderTexture::Internal_SetWidth")(managed, 64);
    Binding<void (*)(Obj, int32_t)>("ZazavEngine.RenderTexture::Internal_SetHeight")(managed, 64);
    Binding<void (*)(Obj, int32_t)>("ZazavEngine.RenderTexture::set_depth")(managed, 16);
    EXPECT_EQ(rt->GetDepthFormat(), 1);
    EXPECT_EQ(Binding<ScriptingBool (*)(Obj)>("ZazavEngine.RenderTexture::INTERNAL_CALL_Create")(managed), 1);
    EXPECT_EQ(Binding<ScriptingBool (*)(Obj)>("ZazavEngine.RenderTexture::INTERNAL_CALL_IsCreated")(managed), 1);

    auto setActive = Binding<void (*)(Obj)>("ZazavEngine.RenderTexture::set_active");
    auto getActive = Binding<Obj (*)()>("ZazavEngine.RenderTexture::get_active");
    setActive(managed);
    EXPECT_EQ(getActive(), managed);
    // A null target means the back buffer. The getter answers null for it, and the device must
    // really have been switched to its back-buffer colour surface.
    setActive(nullptr);
    EXPECT_EQ(getActive(), nullptr);
    EXPECT_EQ(device.GetActiveRenderColorSurface(0), device.GetBackBufferColorSurface());

    LogCapture log;
    // The surface exists by now, so the new width is logged and ignored and the texture stays 64
    // wide.
    Binding<void (*)(Obj, int32_t)>("ZazavEngine.RenderTexture::Internal_SetWidth")(managed, 128);
    EXPECT_EQ(rt->GetWidth(), 64);
    EXPECT_TRUE(log.Contains("Setting width of already created render texture is not supported!"));
    // The surface is released first, then the native object that owns it is destroyed.
    Binding<void (*)(Obj)>("ZazavEngine.RenderTexture::INTERNAL_CALL_Release")(managed);
    DestroySingleObject(rt);
}

TEST_F(RenderingBindings, TextureSettingsAndSizes)
{
    Texture2D* texture = CreateTexture(*this, 16, 8);
    Obj self = static_cast<Obj>(texture->GetManagedWrapper());
    EXPECT_EQ(Binding<int32_t (*)(Obj)>("ZazavEngine.Texture::Internal_GetWidth")(self), 16);
    EXPECT_EQ(Binding<int32_t (*)(Obj)>("ZazavEngine.Texture::Internal_GetHeight")(self), 8);
    Binding<void (*)(Obj, int32_t)>("ZazavEngine.Texture::set_wrapMode")(self, 1);
    EXPECT_EQ(Binding<int32_t (*)(Obj)>("ZazavEngine.Texture::get_wrapMode")(self), 1);
    struct V2
    {
        float x, y;
    } texel{0, 0};
    Binding<void (*)(Obj, V2*)>("ZazavEngine.Texture::INTERNAL_get_texelSize")(self, &texel);
    // The texel size is one over each side. With sides of 16 and 8 the results, 0.0625 and 0.125,
    // are exact in a float, so plain equality works here.
    EXPECT_EQ(texel.x, 1.0f / 16);
    EXPECT_EQ(texel.y, 1.0f / 8);
    EXPECT_EQ(RaisedBy([&] { Binding<int32_t (*)(Obj)>("ZazavEngine.Texture::Internal_GetWidth")(nullptr); }),
              "System.NullReferenceException: ");
}
} // namespace
