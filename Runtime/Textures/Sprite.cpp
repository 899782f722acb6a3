/*
 * Implements sprites: a mesh with texture coordinates, the rectangles used for sliced drawing, and
 * outlines for physics shapes. The mesh is a reference-counted block that may be shared, so code
 * that changes it first asks the render data for a private copy. Loading reads the fields, checks
 * the indices against the vertices, and then recomputes the texture coordinates once the object is
 * complete. Physics shapes come either from the edges of the mesh or from tracing the alpha of the
 * texture. Users of a sprite hang on an intrusive list and are told when it is destroyed.
 */
#include "Runtime/Textures/Sprite.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/Geometry/SpriteOutlineGenerator.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/RemapReferencesTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Textures/Texture2D.h"

// Sections: shared mesh; render data; users; sprite; outlines.

// ---- shared mesh ----

SharedSpriteRenderData* SharedSpriteRenderData::Create()
{
    // The block comes from the labelled allocator, so the object is built in place and is given up
    // through Release rather than delete.
    void* block = AllocateWithLabel(sizeof(SharedSpriteRenderData), kMemSprites, 16, "", __LINE__);
    return new (block) SharedSpriteRenderData();
}

// Copies the contents but not the reference count: the copy belongs to whoever asked for it.
SharedSpriteRenderData* SharedSpriteRenderData::Clone() const
{
    SharedSpriteRenderData* copy = Create();
    copy->vertices.assign(vertices.begin(), vertices.end());
    copy->indices.assign(indices.begin(), indices.end());
    copy->runtimeState = runtimeState;
    return copy;
}

// ---- render data ----

SpriteRenderData::SpriteRenderData() : m_Shared(SharedSpriteRenderData::Create()) {}

SpriteRenderData::~SpriteRenderData()
{
    m_Shared->Release();
}

// Copy on write: with one reference the mesh is returned as it is, otherwise this object moves to
// a clone. Call it before changing vertices or indices, and do not keep an older mesh pointer
// across the call.
SharedSpriteRenderData& SpriteRenderData::MakeUnique()
{
    if (m_Shared->GetRefCount() != 1)
    {
        SharedSpriteRenderData* copy = m_Shared->Clone();
        // Released only after cloning, because the clone reads from the old mesh.
        m_Shared->Release();
        m_Shared = copy;
    }
    return *m_Shared;
}

namespace
{
Texture2D* ResolveTexture(const PPtr<Texture2D>& p)
{
    // Resolved on each call, so callers must expect null when the texture is absent or the id
    // names another type.
    Object* o = PPtr<Texture2D>::Dereference(p.GetInstanceID());
    return o != nullptr && o->Is<Texture2D>() ? static_cast<Texture2D*>(o) : nullptr;
}
} // namespace

Texture2D* SpriteRenderData::GetTexture() const
{
    return ResolveTexture(texture);
}

Texture2D* SpriteRenderData::GetAlphaTexture() const
{
    return ResolveTexture(alphaTexture);
}

// The order of the calls defines the stored layout, so moving one changes how existing data is
// read.
template <class TransferFunction>
void SpriteRenderData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(texture, "texture");
    transfer.Transfer(alphaTexture, "alphaTexture");
    // Readers take a private mesh before replacing it; render jobs keep
    // the one they hold.
    SharedSpriteRenderData& shared = transfer.IsReading() ? MakeUnique() : *m_Shared;
    transfer.Transfer(shared.vertices, "vertices");
    transfer.Transfer(shared.indices, "indices");
    // Indices are 16 bits wide, so an odd count, such as 3 indices in 6 bytes, would leave the
    // next fields unaligned.
    transfer.Align();
    transfer.Transfer(textureRect, "textureRect");
    transfer.Transfer(textureRectOffset, "textureRectOffset");
    transfer.Transfer(settingsRaw, "settingsRaw");
    transfer.Transfer(uvTransform, "uvTransform");
}

// Derives texture coordinates from vertex positions through uvTransform, which holds scale x,
// offset x, scale y and offset y in that order.
void SpriteRenderData::RefreshUVs(bool force, const Vector2f& pivot, const SpriteRect& rect)
{
    if (!uvDirty && !force)
        return;
    Texture2D* tex = GetTexture();
    // Returns with uvDirty still set, so a later call tries again once the texture resolves.
    if (tex == nullptr)
        return;
    const float W = float(tex->GetDataWidth()), H = float(tex->GetDataHeight());
    // Holders of the previous mesh keep their coordinates; only this object's copy is rewritten.
    SharedSpriteRenderData& shared = MakeUnique();
    const float sx = uvTransform.x, ox = uvTransform.y, sy = uvTransform.z, oy = uvTransform.w;
    // L and M are the right and upper edges of the packed rectangle in texture pixels, from which
    // the flips find their mirror axis.
    const float L = textureRectOffset.x + textureRect.width + ox - rect.width * pivot.x;
    const float M = textureRectOffset.y + textureRect.height + oy - rect.height * pivot.y;
    const int rotation = GetPackingRotation();
    for (SpriteVertex& v : shared.vertices)
    {
        // Units become pixels, then fractions: position 0.64 with scale 100 and offset 64 is pixel
        // 128, or 0.5 in a 256 wide texture.
        const float ub = (v.pos.x * sx + ox) / W, vb = (v.pos.y * sy + oy) / H;
        switch (rotation)
        {
        case kSpritePackingRotationNone: v.uv = Vector2f(ub, vb); break;
        // Mirrors around the middle of the packed rectangle. With L = 128, a width of 64 and W =
        // 256 the sum is 0.75, so 0.25 and 0.5 change places.
        case kSpritePackingRotationFlipHorizontal: v.uv = Vector2f((2 * L - textureRect.width) / W - ub, vb); break;
        case kSpritePackingRotationFlipVertical: v.uv = Vector2f(ub, (2 * M - textureRect.height) / H - vb); break;
        case kSpritePackingRotation180:
            v.uv = Vector2f((2 * L - textureRect.width) / W - ub, (2 * M - textureRect.height) / H - vb);
            break;
        // A quarter turn swaps the two position axes, while scale and offset stay with the texture
        // axis.
        case kSpritePackingRotation90: v.uv = Vector2f((v.pos.y * sx + ox) / W, (v.pos.x * sy + oy) / H); break;
        default: break; // unknown rotations keep the uvs
        }
    }
    uvDirty = false;
}

// ---- users ----

void SpriteUserNode::Unlink()
{
    // Unlinking a node that is on no list does nothing, so it may be called repeatedly.
    if (!IsLinked())
        return;
    prev->next = next;
    next->prev = prev;
    // Null links mark the node as free, which the check at the top depends on.
    prev = next = nullptr;
}

// ---- sprite ----

Sprite::Sprite(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode)
{
    // The list is a ring with this node as its sentinel; an empty list points at itself, so
    // linking needs no null checks.
    m_Users.prev = m_Users.next = &m_Users;
}

// Detaches leftover users so that none keeps links into freed memory. Their callbacks are not
// called here; that happens in CleanupOnDestroy.
Sprite::~Sprite()
{
    while (m_Users.next != &m_Users)
        m_Users.next->Unlink();
}

template <class TransferFunction>
void Sprite::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_Rect, "m_Rect");
    transfer.Transfer(m_Offset, "m_Offset");
    transfer.Transfer(m_Border, "m_Border");
    transfer.Transfer(m_PixelsToUnits, "m_PixelsToUnits");
    transfer.Transfer(m_Pivot, "m_Pivot");
    transfer.Transfer(m_Extrude, "m_Extrude");
    transfer.Transfer(m_IsPolygon, "m_IsPolygon");
    transfer.Align();
    transfer.Transfer(m_RD, "m_RD");
    transfer.Align();
    // Checked right after reading, before AfterLoad or other code follows the indices.
    if (transfer.IsReading())
        ValidateMesh();
}

IMPLEMENT_OBJECT_SERIALIZE(Sprite)

void Sprite::ValidateMesh()
{
    SharedSpriteRenderData& shared = *m_RD.GetShared();
    const size_t vertexCount = shared.vertices.size();
    // With 4 vertices the highest valid index is 3. A single bad index drops the entire mesh,
    // leaving the sprite with empty bounds instead of reads past the vertex array.
    for (uint16_t index : shared.indices)
        if (index >= vertexCount)
        {
            LogErrorObjectF(GetInstanceID(), "Sprite '%s' has an index (%u) past its %u vertices; its mesh is refused.",
                            GetName(), unsigned(index), unsigned(vertexCount));
            // Clears a private copy, so another holder of the mesh does not see it emptied.
            SharedSpriteRenderData& mine = m_RD.MakeUnique();
            mine.vertices.clear();
            mine.indices.clear();
            return;
        }
}

void Sprite::CleanupOnDestroy()
{
    // A user may unlink itself while told; take each off the list first.
    while (m_Users.next != &m_Users)
    {
        // The head is fetched anew on each pass, so a callback may also take other users off the
        // list.
        SpriteUserNode* node = m_Users.next;
        node->Unlink();
        if (node->deleted != nullptr)
            node->deleted(node->owner);
    }
    NamedObject::CleanupOnDestroy();
}

void Sprite::AfterLoad(int mode)
{
    NamedObject::AfterLoad(mode);
    // Comes after the fields are loaded, because the coordinates depend on the rectangles and on
    // the size of the texture.
    RefreshUVs();
}

void Sprite::AddUser(SpriteUserNode& node)
{
    // A node already on a list is taken off first, so adding it twice moves it to the front
    // instead of corrupting the ring.
    node.Unlink();
    node.next = m_Users.next;
    node.prev = &m_Users;
    m_Users.next->prev = &node;
    m_Users.next = &node;
}

// Walks the whole list, so the cost grows with the number of users.
int Sprite::GetUserCount() const
{
    int n = 0;
    for (const SpriteUserNode* p = m_Users.next; p != &m_Users; p = p->next)
        ++n;
    return n;
}

// The empty margin trimmed off when packing, as left, bottom, right, top. A 100 x 50 sprite whose
// packed part is 80 x 40 at offset (10, 5) gives 10, 5, 10, 5.
Vector4f Sprite::GetPadding() const
{
    const SpriteRect& t = m_RD.textureRect;
    const Vector2f& o = m_RD.textureRectOffset;
    return Vector4f(o.x, o.y, m_Rect.width - (o.x + t.width), m_Rect.height - (o.y + t.height));
}

// Lower left corner in x and y, upper right in z and w. Without a texture the full 0 to 1 range is
// returned.
Vector4f Sprite::GetOuterUV() const
{
    Texture2D* tex = m_RD.GetTexture();
    if (tex == nullptr)
        return Vector4f(0, 0, 1, 1);
    const Vector2f ts = tex->GetTexelSize();
    const SpriteRect& t = m_RD.textureRect;
    return Vector4f(t.x * ts.x, t.y * ts.y, (t.x + t.width) * ts.x, (t.y + t.height) * ts.y);
}

Vector4f Sprite::GetInnerUV() const
{
    Texture2D* tex = m_RD.GetTexture();
    if (tex == nullptr)
        return Vector4f(0, 0, 1, 1);
    const Vector2f ts = tex->GetTexelSize();
    const SpriteRect& t = m_RD.textureRect;
    const Vector4f pad = GetPadding();
    // Borders are measured from the untrimmed sprite, so the padding comes off first. With the
    // packed part at x 32, a border of 12 and padding of 4, the inner edge lies at pixel 40.
    return Vector4f((t.x + m_Border.x - pad.x) * ts.x, (t.y + m_Border.y - pad.y) * ts.y,
                    (t.x + t.width - (m_Border.z - pad.z)) * ts.x, (t.y + t.height - (m_Border.w - pad.w)) * ts.y);
}

AABB Sprite::GetBounds(bool flipX, bool flipY) const
{
    const SharedSpriteRenderData& shared = *m_RD.GetShared();
    // An empty mesh gives a flat box at the origin rather than the inverted limits of a box that
    // never received a point.
    if (shared.vertices.empty())
        return AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0.1f));
    MinMaxAABB box;
    // A flip negates positions before they are collected, so an x range of -1 to 3 becomes -3 to
    // 1.
    for (const SpriteVertex& v : shared.vertices)
        box.Encapsulate(Vector3f(flipX ? -v.pos.x : v.pos.x, flipY ? -v.pos.y : v.pos.y, 0));
    AABB b = box.ToAABB();
    // The mesh is flat, so the box is given a small fixed depth.
    b.extent.z = 0.1f;
    return b;
}

// Fills paths with outlines in sprite units, from the mesh for polygon sprites and from the
// texture alpha otherwise. On failure paths is left empty.
void Sprite::GetPhysicsShape(int alphaThreshold, bool holeDetection, dynamic_array<dynamic_array<Vector2f>>& paths,
                             int extrude, float detail) const
{
    paths.clear();
    if (m_IsPolygon)
    {
        SharedSpriteRenderData* shared = m_RD.GetShared();
        // The extra reference keeps the mesh alive while the boundary is built from its raw
        // pointers.
        shared->AddRef();
        paths.resize_initialized(1);
        BuildSpriteMeshBoundary(shared->vertices.data(), shared->vertices.size(), shared->indices.data(),
                                shared->indices.size(), paths[0]);
        shared->Release();
        return;
    }
    // A negative extrude means the sprite's own setting, capped so that it fits an int.
    if (extrude < 0)
        extrude = int(std::min<uint32_t>(m_Extrude, 0x7fffffff));

    Texture2D* tex = m_RD.GetTexture();
    if (tex == nullptr)
        return;
    const int W = tex->GetDataWidth(), H = tex->GetDataHeight();
    const int x0 = int(std::floor(m_Rect.x)), y0 = int(std::floor(m_Rect.y));
    int x1 = int(std::ceil(m_Rect.x + m_Rect.width)), y1 = int(std::ceil(m_Rect.y + m_Rect.height));
    // One pixel past the right or upper edge is tolerated and clamped below: in a 64 wide texture
    // an end of 65 becomes 64, while 66 is refused.
    if (x0 < 0 || y0 < 0 || x1 > W + 1 || y1 > H + 1 || W <= 0 || H <= 0)
        return;
    x1 = std::min(x1, W);
    y1 = std::min(y1, H);
    const int w = x1 - x0, h = y1 - y0;
    if (w <= 0 || h <= 0)
        return;
    // The sprite's origin in pixels of the cut-out. A 64 wide cut-out with no offset gives 32, so
    // pixel 64 at 100 pixels per unit ends up at 0.32.
    const float ex = float(w) / 2 + m_Offset.x - (m_Rect.x - float(x0));
    const float ey = float(h) / 2 + m_Offset.y - (m_Rect.y - float(y0));

    dynamic_array<ColorRGBA32> full(kMemDefault);
    full.resize_uninitialized(size_t(W) * size_t(H));
    if (!tex->GetPixels32(0, 0, W, H, 0, full.data(), 0))
    {
        LogErrorObjectF(GetInstanceID(), "%s",
                        "Sprite outline generation failed - could not read texture pixel data. Did you forget to "
                        "make the texture readable?");
        return;
    }
    dynamic_array<ColorRGBA32> sub(kMemDefault);
    sub.resize_uninitialized(size_t(w) * size_t(h));
    // The tracer takes no row stride, so the rows are packed tightly before it sees them.
    for (int y = 0; y < h; ++y)
        std::memcpy(&sub[size_t(y) * size_t(w)], &full[size_t(y + y0) * size_t(W) + size_t(x0)],
                    size_t(w) * sizeof(ColorRGBA32));
    const int clampedExtrude = std::clamp(extrude, 1, 32);
    // More detail means less tolerance: 0.25 becomes 0.75, and values above 1 count as 1. A
    // negative detail is passed on unchanged.
    const float tolerance = detail >= 0 ? 1.0f - std::min(detail, 1.0f) : detail;
    TraceAlphaOutline(reinterpret_cast<const uint8_t*>(sub.data()), w, h, alphaThreshold, holeDetection,
                      clampedExtrude, tolerance, paths);
    const float scale = m_PixelsToUnits != 0 ? 1.0f / m_PixelsToUnits : 0.0f;
    for (dynamic_array<Vector2f>& path : paths)
        for (Vector2f& p : path)
            p = Vector2f((p.x - ex) * scale, (p.y - ey) * scale);
}

// ---- outlines ----

void BuildSpriteMeshBoundary(const SpriteVertex* vertices, size_t vertexCount, const uint16_t* indices,
                             size_t indexCount, dynamic_array<Vector2f>& out)
{
    // Counts how many triangles use each edge; an edge used once lies on the outline. The quad 0 1
    // 2, 0 2 3 shares edge 0-2, which leaves the four outer edges.
    out.clear();
    struct Edge
    {
        uint32_t key;
        uint16_t a, b; // as first met
        int count;
    };
    // Open addressing with quadratic probing; the table keeps insertion
    // order out of the way, boundary edges are collected in table order.
    size_t capacity = 32, used = 0;
    dynamic_array<Edge> table(kMemTempAlloc);
    table.resize_initialized(capacity, Edge{0xFFFFFFFFu, 0, 0, 0});
    auto insert = [&](dynamic_array<Edge>& t, uint16_t a, uint16_t b, int add) {
        const uint32_t lo = std::min(a, b), hi = std::max(a, b);
        // The smaller index goes first, so 0-2 and 2-0 find the same entry.
        const uint32_t key = lo << 16 | hi;
        // Works as a modulus only while the table size is a power of two, which starting at 32 and
        // doubling preserves.
        const size_t mask = t.size() - 1;
        size_t h = (key * 2654435761u) & mask;
        for (size_t step = 1;; ++step)
        {
            Edge& e = t[h];
            if (e.key == key)
            {
                e.count += add;
                return false;
            }
            if (e.key == 0xFFFFFFFFu)
            {
                e = Edge{key, a, b, add};
                return true;
            }
            // Offsets grow as 1, 3, 6 and so on, which reaches all slots of a power-of-two table.
            h = (h + step) & mask;
        }
    };
    for (size_t i = 0; i + 2 < indexCount; i += 3)
    {
        const uint16_t tri[3] = {indices[i], indices[i + 1], indices[i + 2]};
        for (int k = 0; k < 3; ++k)
        {
            // Keeps the table at most half full so that probing finds a free slot; the first
            // growth comes with 16 edges stored.
            if ((used + 1) * 2 > capacity)
            {
                dynamic_array<Edge> bigger(kMemTempAlloc);
                bigger.resize_initialized(capacity * 2, Edge{0xFFFFFFFFu, 0, 0, 0});
                for (const Edge& e : table)
                    if (e.key != 0xFFFFFFFFu)
                    {
                        // Passes the collected count along; inserting with 1 would turn shared
                        // edges into boundary edges.
                        insert(bigger, e.a, e.b, e.count);
                    }
                table.swap(bigger);
                capacity *= 2;
            }
            if (insert(table, tri[k], tri[(k + 1) % 3], 1))
                ++used;
        }
    }
    dynamic_array<Edge> boundary(kMemTempAlloc);
    for (const Edge& e : table)
        if (e.key != 0xFFFFFFFFu && e.count == 1)
            boundary.push_back(e);
    // Chains the edges by looking for one that starts where the previous ended. If none does, the
    // order continues with the next edge as it stands, so separate loops end up one after another
    // in the same path.
    for (size_t i = 1; i < boundary.size(); ++i)
        for (size_t j = i; j < boundary.size(); ++j)
            if (boundary[j].a == boundary[i - 1].b)
            {
                std::swap(boundary[i], boundary[j]);
                break;
            }
    for (const Edge& e : boundary)
        if (e.a < vertexCount)
            out.push_back(Vector2f(vertices[e.a].pos.x, vertices[e.a].pos.y));
}

void TraceAlphaOutline(const uint8_t* pixels, int width, int height, int alphaThreshold, bool holeDetection,
                       int extrude, float tolerance, dynamic_array<dynamic_array<Vector2f>>& paths)
{
    paths.clear();
    if (pixels == nullptr || width <= 0 || height <= 0)
        return;
    SpriteOutlineGenerator generator;
    generator.Generate(pixels, width, height, alphaThreshold, holeDetection, 0, kOutlineSimplifyVertexRemoval,
                       tolerance, float(extrude));
    for (size_t i = 0; i < generator.outlines.size(); ++i)
    {
        const OutlinePath copy = generator.GetOutlineCopy(i);
        // Fewer than three points enclose no area, so such outlines are dropped and paths may hold
        // fewer entries than the generator produced.
        if (copy.points.size() < 3)
            continue;
        dynamic_array<Vector2f>& path = paths.emplace_back();
        for (const OutlinePoint& p : copy.points)
            path.push_back(Vector2f(p.x, p.y));
    }
}

void Sprite::RegisterClass()
{
    RegisterObjectClass<Sprite, NamedObject>("Sprite", "", 213, false);
}

void RegisterSpriteClasses()
{
    Sprite::RegisterClass();
}
