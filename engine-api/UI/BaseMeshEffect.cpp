/*
 * Turns changes in an effect's state into vertex rebuild requests, and runs a mesh through the
 * effect's vertex-helper form. OnEnable, OnDisable and the animation hook share one path,
 * DirtyGraphic, which fetches the cached graphic and marks its vertices dirty. ModifyMesh(Mesh*)
 * wraps the helper form that a derived effect supplies.
 */
#include "engine-api/UI/BaseMeshEffect.h"

#include "engine-api/Mesh.h"
#include "engine-api/UI/Graphic.h"
#include "engine-api/UI/VertexHelper.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine::UI
{
Graphic* BaseMeshEffect::get_graphic()
{
    // A failed lookup leaves the cache null, so the next call searches again.
    if (ZazavEngine::Object::op_Equality(m_Graphic, nullptr))
        m_Graphic = GetComponent<Graphic>();
    return m_Graphic;
}

void BaseMeshEffect::ModifyMesh(Mesh* mesh)
{
    VertexHelper* vh = VertexHelper::New(mesh);
    try
    {
        ModifyMesh(vh);
        // Reached only when the effect returned normally, while Dispose runs on both exits.
        vh->FillMesh(mesh);
    }
    catch (...)
    {
        vh->Dispose();
        throw;
    }
    vh->Dispose();
}

void BaseMeshEffect::DirtyGraphic()
{
    Graphic* g = get_graphic();
    if (ZazavEngine::Object::op_Inequality(g, nullptr))
        g->SetVerticesDirty();
}

void BaseMeshEffect::OnEnable()
{
    DirtyGraphic();
}

void BaseMeshEffect::OnDisable()
{
    DirtyGraphic();
}

void BaseMeshEffect::OnDidApplyAnimationProperties()
{
    DirtyGraphic();
}

void RegisterBaseMeshEffect(script::ImageBuilder& image)
{
    using E = BaseMeshEffect;
    constexpr uint32_t kHook = script::kMethodFamily | script::kMethodHideBySig;
    // Both ModifyMesh overloads share one name: the cast selects the mesh form, and the abstract
    // helper form gives only its signature.
    image.Class<E>("ZazavEngine.UI", "BaseMeshEffect")
        .Parent<UIBehaviour>()
        .Abstract()
        .Implements<IMeshModifier>()
        .Field("m_Graphic", &E::m_Graphic, script::kFieldPrivate | script::kFieldNotSerialized)
        .Property("graphic", &E::get_graphic)
        .VirtualMethod("OnEnable", &E::OnEnable, kHook)
        .VirtualMethod("OnDisable", &E::OnDisable, kHook)
        .VirtualMethod("OnDidApplyAnimationProperties", &E::OnDidApplyAnimationProperties, kHook)
        .VirtualMethod("ModifyMesh", static_cast<void (E::*)(Mesh*)>(&E::ModifyMesh))
        .AbstractMethod<void(VertexHelper*)>("ModifyMesh");
    image.Class<BaseVertexEffect>("ZazavEngine.UI", "BaseVertexEffect").Parent<UIBehaviour>().Abstract();
}
} // namespace ZazavEngine::UI
