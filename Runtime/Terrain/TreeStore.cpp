/*
 * Turns a terrain's stored tree prototypes into run-time records and keeps its tree instances
 * within valid limits. RefreshPrototypes frees the old material copies, then has each record read
 * its prefab through Setup, which takes either the LOD group path or the single mesh path and
 * leaves the kind invalid when a check fails. On the mesh path SetupMaterial makes two copies of
 * each material, one for the mesh and one for the billboard. Records and prototypes share their
 * positions, and an instance's index refers to the same positions.
 */
#include "Runtime/Terrain/TreeStore.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Graphics/Billboard.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Renderers/LODGroup.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// An id of 0 stands for no owner, so a store built without one can still log its messages.
int OwnerID(Object* owner)
{
    return owner != nullptr ? owner->GetInstanceID() : 0;
}
} // namespace

void TreeStore::RefreshPrototypes()
{
    // The records hold raw pointers to their copies, so the copies go before clear() drops the
    // pointers; the other order would leak them. The resize then gives default records, which
    // Setup relies on for fields it leaves alone, such as a scale of 1.
    DestroyMaterialCopies();
    m_Records.clear();
    m_Records.resize(m_TreePrototypes.size());
    for (size_t i = 0; i < m_TreePrototypes.size(); ++i)
    {
        const TreePrototype& prototype = m_TreePrototypes[i];
        GameObject* prefab = prototype.prefab;
        if (prefab == nullptr)
        {
            LogErrorObjectF(OwnerID(m_Owner), "%s", "A tree couldn't be loaded because the prefab is missing.");
            // The default record keeps its slot; leaving it out would shift the later records away
            // from their prototype indices.
            continue;
        }
        m_Records[i].Setup(prefab, m_OldData, prototype.bendFactor);
    }
    // Sent after the last record, so a listener that reads the records finds them all set up.
    if (m_Notifier != nullptr)
        m_Notifier(m_Owner, 8);
}

void TreeStore::DestroyMaterialCopies()
{
    for (TreePrototypeRecord& record : m_Records)
        record.DestroyMaterialCopies();
}

// Clamps and compacts in one pass, keeping the order of the survivors. With two prototypes and the
// indices 0, 5, 1, 5, -1, the instances 0 and 1 stay and a single message names 5.
void TreeStore::ValidateTrees()
{
    const int32_t prototypes = int32_t(m_TreePrototypes.size());
    std::set<int32_t> removed;
    size_t kept = 0;
    for (size_t i = 0; i < m_TreeInstances.size(); ++i)
    {
        TreeInstance& tree = m_TreeInstances[i];
        // Written so that NaN becomes 0.
        tree.position.x = tree.position.x > 0.0f ? std::min(tree.position.x, 1.0f) : 0.0f;
        tree.position.y = tree.position.y > 0.0f ? std::min(tree.position.y, 1.0f) : 0.0f;
        tree.position.z = tree.position.z > 0.0f ? std::min(tree.position.z, 1.0f) : 0.0f;
        if (tree.index < 0 || tree.index >= prototypes)
        {
            // A negative index is dropped without a message. The set also makes the messages come
            // out in ascending order.
            if (tree.index >= 0)
                removed.insert(tree.index);
            continue;
        }
        // kept is at most i here, so the write lands on an element that has already been read.
        m_TreeInstances[kept++] = tree;
    }
    m_TreeInstances.resize(kept);
    for (int32_t index : removed)
        LogErrorObjectF(OwnerID(m_Owner), "Tree removed: invalid prototype %d", index);
}

// ---- prototype records ----
namespace
{
// Warnings whose text is too long for one line of code, kept whole.
// clang-format off
const char kBillboardNotLast[] = "The tree %s couldn't be instanced because billboard can only appear as the last LOD.";
const char kOtherRenderer[] = "The tree %s couldn't be instanced because one of its LODs contains renderer of type other than MeshRenderer and BillboardRenderer.";
const char kNotSoftOcclusion[] = "The tree %s must use the Nature/Soft Occlusion shader. Otherwise billboarding/lighting will not work correctly.";
// clang-format on

// Hide flags of the records' material copies: not saved, not shown.
const int kTreeMaterialHideFlags = 61;

FastPropertyName& ColorName()
{
    // Built on the first call rather than during static initialisation.
    static FastPropertyName name("_Color");
    return name;
}

// The format must hold exactly one %s, which receives the prefab's name.
void WarnTree(GameObject& prefab, const char* format)
{
    LogWarningObjectF(prefab.GetInstanceID(), format, prefab.GetName());
}

// Takes the pointer by reference so that it is null afterwards and a repeated clean-up does
// nothing.
void DestroyCopy(Material*& material)
{
    if (material != nullptr)
        DestroySingleObject(material);
    material = nullptr;
}

// A renderer's materials as instance ids.
dynamic_array<int32_t> MaterialsOf(const Renderer& renderer)
{
    // Ids rather than pointers, so that CheckTreeMaterials can resolve each one and notice a
    // missing material.
    dynamic_array<int32_t> ids(kMemTempAlloc);
    for (int i = 0; i < renderer.GetMaterialCount(); ++i)
        ids.push_back(renderer.GetMaterial(i));
    return ids;
}

// The union of the group's renderers' world bounds in the group's space;
// false when no renderer gave any.
bool LODGroupLocalBounds(LODGroup& group, Vector3f& lo, Vector3f& hi)
{
    Transform* t = group.GetGameObject().GetTransform();
    if (t == nullptr)
        return false;
    Matrix4x4f toLocal;
    t->GetWorldToLocalMatrix(toLocal);
    bool any = false;
    for (LOD& lod : group.GetLODs())
        for (LODRenderer& entry : lod.renderers)
        {
            Renderer* renderer = entry.renderer;
            if (renderer == nullptr)
                continue;
            AABB box;
            renderer->GetWorldAABB(box);
            // The bits of c pick the corner's signs: c = 5 gives +x, -y, +z. All eight are
            // transformed because, once rotated, the box's two extreme corners no longer bound it.
            for (int c = 0; c < 8; ++c)
            {
                const Vector3f corner(box.center.x + ((c & 1) ? box.extent.x : -box.extent.x),
                                      box.center.y + ((c & 2) ? box.extent.y : -box.extent.y),
                                      box.center.z + ((c & 4) ? box.extent.z : -box.extent.z));
                const Vector3f p = toLocal.MultiplyPoint3(corner);
                // The first corner replaces lo and hi outright, so the values the caller passes in
                // do not matter.
                lo = any ? Vector3f(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)) : p;
                hi = any ? Vector3f(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)) : p;
                any = true;
            }
        }
    return any;
}
} // namespace

// Setup calls this before it changes kind, so a refusal leaves the record invalid.
bool TreePrototypeRecord::CheckTreeMaterials(const dynamic_array<int32_t>& materials, GameObject& prefab)
{
    if (materials.empty())
    {
        WarnTree(prefab, "The tree %s couldn't be instanced because it has no material.");
        return false;
    }
    for (int32_t id : materials)
        if (static_cast<Material*>(PPtr<Material>(id)) == nullptr)
        {
            WarnTree(prefab, "The tree %s couldn't be instanced because one of the materials is missing.");
            return false;
        }
    return true;
}

// Setup must have sized the arrays first. An index outside them counts as success, so it causes no
// warning in the caller.
bool TreePrototypeRecord::SetupMaterial(int index, Material& material)
{
    if (index < 0 || size_t(index) >= meshMaterials.size())
        return true;
    const size_t i = size_t(index);
    static FastPropertyName cutoff("_Cutoff");
    static FastPropertyName halfOverCutoffName("_HalfOverCutoff");
    static FastPropertyName bendTree("_TerrainEngineBendTree");
    colors[i] = ColorRGBAf(1, 1, 1, 1);
    if (material.HasProperty(ColorName().index))
    {
        float c[4];
        material.GetColor(ColorName().index, c);
        colors[i] = ColorRGBAf(c[0], c[1], c[2], c[3]);
    }
    // A cutoff of 0.25 gives 2 and one of 0.5 gives 1. A material without the property gets 1, as
    // if its cutoff were 0.5.
    halfOverCutoff[i] = material.HasProperty(cutoff.index) ? 0.5f / material.GetFloat(cutoff.index) : 1.0f;
    // Frees the copies of an earlier call for this index before their pointers are overwritten.
    DestroyCopy(meshMaterials[i]);
    DestroyCopy(billboardMaterials[i]);
    meshMaterials[i] = Material::CreateMaterialCopy(material, kTreeMaterialHideFlags);
    // The copy does not always carry the source's built colour over.
    if (meshMaterials[i] != nullptr && material.HasProperty(ColorName().index))
    {
        const float colour[4] = {colors[i].r, colors[i].g, colors[i].b, colors[i].a};
        meshMaterials[i]->SetColor(ColorName().index, colour);
    }
    billboardMaterials[i] = Material::CreateMaterialCopy(material, kTreeMaterialHideFlags);
    Shader* shader = billboardMaterials[i] != nullptr ? billboardMaterials[i]->GetShader() : nullptr;
    Shader* billboard = shader != nullptr ? shader->GetDependency("BillboardShader") : nullptr;
    // Reached when the copy failed or its shader names no billboard shader. The mesh copy is
    // already finished by now, so the caller just warns.
    if (billboard == nullptr)
        return false;
    Material& copy = *billboardMaterials[i];
    copy.SetShader(billboard);
    const float colour[4] = {colors[i].r, colors[i].g, colors[i].b, colors[i].a};
    copy.SetColor(ColorName().index, colour);
    copy.SetFloat(halfOverCutoffName.index, halfOverCutoff[i]);
    copy.SetMatrix(bendTree.index, Matrix4x4f::identity.GetPtr());
    return true;
}

void TreePrototypeRecord::DestroyMaterialCopies()
{
    for (Material*& m : meshMaterials)
        DestroyCopy(m);
    for (Material*& m : billboardMaterials)
        DestroyCopy(m);
}

// The kind starts as invalid and changes only after the chosen path's checks have passed, so an
// early return leaves a record that is not drawn. Expects a fresh record, since other fields are
// not reset here.
void TreePrototypeRecord::Setup(GameObject* prefabObject, bool oldData, float bend)
{
    kind = kTreePrototypeInvalid;
    prefab = prefabObject != nullptr ? prefabObject->GetInstanceID() : 0;
    if (prefabObject == nullptr)
        return;
    GameObject& go = *prefabObject;
    MeshFilter* filter = go.QueryComponent<MeshFilter>();
    Renderer* renderer = go.QueryComponent<Renderer>();
    LODGroup* group = go.QueryComponent<LODGroup>();
    Vector3f boundsCentre(0, 0, 0), boundsExtents(0, 0, 0);
    if (group != nullptr)
    {
        dynamic_array<LOD>& lods = group->GetLODs();
        int32_t billboard = 0;
        for (size_t i = 0; i < lods.size(); ++i)
            for (LODRenderer& entry : lods[i].renderers)
            {
                Renderer* r = entry.renderer;
                if (MeshRenderer* mesh = dynamic_cast<MeshRenderer*>(r))
                {
                    if (!CheckTreeMaterials(MaterialsOf(*mesh), go))
                        return;
                }
                else if (dynamic_cast<BillboardRenderer*>(r) != nullptr)
                {
                    // With three LODs only i = 2 passes this test.
                    if (i + 1 != lods.size())
                    {
                        WarnTree(go, kBillboardNotLast);
                        return;
                    }
                    billboard = r->GetInstanceID();
                }
                else
                {
                    // A null entry fails both casts and is refused here as well, although
                    // LODGroupLocalBounds would skip it.
                    WarnTree(go, kOtherRenderer);
                    return;
                }
            }
        Vector3f lo, hi;
        if (!LODGroupLocalBounds(*group, lo, hi))
        {
            WarnTree(go, "The tree %s couldn't be instanced because bounds could not be determined.");
            return;
        }
        boundsCentre = (lo + hi) * 0.5f;
        boundsExtents = (hi - lo) * 0.5f;
        // A LOD record makes no material copies, and its bend factor and billboard measures keep
        // their defaults.
        kind = kTreePrototypeLOD;
        lodGroup = group->GetInstanceID();
        billboardRenderer = billboard;
    }
    else
    {
        Mesh* mesh = filter != nullptr ? filter->GetSharedMesh() : nullptr;
        if (mesh == nullptr || renderer == nullptr)
        {
            WarnTree(go, "The tree %s couldn't be instanced because the prefab contains no valid mesh renderer.");
            return;
        }
        const dynamic_array<int32_t> materials = MaterialsOf(*renderer);
        if (!CheckTreeMaterials(materials, go))
            return;
        kind = kTreePrototypeMesh;
        this->mesh = mesh->GetInstanceID();
        const size_t n = materials.size();
        // Sized and filled before the loop: SetupMaterial checks its index against meshMaterials
        // and frees whatever the pointers hold, so they have to start as null.
        halfOverCutoff.resize_initialized(n, 1.0f);
        colors.resize_initialized(n, ColorRGBAf(1, 1, 1, 1));
        meshMaterials.resize_initialized(n, nullptr);
        billboardMaterials.resize_initialized(n, nullptr);
        for (size_t i = 0; i < n; ++i)
            if (Material* material = PPtr<Material>(materials[i]))
                if (!SetupMaterial(int(i), *material))
                    WarnTree(go, kNotSoftOcclusion);
        const AABB& bounds = mesh->GetBounds();
        boundsCentre = bounds.center;
        boundsExtents = bounds.extent;
        height = 2.0f * boundsExtents.y;
        top = boundsCentre.y + boundsExtents.y;
        // Based on the farthest reach from the mesh's origin in x or z, so an off-centre mesh gets
        // wider. With centre x = 1 and extent x = 2 the reach is 3, and if z reaches less the
        // width is 5.7.
        width = 1.9f * std::max(std::max(std::fabs(boundsCentre.x - boundsExtents.x),
                                         std::fabs(boundsCentre.x + boundsExtents.x)),
                                std::max(std::fabs(boundsCentre.z - boundsExtents.z),
                                         std::fabs(boundsCentre.z + boundsExtents.z)));
        aspect = width / height;
        bendFactor = bend;
    }
    // With old data the scale stays 1. Otherwise it affects only centre and extents: an extent y
    // of 5 at scale 2 becomes 10, while height, taken from the mesh, stays 10 instead of 20.
    if (!oldData)
        if (Transform* t = go.GetTransform())
            scale = t->GetWorldScaleLossy();
    centre = Vector3f(boundsCentre.x * scale.x, boundsCentre.y * scale.y, boundsCentre.z * scale.z);
    extents = Vector3f(boundsExtents.x * scale.x, boundsExtents.y * scale.y, boundsExtents.z * scale.z);
}
