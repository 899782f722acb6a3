#pragma once

// The occlusion kit: a tome is baked visibility data for a set of static
// objects. Space is split into box cells joined by portals; a camera inside
// a cell sees every cell it can reach through open portals, and an object
// is hidden only when every cell it touches is unreachable, that is only
// behind closed portals (the queries are conservative: a camera outside all
// cells, or a box outside all cells, sees or is seen).
//
// Tome format, all little-endian:
//   "ZZTM", u32 version (2; 1 is the deprecated form), u32 cell, object,
//   portal and item counts;
//   cells   : min xyz, max xyz (f32)
//   objects : u32 user id, min xyz, max xyz
//   portals : u32 user id, u32 cell a, u32 cell b, min xyz, max xyz
//   items   : min xyz, max xyz (the second index space)
// Every count is checked against the byte size; a cell index must name a
// cell. No locks: a tome is read-only after loading, and each query writes
// only its own buffer.

#include <cstddef>
#include <cstdint>

namespace occlusion_kit
{
enum : uint32_t
{
    kTomeVersion = 2,
    kDeprecatedTomeVersion = 1,
    kMaxCells = 256,
    kMaxPlanes = 16,
};

enum TomeStatus
{
    kTomeLoaded = 0,
    kTomeDeprecated = 1,
    kTomeInvalid = 2,
};

// Result codes of a portal query.
enum QueryResult
{
    kQueryOk = 0,
    kQueryCameraOutsideData = 5,
};

struct Box
{
    float min[3];
    float max[3];
};

struct PlaneEquation
{
    float nx, ny, nz, d; // inside when n . p + d >= 0
};

struct Tome;

// Null and a status other than kTomeLoaded when the bytes are not a tome.
Tome* LoadTome(const void* data, size_t size, TomeStatus* status);
void ReleaseTome(Tome* tome);
// The tome's bytes exactly as loaded.
size_t GetTomeSize(const Tome* tome);
const void* GetTomeData(const Tome* tome);
int GetCellCount(const Tome* tome);
int GetObjectCount(const Tome* tome);
uint32_t GetObjectUserID(const Tome* tome, int index);
const Box& GetObjectBounds(const Tome* tome, int index);
int GetPortalCount(const Tome* tome);
uint32_t GetPortalUserID(const Tome* tome, int index);
int GetItemCount(const Tome* tome);
const Box& GetItemBounds(const Tome* tome, int index);

// One byte per portal, 1 open; at least one byte.
size_t GetGateStateSize(const Tome* tome);
void InitGateStates(const Tome* tome, uint8_t* gates);
void SetGate(uint8_t* gates, int index, bool open);

// The depth representation of one camera's query.
struct OcclusionBuffer
{
    const Tome* tome = nullptr;
    PlaneEquation planes[kMaxPlanes];
    int planeCount = 0;
    bool everything = true; // no cell restriction (camera outside the data, or merged)
    uint64_t reachable[kMaxCells / 64] = {};
};

void ClearBuffer(OcclusionBuffer& buffer);
// Fills the buffer from the camera position and planes; gates may be null
// (every portal open).
QueryResult QueryPortalVisibility(const Tome* tome, const uint8_t* gates, const float cameraPosition[3],
                                  const PlaneEquation* planes, int planeCount, OcclusionBuffer& out);
bool IsBoxVisible(const OcclusionBuffer& buffer, const Box& box);
// Visible static objects of [first, first + count) into out (at most
// capacity); answers how many were written.
int QueryStaticObjects(const OcclusionBuffer& buffer, int first, int count, int32_t* out, int capacity);
// Visible items of the second index space.
int QueryItems(const OcclusionBuffer& buffer, int32_t* out, int capacity);
// Whatever either buffer sees, the other now sees too.
void MergeBuffers(OcclusionBuffer& into, const OcclusionBuffer& from);

// Builds tome bytes (tests, tools).
struct TomeBuilder
{
    struct Portal
    {
        uint32_t userID;
        uint32_t cellA, cellB;
        Box box;
    };
    struct Object
    {
        uint32_t userID;
        Box box;
    };
    uint32_t version = kTomeVersion;
    Box cells[kMaxCells];
    int cellCount = 0;
    Object objects[1024];
    int objectCount = 0;
    Portal portals[64];
    int portalCount = 0;
    Box items[64];
    int itemCount = 0;

    // Writes into out (capacity bytes); answers the size, or 0 when it does not fit.
    size_t Write(uint8_t* out, size_t capacity) const;
    size_t Size() const;
};
} // namespace occlusion_kit
