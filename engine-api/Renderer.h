/*
 * Wraps engine calls as typed C++ methods. Each type pairs a macro list, giving slot name, script
 * signature and C++ function type, with a class whose methods call those slots; ZZ_INTERNAL_CALLS
 * joins the two inside the class body. An instance method passes this first, then its arguments,
 * and no property value is cached on the way. Booleans cross as int32_t, and structures cross by
 * pointer. RenderSettings and SortingLayer make their calls without an instance.
 */
#pragma once

// The handles of what is drawn and how it is lit: ZazavEngine.Renderer,
// MeshRenderer and SkinnedMeshRenderer, Light, Skybox, the static RenderSettings of the
// active scene and SortingLayer. Each operation is one call; colours,
// vectors and bounds come back through zeroed locals.

#include <cstdint>

#include "engine-api/Behaviour.h"
#include "engine-api/Bounds.h"
#include "engine-api/Color.h"
#include "engine-api/Component.h"
#include "engine-api/Material.h"
#include "engine-api/Mesh.h"
#include "engine-api/Transform.h"
#include "engine-api/Vector4.h"

namespace ZazavEngine
{
class Renderer;

// clang-format off
#define ZZ_RENDERER_INTERNAL_CALLS(ICALL)                                                                              \
    ICALL(s_get_enabled, "ZazavEngine.Renderer::get_enabled()", int32_t(Renderer*))                                    \
    ICALL(s_set_enabled, "ZazavEngine.Renderer::set_enabled(System.Boolean)", void(Renderer*, int32_t))                \
    ICALL(s_set_shadowCastingMode,                                                                                     \
          "ZazavEngine.Renderer::set_shadowCastingMode(ZazavEngine.Rendering.ShadowCastingMode)",                      \
          void(Renderer*, int32_t))                                                                                    \
    ICALL(s_set_receiveShadows, "ZazavEngine.Renderer::set_receiveShadows(System.Boolean)", void(Renderer*, int32_t))  \
    ICALL(s_get_material, "ZazavEngine.Renderer::get_material()", Material*(Renderer*))                                \
    ICALL(s_set_material, "ZazavEngine.Renderer::set_material(ZazavEngine.Material)", void(Renderer*, Material*))      \
    ICALL(s_get_sharedMaterial, "ZazavEngine.Renderer::get_sharedMaterial()", Material*(Renderer*))                    \
    ICALL(s_set_sharedMaterial, "ZazavEngine.Renderer::set_sharedMaterial(ZazavEngine.Material)",                      \
          void(Renderer*, Material*))                                                                                  \
    ICALL(s_get_materials, "ZazavEngine.Renderer::get_materials()", script::ArrayOf<Material*>(Renderer*))             \
    ICALL(s_set_materials, "ZazavEngine.Renderer::set_materials(ZazavEngine.Material[])",                              \
          void(Renderer*, script::ArrayOf<Material*>))                                                                 \
    ICALL(s_get_sharedMaterials, "ZazavEngine.Renderer::get_sharedMaterials()", script::ArrayOf<Material*>(Renderer*)) \
    ICALL(s_set_sharedMaterials, "ZazavEngine.Renderer::set_sharedMaterials(ZazavEngine.Material[])",                  \
          void(Renderer*, script::ArrayOf<Material*>))                                                                 \
    ICALL(s_INTERNAL_get_bounds, "ZazavEngine.Renderer::INTERNAL_get_bounds(ZazavEngine.Bounds&)",                     \
          void(Renderer*, Bounds*))                                                                                    \
    ICALL(s_get_lightmapIndex, "ZazavEngine.Renderer::get_lightmapIndex()", int32_t(Renderer*))                        \
    ICALL(s_set_lightmapIndex, "ZazavEngine.Renderer::set_lightmapIndex(System.Int32)", void(Renderer*, int32_t))      \
    ICALL(s_INTERNAL_get_lightmapScaleOffset,                                                                          \
          "ZazavEngine.Renderer::INTERNAL_get_lightmapScaleOffset(ZazavEngine.Vector4&)", void(Renderer*, Vector4*))   \
    ICALL(s_get_sortingLayerID, "ZazavEngine.Renderer::get_sortingLayerID()", int32_t(Renderer*))                      \
    ICALL(s_get_sortingOrder, "ZazavEngine.Renderer::get_sortingOrder()", int32_t(Renderer*))
// clang-format on

class Renderer : public Component
{
public:
    // Expands the list above into the s_ slots used below. A new call needs an entry in the list,
    // with a signature string that matches the script method and a function type that matches its
    // arguments in order; the compiler checks the wrapper against the function type but not
    // against the string.
    ZZ_INTERNAL_CALLS(ZZ_RENDERER_INTERNAL_CALLS)

    bool get_enabled() { return s_get_enabled(this) != 0; }
    // The slot takes int32_t for System.Boolean, so true goes out as 1 and false as 0; get_enabled
    // reads it back by taking any nonzero value as true.
    void set_enabled(bool value) { s_set_enabled(this, value ? 1 : 0); }
    void set_shadowCastingMode(int32_t mode) { s_set_shadowCastingMode(this, mode); }
    void set_receiveShadows(bool value) { s_set_receiveShadows(this, value ? 1 : 0); }
    // material and sharedMaterial use separate slots, and the wrappers treat them alike: how they
    // differ is decided by the engine.
    Material* get_material() { return s_get_material(this); }
    // The pointer goes to the engine as it came, null included; nothing here holds on to the
    // material.
    void set_material(Material* m) { s_set_material(this, m); }
    Material* get_sharedMaterial() { return s_get_sharedMaterial(this); }
    void set_sharedMaterial(Material* m) { s_set_sharedMaterial(this, m); }
    // The array handle comes straight from the slot; this wrapper does not look at its length or
    // its elements.
    script::ArrayOf<Material*> get_materials() { return s_get_materials(this); }
    void set_materials(script::ArrayOf<Material*> m) { s_set_materials(this, m); }
    script::ArrayOf<Material*> get_sharedMaterials() { return s_get_sharedMaterials(this); }
    void set_sharedMaterials(script::ArrayOf<Material*> m) { s_set_sharedMaterials(this, m); }
    // The engine writes the result through a pointer, as the signature has Bounds& and no return
    // value, and the wrapper turns that into a return by value.
    Bounds get_bounds()
    {
        // Zeroing first gives the fields defined values even where the call leaves them unwritten.
        Bounds result{};
        s_INTERNAL_get_bounds(this, &result);
        return result;
    }
    int32_t get_lightmapIndex() { return s_get_lightmapIndex(this); }
    void set_lightmapIndex(int32_t index) { s_set_lightmapIndex(this, index); }
    // Can only be read: the list has a getter slot and no setter slot for it, unlike
    // lightmapIndex, which has both.
    Vector4 get_lightmapScaleOffset()
    {
        Vector4 result{0, 0, 0, 0};
        s_INTERNAL_get_lightmapScaleOffset(this, &result);
        return result;
    }
    int32_t get_sortingLayerID() { return s_get_sortingLayerID(this); }
    int32_t get_sortingOrder() { return s_get_sortingOrder(this); }
};

// Draws its object's MeshFilter mesh; a second mesh may add vertex streams.
class MeshRenderer;
#define ZZ_MESHRENDERER_INTERNAL_CALLS(ICALL)                                                                          \
    ICALL(s_get_additionalVertexStreams, "ZazavEngine.MeshRenderer::get_additionalVertexStreams()",                    \
          Mesh*(MeshRenderer*))                                                                                        \
    ICALL(s_set_additionalVertexStreams, "ZazavEngine.MeshRenderer::set_additionalVertexStreams(ZazavEngine.Mesh)",    \
          void(MeshRenderer*, Mesh*))

// Adds one property to Renderer; the inherited wrappers pass the same this as a Renderer*, which
// public inheritance converts without a cast.
class MeshRenderer : public Renderer
{
public:
    ZZ_INTERNAL_CALLS(ZZ_MESHRENDERER_INTERNAL_CALLS)
    Mesh* get_additionalVertexStreams() { return s_get_additionalVertexStreams(this); }
    void set_additionalVertexStreams(Mesh* mesh) { s_set_additionalVertexStreams(this, mesh); }
};

class SkinnedMeshRenderer;
#define ZZ_SKINNEDMESHRENDERER_INTERNAL_CALLS(ICALL)                                                                   \
    ICALL(s_get_bones, "ZazavEngine.SkinnedMeshRenderer::get_bones()", script::ArrayOf<Transform*>(SkinnedMeshRenderer*)) \
    ICALL(s_set_bones, "ZazavEngine.SkinnedMeshRenderer::set_bones(ZazavEngine.Transform[])",                          \
          void(SkinnedMeshRenderer*, script::ArrayOf<Transform*>))                                                     \
    ICALL(s_get_sharedMesh, "ZazavEngine.SkinnedMeshRenderer::get_sharedMesh()", Mesh*(SkinnedMeshRenderer*))          \
    ICALL(s_set_sharedMesh, "ZazavEngine.SkinnedMeshRenderer::set_sharedMesh(ZazavEngine.Mesh)",                       \
          void(SkinnedMeshRenderer*, Mesh*))                                                                           \
    ICALL(s_set_updateWhenOffscreen, "ZazavEngine.SkinnedMeshRenderer::set_updateWhenOffscreen(System.Boolean)",       \
          void(SkinnedMeshRenderer*, int32_t))

class SkinnedMeshRenderer : public Renderer
{
public:
    ZZ_INTERNAL_CALLS(ZZ_SKINNEDMESHRENDERER_INTERNAL_CALLS)
    script::ArrayOf<Transform*> get_bones() { return s_get_bones(this); }
    // The array goes over as one handle in one call. The wrapper checks neither for an empty array
    // nor for null elements.
    void set_bones(script::ArrayOf<Transform*> bones) { s_set_bones(this, bones); }
    Mesh* get_sharedMesh() { return s_get_sharedMesh(this); }
    void set_sharedMesh(Mesh* mesh) { s_set_sharedMesh(this, mesh); }
    // Can only be set in this class, and is sent as 1 or 0 like the booleans in Renderer.
    void set_updateWhenOffscreen(bool value) { s_set_updateWhenOffscreen(this, value ? 1 : 0); }
};

class Light;
// Both signatures use Color&, so both function types take Color*: the getter passes a local to be
// filled, the setter passes the value to be applied.
#define ZZ_LIGHT_INTERNAL_CALLS(ICALL)                                                                                 \
    ICALL(s_INTERNAL_get_color, "ZazavEngine.Light::INTERNAL_get_color(ZazavEngine.Color&)", void(Light*, Color*))     \
    ICALL(s_INTERNAL_set_color, "ZazavEngine.Light::INTERNAL_set_color(ZazavEngine.Color&)", void(Light*, Color*))

class Light : public Behaviour
{
public:
    ZZ_INTERNAL_CALLS(ZZ_LIGHT_INTERNAL_CALLS)
    Color get_color()
    {
        // Starts the components at 0, so the caller gets 0, 0, 0, 0 and not stray stack data if
        // the call writes nothing.
        Color result{0, 0, 0, 0};
        s_INTERNAL_get_color(this, &result);
        return result;
    }
    // value is the wrapper's own copy, so its address is valid for the length of the call only,
    // and a write through it would not reach the caller's Color.
    void set_color(Color value) { s_INTERNAL_set_color(this, &value); }
};

class Skybox;
#define ZZ_SKYBOX_INTERNAL_CALLS(ICALL)                                                                                \
    ICALL(s_set_material, "ZazavEngine.Skybox::set_material(ZazavEngine.Material)", void(Skybox*, Material*))

// Its s_set_material is a slot of its own with a Skybox* first parameter, unrelated to the one of
// the same name in Renderer.
class Skybox : public Behaviour
{
public:
    ZZ_INTERNAL_CALLS(ZZ_SKYBOX_INTERNAL_CALLS)
    void set_material(Material* m) { s_set_material(this, m); }
};

// clang-format off
#define ZZ_RENDERSETTINGS_INTERNAL_CALLS(ICALL)                                                                        \
    ICALL(s_get_fog, "ZazavEngine.RenderSettings::get_fog()", int32_t())                                               \
    ICALL(s_set_fog, "ZazavEngine.RenderSettings::set_fog(System.Boolean)", void(int32_t))                             \
    ICALL(s_set_fogMode, "ZazavEngine.RenderSettings::set_fogMode(ZazavEngine.FogMode)", void(int32_t))                \
    ICALL(s_INTERNAL_get_fogColor, "ZazavEngine.RenderSettings::INTERNAL_get_fogColor(ZazavEngine.Color&)", void(Color*)) \
    ICALL(s_INTERNAL_set_fogColor, "ZazavEngine.RenderSettings::INTERNAL_set_fogColor(ZazavEngine.Color&)", void(Color*)) \
    ICALL(s_get_fogStartDistance, "ZazavEngine.RenderSettings::get_fogStartDistance()", float())                       \
    ICALL(s_set_fogStartDistance, "ZazavEngine.RenderSettings::set_fogStartDistance(System.Single)", void(float))      \
    ICALL(s_get_fogEndDistance, "ZazavEngine.RenderSettings::get_fogEndDistance()", float())                           \
    ICALL(s_set_fogEndDistance, "ZazavEngine.RenderSettings::set_fogEndDistance(System.Single)", void(float))          \
    ICALL(s_INTERNAL_set_ambientLight, "ZazavEngine.RenderSettings::INTERNAL_set_ambientLight(ZazavEngine.Color&)",    \
          void(Color*))                                                                                                \
    ICALL(s_set_skybox, "ZazavEngine.RenderSettings::set_skybox(ZazavEngine.Material)", void(Material*))
// clang-format on

class RenderSettings : public Object
{
public:
    // These function types have no instance parameter, in contrast to the lists above, which is
    // why the methods can be static and the calls begin with the value itself.
    ZZ_INTERNAL_CALLS(ZZ_RENDERSETTINGS_INTERNAL_CALLS)
    static bool get_fog() { return s_get_fog() != 0; }
    // Switches fog alone; mode, colour and distances are separate calls, so changing several
    // settings is not one atomic step.
    static void set_fog(bool value) { s_set_fog(value ? 1 : 0); }
    static void set_fogMode(int32_t mode) { s_set_fogMode(mode); }
    // Fills a local through the Color& slot and returns a copy. To change one component, read the
    // colour, edit the copy and pass it to set_fogColor, since editing the copy alone changes
    // nothing in the engine.
    static Color get_fogColor()
    {
        Color result{0, 0, 0, 0};
        s_INTERNAL_get_fogColor(&result);
        return result;
    }
    static void set_fogColor(Color value) { s_INTERNAL_set_fogColor(&value); }
    static float get_fogStartDistance() { return s_get_fogStartDistance(); }
    // Start and end go out one at a time, and nothing here compares them, so keeping their order
    // is up to the caller.
    static void set_fogStartDistance(float value) { s_set_fogStartDistance(value); }
    static float get_fogEndDistance() { return s_get_fogEndDistance(); }
    static void set_fogEndDistance(float value) { s_set_fogEndDistance(value); }
    static void set_ambientLight(Color value) { s_INTERNAL_set_ambientLight(&value); }
    static void set_skybox(Material* m) { s_set_skybox(m); }
};

#define ZZ_SORTINGLAYER_INTERNAL_CALLS(ICALL)                                                                          \
    ICALL(s_GetLayerValueFromID, "ZazavEngine.SortingLayer::GetLayerValueFromID(System.Int32)", int32_t(int32_t))

// A value type whose data is m_Id. The slot is static, since a static method calls it, so it takes
// no room in each record. RegisterSortingLayer binds the field by member pointer and by a name
// string, so a rename here has to be made there too.
struct SortingLayer
{
    ZZ_INTERNAL_CALLS(ZZ_SORTINGLAYER_INTERNAL_CALLS)
    int32_t m_Id;
    // Takes the id as an argument and does not read m_Id, so it works for an id that was never put
    // in a record.
    static int32_t GetLayerValueFromID(int32_t id) { return s_GetLayerValueFromID(id); }
};

void RegisterRenderer(script::ImageBuilder& image);
void RegisterMeshRenderer(script::ImageBuilder& image);
void RegisterSkinnedMeshRenderer(script::ImageBuilder& image);
void RegisterLight(script::ImageBuilder& image);
void RegisterSkybox(script::ImageBuilder& image);
void RegisterRenderSettings(script::ImageBuilder& image);
void RegisterSortingLayer(script::ImageBuilder& image);
} // namespace ZazavEngine
