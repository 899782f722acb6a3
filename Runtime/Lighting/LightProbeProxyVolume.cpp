/*
 * Samples the baked light probes on a 3D grid around a volume's renderers and prepares the result
 * for shaders as a 3D texture plus box data. LightProbeProxyVolumeManager::Update drives it: for
 * each listed volume it refreshes the bounds, then the resolution, then, where needed, the
 * textures and coefficients, and last adds a render record. That order matters, because the
 * resolution comes from the box and the texture size from the resolution. The manager is one
 * global object that volumes join and leave; it holds plain pointers and does not own them.
 */
#include "Runtime/Lighting/LightProbeProxyVolume.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Renderers/BaseRenderer.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture3D.h"
#include "Runtime/Threads/JobQueue.h"
#include "Runtime/Transform/Transform.h"

namespace
{
LightProbeProxyVolumeManager* g_Manager = nullptr;
const float kInf = std::numeric_limits<float>::infinity();

// Zero needs its own test, because 0 & (0 - 1) is zero too. For 8, 1000 & 0111 gives 0; for 12,
// 1100 & 1011 leaves 1000.
bool IsPowerOfTwo(uint32_t v)
{
    return v != 0 && (v & (v - 1)) == 0;
}

Transform* TransformOf(const Zazav::Component& c)
{
    GameObject* go = c.GetGameObjectPtr();
    return go != nullptr ? go->GetTransform() : nullptr;
}

// Moves all eight corners, not just min and max, since after a rotation a different corner can be
// the outermost one.
void ExtendByBox(MinMaxAABB& box, const AABB& local, const Matrix4x4f& m)
{
    Vector3f corners[8];
    local.GetVertices(corners);
    for (const Vector3f& c : corners)
        box.Encapsulate(m.MultiplyPoint3(c));
}

// A box that nothing was added to still has infinite limits. Callers test for this before
// ToCenterExtent, where inf plus -inf would give NaN.
bool IsEmpty(const MinMaxAABB& box)
{
    return (box.min.x == kInf && box.min.y == kInf && box.min.z == kInf) ||
           (box.max.x == -kInf && box.max.y == -kInf && box.max.z == -kInf);
}

AABB ToCenterExtent(const MinMaxAABB& box)
{
    return AABB((box.min + box.max) * 0.5f, (box.max - box.min) * 0.5f);
}
} // namespace

// Record for a volume without a texture. With probes enabled, the infinite extents make
// SetLightProbeProxyVolumeShaderProperties compute an inverse size of 0.5 / inf = 0.
void LightProbeProxyVolumeRenderData::SetDefault()
{
    Texture* texture = FindBuiltinTexture("ZazavDefault3D");
    textureID = texture != nullptr ? int32_t(texture->GetTextureID()) : 0;
    inverseWidth = 1.0f;
    boxCenter = Vector3f(0, 0, 0);
    boxExtents = Vector3f(kInf, kInf, kInf);
    worldToVolume = Matrix4x4f::identity;
    local = 1;
}

LightProbeProxyVolume::LightProbeProxyVolume(MemLabelIdentifier label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_BoundingBoxSize(kInf, kInf, kInf)
{
}

// Covers a volume destroyed while still listed, which would leave a dangling pointer in the
// manager. The manager may be gone first, hence the null test.
LightProbeProxyVolume::~LightProbeProxyVolume()
{
    if (g_Manager != nullptr && m_ManagerIndex != -1)
        g_Manager->Remove(*this);
}

template <class TransferFunction>
void LightProbeProxyVolume::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    // A pass that only remaps object references has nothing to visit here, as these are plain
    // values. The texture ids are not transferred; Update rebuilds the textures from the probes.
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_BoundingBoxMode, "m_BoundingBoxMode");
        transfer.Transfer(m_ResolutionX, "m_ResolutionX");
        transfer.Transfer(m_ResolutionY, "m_ResolutionY");
        transfer.Transfer(m_ResolutionZ, "m_ResolutionZ");
        transfer.Transfer(m_ResolutionProbesPerUnit, "m_ResolutionProbesPerUnit");
        transfer.Transfer(m_BoundingBoxSize, "m_BoundingBoxSize", 0x200000);
        transfer.Transfer(m_BoundingBoxOrigin, "m_BoundingBoxOrigin", 0x200000);
        transfer.Transfer(m_ResolutionMode, "m_ResolutionMode");
        transfer.Transfer(m_ProbePositionMode, "m_ProbePositionMode");
        transfer.Transfer(m_RefreshMode, "m_RefreshMode");
    }
}

IMPLEMENT_OBJECT_SERIALIZE(LightProbeProxyVolume)

void LightProbeProxyVolume::Reset()
{
    Behaviour::Reset();
    m_BoundingBoxMode = 0;
    m_ResolutionX = m_ResolutionY = m_ResolutionZ = 2;
    m_ResolutionProbesPerUnit = 0.25f;
    // An infinite size means that no box has been chosen yet; InitializeCustomBounds replaces it
    // with a fitted one in mode 2.
    m_BoundingBoxSize = Vector3f(kInf, kInf, kInf);
    m_BoundingBoxOrigin = Vector3f(0, 0, 0);
    m_ResolutionMode = 0;
    m_ProbePositionMode = 0;
    m_RefreshMode = 0;
    m_Dirty = true;
}

void LightProbeProxyVolume::CheckConsistency()
{
    Behaviour::CheckConsistency();
    // Limits each axis to 1..32 but does not round to a power of two. A stored 5 stays 5, and if
    // m_ResolutionMode is not 0, EnsureTextures then creates no texture, since 4 * 5 = 20 is not a
    // power of two.
    for (uint32_t* r : {&m_ResolutionX, &m_ResolutionY, &m_ResolutionZ})
    {
        if (*r == 0)
            *r = 1;
        else if (*r > 32)
            *r = 32;
    }
    m_ResolutionProbesPerUnit = std::clamp(m_ResolutionProbesPerUnit, 0.01f, 1.0f);
    InitializeCustomBounds();
}

void LightProbeProxyVolume::CleanupOnDestroy()
{
    for (int32_t& id : m_Textures)
    {
        if (id != 0)
            DestroyObjectByInstanceID(id);
        // Clearing the id keeps a second call from destroying the same object again.
        id = 0;
    }
    if (g_Manager != nullptr && m_ManagerIndex != -1)
        g_Manager->Remove(*this);
    Behaviour::CleanupOnDestroy();
}

void LightProbeProxyVolume::AddToManager()
{
    if (g_Manager != nullptr)
        g_Manager->Add(*this);
}

void LightProbeProxyVolume::RemoveFromManager()
{
    if (g_Manager != nullptr)
        g_Manager->Remove(*this);
}

// Calls f on the renderers with probe usage 2 on this object and below it. Their transform info is
// brought up to date first, so callbacks can read GetTransformInfoRaw directly. Without a game
// object f is not called at all, and callers must cope with that.
template <class F>
void LightProbeProxyVolume::ForEachProxyRenderer(F f)
{
    GameObject* root = GetGameObjectPtr();
    if (root == nullptr)
        return;
    // Depth first over active game objects; an inactive one hides its
    // children.
    dynamic_array<GameObject*> stack(kMemTempAlloc);
    stack.push_back(root);
    while (!stack.empty())
    {
        GameObject* go = stack.back();
        stack.pop_back();
        if (!go->IsActive())
            continue;
        for (int i = 0; i < go->GetComponentCount(); ++i)
        {
            Zazav::Component* c = go->GetComponentAtIndex(i);
            if (c == nullptr || !c->Is<Renderer>())
                continue;
            Renderer* r = static_cast<Renderer*>(c);
            if (r->GetLightProbeUsage() != 2)
                continue;
            if (r->IsTransformDirty())
                r->UpdateTransformInfo();
            f(*r);
        }
        Transform* t = go->GetTransform();
        if (t == nullptr)
            continue;
        // Pushed last to first, so that the first child is popped first. The order shows in
        // FindStartCell, which takes the first renderer met.
        for (int i = t->GetChildCount() - 1; i >= 0; --i)
            if (Transform* child = t->GetChild(i))
                if (child->GetGameObjectPtr() != nullptr)
                    stack.push_back(child->GetGameObjectPtr());
    }
}

void LightProbeProxyVolume::InitializeCustomBounds()
{
    // Acts only while all three sizes are infinite, so a box that was set or fitted earlier is not
    // overwritten.
    if (m_BoundingBoxMode != 2 || !(m_BoundingBoxSize.x == kInf && m_BoundingBoxSize.y == kInf &&
                                    m_BoundingBoxSize.z == kInf))
        return;
    AABB local = CalculateLocalBounds();
    m_BoundingBoxSize = local.extent * 2.0f;
    m_BoundingBoxOrigin = local.center;
}

AABB LightProbeProxyVolume::CalculateLocalBounds()
{
    MinMaxAABB box;
    Transform* own = TransformOf(*this);
    Matrix4x4f worldToLocal = Matrix4x4f::identity;
    if (own != nullptr)
        own->GetWorldToLocalMatrix(worldToLocal);
    ForEachProxyRenderer([&](Renderer& r) {
        const TransformInfo& info = r.GetTransformInfoRaw();
        // A renderer of almost no size is left out; otherwise its position alone would stretch the
        // box.
        if (SqrMagnitude(info.localAABB.extent) <= 1.1920929e-7f)
            return;
        Matrix4x4f m;
        // Leads from the renderer's local space through world space into the volume's space, so
        // the box is fitted along the volume's own axes.
        MultiplyMatrices4x4(worldToLocal, info.worldMatrix, m);
        ExtendByBox(box, info.localAABB, m);
    });
    // With no renderer to enclose, a unit cube around the local origin is used. This also gives
    // InitializeCustomBounds a finite size to store.
    if (IsEmpty(box))
    {
        box.Encapsulate(Vector3f(-0.5f, -0.5f, -0.5f));
        box.Encapsulate(Vector3f(0.5f, 0.5f, 0.5f));
    }
    return ToCenterExtent(box);
}

// Counterpart of CalculateLocalBounds along the world axes. The renderers' boxes are already
// aligned to these, so two corners of each are enough. The fallback is a unit cube around the
// volume's position.
AABB LightProbeProxyVolume::CalculateWorldBounds()
{
    MinMaxAABB box;
    ForEachProxyRenderer([&](Renderer& r) {
        const TransformInfo& info = r.GetTransformInfoRaw();
        if (SqrMagnitude(info.worldAABB.extent) <= 1.1920929e-7f)
            return;
        box.Encapsulate(info.worldAABB.GetMin());
        box.Encapsulate(info.worldAABB.GetMax());
    });
    if (IsEmpty(box))
    {
        Transform* own = TransformOf(*this);
        Vector3f p = own != nullptr ? own->GetPosition() : Vector3f(0, 0, 0);
        box.Encapsulate(p - Vector3f(0.5f, 0.5f, 0.5f));
        box.Encapsulate(p + Vector3f(0.5f, 0.5f, 0.5f));
    }
    return ToCenterExtent(box);
}

// Maps m_LocalBox to world space. In mode 1 the box is already there, so nothing is applied. In
// mode 2 UpdateBounds centres the box on zero and the origin is carried by this matrix alone;
// adding it to the box as well would shift it twice.
Matrix4x4f LightProbeProxyVolume::GetBoxToWorldMatrix() const
{
    if (m_BoundingBoxMode == 1)
        return Matrix4x4f::identity;
    Matrix4x4f m = Matrix4x4f::identity;
    if (Transform* own = TransformOf(*this))
        own->GetLocalToWorldMatrix(m);
    if (m_BoundingBoxMode == 2)
        m.Translate(m_BoundingBoxOrigin);
    return m;
}

Matrix4x4f LightProbeProxyVolume::GetWorldToBoxMatrix() const
{
    Matrix4x4f worldToLocal = Matrix4x4f::identity;
    if (Transform* own = TransformOf(*this))
        own->GetWorldToLocalMatrix(worldToLocal);
    if (m_BoundingBoxMode != 2)
        return worldToLocal;
    // Undoes the mode 2 matrix in reverse order: world to local first, then minus the origin. With
    // origin (1, 0, 0), the local point (1, 0, 0) lands on the box centre (0, 0, 0).
    Matrix4x4f t, out;
    t.SetTranslate(m_BoundingBoxOrigin * -1.0f);
    MultiplyMatrices4x4(t, worldToLocal, out);
    return out;
}

void LightProbeProxyVolume::UpdateBounds()
{
    // Has to come first, or mode 2 below could build its box from a size that is still infinite.
    InitializeCustomBounds();
    switch (m_BoundingBoxMode)
    {
    case 0: m_LocalBox = CalculateLocalBounds(); break;
    case 1: m_LocalBox = CalculateWorldBounds(); break;
    case 2: m_LocalBox = AABB(Vector3f(0, 0, 0), m_BoundingBoxSize * 0.5f); break;
    default: m_LocalBox = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)); break;
    }
    MinMaxAABB world;
    ExtendByBox(world, m_LocalBox, GetBoxToWorldMatrix());
    AABB box = ToCenterExtent(world);
    const float now[6] = {box.center.x, box.center.y, box.center.z, box.extent.x, box.extent.y, box.extent.z};
    const float was[6] = {m_WorldAABB.center.x, m_WorldAABB.center.y, m_WorldAABB.center.z,
                          m_WorldAABB.extent.x, m_WorldAABB.extent.y, m_WorldAABB.extent.z};
    // Only refresh mode 0 turns a moved or resized box into new sampling work. The comparison is
    // exact, and a NaN equals nothing, so it marks the volume dirty on every call.
    if (m_RefreshMode == 0)
        for (int i = 0; i < 6; ++i)
            if (!(now[i] == was[i]))
                m_Dirty = true;
    m_WorldAABB = box;
}

// Rounds size times density to the nearest power of two, upwards on a tie, and returns at least 1.
// Size 20 at 0.25 gives n = 5 and p = 8; 5 - 4 = 1 is less than 8 - 5 = 3, so the result is 4.
// Size 24 gives n = 6, where 2 < 2 fails, so the result is 8.
uint32_t LightProbeProxyVolume::CalculateAutomaticResolution(float size, float probesPerUnit)
{
    float d = std::clamp(probesPerUnit, 0.01f, 1.0f);
    float scaled = size * d + 0.5f;
    // The range is tested before the cast, because converting a float that does not fit into
    // uint32_t is undefined. A NaN fails the first comparison and becomes 0.
    uint32_t n = scaled > 0.0f ? (scaled < 4294967040.0f ? uint32_t(scaled) : 0xFFFFFFFFu) : 0u;
    // Needs 64 bits: for n above 2^31 the loop runs up to 2^32, where a 32-bit value would wrap to
    // 0 and never reach n.
    uint64_t p = 0;
    if (n != 0)
    {
        p = 1;
        while (p < n)
            p <<= 1;
    }
    uint64_t result = (int64_t(n) - int64_t(p / 2) < int64_t(p) - int64_t(n)) ? p / 2 : p;
    result = std::max<uint64_t>(result, 1);
    return uint32_t(std::min<uint64_t>(result, 0xFFFFFFFFu));
}

void LightProbeProxyVolume::UpdateResolution()
{
    Vector3f size = m_LocalBox.extent * 2.0f;
    // These boxes are in local units, so the object's local scale is applied before the density.
    // Abs handles mirrored axes, whose negative size would otherwise always give a resolution of
    // 1.
    if (m_BoundingBoxMode == 0 || m_BoundingBoxMode == 2)
        if (Transform* own = TransformOf(*this))
            size = Abs(Scale(size, own->GetLocalScale()));
    uint32_t res[3];
    if (m_ResolutionMode != 0)
    {
        res[0] = std::max(m_ResolutionX, 1u);
        res[1] = std::max(m_ResolutionY, 1u);
        res[2] = std::max(m_ResolutionZ, 1u);
    }
    else
    {
        res[0] = CalculateAutomaticResolution(size.x, m_ResolutionProbesPerUnit);
        res[1] = CalculateAutomaticResolution(size.y, m_ResolutionProbesPerUnit);
        res[2] = CalculateAutomaticResolution(size.z, m_ResolutionProbesPerUnit);
    }
    // Caps the grid at 32 x 32 x 32 = 32768 cells. As 32 is itself a power of two, automatic
    // values remain storable after the cap.
    for (uint32_t& r : res)
        r = std::min(r, 32u);
    // Checked apart from the bounds, because a new density or mode can change the grid while the
    // box stays put.
    if (m_RefreshMode == 0 &&
        (res[0] != m_ActualResolution[0] || res[1] != m_ActualResolution[1] || res[2] != m_ActualResolution[2]))
        m_Dirty = true;
    std::copy(res, res + 3, m_ActualResolution);
}

// Box covered by the texture from outer cell edge to outer cell edge. With a nonzero probe
// position mode it is widened until the outer cell centres lie on the faces of m_LocalBox. For 4
// cells and extent 1.5 around 0, the scale 4/3 gives extent 2 and centres at -1.5, -0.5, 0.5 and
// 1.5. A single cell is not scaled, since n - 1 would be 0.
AABB LightProbeProxyVolume::GetTextureBox() const
{
    AABB box = m_LocalBox;
    if (m_ProbePositionMode != 0)
        for (int i = 0; i < 3; ++i)
        {
            float n = float(m_ActualResolution[i]);
            float scale = m_ActualResolution[i] > 1 ? n / (n - 1.0f) : 1.0f;
            (&box.extent.x)[i] *= scale;
        }
    return box;
}

// Resolves the id on each call instead of keeping a pointer, and gives null if the id leads to no
// Texture3D.
Texture3D* LightProbeProxyVolume::GetCurrentTexture() const
{
    int32_t id = m_Textures[m_CurrentTexture];
    Object* o = id != 0 ? PPtr<Object>::Dereference(id) : nullptr;
    return o != nullptr && o->Is<Texture3D>() ? static_cast<Texture3D*>(o) : nullptr;
}

const float* LightProbeProxyVolume::GetCurrentPixels() const
{
    Texture3D* t = GetCurrentTexture();
    return t != nullptr ? reinterpret_cast<const float*>(t->GetData()) : nullptr;
}

// Brings both textures of the pair to the current grid size, so ComputeCoefficients can fill
// whichever is not in use. One with other dimensions is destroyed and replaced.
void LightProbeProxyVolume::EnsureTextures()
{
    int w = int(4 * m_ActualResolution[0]), h = int(m_ActualResolution[1]), d = int(m_ActualResolution[2]);
    for (int32_t& id : m_Textures)
    {
        Object* o = id != 0 ? PPtr<Object>::Dereference(id) : nullptr;
        Texture3D* t = o != nullptr && o->Is<Texture3D>() ? static_cast<Texture3D*>(o) : nullptr;
        if (t != nullptr && (t->GetDataWidth() != w || t->GetDataHeight() != h || t->GetDepth() != d))
        {
            DestroySingleObject(t);
            t = nullptr;
        }
        if (t == nullptr)
        {
            // Cleared before the checks below, so that each early exit leaves 0 rather than the id
            // of a destroyed texture, and the next call tries again.
            id = 0;
            // A size that is not 2^k cannot be stored; the computation then
            // writes nothing (ComputeCoefficients says so once).
            if (!IsPowerOfTwo(uint32_t(w)) || !IsPowerOfTwo(uint32_t(h)) || !IsPowerOfTwo(uint32_t(d)))
                continue;
            Texture3D* created = static_cast<Texture3D*>(
                Object::CreateByType(TypeOf<Texture3D>(), 0, kMemBaseObject, kCreateObjectDefault));
            if (created == nullptr)
                continue;
            created->Reset();
            if (!created->InitTexture(w, h, d, 6, false))
            {
                DestroySingleObject(created);
                continue;
            }
            created->SetName("LPPV_SHCoefficients");
            created->SetHideFlags(61);
            created->SetFilterMode(1);
            created->SetAnisoLevel(0);
            created->SetWrapMode(1);
            id = created->GetInstanceID();
        }
    }
}

// Gives the probe search a starting point: the cell last found for the first proxy renderer, or -1
// if there is none. The walk cannot be stopped early, hence the flag.
int LightProbeProxyVolume::FindStartCell()
{
    int cell = -1;
    bool found = false;
    ForEachProxyRenderer([&](Renderer& r) {
        if (!found)
        {
            cell = r.GetLastLightProbeTetIndex();
            found = true;
        }
    });
    return cell;
}

namespace
{
struct ProxyCell
{
    Vector3f position;
    int texels[3];
};

// Work for one block of cells. The pointers are borrowed from ComputeCoefficients, which keeps the
// data alive until the jobs end. Jobs share the target without a lock because no two cells write
// the same texel.
struct ProxyJob
{
    const LightProbeContext* context;
    int startCell;
    float* target;
    bool format6;
    const ProxyCell* cells;
    int count;
};

void ComputeCellsJob(void* userData, unsigned index)
{
    ProxyJob& job = static_cast<ProxyJob*>(userData)[index];
    int cell = job.startCell;
    for (int i = 0; i < job.count; ++i)
    {
        const ProxyCell& c = job.cells[i];
        LightProbeSamplingCoordinates coordinates;
        job.context->GetCoordinates(c.position, cell, coordinates);
        // The next search starts from the cell just found, a good first guess because neighbours
        // in the grid are close together in space.
        cell = coordinates.cellIndex;
        SphericalHarmonicsL2 sh;
        job.context->InterpolateSH(coordinates, sh);
        for (int ch = 0; ch < 3; ++ch)
        {
            // Reduces a channel's nine coefficients to one texel of four floats. Indices 4, 5, 7
            // and 8 are not stored, and 6 is only subtracted from 0. Both branches write the same
            // four values; only the place of the s[0] - s[6] term differs, last or first.
            const float* s = sh.sh + ch * 9;
            float* texel = job.target + size_t(c.texels[ch]) * 4;
            if (job.format6)
            {
                texel[0] = s[3];
                texel[1] = s[1];
                texel[2] = s[2];
                texel[3] = s[0] - s[6];
            }
            else
            {
                texel[0] = s[0] - s[6];
                texel[1] = s[3];
                texel[2] = s[1];
                texel[3] = s[2];
            }
        }
    }
}
} // namespace

// Fills the texture that is not current, then makes it current. On failure it returns false before
// the switch, so the current texture stays selected. EnsureTextures must have run for the present
// resolution.
bool LightProbeProxyVolume::ComputeCoefficients(const LightProbeContext& context)
{
    int next = 1 - m_CurrentTexture;
    Object* o = m_Textures[next] != 0 ? PPtr<Object>::Dereference(m_Textures[next]) : nullptr;
    Texture3D* texture = o != nullptr && o->Is<Texture3D>() ? static_cast<Texture3D*>(o) : nullptr;
    const uint32_t rx = m_ActualResolution[0], ry = m_ActualResolution[1], rz = m_ActualResolution[2];
    // The jobs write raw floats, 16 bytes per texel, so the storage must be large enough. A grid
    // of 8 x 4 x 4 needs 32 * 4 * 4 * 16 = 8192 bytes.
    if (texture == nullptr || texture->GetData() == nullptr ||
        texture->GetDataSize() < size_t(4 * rx) * ry * rz * 16)
    {
        if (!m_ReportedStorage)
        {
            LogWarningObjectF(GetInstanceID(),
                              "Light probe proxy volume resolution (%u x %u x %u) is not a power of two; its "
                              "coefficients are not computed.",
                              rx, ry, rz);
            m_ReportedStorage = true;
        }
        return false;
    }
    m_CurrentTexture = next;
    float* target = reinterpret_cast<float*>(texture->GetData());
    const int start = FindStartCell();
    const int n = int(rx * ry * rz);
    // Rounds up to blocks of 64 cells: 32768 cells make 512 jobs, while 8 cells make one job,
    // which the std::min below limits to 8.
    const int jobCount = (n + 63) / 64;
    dynamic_array<ProxyCell> cells(kMemTempAlloc);
    cells.resize_uninitialized(size_t(n));
    dynamic_array<ProxyJob> jobs(kMemTempAlloc);
    jobs.resize_uninitialized(size_t(jobCount));
    AABB box = GetTextureBox();
    Vector3f min = box.center - box.extent, size = box.extent * 2.0f;
    bool toWorld = m_BoundingBoxMode == 0 || m_BoundingBoxMode == 2;
    Matrix4x4f boxToWorld = GetBoxToWorldMatrix();
    bool format6 = GetGraphicsCaps().textureFormatSupport[6];
    int k = 0;
    for (uint32_t z = 0; z < rz; ++z)
        for (uint32_t y = 0; y < ry; ++y)
            for (uint32_t x = 0; x < rx; ++x, ++k)
            {
                // Samples at cell centres, hence the 0.5. With rx = 4, min.x = -4 and size.x = 8,
                // x = 0 gives -3 and x = 3 gives 3.
                Vector3f p(min.x + (1.0f / float(rx)) * ((float(x) + 0.5f) * size.x),
                           min.y + (1.0f / float(ry)) * ((float(y) + 0.5f) * size.y),
                           min.z + (1.0f / float(rz)) * ((float(z) + 0.5f) * size.z));
                if (toWorld)
                    p = boxToWorld.MultiplyPoint3(p);
                // A texture row is 4 * rx texels wide and holds the channels in blocks of rx side
                // by side. With rx = 4 and ry = 2, cell (1, 1, 1) gives t = 32 + 16 + 1 = 49, so
                // its channels go to texels 49, 53 and 57.
                int t = int(z * 4 * rx * ry + y * 4 * rx + x);
                cells[size_t(k)] = ProxyCell{p, {t, t + int(rx), t + 2 * int(rx)}};
            }
    for (int j = 0; j < jobCount; ++j)
        jobs[size_t(j)] = ProxyJob{&context, start, target, format6, cells.data() + j * 64, std::min(64, n - j * 64)};
    JobFence fence;
    ScheduleJobForEach(fence, &ComputeCellsJob, jobs.data(), jobCount);
    // The wait cannot be dropped: cells and jobs are local arrays, and Update uploads the texture
    // as soon as this returns true.
    SyncJobFence(fence);
    return true;
}

void LightProbeProxyVolume::UploadCoefficients()
{
    if (Texture3D* t = GetCurrentTexture())
        if (t->GetData() != nullptr)
            t->Apply(false);
}

void LightProbeProxyVolume::FillRenderData(LightProbeProxyVolumeRenderData& out) const
{
    Texture3D* t = GetCurrentTexture();
    if (t == nullptr)
    {
        out.SetDefault();
        return;
    }
    out.textureID = int32_t(t->GetTextureID());
    // Size of one texel along x in texture coordinates; 4 cells make a width of 16 and so 0.0625.
    out.inverseWidth = 1.0f / float(t->GetDataWidth());
    AABB box = GetTextureBox();
    out.boxCenter = box.center;
    out.boxExtents = box.extent;
    out.worldToVolume = GetWorldToBoxMatrix();
    // 0 says that the box is given in world space, 1 that it is in the space worldToVolume leads
    // to.
    out.local = m_BoundingBoxMode == 1 ? 0 : 1;
}

void LightProbeProxyVolume::RegisterClass()
{
    RegisterObjectClass<LightProbeProxyVolume, Behaviour>("LightProbeProxyVolume", "", 259, false, false);
}

// ---- manager ----

namespace
{
void OnProbesUpdated()
{
    if (g_Manager != nullptr)
        g_Manager->OnLightProbesUpdated();
}
} // namespace

void LightProbeProxyVolumeManager::Create()
{
    if (g_Manager != nullptr)
        return;
    g_Manager = new LightProbeProxyVolumeManager();
    GetLightProbesUpdatedCallbacks().Register(&OnProbesUpdated);
}

void LightProbeProxyVolumeManager::Destroy()
{
    if (g_Manager == nullptr)
        return;
    GetLightProbesUpdatedCallbacks().Unregister(&OnProbesUpdated);
    // The volumes live on without the manager; -1 keeps GetLightProbeProxyVolumeIndex from
    // returning positions in a list that is gone.
    for (LightProbeProxyVolume* v : g_Manager->m_Volumes)
        v->SetManagerIndex(-1);
    delete g_Manager;
    g_Manager = nullptr;
}

LightProbeProxyVolumeManager* LightProbeProxyVolumeManager::Get()
{
    return g_Manager;
}

void LightProbeProxyVolumeManager::Add(LightProbeProxyVolume& volume)
{
    if (std::find(m_Volumes.begin(), m_Volumes.end(), &volume) != m_Volumes.end())
        return;
    if (m_Volumes.size() == m_Volumes.capacity())
        m_Volumes.reserve(std::max<size_t>(m_Volumes.capacity() * 2, 4));
    // The index is set at once, but the volume's record is only written by the next Update.
    volume.SetManagerIndex(int(m_Volumes.size()));
    m_Volumes.push_back(&volume);
}

// Fills the gap with the last volume instead of shifting the rest, so the list order is not kept.
// The moved volume gets its new index in the next Update.
void LightProbeProxyVolumeManager::Remove(LightProbeProxyVolume& volume)
{
    volume.SetManagerIndex(-1);
    auto it = std::find(m_Volumes.begin(), m_Volumes.end(), &volume);
    if (it == m_Volumes.end())
        return;
    *it = m_Volumes.back();
    m_Volumes.pop_back();
}

// Only marks the volumes; the sampling itself waits for the next Update.
void LightProbeProxyVolumeManager::OnLightProbesUpdated()
{
    for (LightProbeProxyVolume* v : m_Volumes)
        if (v->GetRefreshMode() == 0)
            v->SetDirty();
}

void LightProbeProxyVolumeManager::Update()
{
    if (m_Volumes.empty())
        return;
    m_RenderData.clear();
    // When this is false, bounds and records are still updated but dirty flags stay set, so the
    // pending sampling happens once probes are available.
    m_Enabled = HasLightProbes() && IsLightProbeProxyVolumeSupported();
    LightProbeContext context;
    if (m_Enabled)
        context.Init();
    for (size_t i = 0; i < m_Volumes.size(); ++i)
    {
        LightProbeProxyVolume& v = *m_Volumes[i];
        // Records are appended in the same order, so one index serves both the volume and its
        // record.
        v.SetManagerIndex(int(i));
        v.UpdateBounds();
        v.UpdateResolution();
        if (m_Enabled && (v.GetRefreshMode() == 1 || v.IsDirty()))
        {
            v.EnsureTextures();
            if (v.ComputeCoefficients(context))
                v.UploadCoefficients();
            // Cleared even if nothing was computed, so outside refresh mode 1 a volume without
            // storage is not tried again until something marks it dirty.
            v.ClearDirty();
        }
        LightProbeProxyVolumeRenderData record;
        v.FillRenderData(record);
        m_RenderData.push_back(record);
    }
}

bool IsLightProbeProxyVolumeSupported()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    return caps.has3DTextures && (caps.textureFormatSupport[6] || caps.textureFormatSupport[20]) &&
           caps.graphicsShaderLevel >= 40;
}

bool HasLightProbes()
{
    LightProbes* probes = GetActiveLightProbes();
    return probes != nullptr && probes->GetData().GetProbeCount() > 0;
}

// A nonzero override replaces the own object completely: if it does not resolve to a game object,
// the result is -1 with no fallback. A volume that is not listed gives -1 too.
int GetLightProbeProxyVolumeIndex(GameObject* own, int32_t overrideGameObjectID)
{
    GameObject* go = own;
    if (overrideGameObjectID != 0)
    {
        Object* o = PPtr<Object>::Dereference(overrideGameObjectID);
        go = o != nullptr && o->Is<GameObject>() ? static_cast<GameObject*>(o) : nullptr;
    }
    if (go == nullptr)
        return -1;
    LightProbeProxyVolume* v = go->QueryComponent<LightProbeProxyVolume>();
    return v != nullptr ? v->GetManagerIndex() : -1;
}

// Writes one record into the built-in shader values. Each property is looked up by name and
// skipped if it is not found, so index is valid only inside its own branch.
void SetLightProbeProxyVolumeShaderProperties(const LightProbeProxyVolumeRenderData& record, bool enabled,
                                              BuiltinShaderValues& values)
{
    int index = -1;
    if (FindBuiltinTextureParam("zazav_ProbeVolumeSH", index))
    {
        BuiltinTextureSlot& slot = values.textures[index];
        slot.values[2] = uint32_t(kTexDim3D);
        slot.values[4] = kBuiltinTextureNameTag | uint32_t(index);
        AssignTextureBinding(slot, TextureID(record.textureID), kTexDim3D, "zazav_ProbeVolumeSH");
    }
    const Vector3f& c = record.boxCenter;
    const Vector3f& e = record.boxExtents;
    if (FindBuiltinVectorParam("zazav_ProbeVolumeMin", index))
        values.vectors[index] = Vector4f(c.x - e.x, c.y - e.y, c.z - e.z, 0.0f);
    // Extents are half sizes, so 0.5 / e is one over the full size: extent 2 gives 0.25. The ones
    // remain for a box of almost no size, where the division could be by zero.
    Vector4f sizeInv(1.0f, 1.0f, 1.0f, 0.0f);
    if (enabled && SqrMagnitude(e) > 1e-10f)
        sizeInv = Vector4f(0.5f / e.x, 0.5f / e.y, 0.5f / e.z, 0.0f);
    if (FindBuiltinVectorParam("zazav_ProbeVolumeSizeInv", index))
        values.vectors[index] = sizeInv;
    if (FindBuiltinMatrixParam("zazav_ProbeVolumeWorldToObject", index))
        values.matrices[index] = record.worldToVolume;
    if (FindBuiltinVectorParam("zazav_ProbeVolumeParams", index))
        values.vectors[index] = Vector4f(enabled ? 1.0f : 0.0f, float(record.local), record.inverseWidth, 0.0f);
}
