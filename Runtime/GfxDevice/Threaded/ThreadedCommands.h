/*
 * Defines what crosses the threaded command stream and moves it in and out by plain memory copies.
 * A Put helper reserves room in the StreamBuffer and copies the value there; its Get partner asks
 * for the same size and alignment and copies it back out. The records are plain structs handed
 * whole to those templates, so their member order and padding are part of the format. No type
 * information is stored: the reader has to ask for the same types in the same order as the writer.
 * The helpers keep no state of their own, as the position lives in the StreamBuffer, and a read
 * that yields no pointer gives zeros.
 */
#pragma once

// The threaded command stream: ids, the fixed records some commands carry,
// and the item helpers both sides place items with. An id is a 32-bit item;
// every other value is one item of its own, 4-byte aligned, except pointers,
// 64-bit values and records holding them, which are 8-byte aligned. Writer
// and reader must agree item by item: change one side, change the other.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Threads/StreamBuffer.h"

// The fixed int32_t base makes an id exactly 4 bytes when passed to Put. Values are written out
// one by one because they are the stream format; gaps such as 10002 or 10022 to 10025 have no name
// here, so inserting an entry must not shift the others.
enum GfxCommand : int32_t
{
    // Same value as the first real command, so that id - kGfxCmd_First gives a zero-based index:
    // 10001 gives 0 and 10180 gives 179.
    kGfxCmd_First = 10001,
    kGfxCmd_InvalidateState = 10001,
    kGfxCmd_SetMaxBufferedFrames = 10003,
    kGfxCmd_Clear = 10004,
    kGfxCmd_SetInvertCulling = 10005,
    kGfxCmd_SetForceCullMode = 10006,
    kGfxCmd_SetInvertProjectionMatrix = 10007,
    kGfxCmd_BlendBarrier = 10008,
    kGfxCmd_CreateBlendState = 10009,
    kGfxCmd_CreateDepthState = 10010,
    kGfxCmd_CreateStencilState = 10011,
    kGfxCmd_CreateRasterState = 10012,
    kGfxCmd_SetBlendState = 10013,
    kGfxCmd_SetDepthState = 10014,
    kGfxCmd_SetStencilState = 10015,
    kGfxCmd_SetRasterState = 10016,
    kGfxCmd_SetSRGBWrite = 10017,
    kGfxCmd_SetWorldMatrix = 10018,
    kGfxCmd_SetViewMatrix = 10019,
    kGfxCmd_SetProjectionMatrix = 10020,
    kGfxCmd_UpdateViewProjectionMatrix = 10021,
    kGfxCmd_SetMirroredTransform = 10026,
    kGfxCmd_SetViewport = 10027,
    kGfxCmd_SetScissorRect = 10030,
    kGfxCmd_DisableScissor = 10031,
    kGfxCmd_SetTextures = 10032,
    kGfxCmd_SetTextureParams = 10033,
    kGfxCmd_SetShaderPropertiesCopied = 10034,
    kGfxCmd_SetShaderPropertiesShared = 10035,
    kGfxCmd_SetShadersMainThread = 10036,
    kGfxCmd_DestroySubProgram = 10037,
    kGfxCmd_UpdateConstantBuffer = 10038,
    kGfxCmd_EndAllGeometryJobs = 10040,
    kGfxCmd_EndGeometryJob = 10041,
    kGfxCmd_ScheduleGeometryJobs = 10042,
    kGfxCmd_ScheduleDynamicVBOGeometryJobs = 10043,
    kGfxCmd_BeginDynamicBatching = 10045,
    kGfxCmd_DynamicBatchMesh = 10046,
    kGfxCmd_EndDynamicBatching = 10047,
    kGfxCmd_RecordSetPassCall = 10048,
    kGfxCmd_ReleaseSharedMeshData = 10049,
    kGfxCmd_ReleaseSharedTextureData = 10050,
    kGfxCmd_ReleaseAsyncCommandHeader = 10051,
    kGfxCmd_CreateGPUSkinPoseBuffer = 10052,
    kGfxCmd_DeleteGPUSkinPoseBuffer = 10053,
    kGfxCmd_UpdateSkinPoseBuffer = 10054,
    kGfxCmd_SkinOnGPU = 10055,
    kGfxCmd_CreateColorSurfacePlatform = 10056,
    kGfxCmd_CreateDepthSurfacePlatform = 10057,
    kGfxCmd_AliasTextureToRenderSurface = 10058,
    kGfxCmd_DestroyRenderSurfacePlatform = 10059,
    kGfxCmd_DiscardContents = 10060,
    kGfxCmd_SetRenderTargets = 10061,
    kGfxCmd_ResolveColorSurface = 10062,
    kGfxCmd_ResolveDepthIntoTexture = 10063,
    kGfxCmd_SetBackBufferColorDepthSurface = 10064,
    kGfxCmd_SetRenderSurfaceFlags = 10065,
    kGfxCmd_GenerateMips = 10066,
    kGfxCmd_RegisterNativeTexture = 10067,
    kGfxCmd_UnregisterNativeTexture = 10068,
    kGfxCmd_UploadTexture2D = 10069,
    kGfxCmd_UploadTextureSubData2D = 10070,
    kGfxCmd_UploadTextureCube = 10071,
    kGfxCmd_UploadTexture3D = 10072,
    kGfxCmd_UploadTexture2DArray = 10073,
    kGfxCmd_UploadTextureCubeArray = 10074,
    kGfxCmd_DeleteTexture = 10075,
    kGfxCmd_CreateSparseTexture = 10076,
    kGfxCmd_UploadSparseTextureTile = 10077,
    kGfxCmd_CopyTexture = 10078,
    kGfxCmd_CopyTextureElement = 10079,
    kGfxCmd_CopyTextureRegion = 10080,
    kGfxCmd_BeginFrame = 10081,
    kGfxCmd_EndFrame = 10082,
    kGfxCmd_PresentFrame = 10083,
    kGfxCmd_HandleInvalidState = 10084,
    kGfxCmd_Flush = 10085,
    kGfxCmd_Finish = 10086,
    kGfxCmd_InsertCPUFence = 10087,
    kGfxCmd_ImmediateVertex = 10088,
    kGfxCmd_ImmediateNormal = 10089,
    kGfxCmd_ImmediateColor = 10090,
    kGfxCmd_ImmediateTexCoordAll = 10091,
    kGfxCmd_ImmediateTexCoord = 10092,
    kGfxCmd_ImmediateBegin = 10093,
    kGfxCmd_ImmediateEnd = 10094,
    kGfxCmd_ReadPixels = 10095,
    kGfxCmd_CaptureScreenshot = 10096,
    kGfxCmd_GrabIntoRenderTexture = 10097,
    kGfxCmd_SetupBackBuffer = 10098,
    kGfxCmd_ResetFrameStats = 10099,
    kGfxCmd_BeginFrameStats = 10100,
    kGfxCmd_EndFrameStats = 10101,
    kGfxCmd_SaveDrawStats = 10102,
    kGfxCmd_RestoreDrawStats = 10103,
    kGfxCmd_SynchronizeStats = 10104,
    kGfxCmd_SetGlobalDepthBias = 10105,
    kGfxCmd_SetWireframe = 10107,
    kGfxCmd_Quit = 10108,
    kGfxCmd_CreateIndexBuffer = 10109,
    kGfxCmd_CreateVertexBuffer = 10110,
    kGfxCmd_DeleteBuffer = 10111,
    kGfxCmd_UpdateBuffer = 10112,
    kGfxCmd_EndBufferWrite = 10113,
    kGfxCmd_DrawBuffers = 10115,
    kGfxCmd_DynVBOChunk = 10116,
    kGfxCmd_DynVBODrawChunk = 10117,
    kGfxCmd_EndDynamicVBOFrame = 10118,
    kGfxCmd_DisplayList = 10119,
    kGfxCmd_DisplayListEnd = 10120,
    kGfxCmd_AllocRenderSurface = 10127,
    kGfxCmd_AliasRenderSurfacePlatform = 10128,
    kGfxCmd_DeallocRenderSurface = 10129,
    kGfxCmd_AcquireThreadOwnership = 10130, // the worker takes the device
    kGfxCmd_ReleaseThreadOwnership = 10131, // the worker gives the device up
    kGfxCmd_DispatchPluginDeviceEvent = 10141,
    kGfxCmd_IssuePluginEvent = 10142,
    kGfxCmd_SetComputeBufferData = 10143,
    kGfxCmd_GetComputeBufferData = 10144,
    kGfxCmd_SetComputeBufferCounterValue = 10145,
    kGfxCmd_CopyComputeBufferCount = 10146,
    kGfxCmd_SetRandomWriteTargetTexture = 10147,
    kGfxCmd_SetRandomWriteTargetBuffer = 10148,
    kGfxCmd_ClearRandomWriteTargets = 10149,
    kGfxCmd_CreateComputeProgram = 10150,
    kGfxCmd_DestroyComputeProgram = 10151,
    kGfxCmd_ResolveComputeProgramResources = 10152,
    kGfxCmd_CreateComputeConstantBuffers = 10153,
    kGfxCmd_DestroyComputeConstantBuffers = 10154,
    kGfxCmd_CreateComputeBuffer = 10155,
    kGfxCmd_DestroyComputeBuffer = 10156,
    kGfxCmd_UpdateComputeConstantBuffers = 10157,
    kGfxCmd_SetComputeProgram = 10158,
    kGfxCmd_UpdateComputeResources = 10159,
    kGfxCmd_DispatchComputeProgram = 10160,
    kGfxCmd_DispatchComputeProgramIndirect = 10161,
    kGfxCmd_DrawNullGeometry = 10162,
    kGfxCmd_DrawNullGeometryIndirect = 10163,
    kGfxCmd_DrawIndexedNullGeometry = 10164,
    kGfxCmd_DrawIndexedNullGeometryIndirect = 10165,
    kGfxCmd_DestroyGpuProgram = 10167,
    kGfxCmd_SetStereoTarget = 10168,
    kGfxCmd_SetSinglePassStereo = 10169,
    kGfxCmd_IssueVRDeviceEvent = 10170,
    kGfxCmd_SwitchStream = 10171,
    kGfxCmd_RestoreMainStream = 10172,
    kGfxCmd_CreateQueuedGpuPrograms = 10173,
    kGfxCmd_SetTextureName = 10174,
    kGfxCmd_SetRenderSurfaceName = 10175,
    kGfxCmd_SetBufferName = 10176,
    kGfxCmd_SetGpuProgramName = 10177,
    kGfxCmd_SetActiveDisplay = 10178,
    kGfxCmd_AsyncResourceUpload = 10179,
    kGfxCmd_SyncAsyncResourceUpload = 10180,
    kGfxCmd_Last = 10180,
    // Size of the id range, gaps included, not the number of names: 10180 - 10001 + 1 = 180. It is
    // a literal, so it has to be changed by hand together with kGfxCmd_Last.
    kGfxCmd_Count = 180,
};

// Ids that no writer emits; the worker reports them.
bool IsUnusedGfxCommand(int id);

// Data larger than this share of the ring travels in pieces.
const uint32_t kGfxStreamChunkSize = 4096;
const uint32_t kGfxStreamChunkMarker = 1234;

// ---- item helpers ----

namespace gfxstream
{
// Adds 3 and clears the two low bits: 5 becomes 8, while 8 becomes 11 and then 8 again. Zero stays
// zero. Values above 0xFFFFFFFC wrap to 0, so sizes must stay below that.
inline uint32_t AlignUp4(uint32_t v)
{
    return (v + 3u) & ~3u;
}

// T decides both the size and the alignment of the item, and it is deduced from the argument.
// Passing an int64_t where the reader calls Get<int32_t> shifts what is read afterwards, so cast
// at the call when the types differ.
template <class T> inline void Put(StreamBuffer& s, const T& value)
{
    static_assert(std::is_trivially_copyable<T>::value, "plain values only");
    // Only two alignments exist in the stream. A 28-byte record of 32-bit members gets 4, and a
    // struct holding a single pointer gets 8 through alignof on a 64-bit target.
    constexpr uint32_t align = (alignof(T) >= 8) ? 8 : 4;
    std::memcpy(s.GetWritePointer(sizeof(T), align), &value, sizeof(T));
}
// A one-byte value in a 4-byte item; the other bytes are zero.
inline void PutByte(StreamBuffer& s, bool value)
{
    uint32_t v = value ? 1u : 0u;
    // Copies the whole 32-bit value, so on a little-endian target the 1 lands in byte 0, which is
    // the byte GetByte tests.
    std::memcpy(s.GetWritePointer(4, 4), &v, 4);
}
// Only the address travels, not the object behind it. Whatever the reader dereferences must
// therefore stay alive until the command has run. The fixed 8 bytes assume 64-bit pointers.
inline void PutPtr(StreamBuffer& s, const void* p)
{
    std::memcpy(s.GetWritePointer(8, 8), &p, 8);
}
// 8 bytes at 4-byte alignment (pairs the table shows as one item).
inline void PutPair(StreamBuffer& s, uint32_t a, uint32_t b)
{
    // An array of two 32-bit values keeps the item at 4-byte alignment. From offset 12 the pair
    // takes bytes 12 to 19, whereas a uint64_t sent through Put would start at 16 and the reader
    // would lose its place.
    uint32_t v[2] = {a, b};
    std::memcpy(s.GetWritePointer(8, 4), v, 8);
}
// The size is not stored with the bytes, so the reader must learn it from an earlier item or
// record.
inline void PutBytes(StreamBuffer& s, const void* data, uint32_t size, uint32_t align = 4)
{
    void* p = s.GetWritePointer(size, align);
    // With size 0 nothing is copied, so data may be null. The pointer request above is still made,
    // and the reading side has to match it.
    if (size != 0)
    {
        std::memcpy(p, data, size);
        // Zeros fill the tail up to a multiple of 4: for size 5, padded is 8 and bytes 5 to 7 are
        // cleared, so no stale ring contents remain there.
        const uint32_t padded = AlignUp4(size);
        if (padded != size)
            std::memset(static_cast<uint8_t*>(p) + size, 0, padded - size);
    }
}

// T cannot be deduced and must be named by the caller, matching what was given to Put. When no
// data is available the result is all zero bytes, which as a command id lies outside kGfxCmd_First
// to kGfxCmd_Last.
template <class T> inline T Get(StreamBuffer& s)
{
    static_assert(std::is_trivially_copyable<T>::value, "plain values only");
    // Must stay the same expression as in Put, or the two sides skip different amounts of padding.
    constexpr uint32_t align = (alignof(T) >= 8) ? 8 : 4;
    T value;
    const void* p = s.GetReadPointer(sizeof(T), align);
    if (p != nullptr)
        std::memcpy(static_cast<void*>(&value), p, sizeof(T));
    else
        std::memset(static_cast<void*>(&value), 0, sizeof(T));
    return value;
}
// Takes a full 4-byte item although it tests one byte. A null read pointer counts as false, so a
// missing value cannot be told from a written false.
inline bool GetByte(StreamBuffer& s)
{
    const uint8_t* p = static_cast<const uint8_t*>(s.GetReadPointer(4, 4));
    return p != nullptr && p[0] != 0;
}
// The cast to T is unchecked, so the type named here must be the one the writer's pointer really
// had. A failed read returns null, the same as a null that was sent.
template <class T = void> inline T* GetPtr(StreamBuffer& s)
{
    void* v = nullptr;
    if (const void* p = s.GetReadPointer(8, 8))
        std::memcpy(&v, p, 8);
    return static_cast<T*>(v);
}
inline void GetPair(StreamBuffer& s, uint32_t& a, uint32_t& b)
{
    // Reading into a zeroed local first means both outputs are set even when the read fails; a is
    // the value at the lower address.
    uint32_t v[2] = {0, 0};
    if (const void* p = s.GetReadPointer(8, 4))
        std::memcpy(v, p, 8);
    a = v[0];
    b = v[1];
}
} // namespace gfxstream

// ---- fixed records ----
// Records are written as one item; the static_asserts hold their sizes to
// the stream format.

struct GfxCmdClear
{
    uint32_t flags;
    float color[4];
    float depth;
    int32_t stencil;
};
static_assert(sizeof(GfxCmdClear) == 28, "");

// The explicit pad after the single byte keeps shadowCompare at offset 28. Where a record names
// its padding, the writer can clear it instead of copying undefined bytes into the stream.
struct GfxCmdTextureParams
{
    int32_t texture;
    int32_t dimension;
    int32_t filter;
    int32_t wrap;
    int32_t anisotropy;
    float mipBias;
    uint8_t hasMipMaps;
    uint8_t pad[3];
    uint32_t shadowCompare;
    uint32_t sRGB;
};
static_assert(sizeof(GfxCmdTextureParams) == 36, "");

// The size check ties this record to the number of shader types: two arrays of 8-byte pointers
// fill 96 bytes only when kShaderTypeCount is 6. Adding a type stops the build here until the
// format is changed on purpose.
struct GfxCmdShaders
{
    GpuProgram* programs[kShaderTypeCount];
    GpuProgramParamSet* params[kShaderTypeCount];
};
static_assert(sizeof(GfxCmdShaders) == 96, "");

struct GfxCmdConstantBuffer
{
    int32_t id;
    // Fills offsets 4 to 7 so that the 64-bit size starts at 8, where the compiler would place it
    // anyway.
    int32_t pad;
    int64_t size;
    uint8_t dataFollows;
    uint8_t pad2[7];
};
static_assert(sizeof(GfxCmdConstantBuffer) == 24, "");

// Four 32-bit members fill the first 16 bytes, which puts the declaration pointer on an 8-byte
// boundary; the closing pad rounds 44 bytes up to 48.
struct GfxCmdBeginDynamicBatching
{
    uint32_t channelInfo;
    uint32_t channelMask;
    uint32_t stride;
    uint32_t pad;
    VertexDeclaration* declaration;
    uint64_t vertexCount;
    uint64_t indexCount;
    int32_t topology;
    int32_t pad2;
};
static_assert(sizeof(GfxCmdBeginDynamicBatching) == 48, "");

// 96-byte vertex-data record of DynamicBatchMesh: the vertex address and
// room for what the real device's batcher reads.
struct GfxCmdDynamicBatchMesh
{
    Matrix4x4f matrix;
    const void* vertices;
    // Together with the 8-byte address before it this makes the 96 bytes: 64 for the matrix, then
    // offsets 64 to 159. The indices pointer then falls on offset 168 after two 32-bit members.
    uint8_t vertexRecord[88];
    uint32_t firstVertex;
    uint32_t vertexCount;
    const uint16_t* indices;
    uint32_t indexCount;
    uint32_t meshFlags;
};
static_assert(sizeof(GfxCmdDynamicBatchMesh) == 184, "");

struct GfxCmdSkinOnGPU
{
    GfxBuffer* source;
    uint64_t sourceExtra;
    GfxBuffer* sourceAgain;
    GPUSkinPoseBuffer* pose;
    GfxBuffer* destination;
    const GPUSkinningInfo* info;
    int32_t pad[2];
};
static_assert(sizeof(GfxCmdSkinOnGPU) == 56, "");

struct GfxCmdNativeTexture
{
    uint32_t texture;
    uint32_t pad;
    int64_t native;
    int32_t dimension;
    int32_t pad2;
};
static_assert(sizeof(GfxCmdNativeTexture) == 24, "");

struct GfxCmdUploadTexture2D
{
    int32_t texture, dimension, dataSize, width, height, format, mipCount;
    uint32_t uploadFlags;
    int32_t usage, colorSpace;
};
static_assert(sizeof(GfxCmdUploadTexture2D) == 40, "");

struct GfxCmdUploadTextureSub
{
    int32_t texture, dataSize, mip, x, y, width, height, format, colorSpace;
};
static_assert(sizeof(GfxCmdUploadTextureSub) == 36, "");

// Cube: faceDataSize, size, format, mipCount, uploadFlags, colorSpace.
// 3D: width, height, depth, format, mipCount, uploadFlags.
struct GfxCmdUploadTextureCube3D
{
    int32_t texture, dataSize;
    // The meaning of each slot depends on the command id read before the record: args[0] is the
    // face data size for a cube but the width for a 3D texture. Reader and writer must pick the
    // layout by id.
    int32_t args[6];
};
static_assert(sizeof(GfxCmdUploadTextureCube3D) == 32, "");

struct GfxCmdUploadTexture2DArray
{
    int32_t texture;
    int32_t pad;
    int64_t elementSize;
    int32_t width, height, elementCount, format, mipCount;
    uint32_t uploadFlags;
    int32_t colorSpace;
    int32_t pad2;
};
static_assert(sizeof(GfxCmdUploadTexture2DArray) == 48, "");

struct GfxCmdUploadTextureCubeArray
{
    int32_t texture;
    int32_t pad;
    int64_t faceDataSize;
    int32_t width, cubeCount, format, mipCount;
    uint32_t uploadFlags;
    int32_t colorSpace;
};
static_assert(sizeof(GfxCmdUploadTextureCubeArray) == 40, "");

// Six 32-bit members take 24 bytes, so the pointer is aligned without a pad. Adding a single int
// before it would open a 4-byte hole and break the size check.
struct GfxCmdSparseTexture
{
    int32_t texture, width, height, format, mipCount, colorSpace;
    int32_t* result;
};
static_assert(sizeof(GfxCmdSparseTexture) == 32, "");

struct GfxCmdSparseTile
{
    int32_t texture, tileX, tileY, mip, dataSize, rowPitch;
};
static_assert(sizeof(GfxCmdSparseTile) == 24, "");

struct GfxCmdCopyTextureRegion
{
    int32_t source, sourceElement, sourceMip, x, y, width, height, destination, destinationElement;
    // As real uint64_t members these would move from offset 36 to 40 and the record would grow
    // from 56 to 64 bytes. Split into 32-bit halves, they also keep the record at 4-byte
    // alignment.
    uint32_t destinationMip[2]; // u64 items at 4-byte alignment
    uint32_t destinationX[2];
    int32_t destinationY;
};
static_assert(sizeof(GfxCmdCopyTextureRegion) == 56, "");

struct GfxCmdPresent
{
    // The bits are independent: 0x0101 asks for both the signal and the display value. That value
    // is a separate item after the record, so a reader must consume it exactly when bit 8 is set.
    uint16_t flags; // bit 0 signal when done, bit 8 a display value follows
    uint16_t pad;
    uint32_t presentCount;
};
static_assert(sizeof(GfxCmdPresent) == 8, "");

struct GfxCmdReadPixels
{
    int32_t x, y, width, height;
    uint8_t* destination;
    uint8_t* result;
};
static_assert(sizeof(GfxCmdReadPixels) == 32, "");

struct GfxCmdCaptureScreenshot
{
    ImageReference* image;
    int32_t left, bottom, width, height, destinationX, destinationY;
    uint8_t* result;
};
static_assert(sizeof(GfxCmdCaptureScreenshot) == 40, "");

struct GfxCmdGrab
{
    RenderSurfaceBase* color;
    RenderSurfaceBase* depth;
    int32_t x, y, width, height;
};
static_assert(sizeof(GfxCmdGrab) == 32, "");

struct GfxCmdUpdateBuffer
{
    GfxBuffer* buffer;
    int32_t usage;
    int32_t mode;
    int64_t size;
    uint32_t flags;
    int32_t dataFollows;
};
static_assert(sizeof(GfxCmdUpdateBuffer) == 32, "");

struct GfxCmdEndBufferWrite
{
    GfxBuffer* buffer;
    int64_t offset;
    int64_t length;
};
static_assert(sizeof(GfxCmdEndBufferWrite) == 24, "");

struct GfxCmdDrawBuffers
{
    GfxBuffer* indexBuffer;
    int32_t streamCount;
    int32_t rangeCount;
    VertexDeclaration* declaration;
    uint32_t lastArgument;
    int32_t pad;
};
static_assert(sizeof(GfxCmdDrawBuffers) == 32, "");

struct GfxCmdVertexStream
{
    GfxBuffer* buffer;
    int32_t stride;
    int32_t pad;
};
static_assert(sizeof(GfxCmdVertexStream) == 16, "");

// DrawBuffersRange travels as a 32-byte record.
struct GfxCmdDrawRange
{
    // Embeds the device's own range struct, so a change there changes the stream too. The size
    // check stops the build if the padded total is no longer 32.
    DrawBuffersRange range;
    uint32_t pad;
};
static_assert(sizeof(GfxCmdDrawRange) == 32, "");

// Two adjacent pointers, 16 bytes on a 64-bit target. A member added here lengthens the item
// without a compile error, so check its writers and readers together.
struct GfxCmdSurfacePair
{
    RenderSurfaceBase* first;
    RenderSurfaceBase* second;
};

struct GfxCmdSurfaceFlags
{
    RenderSurfaceBase* surface;
    uint32_t bits;
    uint32_t keepMask;
};
static_assert(sizeof(GfxCmdSurfaceFlags) == 16, "");

struct GfxCmdRenderTargets
{
    // A fixed-size array, so the record is equally long however many targets are in use. The 112
    // bytes hold only with eight slots: 64 for colors, 8 for depth, 24 for the 32-bit members and
    // 16 of padding.
    RenderSurfaceBase* color[kMaxSupportedRenderTargets];
    RenderSurfaceBase* depth;
    int32_t colorCount;
    int32_t mipLevel;
    int32_t cubemapFace;
    int32_t depthSlice;
    uint32_t loadFlags;
    uint32_t storeFlags;
    uint64_t pad[2];
};
static_assert(sizeof(GfxCmdRenderTargets) == 112, "");

// Carries the length of the name but not its characters, which have to travel apart from this
// record.
struct GfxCmdNamed
{
    const void* object;
    int32_t length;
    int32_t pad;
};
static_assert(sizeof(GfxCmdNamed) == 16, "");

struct GfxCmdResolveCompute
{
    void* box;
    ComputeKernelDescription* kernel;
    void* constantBuffers;
    ComputeProgramResources* resources;
    uint8_t flags;
    uint8_t pad[7];
};
static_assert(sizeof(GfxCmdResolveCompute) == 40, "");

struct GfxCmdAsyncUpload
{
    void* upload;
    int64_t timeSlice;
};
static_assert(sizeof(GfxCmdAsyncUpload) == 16, "");

// Dynamic VBO fill (10116) and draw (10117).
struct GfxCmdDynVBOHandle
{
    void* vertices;
    void* indices;
    uint32_t id;
    uint32_t frame;
};
static_assert(sizeof(GfxCmdDynVBOHandle) == 24, "");

struct GfxCmdDynVBOChunk
{
    uint32_t stride;
    uint32_t vertexCount;
    uint32_t indexCount;
    uint32_t renderMode;
    // Starts at offset 16 after four 32-bit members, the same offset the handle has in
    // GfxCmdDynVBODraw. Both commands embed the same handle type, so a draw can identify the chunk
    // that was filled.
    GfxCmdDynVBOHandle handle;
};
static_assert(sizeof(GfxCmdDynVBOChunk) == 40, "");

struct GfxCmdDynVBODraw
{
    uint32_t channelMask;
    uint32_t drawArgument;
    VertexDeclaration* declaration;
    GfxCmdDynVBOHandle handle;
    int32_t rangeCount;
    int32_t pad;
};
static_assert(sizeof(GfxCmdDynVBODraw) == 48, "");

// Copies member by member rather than as raw memory, so the layout of DynamicVBOChunkHandle can
// change without altering the stream. The four members cover all 24 bytes, leaving none undefined.
// Only addresses are copied, not the vertices or indices behind them.
inline GfxCmdDynVBOHandle ToCommandHandle(const DynamicVBOChunkHandle& h)
{
    GfxCmdDynVBOHandle c;
    c.vertices = h.vertices;
    c.indices = h.indices;
    c.id = h.id;
    c.frame = h.frame;
    return c;
}
