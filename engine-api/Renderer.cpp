/*
 * Adds the drawing and lighting types to a script image. Each Register function handles one type
 * on its own: it opens a builder with a namespace and type name, then ties script names to the
 * accessors and fields of Renderer.h. In a Property call the getter comes first and the setter
 * second, with nullptr where there is no getter. No state is kept between the functions; all they
 * share is the image passed in.
 */
#include "engine-api/Renderer.h"

#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
void RegisterRenderer(script::ImageBuilder& image)
{
    using R = Renderer;
    // The names are plain strings, so the compiler does not check them against the accessors
    // beside them. A property given a getter alone, such as bounds, can only be read;
    // shadowCastingMode and receiveShadows can only be set.
    image.Class<R>("ZazavEngine", "Renderer")
        .Parent<Component>()
        .Property("enabled", &R::get_enabled, &R::set_enabled)
        .Property("shadowCastingMode", nullptr, &R::set_shadowCastingMode)
        .Property("receiveShadows", nullptr, &R::set_receiveShadows)
        .Property("material", &R::get_material, &R::set_material)
        .Property("sharedMaterial", &R::get_sharedMaterial, &R::set_sharedMaterial)
        .Property("materials", &R::get_materials, &R::set_materials)
        .Property("sharedMaterials", &R::get_sharedMaterials, &R::set_sharedMaterials)
        .Property("bounds", &R::get_bounds)
        .Property("lightmapIndex", &R::get_lightmapIndex, &R::set_lightmapIndex)
        .Property("lightmapScaleOffset", &R::get_lightmapScaleOffset)
        .Property("sortingLayerID", &R::get_sortingLayerID)
        .Property("sortingOrder", &R::get_sortingOrder);
}

void RegisterMeshRenderer(script::ImageBuilder& image)
{
    using M = MeshRenderer;
    image.Class<M>("ZazavEngine", "MeshRenderer")
        .Parent<Renderer>()
        .Sealed()
        .Property("additionalVertexStreams", &M::get_additionalVertexStreams, &M::set_additionalVertexStreams);
}

void RegisterSkinnedMeshRenderer(script::ImageBuilder& image)
{
    using S = SkinnedMeshRenderer;
    image.Class<S>("ZazavEngine", "SkinnedMeshRenderer")
        .Parent<Renderer>()
        .Sealed()
        .Property("bones", &S::get_bones, &S::set_bones)
        .Property("sharedMesh", &S::get_sharedMesh, &S::set_sharedMesh)
        .Property("updateWhenOffscreen", nullptr, &S::set_updateWhenOffscreen);
}

void RegisterLight(script::ImageBuilder& image)
{
    image.Class<Light>("ZazavEngine", "Light")
        .Parent<Behaviour>()
        .Sealed()
        .Property("color", &Light::get_color, &Light::set_color);
}

void RegisterSkybox(script::ImageBuilder& image)
{
    image.Class<Skybox>("ZazavEngine", "Skybox").Parent<Behaviour>().Sealed().Property("material", nullptr,
                                                                                         &Skybox::set_material);
}

void RegisterRenderSettings(script::ImageBuilder& image)
{
    using S = RenderSettings;
    // The accessors are static, so these are plain function pointers and not member pointers as in
    // the renderer classes.
    image.Class<S>("ZazavEngine", "RenderSettings")
        .Parent<Object>()
        .Sealed()
        .Property("fog", &S::get_fog, &S::set_fog)
        .Property("fogMode", nullptr, &S::set_fogMode)
        .Property("fogColor", &S::get_fogColor, &S::set_fogColor)
        .Property("fogStartDistance", &S::get_fogStartDistance, &S::set_fogStartDistance)
        .Property("fogEndDistance", &S::get_fogEndDistance, &S::set_fogEndDistance)
        .Property("ambientLight", nullptr, &S::set_ambientLight)
        .Property("skybox", nullptr, &S::set_skybox);
}

void RegisterSortingLayer(script::ImageBuilder& image)
{
    // A value type, so it has a field and names no parent. m_Id is registered as private to script
    // though it is public in the C++ struct.
    image.ValueType<SortingLayer>("ZazavEngine", "SortingLayer")
        .Field("m_Id", &SortingLayer::m_Id, script::kFieldPrivate)
        .Method("GetLayerValueFromID", &SortingLayer::GetLayerValueFromID);
}
} // namespace ZazavEngine
