/*
 * Keeps a mesh's geometry blocks, derived caches and listeners in step while the mesh is edited,
 * loaded, uploaded and destroyed. UnshareMeshData and UnshareRenderingData replace a block that
 * others also hold with a private copy before it is changed. Edits gather as bits in m_ChangeFlags
 * until UploadAndReleaseCpuData converts the formats, uploads what is dirty and may drop the CPU
 * copy. Linked users hear of changes through SetChannelsDirty and the bounds methods.
 * CleanupOnDestroy leaves both block pointers null, so work on the geometry has to come before it.
 */
#include "Runtime/Meshes/Mesh.h"

// Sections: shared blocks and capabilities; construction, registration and
// lifetime; sharing; notifications and bounds; vertex layout and colour
// order; whole-mesh operations; collision cache.

#include <algorithm>
#include <cstring>
#include <limits>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Geometry/TriangleStrip.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Meshes/StripBuilder.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Utilities/HandlePool.h"

namespace
{
// Process-wide and read anew at each conversion, so a changed capability reaches a mesh at its
// next UploadAndReleaseCpuData, not at once.
MeshDeviceCaps g_MeshDeviceCaps;
// All null at first; each use tests its own pointer, so a partly filled set of hooks works too.
MeshPhysicsHooks g_PhysicsHooks;

HandlePool& RenderIDPool()
{
    // Built on first use, which avoids depending on the order of static construction across the
    // program.
    static HandlePool pool(kMemRenderer);
    return pool;
}
} // namespace

MeshDeviceCaps& GetMeshDeviceCaps()
{
    return g_MeshDeviceCaps;
}

void SetMeshPhysicsHooks(const MeshPhysicsHooks& hooks)
{
    // Replaces the whole set, null entries included. Forms cooked through the former hooks are
    // later released through the new ones.
    g_PhysicsHooks = hooks;
}

void* CreateBakedPhysicsMesh(int kind, const uint8_t* bytes, uint32_t length)
{
    return g_PhysicsHooks.CreateMeshFromBakedData != nullptr ? g_PhysicsHooks.CreateMeshFromBakedData(kind, bytes, length)
                                                        : nullptr;
}

// The label reaches the bind pose and skin arrays only; the index and submesh arrays keep the
// labels of their member initialisers.
SharedMeshData::SharedMeshData(MemLabelIdentifier label)
    : m_BindPose(label), m_Skin(label), m_Skin2(label), m_Skin1(label)
{
}

// The base is default-constructed rather than copied, so the new block starts its own reference
// count instead of taking over the holders of the other.
SharedMeshData::SharedMeshData(const SharedMeshData& other)
    : ThreadSharedObject(), m_BindPose(other.m_BindPose.get_memory_label()), m_Skin(other.m_Skin.get_memory_label()),
      m_Skin2(other.m_Skin2.get_memory_label()), m_Skin1(other.m_Skin1.get_memory_label())
{
    m_VertexData.CopyFrom(other.m_VertexData, 0xFF);
    m_IndexBuffer.assign(other.m_IndexBuffer.begin(), other.m_IndexBuffer.end());
    m_SubMeshes.assign(other.m_SubMeshes.begin(), other.m_SubMeshes.end());
    m_BindPose.assign(other.m_BindPose.begin(), other.m_BindPose.end());
    m_Skin.assign(other.m_Skin.begin(), other.m_Skin.end());
    m_Skin2.assign(other.m_Skin2.begin(), other.m_Skin2.end());
    m_Skin1.assign(other.m_Skin1.begin(), other.m_Skin1.end());
}

void BlendShapeData::Clear()
{
    vertices.clear();
    shapes.clear();
    channels.clear();
    fullWeights.clear();
}

void MeshUserNode::Unlink()
{
    // A null prev marks a node that is in no list, which makes a repeated call harmless. Both
    // pointers are nulled at the end to keep that mark true.
    if (prev == nullptr)
        return;
    prev->next = next;
    next->prev = prev;
    prev = next = nullptr;
}

// ---- construction, registration and lifetime ----

Mesh::Mesh(MemLabelIdentifier label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_BoneNameHashes(label), m_BoneBounds(label)
{
    m_SharedData = NewWithLabel<SharedMeshData>(kMemVertexData, label);
    // A mesh starts with one empty submesh, and Clear restores the same state.
    m_SharedData->m_SubMeshes.push_back(SubMesh());
    m_RenderingData = NewWithLabel<SharedMeshRenderingData>(kMemVertexData);
    // An empty list is the sentinel pointing at itself, so linking and walking need no null tests.
    // The nodes store this member's address, so the mesh must stay where it is in memory.
    m_ObjectUsers.prev = m_ObjectUsers.next = &m_ObjectUsers;
}

Mesh::~Mesh()
{
    m_CollisionCache.Release();
    // Cleanup already let go of the blocks; a mesh that never ran it (a
    // failed creation) still owns them.
    if (m_SharedData != nullptr)
        m_SharedData->Release(kMemVertexData);
    if (m_RenderingData != nullptr)
        m_RenderingData->Release(kMemVertexData);
}

void Mesh::RegisterClass()
{
    RegisterObjectClass<Mesh, NamedObject>("Mesh", "", 43, false);
}

void RegisterMeshModuleClasses()
{
    Mesh::RegisterClass();
    InitializeMeshVertexFormatManager();
    InstallMeshStripBuilder();
}

void Mesh::CleanupOnDestroy()
{
    // Sent first, while the geometry blocks still exist, so that receivers can still query the
    // mesh.
    NotifyObjectUsers(kOnDidModifyMeshDelete);
    // Each Unlink moves the sentinel's next pointer on, which ends the loop. The owners' nodes are
    // left unlinked, so their own later Unlink does nothing.
    while (m_ObjectUsers.next != &m_ObjectUsers)
        m_ObjectUsers.next->Unlink();
    std::vector<AssetUser*> users;
    // The list is detached before the calls: a user that answers with RemoveAssetUser then edits
    // the empty member, not the vector being walked.
    users.swap(m_AssetUsers);
    for (AssetUser* user : users)
        user->AssetDeleted();
    m_CollisionCache.Release();
    // Has to precede the release of m_RenderingData, which it dereferences.
    UnloadFromGfxDevice();
    m_SharedData->Release(kMemVertexData);
    // Null tells the destructor that this reference has already been given up.
    m_SharedData = nullptr;
    m_RenderingData->Release(kMemVertexData);
    m_RenderingData = nullptr;
    if (m_RenderID != 0)
    {
        RenderIDPool().FreeIndex(m_RenderID);
        m_RenderID = 0;
    }
}

void Mesh::Reset()
{
    NamedObject::Reset();
    Clear(false);
    m_LocalAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    m_MeshCompression = 0;
    m_IsReadable = true;
    m_KeepVertices = false;
    m_KeepIndices = false;
    m_MeshUsageFlags = 0;
    m_BoneNameHashes.clear();
    m_RootBoneNameHash = 0;
    // Clear leaves the bind poses alone, so they are emptied here. It has also made the block
    // private, so other holders keep theirs.
    m_SharedData->m_BindPose.clear();
}

int64_t Mesh::MemorySize() const
{
    // Counts the block in full even when others share it. Blend shapes, submeshes and the m_Skin2
    // and m_Skin1 arrays are not included.
    const SharedMeshData& d = *m_SharedData;
    return int64_t(sizeof(Mesh)) + d.m_VertexData.GetDataSize() + int64_t(d.m_IndexBuffer.size()) +
           int64_t(d.m_Skin.size() * sizeof(BoneInfluence)) + int64_t(d.m_BindPose.size() * sizeof(Matrix4x4f));
}

void Mesh::AfterLoad(int mode)
{
    UploadAndReleaseCpuData(!m_IsReadable);
    // Zero means that no id is held; a mesh loaded again keeps the id it has.
    if (m_RenderID == 0)
        m_RenderID = RenderIDPool().AllocateIndex();
}

void Mesh::AfterReadThreaded()
{
    m_CollisionCache.CookOnLoad(*this, m_MeshUsageFlags);
}

void Mesh::UploadAndReleaseCpuData(bool release)
{
    // Works one way only: passing false does not make an unreadable mesh readable again.
    if (release)
        m_IsReadable = false;
    ClearSkinCaches();
    // Comes before the upload, so that the device is given formats and a stream layout it
    // supports.
    ConvertUnsupportedFormats();
    if ((m_ChangeFlags & (kMeshVerticesDirty | kMeshIndicesDirty)) != 0)
        UploadToGfxDevice();
    // The CPU data stays while the mesh is readable, and also for a skinned mesh whatever its
    // readable flag says.
    if (m_IsReadable || !m_SharedData->m_Skin.empty())
        return;
    // Render nodes or jobs may still hold the block; freeing inside a private copy leaves their
    // data intact.
    UnshareMeshData();
    if (!m_KeepVertices)
        m_SharedData->m_VertexData.FreeData();
    if (!m_KeepIndices)
    {
        // The swap passes the storage to the local array, which gives it back at the end of the
        // scope.
        dynamic_array<uint8_t> empty(kMemVertexData);
        m_SharedData->m_IndexBuffer.swap(empty);
    }
}

// ---- sharing ----

void Mesh::UnshareMeshData()
{
    // A count of one means this mesh is the sole holder, so it may write in place. Otherwise the
    // block is replaced, so pointers and references into it taken before the call must be fetched
    // again.
    if (m_SharedData->GetRefCount() == 1)
        return;
    SharedMeshData* copy = NewWithLabel<SharedMeshData>(kMemVertexData, *m_SharedData);
    m_SharedData->Release(kMemVertexData);
    m_SharedData = copy;
}

void Mesh::UnshareRenderingData()
{
    if (m_RenderingData->GetRefCount() == 1)
        return;
    // Made empty and filled field by field, so the copy has a reference count of its own.
    SharedMeshRenderingData* copy = NewWithLabel<SharedMeshRenderingData>(kMemVertexData);
    copy->indexBuffer = m_RenderingData->indexBuffer;
    for (int i = 0; i < 4; ++i)
        copy->streams[i] = m_RenderingData->streams[i];
    copy->format = m_RenderingData->format;
    m_RenderingData->Release(kMemVertexData);
    m_RenderingData = copy;
}

SharedMeshData* Mesh::AcquireSharedMeshData() const
{
    // The caller owes one Release with kMemVertexData. Until then the count is above one, which
    // makes UnshareMeshData copy before a write.
    m_SharedData->AddRef();
    return m_SharedData;
}

SharedMeshRenderingData* Mesh::AcquireRenderingData() const
{
    m_RenderingData->AddRef();
    return m_RenderingData;
}

// ---- notifications and bounds ----

void Mesh::AddObjectUser(MeshUserNode& node)
{
    // A node already linked, here or in another mesh, is moved rather than linked twice. It goes
    // to the tail, so messages arrive in the order of adding.
    node.Unlink();
    node.prev = m_ObjectUsers.prev;
    node.next = &m_ObjectUsers;
    m_ObjectUsers.prev->next = &node;
    m_ObjectUsers.prev = &node;
}

void Mesh::AddAssetUser(AssetUser* user)
{
    // Duplicates are not filtered: a user added twice is called twice, and RemoveAssetUser erases
    // both entries.
    m_AssetUsers.push_back(user);
}

void Mesh::RemoveAssetUser(AssetUser* user)
{
    m_AssetUsers.erase(std::remove(m_AssetUsers.begin(), m_AssetUsers.end(), user), m_AssetUsers.end());
}

void Mesh::NotifyObjectUsers(const MessageRecord& message)
{
    MessageData data;
    for (MeshUserNode* node = m_ObjectUsers.next; node != &m_ObjectUsers;)
    {
        // Read before sending, because a receiver may unlink its own node, which nulls node->next.
        MeshUserNode* next = node->next;
        if (node->owner != nullptr)
            SendMessageToComponent(node->owner, message, data);
        node = next;
    }
}

void Mesh::SetChannelsDirty(uint32_t channelMask, bool indicesChanged)
{
    if (channelMask != 0)
        m_ChangeFlags |= kMeshVerticesDirty;
    if (indicesChanged)
        m_ChangeFlags |= kMeshIndicesDirty;
    // Cooked collision forms and bone bounds depend on positions and indices. A change of colours
    // alone, for example, sets the vertex bit but keeps both.
    if ((channelMask & (1u << kShaderChannelVertex)) != 0 || indicesChanged)
    {
        // Only sets a mark; the cooked forms stay in use until the cache is released.
        m_CollisionCache.MarkStale();
        m_BoneBounds.clear();
        m_BoneBounds.FreeData();
    }
    // Sent on every call, even with an empty mask and unchanged indices.
    NotifyObjectUsers(kOnDidModifyMesh);
}

void Mesh::RecalculateBounds()
{
    // The boxes are stored before anyone is told, so listeners read the new values.
    ComputeBounds();
    NotifyObjectUsers(kOnDidModifyMeshBounds);
    // Walks the member vector directly, so AssetBoundsChanged must not add or remove asset users.
    for (AssetUser* user : m_AssetUsers)
        user->AssetBoundsChanged();
}

void Mesh::RecalculateSubMeshBounds(int index)
{
    // Updates this submesh's box alone; m_LocalAABB is not widened or shrunk to match.
    ComputeSubMeshBounds(index);
    NotifyObjectUsers(kOnDidModifyMeshBounds);
    for (AssetUser* user : m_AssetUsers)
        user->AssetBoundsChanged();
}

void Mesh::SetBounds(const AABB& bounds)
{
    // The submesh boxes keep their values, so they need not agree with the box given here.
    m_LocalAABB = bounds;
    NotifyObjectUsers(kOnDidModifyMeshBounds);
    for (AssetUser* user : m_AssetUsers)
        user->AssetBoundsChanged();
}

namespace
{
inline Vector3f ReadVector3(const uint8_t* p)
{
    Vector3f v;
    // Copied bytewise because a channel at an arbitrary offset and stride need not be aligned for
    // a Vector3f.
    std::memcpy(&v, p, 12);
    return v;
}
} // namespace

void Mesh::ComputeBounds()
{
    // The submesh boxes computed at the end are written into the shared block, so it must be
    // private. The reference below is taken afterwards for the same reason.
    UnshareMeshData();
    const VertexData& vd = m_SharedData->m_VertexData;
    const uint32_t n = vd.GetVertexCount();
    uint32_t stride = 0;
    const uint8_t* positions = GetChannelRange(kShaderChannelVertex, kChannelFormatFloat, 3, stride);
    MinMaxAABB box;
    if (positions != nullptr)
    {
        for (uint32_t v = 0; v < n; ++v)
            box.Encapsulate(ReadVector3(positions + size_t(v) * stride));
        // Adds where each shape vertex lands at full weight, taken alone: a base x of 1 with a
        // delta of 2 adds x = 3. Entries whose index lies beyond the vertices are skipped.
        for (const BlendShapeVertex& bv : m_Shapes.vertices)
            if (bv.index < n)
                box.Encapsulate(ReadVector3(positions + size_t(bv.index) * stride) + bv.vertex);
    }
    // Without vertices or float positions the box was never filled, so a zero box is stored.
    // Otherwise min and max become centre and half size: 1 and 5 give 3 and 2.
    if (n == 0 || positions == nullptr)
        m_LocalAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    else
        m_LocalAABB = AABB((box.min + box.max) * 0.5f, (box.max - box.min) * 0.5f);
    for (int i = 0; i < GetSubMeshCount(); ++i)
        ComputeSubMeshBounds(i);
}

void Mesh::ComputeSubMeshBounds(int index)
{
    SubMesh& sm = m_SharedData->m_SubMeshes[size_t(index)];
    const uint16_t* indices = GetSubMeshIndices(index);
    uint32_t stride = 0;
    const uint8_t* positions = GetChannelRange(kShaderChannelVertex, kChannelFormatFloat, 3, stride);
    const uint32_t n = GetVertexCount();
    if (sm.indexCount == 0 || indices == nullptr || positions == nullptr)
    {
        sm.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        return;
    }
    MinMaxAABB box;
    // Limits the read to the 16-bit indices left in the buffer: with 24 bytes and firstByte 12,
    // six remain, so an indexCount of 9 reads six.
    const size_t available = (m_SharedData->m_IndexBuffer.size() - sm.firstByte) / 2;
    const size_t count = std::min<size_t>(sm.indexCount, available);
    for (size_t i = 0; i < count; ++i)
        if (indices[i] < n)
            box.Encapsulate(ReadVector3(positions + size_t(indices[i]) * stride));
    // When every index was out of range nothing was added, and the invalid box is replaced by a
    // zero one.
    sm.localAABB = box.IsValid() ? AABB((box.min + box.max) * 0.5f, (box.max - box.min) * 0.5f)
                                 : AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

// ---- vertex layout and colour order ----

void Mesh::GetStreamLayout(VertexStreamMasks out) const
{
    // Skin weights or blend shape channels force the fixed skinned split, whatever streams the
    // vertices use now.
    if (!m_SharedData->m_Skin.empty() || !m_Shapes.channels.empty())
    {
        std::memcpy(out, kSkinnedStreamMasks, sizeof(VertexStreamMasks));
        return;
    }
    const VertexData& vd = m_SharedData->m_VertexData;
    uint32_t others = 0;
    for (int s = 1; s < kMaxVertexStreams; ++s)
    {
        out[s] = vd.GetStream(s).channelMask;
        others |= out[s];
    }
    // Stream 0 takes every channel no other stream claims, absent ones included, so a channel
    // added later lands there. With 0x04 in stream 1 and the rest empty it gets 0xFB.
    out[0] = 0xFFu & ~others;
}

void Mesh::ResizeVertices(uint32_t count, uint32_t wanted, uint32_t recreate, const VertexChannelFormats formats,
                          const VertexStreamMasks streams)
{
    const VertexData& vd = m_SharedData->m_VertexData;
    const uint32_t current = vd.GetChannelMask();
    // A channel in recreate is rebuilt even if present, which is how its format changes. With
    // current 0b0011, wanted 0b0110 and recreate 0, add is 0b0100 and remove is 0b0001.
    const uint32_t add = (wanted & ~current) | recreate;
    const uint32_t remove = current & ~wanted;
    // Leaves before unsharing, so a call that changes nothing costs no copy and sets no dirty bit.
    if (vd.GetVertexCount() == count && add == 0 && remove == 0)
        return;
    UnshareMeshData();
    // Device order applies to UNorm8 colours only, so the bit is cleared before the colours are
    // rebuilt in another format.
    if ((current & (1u << kShaderChannelColor)) != 0 && (add & (1u << kShaderChannelColor)) != 0 &&
        formats[kShaderChannelColor].format != kChannelFormatUNorm8)
        RestoreColorOrder(true);
    m_SharedData->m_VertexData.Resize(count, add, remove, streams, formats);
    // A skinned mesh keeps one influence per vertex; added vertices start with zero weights on
    // bone 0.
    if (!m_SharedData->m_Skin.empty())
        m_SharedData->m_Skin.resize_initialized(count, BoneInfluence());
    m_ChangeFlags |= kMeshVerticesDirty;
}

void Mesh::ResizeVerticesDefault(uint32_t count, uint32_t wanted)
{
    VertexStreamMasks streams;
    GetStreamLayout(streams);
    ResizeVertices(count, wanted, 0, kDefaultChannelFormats, streams);
}

void Mesh::AddChannel(int channel)
{
    VertexStreamMasks streams;
    GetStreamLayout(streams);
    VertexData& vd = m_SharedData->m_VertexData;
    // Leaves m_ChangeFlags alone and sends no message, so reporting the change through
    // SetChannelsDirty is up to the caller.
    vd.Resize(vd.GetVertexCount(), 1u << channel, 0, streams, kDefaultChannelFormats);
}

void Mesh::AddChannelWithFormat(int channel, int format, int dimension)
{
    VertexStreamMasks streams;
    GetStreamLayout(streams);
    VertexChannelFormats formats = {};
    formats[channel].format = uint8_t(format);
    formats[channel].dimension = uint8_t(dimension);
    VertexData& vd = m_SharedData->m_VertexData;
    vd.Resize(vd.GetVertexCount(), 1u << channel, 0, streams, formats);
}

void Mesh::RemoveChannel(int channel)
{
    VertexStreamMasks streams;
    GetStreamLayout(streams);
    VertexData& vd = m_SharedData->m_VertexData;
    vd.Resize(vd.GetVertexCount(), 0, 1u << channel, streams, kDefaultChannelFormats);
}

void Mesh::ConvertUnsupportedFormats()
{
    const VertexData& vd = m_SharedData->m_VertexData;
    VertexChannelFormats formats;
    vd.GetChannelFormats(formats);
    const MeshDeviceCaps& caps = GetMeshDeviceCaps();
    // Collects the channels to rebuild; Resize later receives them as its add mask, though they
    // already exist.
    uint32_t marked = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (!vd.HasChannel(c))
            continue;
        if ((formats[c].format == kChannelFormatSNorm8 && !caps.hasByteVertexChannels) ||
            (formats[c].format == kChannelFormatFloat16 && !caps.hasHalfVertexChannels))
        {
            formats[c].format = kChannelFormatFloat;
            marked |= 1u << c;
        }
    }
    // Follows the loop because widening can create the case: on a device without byte channels, a
    // four-component SNorm8 normal first becomes four floats and is then cut to three.
    if (vd.HasChannel(kShaderChannelNormal) && formats[kShaderChannelNormal].format == kChannelFormatFloat &&
        formats[kShaderChannelNormal].dimension != 3)
    {
        formats[kShaderChannelNormal].dimension = 3;
        marked |= 1u << kShaderChannelNormal;
    }
    VertexStreamMasks streams;
    GetStreamLayout(streams);
    VertexStreamMasks current;
    vd.GetStreamMasks(current);
    // A wrong stream layout is reason enough to rebuild, such as for a mesh that gained skin
    // weights after its vertices were laid out.
    if (marked != 0 || std::memcmp(streams, current, sizeof(streams)) != 0)
    {
        UnshareMeshData();
        m_SharedData->m_VertexData.Resize(vd.GetVertexCount(), marked, 0, streams, formats);
    }
    // Comes last, since it judges the colour format the rebuild has left.
    SyncColorOrder(true);
}

void Mesh::RestoreColorOrder(bool convert)
{
    // Both orders have the same bytes on this platform: only the bit moves.
    (void)convert;
    m_ChangeFlags &= uint8_t(~kMeshColorsInDeviceOrder);
}

void Mesh::SyncColorOrder(bool convert)
{
    (void)convert;
    const VertexData& vd = m_SharedData->m_VertexData;
    // Without UNorm8 colours there is no order to record, so the bit must not linger from an
    // earlier format.
    if (!vd.HasChannel(kShaderChannelColor) || vd.GetChannel(kShaderChannelColor).format != kChannelFormatUNorm8)
    {
        m_ChangeFlags &= uint8_t(~kMeshColorsInDeviceOrder);
        return;
    }
    const bool wanted = GetMeshDeviceCaps().colorsInDeviceOrder;
    if (((m_ChangeFlags & kMeshColorsInDeviceOrder) != 0) == wanted)
        return;
    if (wanted)
        m_ChangeFlags |= kMeshColorsInDeviceOrder;
    else
        m_ChangeFlags &= uint8_t(~kMeshColorsInDeviceOrder);
}

uint8_t* Mesh::GetChannelRange(int channel, int format, int minimumDimension, uint32_t& stride) const
{
    const VertexData& vd = m_SharedData->m_VertexData;
    stride = 0;
    if (!vd.HasChannel(channel))
        return nullptr;
    const ChannelInfo& info = vd.GetChannel(channel);
    // The dimension is a minimum: a request for three floats accepts a channel of four, and the
    // stride steps over the extra one.
    if (info.format != format || info.dimension < minimumDimension)
        return nullptr;
    stride = vd.GetChannelStride(channel);
    // Points into a block that others may share, so a caller that wants to write has to unshare
    // first.
    return vd.GetChannelPointer(channel);
}

void Mesh::SwapIndexBytes()
{
    dynamic_array<uint8_t>& ib = m_SharedData->m_IndexBuffer;
    // Swaps the two bytes of each 16-bit index, 0x12 0x34 becoming 0x34 0x12; a second call undoes
    // it. An odd last byte is left as it is.
    for (size_t i = 0; i + 1 < ib.size(); i += 2)
        std::swap(ib[i], ib[i + 1]);
}

// ---- whole-mesh operations ----

void Mesh::Clear(bool keepVertexLayout)
{
    UnshareMeshData();
    SharedMeshData& d = *m_SharedData;
    // Saved now because the vertex data may lose its channels below, while SetChannelsDirty at the
    // end still has to report them.
    const uint32_t oldMask = d.m_VertexData.GetChannelMask();
    d.m_SubMeshes.clear();
    d.m_SubMeshes.push_back(SubMesh());
    m_Shapes.Clear();
    d.m_IndexBuffer.clear();
    if (d.m_VertexData.GetVertexCount() != 0)
    {
        if (keepVertexLayout)
        {
            VertexStreamMasks streams;
            // Runs before the skin is cleared, so a skinned mesh keeps the skinned stream split;
            // the blend shapes are already gone and no longer count.
            GetStreamLayout(streams);
            // Asking for the old mask with zero vertices adds and removes no channel, which
            // preserves the layout.
            ResizeVertices(0, oldMask, 0, kDefaultChannelFormats, streams);
        }
        else
        {
            VertexData empty;
            // The old vertex data moves into the local and is freed with it.
            d.m_VertexData.Swap(empty);
            m_ChangeFlags |= kMeshVerticesDirty;
        }
    }
    if (!d.m_Skin.empty())
    {
        d.m_Skin.clear();
        d.m_Skin.FreeData();
    }
    m_ChangeFlags &= uint8_t(~kMeshColorsInDeviceOrder);
    ClearSkinCaches();
    // Listeners are told last, when they can only see the fully emptied mesh.
    SetChannelsDirty(oldMask, true);
}

void Mesh::ClearSkinCaches()
{
    // Returns the bone caches to the state of a new mesh, with the highest index at its initial
    // -1. The weights in m_Skin stay.
    m_BoneBounds.clear();
    m_BoneBounds.FreeData();
    m_SharedData->m_Skin2.clear();
    m_SharedData->m_Skin2.FreeData();
    m_SharedData->m_Skin1.clear();
    m_SharedData->m_Skin1.FreeData();
    m_HighestBoneIndex = -1;
    DeleteSkinBuffers();
}

void Mesh::DeleteSkinBuffers()
{
    GfxDevice* device = GetGfxDeviceUnchecked();
    for (GfxBuffer*& buffer : m_SkinBuffers)
    {
        // The device can be gone by now; the pointers are nulled even then, so a repeated call
        // deletes nothing twice.
        if (buffer != nullptr && device != nullptr)
            device->DeleteBuffer(buffer);
        buffer = nullptr;
    }
}

void Mesh::UnloadFromGfxDevice()
{
    UnshareRenderingData();
    GfxDevice* device = GetGfxDeviceUnchecked();
    if (device != nullptr)
        m_RenderingData->ReleaseBuffers(*device);
    else
        m_RenderingData->format = nullptr;
    DeleteSkinBuffers();
    // Marks both parts dirty so that the next UploadAndReleaseCpuData uploads them again.
    m_ChangeFlags |= kMeshVerticesDirty | kMeshIndicesDirty;
}

// ---- collision cache ----

void MeshCollisionData::Release()
{
    if (triangleMesh != nullptr && g_PhysicsHooks.ReleaseTriangleMesh != nullptr)
        g_PhysicsHooks.ReleaseTriangleMesh(triangleMesh);
    if (convexMesh != nullptr && g_PhysicsHooks.ReleaseConvexMesh != nullptr)
        g_PhysicsHooks.ReleaseConvexMesh(convexMesh);
    triangleMesh = convexMesh = nullptr;
    // With nothing cooked left, nothing can be out of date; the next getter call cooks from the
    // current mesh.
    stale = false;
}

void* MeshCollisionData::GetTriangleMesh(Mesh& mesh)
{
    // An existing form is returned even when it is stale, so a fresh cook needs Release first. The
    // 0 asks for the triangle form.
    if (triangleMesh == nullptr && g_PhysicsHooks.CookMesh != nullptr)
        triangleMesh = g_PhysicsHooks.CookMesh(mesh, 0);
    return triangleMesh;
}

void* MeshCollisionData::GetConvexMesh(Mesh& mesh)
{
    if (convexMesh == nullptr && g_PhysicsHooks.CookMesh != nullptr)
        convexMesh = g_PhysicsHooks.CookMesh(mesh, 1);
    return convexMesh;
}

void MeshCollisionData::CookOnLoad(Mesh& mesh, int cookingFlags)
{
    // The flags are bits, so 6 (4 and 2) cooks both forms. The results stay in the cache for the
    // getters, which is why the return values are dropped here.
    if ((cookingFlags & kMeshCookTriangleOnLoad) != 0)
        GetTriangleMesh(mesh);
    if ((cookingFlags & kMeshCookConvexOnLoad) != 0)
        GetConvexMesh(mesh);
}

void* Mesh::GetCookedConvexMesh()
{
    return m_CollisionCache.GetConvexMesh(*this);
}

void* Mesh::GetCookedTriangleMesh()
{
    return m_CollisionCache.GetTriangleMesh(*this);
}
