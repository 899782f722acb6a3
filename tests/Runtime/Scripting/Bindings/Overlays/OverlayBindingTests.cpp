// The sprite bindings (rectangles, border, textures, packing and the
// tight-packing refusal), the sprite renderer's assignment, the sliced-sprite
// queries, the GUI layer's hit test (also through the managed GUILayer
// itself), and the skinned mesh renderer's and skybox's bindings, called as
// the managed wrappers call them.

#include <cstdlib>
#include <mutex>
#include <string>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Graphics/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/SpriteRenderer.h"
#include "Runtime/Scripting/BindingFrame.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptObjectCreation.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Strings/CoreString.h"
#include "Runtime/Textures/Sprite.h"
#include "engine-api/EngineApi.h"
#include "engine-api/GUILayer.h"
#include "platform/scriptruntime/ScriptRuntime.h"
#include "tests/Runtime/Camera/Overlays/OverlayTestSupport.h"

namespace
{
using Obj = ScriptingObjectPtr;

// Receives what the rectangle bindings write: four consecutive floats. Their meaning depends on
// the binding: x, y, width, height for a sprite's rectangle, left, bottom, right, top for a border
// or padding, and the minimum and maximum corners for UVs.
struct Rect4
{
    float x, y, z, w;
};

// Scans the registered tables for an exact name match and casts the untyped function pointer to F.
// Nothing checks that cast, so F must spell out the native function's parameters and return type
// as they are.
template <class F> F Binding(const char* name)
{
    size_t count = 0;
    const BindingTable* const* tables = GetBindingTables(&count);
    for (size_t t = 0; t < count; ++t)
        for (size_t i = 0; i < tables[t]->count; ++i)
            if (std::strcmp(tables[t]->rows[i].name, name) == 0)
                return reinterpret_cast<F>(const_cast<void*>(tables[t]->rows[i].function));
    // ADD_FAILURE is used because a fatal assertion cannot stand in a function that returns a
    // value. The missing name is recorded before the null pointer goes back to the caller.
    ADD_FAILURE() << "not registered: " << name;
    return nullptr;
}

// "Class: message" of what f raised, or "<none>".
template <class F> std::string RaisedBy(F&& f)
{
    // Just the managed exception type is caught. A C++ exception of another kind passes through
    // and fails the test in gtest's own handler.
    try
    {
        f();
    }
    catch (const script::ManagedException& e)
    {
        // Both strings are heap copies that this function owns. They are joined into s before
        // being freed, and a null one is replaced by "?" or "<null>", since building a std::string
        // from null is undefined.
        char* klass = script::TypeGetName(script::ClassGetType(script::ObjectGetClass(e.object)));
        char* text = script::StringToCString(script::ExceptionGetMessage(e.object));
        std::string s = std::string(klass != nullptr ? klass : "?") + ": " + (text != nullptr ? text : "<null>");
        std::free(klass);
        std::free(text);
        return s;
    }
    return "<none>";
}

// Puts a running script runtime on top of the overlay test world. Tests build native objects, take
// their managed wrappers through Wrapper and call the native functions that Binding finds by their
// managed names.
class OverlayBindings : public OverlayTest
{
protected:
    void RegisterMoreClasses() override
    {
        // Named, so that the managed classes of the components map to it.
        Behaviour::RegisterClass();
        RegisterSpriteClasses();
        RegisterSpriteRendererClasses();
        SkinnedMeshRenderer::RegisterClass();
        RegisterScriptingEngineClasses();
    }

    // The base world comes first, then the runtime, then the manager that loads the engine
    // assembly, and last the common class lookup, which needs that assembly loaded.
    void SetUp() override
    {
        OverlayTest::SetUp();
        static std::once_flag once;
        // SetUp runs for each test, but the registrar is added once per process.
        std::call_once(once, [] { engine_api::AddEngineApiImageRegistrar(); });
        const char* argv[] = {""};
        // A failed assertion here leaves SetUp and skips the test body, but gtest still runs
        // TearDown.
        ASSERT_TRUE(InitializeScriptingRuntime("/tmp/Data/Managed", "/tmp/Data/Managed", 1, argv));
        manager = NewTestObject<MonoManager>();
        manager->m_AssemblyNames = {CoreString("ZazavEngine.dll")};
        LogCapture quiet;
        manager->AfterLoad(0);
        GetCommonScriptingClasses();
    }

    // Takes things down in reverse: native objects go while the script runtime that holds their
    // wrappers is still up, then the runtime, then the base world.
    void TearDown() override
    {
        {
            LogCapture quiet;
            // Pending renderers are processed before the hierarchies and the objects behind them
            // are destroyed.
            Renderer::ProcessPendingRenderers(true);
            DestroyRootHierarchies();
            DestroyAllTestObjects();
        }
        CleanupScriptingRuntime();
        OverlayTest::TearDown();
    }

    // A null wrapper is recorded as a failure but still returned, because an ASSERT cannot be used
    // in a function with a result.
    Obj Wrapper(Object* object)
    {
        Obj w = ScriptingWrapperFor(object);
        EXPECT_NE(w, nullptr);
        return w;
    }

    // A sprite covering (10, 20, 100, 50) of a 256 x 128 texture.
    Sprite* MakeSprite(uint32_t settings = 0)
    {
        // The numbers are all chosen to differ along each axis, so that a binding mixing up left
        // and right or width and height gives a visibly wrong result.
        Sprite* sprite = NewTestObject<Sprite>();
        sprite->m_Rect = SpriteRect{10, 20, 100, 50};
        sprite->m_Border = Vector4f(10, 20, 30, 40);
        sprite->m_PixelsToUnits = 32;
        SpriteRenderData& rd = sprite->GetRenderData();
        rd.texture = PPtr<Texture2D>(MakeTexture(256, 128));
        // The texture holds a trimmed 96 x 40 part of the 100 x 50 sprite, placed at offset (2, 4)
        // within it. That leaves 100 - 2 - 96 = 2 units on the right and 50 - 4 - 40 = 6 at the
        // top, which the padding check relies on.
        rd.textureRect = SpriteRect{12, 24, 96, 40};
        rd.textureRectOffset = Vector2f(2, 4);
        // Bit 0 marks the sprite as packed and bit 1 selects rectangle mode, so 0 is unpacked, 1
        // is packed tight and 3 is packed as a rectangle.
        rd.settingsRaw = settings;
        return sprite;
    }

    MonoManager* manager = nullptr;
};

using GetRect = void (*)(Obj, Rect4*);

// Reads one sprite through each getter and compares it with the values MakeSprite set. Later steps
// change the sprite in place, so their order matters: the texture is cleared only after the checks
// that need it.
TEST_F(OverlayBindings, SpriteRectanglesBorderAndTextures)
{
    Sprite* sprite = MakeSprite();
    Obj self = Wrapper(sprite);
    Rect4 r{};
    Binding<GetRect>("ZazavEngine.Sprite::INTERNAL_get_rect")(self, &r);
    EXPECT_EQ((std::vector<float>{r.x, r.y, r.z, r.w}), (std::vector<float>{10, 20, 100, 50}));
    Binding<GetRect>("ZazavEngine.Sprite::INTERNAL_get_border")(self, &r);
    EXPECT_EQ((std::vector<float>{r.x, r.y, r.z, r.w}), (std::vector<float>{10, 20, 30, 40}));
    EXPECT_EQ(Binding<float (*)(Obj)>("ZazavEngine.Sprite::get_pixelsPerUnit")(self), 32.0f);
    // Wrappers are compared by pointer: asking twice for the same native texture has to give the
    // same managed object.
    EXPECT_EQ(Binding<Obj (*)(Obj)>("ZazavEngine.Sprite::get_texture")(self),
              ScriptingWrapperFor(sprite->GetRenderData().GetTexture()));
    EXPECT_EQ(Binding<Obj (*)(Obj)>("ZazavEngine.Sprite::get_associatedAlphaSplitTexture")(self), nullptr);

    // Minimum size: left + right, bottom + top.
    float size[2] = {0, 0};
    // With the border (10, 20, 30, 40) the width is 10 + 30 = 40 and the height 20 + 40 = 60.
    Binding<void (*)(Obj, float*)>("ZazavEngine.Sprites.DataUtility::Internal_GetMinSize")(self, size);
    EXPECT_EQ(size[0], 40.0f);
    EXPECT_EQ(size[1], 60.0f);
    // The outer UVs are corners of the texture rectangle divided by the texture's size: the left
    // edge is 12 / 256 and the top edge (24 + 40) / 128 = 0.5.
    Binding<GetRect>("ZazavEngine.Sprites.DataUtility::INTERNAL_CALL_GetOuterUV")(self, &r);
    EXPECT_FLOAT_EQ(r.x, 12.0f / 256);
    EXPECT_FLOAT_EQ(r.w, 64.0f / 128);
    // Padding is what trimming removed on each side, in the order left, bottom, right, top.
    Binding<GetRect>("ZazavEngine.Sprites.DataUtility::INTERNAL_CALL_GetPadding")(self, &r);
    EXPECT_EQ((std::vector<float>{r.x, r.y, r.z, r.w}), (std::vector<float>{2, 4, 2, 6}));
    // The border is measured from the untrimmed sprite, so the 2 units trimmed at the left are
    // taken off it: 12 + 10 - 2 = 20, and 20 / 256 = 0.078125.
    Binding<GetRect>("ZazavEngine.Sprites.DataUtility::INTERNAL_CALL_GetInnerUV")(self, &r);
    EXPECT_FLOAT_EQ(r.x, (12.0f + 10 - 2) / 256);

    // Without its texture the outer rectangle is the whole (0, 0, 1, 1).
    sprite->GetRenderData().texture = PPtr<Texture2D>();
    // The wrapper self stays valid, since the change is made to the native sprite it points at.
    Binding<GetRect>("ZazavEngine.Sprites.DataUtility::INTERNAL_CALL_GetOuterUV")(self, &r);
    EXPECT_EQ((std::vector<float>{r.x, r.y, r.z, r.w}), (std::vector<float>{0, 0, 1, 1}));
    EXPECT_EQ(Binding<Obj (*)(Obj)>("ZazavEngine.Sprite::get_texture")(self), nullptr);

    // A null sprite raises the null-reference exception.
    EXPECT_EQ(RaisedBy([&] { Binding<GetRect>("ZazavEngine.Sprite::INTERNAL_get_rect")(nullptr, &r); })
                  .rfind("System.NullReferenceException", 0),
              0u);
}

// Runs the texture rectangle getter over the packing settings. A tightly packed sprite shares its
// area with others' outlines, so it has no rectangle of its own to report and the getter raises.
TEST_F(OverlayBindings, TextureRectOnlyForRectanglePackedOrUnpackedSprites)
{
    // The last row is 1 | 8 = 9: a further setting is on while bit 1 stays clear, so the sprite
    // still counts as tight. This shows that the mode is read from its own bit and not from the
    // whole value.
    const struct
    {
        uint32_t settings;
        bool packed, raises;
    } cases[] = {
        {0u, false, false}, // not packed
        {3u, true, false},  // packed, rectangle mode
        {1u, true, true},   // packed tight
        {1u | (2u << 2), true, true},
    };
    for (const auto& c : cases)
    {
        Obj self = Wrapper(MakeSprite(c.settings));
        // No expected value is -1, so a component left at -1 proves that the binding raised before
        // writing its result.
        Rect4 r{-1, -1, -1, -1};
        const std::string raised =
            RaisedBy([&] { Binding<GetRect>("ZazavEngine.Sprite::INTERNAL_get_textureRect")(self, &r); });
        if (c.raises)
        {
            EXPECT_EQ(raised, "ZazavEngine.ZazavException: Sprite is not rectangle-packed. TextureRect is invalid.");
            EXPECT_EQ(r.x, -1.0f) << "nothing written";
        }
        else
        {
            EXPECT_EQ(raised, "<none>");
            EXPECT_EQ((std::vector<float>{r.x, r.y, r.z, r.w}), (std::vector<float>{12, 24, 96, 40}));
        }
        // Checked for the raising rows too: being packed alone does not cause the refusal, as the
        // row with settings 3 shows.
        EXPECT_EQ(Binding<ScriptingBool (*)(Obj)>("ZazavEngine.Sprite::get_packed")(self) != 0, c.packed);
    }
}

// Assigns a sprite and then null through the managed setter, and reads the result from the native
// renderer.
TEST_F(OverlayBindings, SpriteRendererTakesTheSpriteOrNone)
{
    SpriteRenderer* renderer = NewTestObject<SpriteRenderer>();
    renderer->Reset();
    MakeTestGameObject("Sprite", nullptr, renderer);
    Obj self = Wrapper(renderer);
    Sprite* sprite = MakeSprite();
    auto set = Binding<void (*)(Obj, Obj)>("ZazavEngine.SpriteRenderer::SetSprite_INTERNAL");
    set(self, Wrapper(sprite));
    // The comparison goes by instance ID, the form in which the renderer reports its reference.
    EXPECT_EQ(renderer->GetSpriteID(), sprite->GetInstanceID());
    set(self, nullptr);
    // Instance ID 0 stands for no object, so a null argument clears the earlier sprite and does
    // not leave it in place.
    EXPECT_EQ(renderer->GetSpriteID(), 0);
}

// Sets up two overlapping GUI textures under one camera and asks the layer which lies under a
// screen point. The element with the higher z is in front, so the object named "far", at z 2, is
// hit before "near", at z 1.
TEST_F(OverlayBindings, GUILayerHitTestGivesTheNearestElementsWrapper)
{
    Camera* camera = MakeCameraWithLayer();
    Texture2D* tex = MakeTexture(16, 16);
    // Both are half the screen in each direction, but this one sits further left (x 0.25 against
    // 0.5). They therefore overlap in part: (300, 300) lies in both, (500, 300) in the other
    // alone.
    MakeGUITexture("far", tex, Vector3f(0.25f, 0.5f, 2), Vector3f(0.5f, 0.5f, 1));
    GUITexture* nearer = MakeGUITexture("near", tex, Vector3f(0.5f, 0.5f, 1), Vector3f(0.5f, 0.5f, 1));
    GUILayer* layer = camera->GetGameObject().QueryComponent<GUILayer>();
    Obj self = Wrapper(layer);
    // Elements join the layer at its next draw.
    RenderCameraGUILayer(*camera, GetDefaultPassContext());

    // The managed vector is passed by address, so the native side sees a pointer to three floats.
    auto hitTest = Binding<Obj (*)(Obj, const float*)>("ZazavEngine.GUILayer::INTERNAL_CALL_HitTest");
    // Both contain (300, 300): z 2 wins; z of the position plays no part.
    const float both[3] = {300, 300, -50};
    Obj hit = hitTest(self, both);
    ASSERT_NE(hit, nullptr);
    // The binding is typed for the element base class, but the wrapper has the class of the actual
    // component.
    EXPECT_STREQ(script::ClassGetName(script::ObjectGetClass(hit)), "GUITexture");
    // Going back from wrapper to native object shows that the wrapper is bound to the element that
    // was hit.
    GUIElement* element = ManagedObjectToNative<GUIElement>(hit);
    ASSERT_NE(element, nullptr);
    EXPECT_STREQ(element->GetGameObject().GetName(), "far");
    const float onlyNear[3] = {500, 300, 0};
    EXPECT_EQ(hitTest(self, onlyNear), ScriptingWrapperFor(nearer));
    // A point outside both elements gives a null reference and raises nothing.
    const float none[3] = {790, 10, 0};
    EXPECT_EQ(hitTest(self, none), nullptr);

    // The managed GUILayer reaches the same binding.
    auto* managed = reinterpret_cast<ZazavEngine::GUILayer*>(self);
    // The managed object pointer is viewed as the API class, whose HitTest takes the vector by
    // value. The same point as above must give the same wrapper.
    EXPECT_EQ(reinterpret_cast<Obj>(managed->HitTest(ZazavEngine::Vector3{500, 300, 0})), ScriptingWrapperFor(nearer));
}

// The skinned mesh renderer's bones, mesh and off-screen flag, and the
// skybox's material: null and destroyed arguments mean none.
TEST_F(OverlayBindings, SkinnedMeshRendererAndSkyboxBindings)
{
    SkinnedMeshRenderer* skinned = NewTestObject<SkinnedMeshRenderer>();
    skinned->Reset();
    GameObject* root = MakeTestGameObject("Skinned", nullptr, skinned);
    Obj self = Wrapper(skinned);
    Transform* boneA = MakeTestGameObject("A", root)->GetTransform();
    Transform* boneB = MakeTestGameObject("B", root)->GetTransform();

    ScriptingClassPtr transformClass = ScriptingClassForEngineTypeExact(TypeOf<Transform>());
    // Three slots are made and the middle one is left alone. A new managed array is zeroed, so
    // element 1 is null.
    ScriptingArrayPtr bones = ScriptingArrayNew(transformClass, sizeof(void*), 3);
    ScriptingArraySetElement(bones, 0, Wrapper(boneA));
    ScriptingArraySetElement(bones, 2, Wrapper(boneB));
    Binding<void (*)(Obj, ScriptingArrayPtr)>("ZazavEngine.SkinnedMeshRenderer::set_bones")(self, bones);
    // A fatal check, because the lines below index into the bones.
    ASSERT_EQ(skinned->GetBones().size(), 3u);
    EXPECT_EQ(skinned->GetBones()[0].GetInstanceID(), boneA->GetInstanceID());
    // The null element becomes an empty reference with ID 0 and keeps its place. Were it dropped,
    // bone B would move from index 2 to 1, and the vertex weights that refer to bones by index
    // would follow the wrong one.
    EXPECT_EQ(skinned->GetBones()[1].GetInstanceID(), 0);
    // Reading back makes a managed array of the same length, with null again in the gap.
    ScriptingArrayPtr read = Binding<ScriptingArrayPtr (*)(Obj)>("ZazavEngine.SkinnedMeshRenderer::get_bones")(self);
    ASSERT_EQ(ScriptingArrayLength(read), 3);
    EXPECT_EQ(ScriptingArrayGetElement(read, 0), Wrapper(boneA));
    EXPECT_EQ(ScriptingArrayGetElement(read, 1), nullptr);
    EXPECT_EQ(ScriptingArrayGetElement(read, 2), Wrapper(boneB));
    // A null array is a valid argument here and empties the list.
    Binding<void (*)(Obj, ScriptingArrayPtr)>("ZazavEngine.SkinnedMeshRenderer::set_bones")(self, nullptr);
    EXPECT_TRUE(skinned->GetBones().empty());

    Mesh* mesh = NewTestObject<Mesh>();
    auto setMesh = Binding<void (*)(Obj, Obj)>("ZazavEngine.SkinnedMeshRenderer::set_sharedMesh");
    setMesh(self, Wrapper(mesh));
    EXPECT_EQ(skinned->GetMesh(), mesh);
    EXPECT_EQ(Binding<Obj (*)(Obj)>("ZazavEngine.SkinnedMeshRenderer::get_sharedMesh")(self), Wrapper(mesh));
    // Null removes the mesh that was just set, so the getter above cannot be passing on a
    // leftover.
    setMesh(self, nullptr);
    EXPECT_EQ(skinned->GetMesh(), nullptr);
    Binding<void (*)(Obj, ScriptingBool)>("ZazavEngine.SkinnedMeshRenderer::set_updateWhenOffscreen")(self, 1);
    EXPECT_TRUE(skinned->GetUpdateWhenOffscreen());

    Skybox* skybox = NewTestObject<Skybox>();
    MakeTestGameObject("Sky", nullptr, skybox);
    Material* material = NewTestObject<Material>();
    auto setMaterial = Binding<void (*)(Obj, Obj)>("ZazavEngine.Skybox::set_material");
    setMaterial(Wrapper(skybox), Wrapper(material));
    EXPECT_EQ(skybox->GetMaterialInstanceID(), material->GetInstanceID());
    setMaterial(Wrapper(skybox), nullptr);
    EXPECT_EQ(skybox->GetMaterialInstanceID(), 0);
    // A null material is accepted, but a null skybox is not: there is no native object to act on.
    // rfind with position 0 finds the text only at the start, so the result 0 means the class name
    // is a prefix and the message is left open.
    EXPECT_EQ(RaisedBy([&] { setMaterial(nullptr, Wrapper(material)); }).rfind("System.NullReferenceException", 0), 0u);
}
} // namespace
