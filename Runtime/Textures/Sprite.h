#pragma once

// Sprite (persistent type id 213): a rectangle of a Texture2D drawn as a
// small 2D mesh in world units relative to the pivot. The mesh lives in a
// reference-counted SharedSpriteRenderData that sprite renderers and render
// jobs hold while they draw; every writer makes it private first. Texture
// coordinates are not stored: they are computed after loading from the
// texture's size and the packing settings.
//
// Sections: vertex and shared mesh; render data; users; the sprite.

#include <cstdint>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Memory/ThreadSharedObject.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Serialize/ObjectTransfer.h"

class Texture2D;

struct SpriteRect
{
    float x = 0, y = 0, width = 0, height = 0;
    static const char* GetTypeString() { return "Rectf"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(width, "width");
        transfer.Transfer(height, "height");
    }
};

// ---- vertex and shared mesh ----

struct SpriteVertex
{
    Vector3f pos;
    Vector2f uv;

    static const char* GetTypeString() { return "SpriteVertex"; }
    // Version 2 stores only the position; version 1 files also carry "uv".
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(pos, "pos");
        if (transfer.IsReading() && transfer.IsVersionSmallerOrEqual(1))
            transfer.Transfer(uv, "uv");
    }
};
static_assert(sizeof(SpriteVertex) == 20, "sprite vertices are 20 bytes");

class SharedSpriteRenderData : public ThreadSharedObject
{
public:
    dynamic_array<SpriteVertex> vertices{kMemDynamicArray};
    dynamic_array<uint16_t> indices{kMemDynamicArray};
    // 0 when jobs may read it without the main thread.
    uint32_t runtimeState = 0;

    static SharedSpriteRenderData* Create();
    SharedSpriteRenderData* Clone() const;
    void Release() { ThreadSharedObject::Release(kMemSprites); }
};

// ---- render data ----

enum SpritePackingRotation
{
    kSpritePackingRotationNone = 0,
    kSpritePackingRotationFlipHorizontal = 1,
    kSpritePackingRotationFlipVertical = 2,
    kSpritePackingRotation180 = 3,
    kSpritePackingRotation90 = 4,
};

class SpriteRenderData
{
public:
    PPtr<Texture2D> texture;
    PPtr<Texture2D> alphaTexture;
    SpriteRect textureRect;
    Vector2f textureRectOffset{0, 0};
    uint32_t settingsRaw = 0; // bit 0 packed, bit 1 rectangle packing, bits 2-5 rotation
    Vector4f uvTransform{1, 0, 1, 0};
    bool uvDirty = true;

    SpriteRenderData();
    ~SpriteRenderData();
    SpriteRenderData(const SpriteRenderData&) = delete;
    SpriteRenderData& operator=(const SpriteRenderData&) = delete;

    static const char* GetTypeString() { return "SpriteRenderData"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // The mesh, shared with whoever holds a reference.
    SharedSpriteRenderData* GetShared() const { return m_Shared; }
    // Copy-on-write: the mesh this object alone references.
    SharedSpriteRenderData& MakeUnique();
    // Recomputes every vertex uv when dirty (or forced) and the texture
    // resolves; without a texture nothing changes and the flag stays.
    void RefreshUVs(bool force, const Vector2f& pivot, const SpriteRect& rect);

    int GetPackingRotation() const { return int((settingsRaw >> 2) & 0xF); }
    bool IsPacked() const { return (settingsRaw & 1u) != 0; }
    bool IsRectanglePacked() const { return (settingsRaw & 2u) != 0; }
    Texture2D* GetTexture() const;
    Texture2D* GetAlphaTexture() const;

private:
    SharedSpriteRenderData* m_Shared;
};

// ---- users ----

// A renderer's membership in a sprite's user list; the sprite calls
// `deleted` on each when it is destroyed, then empties the list.
struct SpriteUserNode
{
    SpriteUserNode* prev = nullptr;
    SpriteUserNode* next = nullptr;
    void* owner = nullptr;
    void (*deleted)(void* owner) = nullptr;
    bool IsLinked() const { return prev != nullptr; }
    void Unlink();
};

// ---- the sprite ----

class Sprite : public NamedObject
{
    DECLARE_OBJECT_CLASS(Sprite)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit Sprite(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Sprite() override;
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void CleanupOnDestroy() override;
    void AfterLoad(int mode) override;

    SpriteRect m_Rect;
    Vector2f m_Offset{0, 0};
    Vector4f m_Border{0, 0, 0, 0};
    Vector2f m_Pivot{0, 0};
    float m_PixelsToUnits = 100.0f;
    uint32_t m_Extrude = 0;
    bool m_IsPolygon = false;

    SpriteRenderData& GetRenderData() { return m_RD; }
    const SpriteRenderData& GetRenderData() const { return m_RD; }
    SharedSpriteRenderData* GetSharedRenderData() const { return m_RD.GetShared(); }
    bool GetUVDirty() const { return m_RD.uvDirty; }
    void RefreshUVs(bool force = false) { m_RD.RefreshUVs(force, m_Pivot, m_Rect); }

    // (left, bottom, right, top) of the trimmed transparent border.
    Vector4f GetPadding() const;
    // (x min, y min, x max, y max) in texture coordinates; (0, 0, 1, 1)
    // without a texture.
    Vector4f GetOuterUV() const;
    Vector4f GetInnerUV() const;
    Vector2f GetMinSize() const { return Vector2f(m_Border.x + m_Border.z, m_Border.y + m_Border.w); }
    // The mesh's box for the given flips, with a z extent of 0.1.
    AABB GetBounds(bool flipX, bool flipY) const;

    // Outline paths in world units relative to the pivot: the mesh boundary
    // of a polygon sprite, otherwise traced from the texture's alpha.
    void GetPhysicsShape(int alphaThreshold, bool holeDetection, dynamic_array<dynamic_array<Vector2f>>& paths,
                         int extrude, float detail) const;

    void AddUser(SpriteUserNode& node);
    int GetUserCount() const;

private:
    SpriteRenderData m_RD;
    SpriteUserNode m_Users; // sentinel
    // Drops a mesh whose indices reach past its vertices (outside data).
    void ValidateMesh();
};

// Boundary of a triangle mesh: edges used by one triangle, chained; point k
// is the position of edge k's start vertex.
void BuildSpriteMeshBoundary(const SpriteVertex* vertices, size_t vertexCount, const uint16_t* indices,
                             size_t indexCount, dynamic_array<Vector2f>& out);

// Closed outline paths of the pixels above the alpha threshold, in pixels of
// the w x h RGBA32 image.
void TraceAlphaOutline(const uint8_t* pixels, int width, int height, int alphaThreshold, bool holeDetection,
                       int extrude, float tolerance, dynamic_array<dynamic_array<Vector2f>>& paths);

// The registration the player's class list calls.
void RegisterSpriteClasses();
