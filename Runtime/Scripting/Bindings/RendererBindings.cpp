// Native side of ZazavEngine.Renderer, MeshFilter, MeshRenderer, SkinnedMeshRenderer,
// Skybox, Light, RenderSettings and QualitySettings: what scripts read and
// change of the engine's renderers, mesh filters, skinned meshes, skyboxes,
// lights, render and quality settings. A null or destroyed
// engine-object argument (a material, a mesh) means none.

#include <cstdint>
#include <vector>

#include "Runtime/Camera/Skybox.h"
#include "Runtime/Graphics/SkinnedMeshRenderer.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Scripting/BindingFrame.h"
#include "Runtime/Scripting/BindingTable.h"
#include "Runtime/Scripting/ManagedValueTypes.h"
#include "Runtime/Scripting/ScriptObjectCreation.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// Managed Bounds: centre then extents.
static_assert(sizeof(ManagedBounds) == 24, "managed Bounds layout");
// Color values are copied whole through pointers into managed memory, so a different native size
// would make a getter write past the script's struct or leave part of it unwritten. The check
// covers the size only, not the channel order.
static_assert(sizeof(ColorRGBAf) == 16, "managed Color layout");

// The instance id of a managed engine object; 0 for null or destroyed.
int32_t InstanceIDOf(ScriptingObjectPtr managed)
{
    // The id is read from the native object, so a wrapper whose native side is gone ends up at the
    // same 0 as null. The object's type is not looked at here; ResolveMaterial checks it when a
    // material slot is read back.
    Object* native = static_cast<Object*>(ScriptingObjectGetCachedPtr(managed));
    return native != nullptr ? native->GetInstanceID() : 0;
}

// Finds the material a slot refers to at the moment of the call. The id may lead to nothing or to
// an object of another type, and both give null; the cast is valid only after the Is<Material>
// test.
Material* ResolveMaterial(const PPtr<Material>& ref)
{
    Object* o = DereferenceInstanceID(ref.GetInstanceID());
    return o != nullptr && o->Is<Material>() ? static_cast<Material*>(o) : nullptr;
}

// Turns a native list into a managed Material array for both array getters. The element class is
// passed in explicitly because an empty list, or one holding only nulls, has no element to take it
// from.
ScriptingArrayPtr MaterialArray(const std::vector<Object*>& materials)
{
    return ScriptingArrayOfWrappers(ScriptingClassForEngineTypeExact(TypeOf<Material>()), materials.data(),
                                    materials.size());
}

// ---------------------------------------------------------------------------
// Renderer

ScriptingBool Renderer_get_enabled(ScriptingObjectPtr self)
{
    return ScriptingBoolFromNative(ManagedObjectToNative<Renderer>(self)->GetEnabled());
}

void Renderer_set_enabled(ScriptingObjectPtr self, ScriptingBool value)
{
    ManagedObjectToNative<Renderer>(self)->SetEnabled(ScriptingBoolToNative(value));
}

void Renderer_set_shadowCastingMode(ScriptingObjectPtr self, int32_t mode)
{
    // The mask keeps the two low bits, so the native setter gets 0 to 3 whatever the script
    // passes: 2 stays 2, 4 becomes 0, 5 becomes 1 and -1 becomes 3.
    ManagedObjectToNative<Renderer>(self)->SetCastShadows(mode & 3);
}

void Renderer_set_receiveShadows(ScriptingObjectPtr self, ScriptingBool value)
{
    ManagedObjectToNative<Renderer>(self)->SetReceiveShadows(ScriptingBoolToNative(value));
}

ScriptingObjectPtr Renderer_get_material(ScriptingObjectPtr self)
{
    // Asks the renderer for the instance of slot 0, where sharedMaterial hands out the object the
    // slot itself refers to.
    return ScriptingWrapperOf(ManagedObjectToNative<Renderer>(self)->GetMaterialInstance(0));
}

// The first slot, made when there is none; the other slots stay.
void Renderer_set_material(ScriptingObjectPtr self, ScriptingObjectPtr material)
{
    Renderer* renderer = ManagedObjectToNative<Renderer>(self);
    // Null and destroyed both give id 0, so assigning null empties the first slot but does not
    // remove it. Both `material` and `sharedMaterial` are bound to this setter, and it stores the
    // reference it was given without making an instance.
    const int32_t id = InstanceIDOf(material);
    // Index 0 needs a slot to exist. A renderer with three slots skips this step and keeps slots 1
    // and 2 as they were.
    if (renderer->GetMaterialCount() < 1)
        renderer->SetMaterialCount(1);
    renderer->SetMaterial(id, 0);
}

ScriptingObjectPtr Renderer_get_sharedMaterial(ScriptingObjectPtr self)
{
    Renderer* renderer = ManagedObjectToNative<Renderer>(self);
    // Without this test, element 0 of an empty slot array would be read below; a renderer without
    // slots reads as null instead.
    if (renderer->GetMaterialCount() < 1)
        return nullptr;
    return ScriptingWrapperOf(ResolveMaterial(renderer->GetMaterialArray()[0]));
}

ScriptingArrayPtr Renderer_get_materials(ScriptingObjectPtr self)
{
    Renderer* renderer = ManagedObjectToNative<Renderer>(self);
    // The count is read once and fixes the array's length; element i of the result belongs to slot
    // i.
    std::vector<Object*> materials(size_t(renderer->GetMaterialCount()));
    for (size_t i = 0; i < materials.size(); ++i)
        materials[i] = renderer->GetMaterialInstance(int(i));
    return MaterialArray(materials);
}

ScriptingArrayPtr Renderer_get_sharedMaterials(ScriptingObjectPtr self)
{
    Renderer* renderer = ManagedObjectToNative<Renderer>(self);
    // A reference to the renderer's own slots, not a copy, so nothing in the loop may resize them.
    // A slot that does not resolve stays as a null element and is not dropped, which keeps the
    // script's indices equal to the slot indices.
    const auto& slots = renderer->GetMaterialArray();
    std::vector<Object*> materials(slots.size());
    for (size_t i = 0; i < slots.size(); ++i)
        materials[i] = ResolveMaterial(slots[i]);
    return MaterialArray(materials);
}

// The count becomes the array's length; null elements leave empty slots.
void Renderer_set_materials(ScriptingObjectPtr self, ScriptingArrayPtr array)
{
    Renderer* renderer = ManagedObjectToNative<Renderer>(self);
    // A null array is an error here, unlike in SkinnedMeshRenderer_set_bones, where it means an
    // empty list. The length read below relies on the raise not returning.
    if (array == nullptr)
        RaiseNullReferenceException("material array is null");
    const int32_t count = ScriptingArrayLength(array);
    // All ids are collected before the renderer is touched, so the managed array has been read to
    // its end by the time the slots are resized.
    std::vector<int32_t> ids(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        ids[size_t(i)] = InstanceIDOf(ScriptingArrayGetElement(array, i));
    // The resize comes first because SetMaterial needs slot i to exist. For {A, null} the ids are
    // {A's id, 0}: the count becomes 2, slot 0 gets A and slot 1 is empty. An empty array sets the
    // count to 0 and the loop does not run.
    renderer->SetMaterialCount(count);
    for (int32_t i = 0; i < count; ++i)
        renderer->SetMaterial(ids[size_t(i)], i);
}

void Renderer_INTERNAL_get_bounds(ScriptingObjectPtr self, ManagedBounds* out)
{
    Renderer* renderer = ManagedObjectToNative<Renderer>(self);
    AABB aabb;
    renderer->GetWorldAABB(aabb);
    // When all three extents are zero the centre is reset as well, so a script sees an empty box
    // at the origin and not a point elsewhere: centre (5, 0, 0) with extent (0, 0, 0) reads as
    // centre (0, 0, 0). A flat box such as extent (1, 0, 1) keeps its centre.
    if (aabb.extent == Vector3f(0, 0, 0))
        aabb = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    *out = ManagedBounds{{aabb.center.x, aabb.center.y, aabb.center.z}, {aabb.extent.x, aabb.extent.y, aabb.extent.z}};
}

int32_t Renderer_get_lightmapIndex(ScriptingObjectPtr self)
{
    return ManagedObjectToNative<Renderer>(self)->GetLightmapIndex();
}

void Renderer_set_lightmapIndex(ScriptingObjectPtr self, int32_t index)
{
    ManagedObjectToNative<Renderer>(self)->SetLightmapIndex(index);
}

// Like the other INTERNAL_ getters, this writes its struct through `out`, which must point to
// storage of the full size, here four floats.
void Renderer_INTERNAL_get_lightmapScaleOffset(ScriptingObjectPtr self, Vector4f* out)
{
    *out = ManagedObjectToNative<Renderer>(self)->GetLightmapST();
}

int32_t Renderer_get_sortingLayerID(ScriptingObjectPtr self)
{
    return ManagedObjectToNative<Renderer>(self)->GetSortingLayerID();
}

int32_t Renderer_get_sortingOrder(ScriptingObjectPtr self)
{
    // The cast keeps the low 16 bits as a signed number and the return widens it again, so
    // negative orders come out negative: 65535 reads as -1, while 5 stays 5.
    return int16_t(ManagedObjectToNative<Renderer>(self)->GetSortingOrder());
}

// ---------------------------------------------------------------------------
// MeshFilter

ScriptingObjectPtr MeshFilter_get_mesh(ScriptingObjectPtr self)
{
    // `mesh` and `sharedMesh` differ only when read: this getter goes through GetInstantiatedMesh,
    // the other through GetSharedMesh.
    return ScriptingWrapperOf(ManagedObjectToNative<MeshFilter>(self)->GetInstantiatedMesh());
}

ScriptingObjectPtr MeshFilter_get_sharedMesh(ScriptingObjectPtr self)
{
    return ScriptingWrapperOf(ManagedObjectToNative<MeshFilter>(self)->GetSharedMesh());
}

// `mesh` and `sharedMesh` set the same reference: no copy is made here.
void MeshFilter_set_sharedMesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh)
{
    MeshFilter* filter = ManagedObjectToNative<MeshFilter>(self);
    // The filter receives an id and not a pointer; null or a destroyed mesh arrives as 0 and
    // clears the reference.
    filter->SetSharedMesh(InstanceIDOf(mesh));
}

// ---------------------------------------------------------------------------
// MeshRenderer

ScriptingObjectPtr MeshRenderer_get_additionalVertexStreams(ScriptingObjectPtr self)
{
    // Reads the renderer's cached mesh and not the reference the setter stores, so it depends on
    // the UpdateCachedMeshes call in that setter to show a new value.
    return ScriptingWrapperOf(ManagedObjectToNative<MeshRenderer>(self)->GetCachedAdditionalMesh());
}

void MeshRenderer_set_additionalVertexStreams(ScriptingObjectPtr self, ScriptingObjectPtr mesh)
{
    MeshRenderer* renderer = ManagedObjectToNative<MeshRenderer>(self);
    // The reference has to be stored before the refresh; in the other order the cache would be
    // rebuilt from the previous mesh.
    renderer->SetAdditionalVertexStreams(InstanceIDOf(mesh));
    renderer->UpdateCachedMeshes(); // the drawn streams follow at once
}

// ---------------------------------------------------------------------------
// Light

void Light_INTERNAL_get_color(ScriptingObjectPtr self, ColorRGBAf* out)
{
    *out = ManagedObjectToNative<Light>(self)->GetLightData().m_Color;
}

void Light_INTERNAL_set_color(ScriptingObjectPtr self, const ColorRGBAf* color)
{
    Light* light = ManagedObjectToNative<Light>(self);
    // The getter reads m_Color straight from the light data, but a write goes through SetColor;
    // storing into the data directly would skip anything else that setter does.
    light->SetColor(*color);
}

// ---------------------------------------------------------------------------
// RenderSettings: those of the active scene; without one the getters read
// zero and the setters do nothing.

ScriptingBool RenderSettings_get_fog()
{
    const RenderSettings* s = GetRenderSettingsPtr();
    // The null test stands first, so && stops before the call when there is no settings object,
    // and the script reads false.
    return ScriptingBoolFromNative(s != nullptr && s->GetFogEnabled());
}

void RenderSettings_set_fog(ScriptingBool value)
{
    // The pointer is fetched anew on each call and not kept, so a write reaches the settings that
    // are current at that moment. The setters below follow the same pattern.
    if (RenderSettings* s = GetRenderSettingsPtr())
        s->SetFogEnabled(ScriptingBoolToNative(value));
}

void RenderSettings_set_fogMode(int32_t mode)
{
    if (RenderSettings* s = GetRenderSettingsPtr())
        s->SetFogMode(mode);
}

void RenderSettings_INTERNAL_get_fogColor(ColorRGBAf* out)
{
    // The fallback writes four zeros, transparent black, so the script's struct is filled in even
    // when there are no settings to read.
    const RenderSettings* s = GetRenderSettingsPtr();
    *out = s != nullptr ? s->GetFogColor() : ColorRGBAf(0, 0, 0, 0);
}

void RenderSettings_INTERNAL_set_fogColor(const ColorRGBAf* color)
{
    if (RenderSettings* s = GetRenderSettingsPtr())
        s->SetFogColor(*color);
}

float RenderSettings_get_fogStartDistance()
{
    const RenderSettings* s = GetRenderSettingsPtr();
    return s != nullptr ? s->GetFogStart() : 0.0f;
}

void RenderSettings_set_fogStartDistance(float value)
{
    if (RenderSettings* s = GetRenderSettingsPtr())
        s->SetFogStart(value);
}

float RenderSettings_get_fogEndDistance()
{
    const RenderSettings* s = GetRenderSettingsPtr();
    return s != nullptr ? s->GetFogEnd() : 0.0f;
}

void RenderSettings_set_fogEndDistance(float value)
{
    if (RenderSettings* s = GetRenderSettingsPtr())
        s->SetFogEnd(value);
}

void RenderSettings_INTERNAL_set_ambientLight(const ColorRGBAf* color)
{
    // Only the sky colour is set for the script's single ambient colour; this binding touches no
    // other ambient value.
    if (RenderSettings* s = GetRenderSettingsPtr())
        s->SetAmbientSkyColor(*color);
}

void RenderSettings_set_skybox(ScriptingObjectPtr material)
{
    // Null or a destroyed material passes id 0, which leaves the scene without a skybox material.
    // Skybox_set_material differs: it hands over a pointer whose type was checked.
    if (RenderSettings* s = GetRenderSettingsPtr())
        s->SetSkyboxMaterial(InstanceIDOf(material));
}

// ---------------------------------------------------------------------------
// QualitySettings

int32_t QualitySettings_GetQualityLevelBinding()
{
    // The Binding suffix matters: if this function had the callee's name, the unqualified call
    // would find the function itself first and recurse.
    return QualitySettings_GetQualityLevel();
}

void QualitySettings_SetQualityLevelBinding(int32_t index, ScriptingBool applyExpensiveChanges)
{
    QualitySettings_SetQualityLevel(index, ScriptingBoolToNative(applyExpensiveChanges));
}

int32_t QualitySettings_get_activeColorSpace()
{
    return GetActiveColorSpace();
}
// ---------------------------------------------------------------------------
// SkinnedMeshRenderer

// The native engine object of a managed one of type T; null for null,
// destroyed or another type.
template <class T> T* NativeOrNull(ScriptingObjectPtr managed)
{
    // Starts from the same cached pointer as InstanceIDOf, but serves native setters that take a
    // typed pointer. The type test has to come before the static_cast, which checks nothing
    // itself.
    Object* native = static_cast<Object*>(ScriptingObjectGetCachedPtr(managed));
    return native != nullptr && native->Is<T>() ? static_cast<T*>(native) : nullptr;
}

// A bone that no longer resolves becomes a null element.
ScriptingArrayPtr SkinnedMeshRenderer_get_bones(ScriptingObjectPtr self)
{
    // The list is taken by reference and only read here; the result gets one element for each
    // entry, in the same order.
    const auto& bones = ManagedObjectToNative<SkinnedMeshRenderer>(self)->GetBones();
    std::vector<Object*> transforms(bones.size());
    for (size_t i = 0; i < bones.size(); ++i)
    {
        Object* o = DereferenceInstanceID(bones[i].GetInstanceID());
        // The type is tested as well as the lookup, because the array is declared as Transform and
        // may hold nothing else. A null keeps its place, since skinning refers to bones by their
        // position in this list.
        transforms[i] = o != nullptr && o->Is<Transform>() ? o : nullptr;
    }
    return ScriptingArrayOfWrappers(ScriptingClassForEngineTypeExact(TypeOf<Transform>()), transforms.data(),
                                    transforms.size());
}

// A null array clears the bones; null or destroyed elements stay as id 0.
void SkinnedMeshRenderer_set_bones(ScriptingObjectPtr self, ScriptingArrayPtr array)
{
    SkinnedMeshRenderer* renderer = ManagedObjectToNative<SkinnedMeshRenderer>(self);
    // A scratch list in temporary memory that ends with this call; the renderer gets the bones
    // through SetBones below.
    dynamic_array<PPtr<Transform>> bones(kMemTempAlloc);
    // Null is turned into a count of 0 without asking for its length, so the loop is skipped and
    // SetBones receives an empty list.
    const int32_t count = array != nullptr ? ScriptingArrayLength(array) : 0;
    bones.reserve(size_t(count));
    // Each element gets an entry, resolved or not. {hip, null, knee} becomes three entries with 0
    // in the middle; leaving the null out would move knee from index 2 to 1 and attach its
    // vertices to the wrong bone.
    for (int32_t i = 0; i < count; ++i)
        bones.push_back(PPtr<Transform>(InstanceIDOf(ScriptingArrayGetElement(array, i))));
    renderer->SetBones(bones);
}

ScriptingObjectPtr SkinnedMeshRenderer_get_sharedMesh(ScriptingObjectPtr self)
{
    return ScriptingWrapperOf(ManagedObjectToNative<SkinnedMeshRenderer>(self)->GetMesh());
}

void SkinnedMeshRenderer_set_sharedMesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh)
{
    // SetMesh takes a pointer, unlike MeshFilter's id, so the type is checked on the way: null, a
    // destroyed mesh or an object that is not a Mesh all arrive as null.
    ManagedObjectToNative<SkinnedMeshRenderer>(self)->SetMesh(NativeOrNull<Mesh>(mesh));
}

void SkinnedMeshRenderer_set_updateWhenOffscreen(ScriptingObjectPtr self, ScriptingBool value)
{
    ManagedObjectToNative<SkinnedMeshRenderer>(self)->SetUpdateWhenOffscreen(ScriptingBoolToNative(value));
}

// ---------------------------------------------------------------------------
// Skybox

void Skybox_set_material(ScriptingObjectPtr self, ScriptingObjectPtr material)
{
    // A material that is null, destroyed or of another type reaches the component as null.
    ManagedObjectToNative<Skybox>(self)->SetMaterial(NativeOrNull<Material>(material));
}
} // namespace

// Each row ties a managed method's full name to the function that serves it. The names are plain
// strings that the compiler cannot compare with the managed declarations, so a rename must be made
// on both sides. Several setters serve two rows: set_mesh with set_sharedMesh, set_material with
// set_sharedMaterial, and set_materials with set_sharedMaterials. A new row needs a backslash on
// the line before it.
#define ZZ_RENDERER_BINDINGS(ROW)                                                                                      \
    ROW("ZazavEngine.Light::INTERNAL_get_color", Light_INTERNAL_get_color)                                             \
    ROW("ZazavEngine.Light::INTERNAL_set_color", Light_INTERNAL_set_color)                                             \
    ROW("ZazavEngine.MeshFilter::get_mesh", MeshFilter_get_mesh)                                                       \
    ROW("ZazavEngine.MeshFilter::set_mesh", MeshFilter_set_sharedMesh)                                                 \
    ROW("ZazavEngine.MeshFilter::get_sharedMesh", MeshFilter_get_sharedMesh)                                           \
    ROW("ZazavEngine.MeshFilter::set_sharedMesh", MeshFilter_set_sharedMesh)                                           \
    ROW("ZazavEngine.MeshRenderer::get_additionalVertexStreams", MeshRenderer_get_additionalVertexStreams)             \
    ROW("ZazavEngine.MeshRenderer::set_additionalVertexStreams", MeshRenderer_set_additionalVertexStreams)             \
    ROW("ZazavEngine.QualitySettings::GetQualityLevel", QualitySettings_GetQualityLevelBinding)                        \
    ROW("ZazavEngine.QualitySettings::SetQualityLevel", QualitySettings_SetQualityLevelBinding)                        \
    ROW("ZazavEngine.QualitySettings::get_activeColorSpace", QualitySettings_get_activeColorSpace)                     \
    ROW("ZazavEngine.Renderer::get_enabled", Renderer_get_enabled)                                                     \
    ROW("ZazavEngine.Renderer::set_enabled", Renderer_set_enabled)                                                     \
    ROW("ZazavEngine.Renderer::set_shadowCastingMode", Renderer_set_shadowCastingMode)                                 \
    ROW("ZazavEngine.Renderer::set_receiveShadows", Renderer_set_receiveShadows)                                       \
    ROW("ZazavEngine.Renderer::get_material", Renderer_get_material)                                                   \
    ROW("ZazavEngine.Renderer::set_material", Renderer_set_material)                                                   \
    ROW("ZazavEngine.Renderer::get_sharedMaterial", Renderer_get_sharedMaterial)                                       \
    ROW("ZazavEngine.Renderer::set_sharedMaterial", Renderer_set_material)                                             \
    ROW("ZazavEngine.Renderer::get_materials", Renderer_get_materials)                                                 \
    ROW("ZazavEngine.Renderer::set_materials", Renderer_set_materials)                                                 \
    ROW("ZazavEngine.Renderer::get_sharedMaterials", Renderer_get_sharedMaterials)                                     \
    ROW("ZazavEngine.Renderer::set_sharedMaterials", Renderer_set_materials)                                           \
    ROW("ZazavEngine.Renderer::INTERNAL_get_bounds", Renderer_INTERNAL_get_bounds)                                     \
    ROW("ZazavEngine.Renderer::get_lightmapIndex", Renderer_get_lightmapIndex)                                         \
    ROW("ZazavEngine.Renderer::set_lightmapIndex", Renderer_set_lightmapIndex)                                         \
    ROW("ZazavEngine.Renderer::INTERNAL_get_lightmapScaleOffset", Renderer_INTERNAL_get_lightmapScaleOffset)           \
    ROW("ZazavEngine.Renderer::get_sortingLayerID", Renderer_get_sortingLayerID)                                       \
    ROW("ZazavEngine.Renderer::get_sortingOrder", Renderer_get_sortingOrder)                                           \
    ROW("ZazavEngine.RenderSettings::get_fog", RenderSettings_get_fog)                                                 \
    ROW("ZazavEngine.RenderSettings::set_fog", RenderSettings_set_fog)                                                 \
    ROW("ZazavEngine.RenderSettings::set_fogMode", RenderSettings_set_fogMode)                                         \
    ROW("ZazavEngine.RenderSettings::INTERNAL_get_fogColor", RenderSettings_INTERNAL_get_fogColor)                     \
    ROW("ZazavEngine.RenderSettings::INTERNAL_set_fogColor", RenderSettings_INTERNAL_set_fogColor)                     \
    ROW("ZazavEngine.RenderSettings::get_fogStartDistance", RenderSettings_get_fogStartDistance)                       \
    ROW("ZazavEngine.RenderSettings::set_fogStartDistance", RenderSettings_set_fogStartDistance)                       \
    ROW("ZazavEngine.RenderSettings::get_fogEndDistance", RenderSettings_get_fogEndDistance)                           \
    ROW("ZazavEngine.RenderSettings::set_fogEndDistance", RenderSettings_set_fogEndDistance)                           \
    ROW("ZazavEngine.RenderSettings::INTERNAL_set_ambientLight", RenderSettings_INTERNAL_set_ambientLight)             \
    ROW("ZazavEngine.RenderSettings::set_skybox", RenderSettings_set_skybox)                                           \
    ROW("ZazavEngine.SkinnedMeshRenderer::get_bones", SkinnedMeshRenderer_get_bones)                                   \
    ROW("ZazavEngine.SkinnedMeshRenderer::set_bones", SkinnedMeshRenderer_set_bones)                                   \
    ROW("ZazavEngine.SkinnedMeshRenderer::get_sharedMesh", SkinnedMeshRenderer_get_sharedMesh)                         \
    ROW("ZazavEngine.SkinnedMeshRenderer::set_sharedMesh", SkinnedMeshRenderer_set_sharedMesh)                         \
    ROW("ZazavEngine.SkinnedMeshRenderer::set_updateWhenOffscreen", SkinnedMeshRenderer_set_updateWhenOffscreen)       \
    ROW("ZazavEngine.Skybox::set_material", Skybox_set_material)

// Stands outside the unnamed namespace, so that what the macro defines is not confined to this
// file, while the bound functions themselves stay local to it.
ZZ_DEFINE_BINDING_TABLE(GetRendererBindings, ZZ_RENDERER_BINDINGS)
