// The renderer, mesh-filter, light, render-settings and quality-settings
// bindings, called as the managed wrappers call them, and the managed
// Camera's matrices and frustum planes, over real components on game objects.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullingGroup.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Renderers/LODGroupManager.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Renderers/RendererScene.h"
#include "Runtime/Scripting/BindingFrame.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptObjectCreation.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Strings/CoreString.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/Transform/Transform.h"
#include "engine-api/Camera.h"
#include "engine-api/EngineApi.h"
#include "engine-api/GeometryUtility.h"
#include "platform/scriptruntime/ScriptRuntime.h"
#include "tests/support/LogCapture.h"
#include "tests/support/gfx/RecordingGfxDevice.h"
#include "tests/support/gfx/TextureRecordingGfxDevice.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
using Obj = ScriptingObjectPtr;

// Finds a native function by its exact registered name, scanning each binding table in turn and
// taking the first match. The cast to F is unchecked, so the signature a test writes must match
// the registered function's real one.
template <class F> F Binding(const char* name)
{
    size_t count = 0;
    const BindingTable* const* tables = GetBindingTables(&count);
    for (size_t t = 0; t < count; ++t)
        for (size_t i = 0; i < tables[t]->count; ++i)
            if (std::strcmp(tables[t]->rows[i].name, name) == 0)
                return reinterpret_cast<F>(const_cast<void*>(tables[t]->rows[i].function));
    // This failure is non-fatal, so a misspelt name is reported here before the test goes on to
    // call the null pointer returned below.
    ADD_FAILURE() << "not registered: " << name;
    return nullptr;
}

// "Class: message" of what f raised, or "<none>".
template <class F> std::string RaisedBy(F&& f)
{
    try
    {
        f();
    }
    catch (const script::ManagedException& e)
    {
        // Both strings are heap copies owned by the caller, so they are copied into a std::string
        // and then freed.
        char* klass = script::TypeGetName(script::ClassGetType(script::ObjectGetClass(e.object)));
        char* text = script::StringToCString(script::ExceptionGetMessage(e.object));
        // A null message is kept apart from an empty one: null gives "Class: <null>", while an
        // empty message gives "Class: " with nothing after the space, which is the form the
        // null-component tests expect.
        std::string s = std::string(klass != nullptr ? klass : "?") + ": " + (text != nullptr ? text : "<null>");
        std::free(klass);
        std::free(text);
        return s;
    }
    return "<none>";
}

// Stands in for the stored player preferences. The callbacks below are passed as plain function
// pointers, so they can't capture a fixture member and the map has to be global. It therefore
// outlives a single test, and the test that uses it clears it first.
std::map<std::string, int> g_Preferences;
int GetPreference(const CoreString& key, int defaultValue)
{
    // Uses find rather than operator[], so reading a missing key returns the default without
    // adding an entry.
    auto found = g_Preferences.find(key.c_str());
    return found == g_Preferences.end() ? defaultValue : found->second;
}
bool SetPreference(const CoreString& key, int value)
{
    g_Preferences[key.c_str()] = value;
    return true;
}

// Answers a constant 800 by 600, so whatever asks the installed screen manager for its size gets
// the same result on any machine.
class FixedScreen final : public ScreenManager
{
public:
    int GetWidth() const override { return 800; }
    int GetHeight() const override { return 600; }
};

// Builds a complete engine and scripting runtime for each test and takes both down again
// afterwards. Tests create a component with a managed wrapper through OnGameObject, call the
// registered bindings on the wrapper, and check the result on the native component.
class RendererBindings : public testing::Test
{
public:
    void SetUp() override
    {
        // The scope refers to the device member, so it is created first and deleted last, while
        // that member is still alive.
        m_Scope = new ScopedTestGfxDevice(device);
        FastPropertyName::InitializeRegistry();
        ShaderKeywordRegistry::Initialize();
        ShaderTagRegistry::Initialize();
        SetScreenManager(new FixedScreen);
        // The class registrations have to fall between this call and FinishTestObjectWorld, and no
        // test object is created until both are done.
        BeginTestObjectWorld();
        Transform::RegisterClass();
        NamedObject::RegisterClass();
        RegisterMeshModuleClasses();
        Shader::RegisterClass();
        Material::RegisterClass();
        GameManager::RegisterClass();
        QualitySettings::RegisterClass();
        RegisterRendererSceneModuleClasses();
        RegisterCameraModuleClasses();
        RegisterLightingModuleClasses();
        RegisterScriptingEngineClasses();
        FinishTestObjectWorld();
        CreateRendererScene();
        CreateLODGroupManager();
        InstallCameraModule();

        static std::once_flag once;
        // The registrar list outlasts a single test, while SetUp runs for each one. The once flag
        // keeps the registrar from being added again for every test in the process.
        std::call_once(once, [] { engine_api::AddEngineApiImageRegistrar(); });
        const char* argv[] = {""};
        // A fatal failure here leaves SetUp and makes GoogleTest skip the test body, but TearDown
        // still runs.
        ASSERT_TRUE(InitializeScriptingRuntime("/tmp/Data/Managed", "/tmp/Data/Managed", 1, argv));
        manager = NewTestObject<MonoManager>();
        // The assembly list is filled in before AfterLoad, which works from it. NewManaged later
        // opens the assembly by this same name.
        manager->m_AssemblyNames = {CoreString("ZazavEngine.dll")};
        // The capture lives to the end of SetUp, so it covers both the assembly load and the
        // lookup of the common classes.
        LogCapture quiet;
        manager->AfterLoad(0);
        GetCommonScriptingClasses();
    }

    void TearDown() override
    {
        {
            // The inner block ends this capture once the objects are gone, before the runtime
            // itself is shut down.
            LogCapture quiet;
            // The installed settings are themselves test objects. Clearing the global pointers
            // first means nothing still refers to them when DestroyAllTestObjects runs.
            SetRenderSettings(nullptr);
            SetQualitySettings(nullptr);
            // Default preferences replace the callbacks a test may have installed, so a later test
            // doesn't reach g_Preferences through them.
            SetQualityPreferences(QualityPreferences());
            // Pending renderer work is processed while the renderers still exist, ahead of the
            // destruction of their hierarchies.
            Renderer::ProcessPendingRenderers(true);
            DestroyRootHierarchies();
            DestroyAllTestObjects();
        }
        // The runtime goes down only after the native objects, since those may still hold managed
        // wrappers that have to be released.
        CleanupScriptingRuntime();
        CleanupCullingGroups();
        UninstallCameraModule();
        ClearManagerContext();
        DestroyRendererScene();
        DestroyLODGroupManager();
        EndTestObjectWorld();
        SetScreenManager(nullptr);
        delete m_Scope;
    }

    // The component on a new game object, with a managed wrapper of the class.
    template <class T> T* OnGameObject(const char* managedClass, Obj* wrapper)
    {
        T* component = NewTestObject<T>();
        // Gives the component its default values before it is attached, because NewTestObject
        // alone doesn't run Reset.
        component->Reset();
        MakeTestGameObject(managedClass, nullptr, component);
        *wrapper = AttachScriptingWrapper(NewManaged(managedClass), component);
        return component;
    }
    // Makes a managed object with no native object behind it. OnGameObject attaches a component to
    // it afterwards; used as it is, it plays the part of an unbound or destroyed component.
    Obj NewManaged(const char* className)
    {
        script::Class* klass = script::ClassFromName(script::AssemblyOpen(script::DomainGet(), "ZazavEngine.dll"),
                                                     "ZazavEngine", className);
        EXPECT_NE(klass, nullptr) << className;
        return script::ObjectNew(klass);
    }
    // Maps null to null, and gives the same wrapper for the same native object each time, which is
    // why tests can compare wrappers by pointer.
    Obj Wrapper(Object* object) { return object != nullptr ? ScriptingWrapperFor(object) : nullptr; }
    Material* NewMaterial(const char* name)
    {
        Material* m = NewTestObject<Material>();
        m->SetName(name);
        return m;
    }

    RecordingGfxDevice device;
    ScopedTestGfxDevice* m_Scope = nullptr;
    MonoManager* manager = nullptr;
};

using GetObject = Obj (*)(Obj);
using SetObject = void (*)(Obj, Obj);
using GetArray = ScriptingArrayPtr (*)(Obj);
using SetArray = void (*)(Obj, ScriptingArrayPtr);
using GetInt = int32_t (*)(Obj);
using SetInt = void (*)(Obj, int32_t);

// Builds a managed Material array in the order given. Null elements are allowed and stand for
// empty slots.
ScriptingArrayPtr MaterialArray(std::initializer_list<Obj> elements)
{
    ScriptingArrayPtr array = ScriptingArrayNew(ScriptingClassForEngineTypeExact(TypeOf<Material>()), 8,
                                                int64_t(elements.size()));
    int32_t i = 0;
    for (Obj e : elements)
        ScriptingArraySetElement(array, i++, e);
    return array;
}

// ---------------------------------------------------------------------------
// Renderer

TEST_F(RendererBindings, SettingTheMaterialReplacesOnlyTheFirstSlotOrMakesOne)
{
    Obj self = nullptr;
    MeshRenderer* renderer = OnGameObject<MeshRenderer>("Renderer", &self);
    Material* a = NewMaterial("A");
    Material* b = NewMaterial("B");
    Material* c = NewMaterial("C");
    // Both setters go through the same checks, because writing "material" makes no copy either;
    // only the getters differ.
    for (const char* name : {"ZazavEngine.Renderer::set_material", "ZazavEngine.Renderer::set_sharedMaterial"})
    {
        SCOPED_TRACE(name);
        auto set = Binding<SetObject>(name);
        // Empties the slots at the start of each round, so the second setter also starts from a
        // renderer with no materials.
        renderer->SetMaterialCount(0);
        EXPECT_EQ(Binding<GetObject>("ZazavEngine.Renderer::get_sharedMaterial")(self), nullptr);
        EXPECT_EQ(renderer->GetMaterialCount(), 0) << "reading creates nothing";
        set(self, Wrapper(a));
        ASSERT_EQ(renderer->GetMaterialCount(), 1);
        EXPECT_EQ(renderer->GetMaterial(0), a->GetInstanceID());

        // With three slots holding A, B and C, setting C must give C, B, C. The count and the two
        // later slots are left alone.
        renderer->SetMaterialCount(3);
        renderer->SetMaterial(b->GetInstanceID(), 1);
        renderer->SetMaterial(c->GetInstanceID(), 2);
        set(self, Wrapper(c));
        ASSERT_EQ(renderer->GetMaterialCount(), 3);
        EXPECT_EQ(renderer->GetMaterial(0), c->GetInstanceID()) << "no copy is made";
        EXPECT_EQ(renderer->GetMaterial(1), b->GetInstanceID());
        set(self, nullptr);
        // Null clears slot 0 to instance ID 0 but doesn't remove the slot, so the count stays at
        // 3.
        EXPECT_EQ(renderer->GetMaterial(0), 0);
        EXPECT_EQ(renderer->GetMaterialCount(), 3);
    }
}

TEST_F(RendererBindings, MaterialArraysFollowTheSlots)
{
    Obj self = nullptr;
    MeshRenderer* renderer = OnGameObject<MeshRenderer>("Renderer", &self);
    Material* a = NewMaterial("A");
    Material* b = NewMaterial("B");
    for (const char* name : {"ZazavEngine.Renderer::set_materials", "ZazavEngine.Renderer::set_sharedMaterials"})
    {
        SCOPED_TRACE(name);
        auto set = Binding<SetArray>(name);
        // Puts the renderer back to the single slot A, so each round shows both that a failed call
        // changes nothing and that a good one resizes the slots.
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(a->GetInstanceID(), 0);
        // The null array is refused before any slot is touched: the count is still 1 and slot 0
        // still holds A.
        EXPECT_EQ(RaisedBy([&] { set(self, nullptr); }), "System.NullReferenceException: material array is null");
        EXPECT_EQ(renderer->GetMaterialCount(), 1);
        EXPECT_EQ(renderer->GetMaterial(0), a->GetInstanceID());

        set(self, MaterialArray({Wrapper(b), nullptr, Wrapper(a)}));
        // The slot count follows the array length, here from 1 to 3, and the null element becomes
        // instance ID 0 instead of being skipped.
        ASSERT_EQ(renderer->GetMaterialCount(), 3);
        EXPECT_EQ(renderer->GetMaterial(0), b->GetInstanceID());
        EXPECT_EQ(renderer->GetMaterial(1), 0);
        EXPECT_EQ(renderer->GetMaterial(2), a->GetInstanceID());
    }

    ScriptingArrayPtr shared = Binding<GetArray>("ZazavEngine.Renderer::get_sharedMaterials")(self);
    ASSERT_EQ(ScriptingArrayLength(shared), 3);
    EXPECT_EQ(ScriptingArrayGetElement(shared, 0), Wrapper(b));
    EXPECT_EQ(ScriptingArrayGetElement(shared, 1), nullptr);
    EXPECT_EQ(ScriptingArrayGetElement(shared, 2), Wrapper(a));
    // The returned array is typed as Material[], not as an array of a base class, so a script can
    // use it without a cast.
    EXPECT_EQ(ScriptingObjectGetClass(shared), ScriptingClassGetArrayClass(ScriptingClassForEngineTypeExact(TypeOf<Material>())));

    // The instanced forms give the renderer its own copies, made once.
    Material* first = static_cast<Material*>(
        static_cast<Object*>(ScriptingObjectGetCachedPtr(Binding<GetObject>("ZazavEngine.Renderer::get_material")(self))));
    // Stops the test here, since the lines below dereference the pointer.
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, b);
    EXPECT_EQ(std::string(first->GetName()), "B (Instance)");
    // The getter has a lasting effect: slot 0 now refers to the copy, no longer to the shared
    // material B.
    EXPECT_EQ(renderer->GetMaterial(0), first->GetInstanceID());
    ScriptingArrayPtr instanced = Binding<GetArray>("ZazavEngine.Renderer::get_materials")(self);
    ASSERT_EQ(ScriptingArrayLength(instanced), 3);
    // Slot 0 already held the renderer's own copy from get_material, so get_materials reuses it
    // instead of copying the copy.
    EXPECT_EQ(ScriptingArrayGetElement(instanced, 0), Wrapper(first));
    EXPECT_EQ(renderer->GetMaterial(0), first->GetInstanceID());
}

// Checks that non-zero integers from managed code are reduced to a single on/off bit, and that the
// neighbouring renderer values survive each write.
TEST_F(RendererBindings, FlagsLightmapAndSortingValues)
{
    Obj self = nullptr;
    MeshRenderer* renderer = OnGameObject<MeshRenderer>("Renderer", &self);
    Binding<SetInt>("ZazavEngine.Renderer::set_receiveShadows")(self, 7);
    EXPECT_TRUE(renderer->GetReceiveShadows());
    // The value 5 must come back as 1. If it were stored unreduced, its higher bits could spill
    // over the receive-shadows setting checked next.
    Binding<SetInt>("ZazavEngine.Renderer::set_shadowCastingMode")(self, 5);
    EXPECT_EQ(renderer->GetCastShadows(), 1);
    EXPECT_TRUE(renderer->GetReceiveShadows()) << "the other bits stay";
    Binding<SetInt>("ZazavEngine.Renderer::set_receiveShadows")(self, 0);
    EXPECT_FALSE(renderer->GetReceiveShadows());
    EXPECT_EQ(renderer->GetCastShadows(), 1);

    Binding<SetInt>("ZazavEngine.Renderer::set_enabled")(self, 0);
    EXPECT_FALSE(renderer->GetEnabled());
    EXPECT_EQ(Binding<GetInt>("ZazavEngine.Renderer::get_enabled")(self), 0);
    // Any non-zero value enables the renderer, and the getter answers exactly 1, not the 2 that
    // was written.
    Binding<SetInt>("ZazavEngine.Renderer::set_enabled")(self, 2);
    EXPECT_EQ(Binding<GetInt>("ZazavEngine.Renderer::get_enabled")(self), 1);

    struct Case
    {
        int32_t set, read;
        size_t errors;
    };
    auto setIndex = Binding<SetInt>("ZazavEngine.Renderer::set_lightmapIndex");
    auto getIndex = Binding<GetInt>("ZazavEngine.Renderer::get_lightmapIndex");
    // 65534 is the largest index that reads back unchanged. 65535 and -1 share the same low 16
    // bits and both read as -1 without a message, so they mean no lightmap. 65536 is out of range:
    // it logs one error and also reads as -1.
    for (Case c : {Case{3, 3, 0}, Case{65535, -1, 0}, Case{65536, -1, 1}, Case{-1, -1, 0}, Case{65534, 65534, 0}})
    {
        // A new capture for each case starts the message count at zero.
        LogCapture log;
        setIndex(self, c.set);
        EXPECT_EQ(getIndex(self), c.read) << c.set;
        EXPECT_EQ(log.Count("Lightmap index must be less than 65535"), c.errors) << c.set;
    }

    // These values are exact in binary, so the vectors can be compared without a tolerance.
    renderer->SetLightmapST(Vector4f(0.5f, 0.25f, 0.125f, 2.0f));
    Vector4f st(0, 0, 0, 0);
    Binding<void (*)(Obj, Vector4f*)>("ZazavEngine.Renderer::INTERNAL_get_lightmapScaleOffset")(self, &st);
    EXPECT_EQ(st, Vector4f(0.5f, 0.25f, 0.125f, 2.0f));

    renderer->SetSortingOrder(-5);
    EXPECT_EQ(Binding<GetInt>("ZazavEngine.Renderer::get_sortingOrder")(self), -5);
    // Compared with the native getter instead of a fixed number, so the test doesn't depend on
    // which layer ID is the default.
    EXPECT_EQ(Binding<GetInt>("ZazavEngine.Renderer::get_sortingLayerID")(self), renderer->GetSortingLayerID());
}

TEST_F(RendererBindings, BoundsAreTheWorldBoxOrZero)
{
    Obj self = nullptr;
    MeshRenderer* renderer = OnGameObject<MeshRenderer>("Renderer", &self);
    // Filled with 9 beforehand, so a field the binding failed to write would show up as non-zero.
    float bounds[6] = {9, 9, 9, 9, 9, 9};
    auto get = Binding<void (*)(Obj, float*)>("ZazavEngine.Renderer::INTERNAL_get_bounds");
    // No mesh: nothing to bound, every field written.
    renderer->GetGameObject().GetTransform()->SetPosition(Vector3f(1, 2, 3));
    get(self, bounds);
    for (float v : bounds)
        EXPECT_EQ(v, 0.0f);

    Mesh* mesh = NewTestObject<Mesh>();
    // The corners span -1 to 1 on each axis, giving a local box with centre 0 and extents 1.
    const Vector3f corners[] = {{-1, -1, -1}, {1, 1, 1}, {1, -1, 1}};
    ASSERT_TRUE(mesh->SetVertices(corners, 3));
    const int32_t triangle[] = {0, 1, 2};
    ASSERT_TRUE(mesh->SetIndicesFromInt32(triangle, 3, 0, 0, true));
    // The box is derived from the vertices, so this comes after they are set.
    mesh->RecalculateBounds();
    MeshFilter* filter = NewTestObject<MeshFilter>();
    // The renderer finds its mesh through the filter on the same game object, so adding the filter
    // is what turns the zero box into a real one.
    renderer->GetGameObject().AddComponentInternal(filter);
    filter->SetSharedMeshObject(mesh);
    get(self, bounds);
    AABB world;
    renderer->GetWorldAABB(world);
    EXPECT_EQ(world.center, Vector3f(1, 2, 3));
    // Centre first, then extents, not minimum and maximum. The object sits at (1, 2, 3) without
    // rotation or scale, so the centre moves there and the extents stay 1.
    const float expected[6] = {1, 2, 3, 1, 1, 1};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(bounds[i], expected[i]) << i;
}

TEST_F(RendererBindings, ANullOrDestroyedComponentRaisesBeforeAnything)
{
    Obj self = nullptr;
    MeshRenderer* renderer = OnGameObject<MeshRenderer>("Renderer", &self);
    renderer->SetMaterialCount(2);
    // A managed object that was never attached to a component, as a script would hold after its
    // component is gone.
    Obj unbound = NewManaged("Renderer");
    for (Obj target : {Obj(nullptr), unbound})
    {
        // The array is null as well, yet the message is empty rather than "material array is
        // null". That shows the component is checked before the arguments.
        EXPECT_EQ(RaisedBy([&] { Binding<SetArray>("ZazavEngine.Renderer::set_materials")(target, nullptr); }),
                  "System.NullReferenceException: ");
        EXPECT_EQ(RaisedBy([&] { Binding<SetInt>("ZazavEngine.Renderer::set_lightmapIndex")(target, 4); }),
                  "System.NullReferenceException: ");
    }
    // The renderer made above isn't the target of these calls, and its two slots are unchanged.
    EXPECT_EQ(renderer->GetMaterialCount(), 2);
}

// ---------------------------------------------------------------------------
// MeshFilter

TEST_F(RendererBindings, MeshFilterSharesOrInstancesItsMesh)
{
    Obj self = nullptr;
    MeshFilter* filter = OnGameObject<MeshFilter>("MeshFilter", &self);
    Mesh* mesh = NewTestObject<Mesh>();
    mesh->SetName("Cube");
    const Vector3f corners[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    ASSERT_TRUE(mesh->SetVertices(corners, 3));
    Mesh* other = NewTestObject<Mesh>();
    // Either setter stores the given mesh itself. Null clears the reference to instance ID 0, and
    // the shared getter then returns null.
    for (const char* name : {"ZazavEngine.MeshFilter::set_sharedMesh", "ZazavEngine.MeshFilter::set_mesh"})
    {
        SCOPED_TRACE(name);
        Binding<SetObject>(name)(self, Wrapper(other));
        EXPECT_EQ(filter->GetMeshPPtr().GetInstanceID(), other->GetInstanceID());
        Binding<SetObject>(name)(self, nullptr);
        EXPECT_EQ(filter->GetMeshPPtr().GetInstanceID(), 0);
        EXPECT_EQ(Binding<GetObject>("ZazavEngine.MeshFilter::get_sharedMesh")(self), nullptr);
    }
    Binding<SetObject>("ZazavEngine.MeshFilter::set_sharedMesh")(self, Wrapper(mesh));
    EXPECT_EQ(Binding<GetObject>("ZazavEngine.MeshFilter::get_sharedMesh")(self), Wrapper(mesh));

    // The instanced mesh is a copy, made on the first read only.
    Obj instanced = Binding<GetObject>("ZazavEngine.MeshFilter::get_mesh")(self);
    Mesh* copy = static_cast<Mesh*>(static_cast<Object*>(ScriptingObjectGetCachedPtr(instanced)));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, mesh);
    // A copied mesh gets the suffix " Instance", without the brackets that a copied material's
    // name has.
    EXPECT_EQ(std::string(copy->GetName()), "Cube Instance");
    // Reading the mesh property repoints the filter at the copy, so the original is no longer what
    // this filter shows.
    EXPECT_EQ(filter->GetMeshPPtr().GetInstanceID(), copy->GetInstanceID());
    // The second read returns the same wrapper, because the filter already owns its copy.
    EXPECT_EQ(Binding<GetObject>("ZazavEngine.MeshFilter::get_mesh")(self), instanced);
}

// ---------------------------------------------------------------------------
// Light

TEST_F(RendererBindings, LightColourIsWrittenIntoAPrivateRecord)
{
    Obj self = nullptr;
    Light* light = OnGameObject<Light>("Light", &self);
    // The extra reference makes the record shared, which is what forces the colour setter to clone
    // it before writing. It has to be given back with the Release at the end of the test.
    SharedLightData* snapshot = light->AcquireLightData(); // a render-side holder
    const ColorRGBAf before = snapshot->m_Color;
    const ColorRGBAf red(1, 0, 0, 0.5f);
    Binding<void (*)(Obj, const ColorRGBAf*)>("ZazavEngine.Light::INTERNAL_set_color")(self, &red);
    EXPECT_EQ(snapshot->m_Color, before) << "the held record is never written";
    // The light has moved to a record of its own, while the holder keeps the old one with its old
    // colour.
    EXPECT_NE(&light->GetLightData(), snapshot);
    ColorRGBAf read(0, 0, 0, 0);
    Binding<void (*)(Obj, ColorRGBAf*)>("ZazavEngine.Light::INTERNAL_get_color")(self, &read);
    EXPECT_EQ(read, red);
    snapshot->Release(kMemDefault);
}

// ---------------------------------------------------------------------------
// RenderSettings and QualitySettings

TEST_F(RendererBindings, RenderSettingsOfTheActiveScene)
{
    // None installed: reads are zero, writes do nothing.
    EXPECT_EQ(Binding<int32_t (*)()>("ZazavEngine.RenderSettings::get_fog")(), 0);
    // Has no settings object to write to, and must return without raising or crashing.
    Binding<void (*)(float)>("ZazavEngine.RenderSettings::set_fogEndDistance")(5.0f);
    // Starts at 9 in each channel, so the zero colour read below must have been written by the
    // binding.
    ColorRGBAf colour(9, 9, 9, 9);
    Binding<void (*)(ColorRGBAf*)>("ZazavEngine.RenderSettings::INTERNAL_get_fogColor")(&colour);
    EXPECT_EQ(colour, ColorRGBAf(0, 0, 0, 0));

    RenderSettings* settings = NewTestObject<RenderSettings>();
    settings->Reset();
    // The bindings take no object argument; they act on whichever settings are installed here, so
    // the checks below read the same object directly.
    SetRenderSettings(settings);
    Binding<void (*)(int32_t)>("ZazavEngine.RenderSettings::set_fog")(1);
    EXPECT_TRUE(settings->GetFogEnabled());
    EXPECT_EQ(Binding<int32_t (*)()>("ZazavEngine.RenderSettings::get_fog")(), 1);
    Binding<void (*)(int32_t)>("ZazavEngine.RenderSettings::set_fogMode")(kFogExp2);
    EXPECT_EQ(settings->GetFogMode(), kFogExp2);
    const ColorRGBAf fog(0.1f, 0.2f, 0.3f, 1.0f);
    Binding<void (*)(const ColorRGBAf*)>("ZazavEngine.RenderSettings::INTERNAL_set_fogColor")(&fog);
    Binding<void (*)(ColorRGBAf*)>("ZazavEngine.RenderSettings::INTERNAL_get_fogColor")(&colour);
    EXPECT_EQ(colour, fog);
    Binding<void (*)(float)>("ZazavEngine.RenderSettings::set_fogStartDistance")(3.0f);
    Binding<void (*)(float)>("ZazavEngine.RenderSettings::set_fogEndDistance")(30.0f);
    EXPECT_EQ(Binding<float (*)()>("ZazavEngine.RenderSettings::get_fogStartDistance")(), 3.0f);
    EXPECT_EQ(Binding<float (*)()>("ZazavEngine.RenderSettings::get_fogEndDistance")(), 30.0f);
    // The setters also refresh the derived fog state, so it follows the mode without a separate
    // update call.
    EXPECT_EQ(settings->GetFogState().mode, kFogExp2) << "the fog state is pushed on";
    const ColorRGBAf ambient(0.5f, 0.4f, 0.3f, 1.0f);
    Binding<void (*)(const ColorRGBAf*)>("ZazavEngine.RenderSettings::INTERNAL_set_ambientLight")(&ambient);
    EXPECT_EQ(settings->GetAmbientSkyColor(), ambient);

    Material* sky = NewMaterial("Sky");
    Binding<void (*)(Obj)>("ZazavEngine.RenderSettings::set_skybox")(Wrapper(sky));
    // The skybox is kept as an instance ID, so setting null stores 0.
    EXPECT_EQ(settings->GetSkyboxMaterial(), sky->GetInstanceID());
    Binding<void (*)(Obj)>("ZazavEngine.RenderSettings::set_skybox")(nullptr);
    EXPECT_EQ(settings->GetSkyboxMaterial(), 0);
}

// A plain function, because the colour-space provider is installed as a function pointer. Its
// value is what the binding must return unchanged.
int LinearSpace()
{
    return 1;
}

TEST_F(RendererBindings, QualityLevelIsClampedStoredAndApplied)
{
    // The map is global and may hold entries from an earlier use, so it is emptied before the
    // callbacks are installed.
    g_Preferences.clear();
    QualityPreferences preferences;
    preferences.getInt = &GetPreference;
    preferences.setInt = &SetPreference;
    SetQualityPreferences(preferences);
    QualitySettings* quality = NewTestObject<QualitySettings>();
    quality->Reset();
    SetQualitySettings(quality);
    auto set = Binding<void (*)(int32_t, int32_t)>("ZazavEngine.QualitySettings::SetQualityLevel");
    auto get = Binding<int32_t (*)()>("ZazavEngine.QualitySettings::GetQualityLevel");
    struct Case
    {
        int32_t requested, selected;
    };
    // After Reset the highest level has index 5, so 99 selects 5, -3 selects 0, and 2 is in range
    // and kept.
    for (Case c : {Case{-3, 0}, Case{99, 5}, Case{2, 2}})
    {
        set(c.requested, 1);
        EXPECT_EQ(get(), c.selected) << c.requested;
        EXPECT_EQ(quality->GetCurrentIndex(), c.selected);
        // The stored preference is the clamped level, not the requested one: a request for 99
        // saves 5.
        EXPECT_EQ(g_Preferences["ZazavGraphicsQuality"], c.selected);
    }
    SetActiveColorSpaceProvider(&LinearSpace);
    EXPECT_EQ(Binding<int32_t (*)()>("ZazavEngine.QualitySettings::get_activeColorSpace")(), 1);
    // TearDown doesn't clear this provider, so the test removes it itself.
    SetActiveColorSpaceProvider(nullptr);
}

// ---------------------------------------------------------------------------
// Camera

TEST_F(RendererBindings, CameraPlanesComeFromItsProjectionTimesItsView)
{
    Obj self = nullptr;
    Camera* camera = OnGameObject<Camera>("Camera", &self);
    // Moving the camera off the origin gives the view matrix a translation, so leaving it out
    // would change the plane distances.
    camera->GetGameObject().GetTransform()->SetPosition(Vector3f(2, -1, 4));
    camera->SetFar(50.0f);
    // The managed wrapper is viewed directly as the API class, whose methods then run on it just
    // as they would for a script.
    auto* managed = reinterpret_cast<ZazavEngine::Camera*>(self);

    const ZazavEngine::Matrix4x4 view = managed->get_worldToCameraMatrix();
    const ZazavEngine::Matrix4x4 projection = managed->get_projectionMatrix();
    // A byte comparison also proves that the managed matrix has the same element order as the
    // engine's; a transposed copy would fail here.
    EXPECT_EQ(std::memcmp(&view, &camera->GetWorldToCameraMatrix(), sizeof view), 0);
    EXPECT_EQ(std::memcmp(&projection, &camera->GetProjectionMatrix(), sizeof projection), 0);

    script::ArrayOf<ZazavEngine::Plane> planes = ZazavEngine::GeometryUtility::CalculateFrustumPlanes(managed);
    ASSERT_EQ(planes.Length(), 6);
    Matrix4x4f viewProjection;
    // The projection is the left operand and the view the right one. The reverse order would give
    // planes in a different space.
    MultiplyMatrices4x4(camera->GetProjectionMatrix(), camera->GetWorldToCameraMatrix(), viewProjection);
    Plane engine[6];
    float farOffset = 0;
    camera->CalculateFrustumPlanes(engine, viewProjection, farOffset, false, camera->GetFar());
    for (int i = 0; i < 6; ++i)
    {
        // The managed side works out the planes by its own path, so rounding may differ slightly.
        // Distances get a looser tolerance than the normals, as they reach tens of units with the
        // far plane at 50.
        EXPECT_NEAR(planes[i].m_Normal.x, engine[i].normal.x, 1e-5f) << i;
        EXPECT_NEAR(planes[i].m_Normal.y, engine[i].normal.y, 1e-5f) << i;
        EXPECT_NEAR(planes[i].m_Normal.z, engine[i].normal.z, 1e-5f) << i;
        EXPECT_NEAR(planes[i].m_Distance, engine[i].distance, 1e-4f) << i;
    }
    // Each call returns a new array, so a script that changes one result doesn't affect the next.
    EXPECT_NE(ZazavEngine::GeometryUtility::CalculateFrustumPlanes(managed).Get(), planes.Get());

    // A script's null camera raises in the getter's binding.
    EXPECT_EQ(RaisedBy([&] { ZazavEngine::GeometryUtility::CalculateFrustumPlanes(
                              reinterpret_cast<ZazavEngine::Camera*>(NewManaged("Camera"))); }),
              "System.NullReferenceException: ");
}
} // namespace
