/*
 * Supplies a tree's renderer with wind values each time it is about to be drawn. The message
 * callback leads to OnWillRenderObject, which without a wind asset samples the wind at the
 * renderer's bounds and writes a single vector. With an asset, UpdateSpeedTreeWind picks one owner
 * among the LOD group's trees, advances the owner's wind state once per time value, and lets the
 * others take their values from the owner's property sheet. The wind handle belongs to the tree
 * and goes back to the WindManager when the tree is destroyed.
 */
#include "Runtime/Terrain/Tree.h"

#include <cstring>

#include "Runtime/Graphics/Billboard.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Renderers/LODGroup.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Terrain/WindZone.h"
#include "Runtime/Transform/Transform.h"

IMPLEMENT_OBJECT_SERIALIZE(Tree)

namespace
{
// Null both when the id has no object and when the object is of another type, so the cast is
// reached only after the type check.
template <class T> T* Resolve(int32_t id)
{
    Object* o = DereferenceInstanceID(id);
    return o != nullptr && o->Is<T>() ? static_cast<T*>(o) : nullptr;
}

Renderer* RendererOf(const Zazav::Component& c)
{
    GameObject* go = c.GetGameObjectPtr();
    return go != nullptr ? go->QueryComponent<Renderer>() : nullptr;
}

Tree* TreeOf(const Renderer& r)
{
    GameObject* go = r.GetGameObjectPtr();
    return go != nullptr ? go->QueryComponent<Tree>() : nullptr;
}

// The first material's "_WindQuality", 0 when it has none.
bool WindQualityOn(Renderer& r)
{
    const dynamic_array<PPtr<Material>>& materials = r.GetMaterialArray();
    Material* m = materials.empty() ? nullptr : Resolve<Material>(materials[0].GetInstanceID());
    if (m == nullptr)
        return false;
    const auto& floats = m->GetSavedProperties().m_Floats;
    const auto at = floats.find(FastPropertyName("_WindQuality").index);
    return at != floats.end() && at->second != 0.0f;
}

// Reads the float at position 0, not by property id, so the order in which the wind properties
// enter the sheet matters to UpdateSpeedTreeWind's result.
float FirstSheetFloat(const Renderer& r)
{
    const ShaderPropertySheet* sheet = r.GetCustomProperties();
    return sheet != nullptr && sheet->GetBound(1) > 0 ? sheet->GetFloat(0) : 0.0f;
}

// The LOD group's renderers whose trees share the asset, in order.
template <class Visit> void ForEachSharingRenderer(LODGroup& group, int32_t assetID, Visit visit)
{
    // Assets are compared by instance id. Entries without a renderer or a tree are skipped, and
    // the visitor cannot stop the walk early.
    for (LOD& lod : group.GetLODs())
        for (LODRenderer& entry : lod.renderers)
        {
            Renderer* r = Resolve<Renderer>(entry.renderer.GetInstanceID());
            Tree* t = r != nullptr ? TreeOf(*r) : nullptr;
            if (t != nullptr && t->GetWindAsset() != nullptr && t->GetWindAsset()->GetInstanceID() == assetID)
                visit(*r, *t);
        }
}

void OnTreeWillRenderObject(Object* receiver, int, MessageData&)
{
    static_cast<Tree*>(receiver)->OnWillRenderObject();
}

void InitializeTreeClass()
{
    MessageHandler& handler = GetMessageHandler();
    // Read before registering: a non-zero class count means the callbacks were already resolved,
    // so they are resolved again to take in the new one.
    const bool resolved = handler.GetClassCount() != 0;
    RegisterMessageCallback<&OnTreeWillRenderObject>(handler, TypeOf<Tree>(), kOnWillRenderObject, nullptr);
    if (resolved)
        handler.ResolveCallbacks();
}
} // namespace

Tree::~Tree()
{
    // The manager may no longer exist at this point. The handle is already null here if
    // WillDestroyWithGameObject ran first.
    if (WindManager* manager = GetWindManager())
        manager->ReleaseLocalWind(m_WindHandle);
    m_WindHandle = nullptr;
}

SpeedTreeWindAsset* Tree::GetWindAsset() const
{
    return Resolve<SpeedTreeWindAsset>(m_SpeedTreeWindAsset.GetInstanceID());
}

void Tree::WillDestroyWithGameObject()
{
    if (GameObject* go = GetGameObjectPtr())
        if (MeshRenderer* mesh = go->QueryComponent<MeshRenderer>())
            mesh->ReleasePropertySheet();
    m_SpeedTreeWindActive = false;
    if (WindManager* manager = GetWindManager())
        manager->ReleaseLocalWind(m_WindHandle);
    // Cleared so that the destructor does not hand the same handle back a second time.
    m_WindHandle = nullptr;
}

void Tree::OnWillRenderObject()
{
    Renderer* r = RendererOf(*this);
    if (r == nullptr)
        return;
    bool flag = false;
    if (SpeedTreeWindAsset* asset = GetWindAsset())
        flag = UpdateSpeedTreeWind(*asset);
    else
    {
        AABB box;
        r->GetWorldAABB(box);
        const Vector4f force = ComputeWindForceAtBounds(box);
        Vector4f wind = force;
        if (force.x != 0.0f || force.y != 0.0f || force.z != 0.0f || force.w != 0.0f)
            if (Transform* t = GetGameObject().GetTransform())
            {
                // The force is in world space; its direction is turned into the object's local
                // space while w, which is not part of the direction, passes through unchanged.
                const Vector3f local = t->InverseTransformDirection(Vector3f(force.x, force.y, force.z));
                wind = Vector4f(local.x, local.y, local.z, force.w);
            }
        ShaderPropertySheet& sheet = r->UnsharePropertySheet();
        // Drops everything else on the renderer's sheet, so properties set on it by other code do
        // not survive this path.
        sheet.Clear(true);
        const float v[4] = {wind.x, wind.y, wind.z, wind.w};
        sheet.SetVector(FastPropertyName("_Wind").index, v);
        sheet.ComputeHash();
    }
    // Other renderer types, such as billboards, leave the flag untouched.
    if (r->Is<MeshRenderer>())
        m_SpeedTreeWindActive = flag;
}

// Returns whether the first float on the owner's sheet is exactly 1, and false when wind cannot be
// applied or the material's wind quality is off.
bool Tree::UpdateSpeedTreeWind(SpeedTreeWindAsset& asset)
{
    Renderer* p = RendererOf(*this);
    WindManager* manager = GetWindManager();
    if (p == nullptr || manager == nullptr)
        return false;
    if (!WindQualityOn(*p))
    {
        // No non-negative time equals -1, so this tree's wind is updated at once when the quality
        // is turned on again.
        m_LastWindUpdateTime = -1.0f;
        p->ReleasePropertySheet();
        return false;
    }
    const int32_t assetID = asset.GetInstanceID();
    LODGroup* group = p->GetLODGroup();

    // The owner: the first mesh renderer's tree of the group with this asset.
    Tree* owner = nullptr;
    if (group != nullptr)
        ForEachSharingRenderer(*group, assetID,
                               [&](Renderer& r, Tree& t)
                               {
                                   if (owner == nullptr && r.Is<MeshRenderer>())
                                       owner = &t;
                               });
    // Without a group, or with no mesh renderer sharing the asset, the tree owns its own wind.
    if (owner == nullptr)
        owner = this;
    Renderer* q = RendererOf(*owner);
    if (q == nullptr)
        return false;

    TimeManager* time = GetTimeManagerPtr();
    const float now = time != nullptr ? time->GetCurTime() : 0.0f;
    const bool billboard = p->Is<BillboardRenderer>();
    // Whichever tree of the group is drawn first at a given time does the update for all. If one
    // level stores 12.5, another drawn at 12.5 skips to the copying below; without this the shared
    // state would advance once per level and camera.
    if (now != owner->m_LastWindUpdateTime)
    {
        MinMaxAABB bounds;
        bounds.Init();
        bool any = false;
        // The bounds of all sharing renderers are joined, so the sampled wind does not depend on
        // which level triggered the update.
        if (group != nullptr)
            ForEachSharingRenderer(*group, assetID,
                                   [&](Renderer& r, Tree&)
                                   {
                                       AABB b;
                                       r.GetWorldAABB(b);
                                       bounds.Encapsulate(b.center - b.extent);
                                       bounds.Encapsulate(b.center + b.extent);
                                       any = true;
                                   });
        AABB box;
        if (any)
            box = bounds.ToAABB();
        else
            p->GetWorldAABB(box);
        SpeedTreeWind* wind = manager->UpdateRendererWind(owner->m_WindState, owner->m_WindHandle, box, &asset);
        // Only a billboard that owns its wind gets the reduced set. When a billboard triggers a
        // mesh owner's update, the full set is written, as other mesh levels copy it.
        const bool simple = owner == this && billboard;
        // This is the owner's sheet, which may belong to another renderer than the one being
        // drawn.
        ShaderPropertySheet& sheet = q->UnsharePropertySheet();
        WindManager::SetupWindProperties(sheet, simple);
        WindManager::ApplyWindProperties(sheet, simple, wind, &owner->m_WindState);
        owner->m_LastWindUpdateTime = now;
    }
    if (owner != this && q->GetCustomProperties() != nullptr)
    {
        // Billboards copy just the simple wind properties into their own sheet; renderers that are
        // neither mesh nor billboard get nothing.
        if (!p->Is<MeshRenderer>())
        {
            if (billboard)
            {
                ShaderPropertySheet& own = p->UnsharePropertySheet();
                WindManager::CopySimpleWindProperties(own, *q->GetCustomProperties());
                own.ComputeHash();
            }
            return FirstSheetFloat(*q) == 1.0f;
        }
        // The other levels draw with the owner's values; an unchanged
        // sheet is not copied again.
        p->SetPropertyBlock(*q->GetCustomProperties());
    }
    return FirstSheetFloat(*q) == 1.0f;
}

void Tree::RegisterClass()
{
    // Passing InitializeTreeClass here ties the render callback's registration to that of the
    // class.
    RegisterObjectClass<Tree, Zazav::Component>("Tree", "", 193, false, false, &InitializeTreeClass);
}
