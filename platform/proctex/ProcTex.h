#pragma once

// Our stand-in for the procedural-texture kit: a linker that turns packages
// into linked data, and an engine that computes textures from linked data.
// Every call returns 0 on success. Deterministic: the same package, inputs
// and sizes give the same bytes on every machine.
//
// Package format ("ZZSB", little-endian):
//   "ZZSB", u32 version 1, u32 graph count, then per graph:
//     string name (u32 length + bytes), u32 input count, u32 output count,
//     inputs : string name, u32 identifier, u32 kit type (0-10), f32[4] default
//     outputs: u32 identifier, u32 function, u8[4] colour, u32 image input id
//   Output functions: 0 solid colour, 1 checker of the colour and its
//   inverse, 2 value noise seeded by "$randomseed", 3 the colour scaled by the
//   fraction of "$time", 4 the image input passed through (nearest sample).
//   Every output is as large as "$outputsize" (log2 of width and height,
//   clamped to 0..11); without that input 16x16.
// Linked data ("ZZLB"): "ZZLB", u32 total size, u32 input count, u32 output
//   count, inputs (u32 id, u32 type, f32[4] default, u32 constant flag),
//   outputs (u32 id, u32 function, u8[4] colour, u32 size id, u32 seed id,
//   u32 time id, u32 image id, u32 kit format, u32 mip count, u32 copy flag,
//   channel record). The block carries its own size, so a handle can be made
//   from a stored block without one.
// Counts and sizes read from either form are checked against the bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace proctex
{
enum : int
{
    kOk = 0,
    kErrorInvalidArgument = 1,
    kErrorBadData = 2,
    kErrorUnknownIdentifier = 3,
    kErrorOutOfMemory = 4,
    kErrorState = 5,
};

enum : uint32_t
{
    kEngineVersion = 0x10004,
    kLinkerVersion = 0x10001,
    kLinkerPlatform = 27,
    kPushHint = 0x800,
    kPushIdentifiers = 2,
};

// Engine callback kinds.
enum : int
{
    kCallbackOutputCompleted = 2,
    kCallbackBudgetExceeded = 3,
    kCallbackAllocate = 5,
    kCallbackFree = 6,
    kCallbackInputImage = 9,
    kCallbackInputRelease = 10,
};
// Linker callback kind.
enum : int
{
    kLinkerCallbackCollision = 4,
};

// Output functions of a package.
enum : uint32_t
{
    kFunctionSolid = 0,
    kFunctionChecker = 1,
    kFunctionNoise = 2,
    kFunctionTime = 3,
    kFunctionImage = 4,
};

struct EngineContext;
struct EngineHandle;
struct LinkerContext;
struct LinkerHandle;

typedef void (*OutputCompletedCallback)(EngineHandle* handle, uint32_t outputIndex, void* userData);
typedef void (*BudgetExceededCallback)(EngineHandle* handle, void* userData);
typedef void* (*AllocateCallback)(size_t size, size_t alignment);
typedef void (*FreeCallback)(void* pointer);
// The engine asks for the pixels of an image input before it reads them.
typedef void (*InputImageCallback)(EngineHandle* handle, uint32_t inputIndex, int width, int height,
                                   int pixelFormat, void* userData);
typedef void* (*InputReleaseCallback)(void* image);
// Kind 0 output or 1 input; returns its first argument.
typedef uint32_t (*CollisionCallback)(uint32_t kind, uint32_t previous, uint32_t renamed, void* userData);

struct InputDesc
{
    uint32_t identifier;
    uint32_t type;
    float defaultValue[4];
};

struct OutputDesc
{
    uint32_t identifier;
    uint32_t format;
    uint32_t mipCount;
};

// An image input as the caller pushes it: the kit keeps the pointer and
// reads the pixels after the input-image callback. Pixel formats: 0 RGBA8,
// 8 RGB8, 12 L8; | 0x10 for 16 bits per channel.
struct ImageDesc
{
    int width;
    int height;
    int pixelFormat;
    void* pixels;
};

// Packed description: width (bits 0-15), height (16-31), kit pixel format
// (32-39), a further byte (40-47), mip count (48-55).
struct OutputRecord
{
    void* buffer;
    uint64_t description;
};

// Truncation toward zero that saturates at the int range (NaN gives 0): kit
// values come from files, and an out-of-range float-to-int cast is undefined.
inline int32_t FloatToInt(float v)
{
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0f)
        return 2147483647;
    if (v <= -2147483648.0f)
        return int32_t(-2147483647 - 1);
    return int32_t(v);
}

inline uint64_t PackDescription(uint32_t width, uint32_t height, uint32_t format, uint32_t extra, uint32_t mips)
{
    return uint64_t(width & 0xFFFF) | (uint64_t(height & 0xFFFF) << 16) | (uint64_t(format & 0xFF) << 32) |
           (uint64_t(extra & 0xFF) << 40) | (uint64_t(mips & 0xFF) << 48);
}

struct HardwareResources
{
    uint8_t processors[32];
    uint64_t memoryBudget;
};

struct ChannelEntry
{
    uint32_t source;
    uint32_t channel;
    float levelLow;
    float levelHigh;
};
struct ChannelRecord
{
    ChannelEntry entries[4];
    uint8_t levelsApply;
};

// ---- engine ----
int EngineContextCreate(void* userData, uint32_t version, uint32_t reserved, EngineContext** out);
int EngineContextRelease(EngineContext* context);
int EngineSetCallback(EngineContext* context, int kind, void* function);
int EngineHandleCreate(EngineContext* context, const void* linkedData, size_t size, void* reserved,
                       EngineHandle** out);
int EngineHandleRelease(EngineHandle* handle);
int EngineInputDescription(EngineHandle* handle, uint32_t index, InputDesc* out);
int EngineOutputDescription(EngineHandle* handle, uint32_t index, OutputDesc* out);
// value: float[4] for kit types 0-3, int[4] for 4 and 8-10, ImageDesc* for 5.
int EnginePushInput(EngineHandle* handle, uint32_t flags, uint32_t inputIndex, uint32_t type, const void* value);
int EnginePushOutputs(EngineHandle* handle, uint32_t flags, const uint32_t* identifiers, uint32_t count,
                      void* reserved);
// Synchronous: the input-image callback runs once per image input, the
// output callback once per computed output, before it returns. With nothing
// pushed it only applies the last resources.
int EngineCompute(EngineHandle* handle, uint32_t reserved);
int EngineFlush(EngineHandle* handle);
int EngineSetResources(EngineHandle* handle, uint32_t reserved, const HardwareResources* resources, void* reserved2,
                       uint32_t reserved3);
// Pixels through the allocate callback; the caller frees them.
int EngineRetrieveOutput(EngineHandle* handle, uint32_t mode, uint32_t identifier, uint32_t reserved,
                         OutputRecord* out);
// Tests: computations that produced outputs since the handle was made.
uint32_t EngineComputationCount(const EngineHandle* handle);
// The memory budget last applied to the handle.
uint64_t EngineAppliedBudget(const EngineHandle* handle);

// ---- linker ----
int LinkerContextCreate(uint32_t version, uint32_t platform, LinkerContext** out);
int LinkerContextRelease(LinkerContext* context);
int LinkerSetCallback(LinkerContext* context, int kind, void* function, void* userData);
int LinkerHandleCreate(LinkerContext* context, LinkerHandle** out);
int LinkerHandleRelease(LinkerHandle* handle);
int substanceLinkerHandlePushAssemblyMemory(LinkerHandle* handle, const void* bytes, size_t size);
int LinkerCreateOutputCopy(LinkerHandle* handle, uint32_t* outIdentifier, uint32_t kitFormat, uint32_t mipCount,
                           uint32_t mode, const ChannelRecord* channels);
int LinkerSetConstantInput(LinkerHandle* handle, uint32_t identifier, const int32_t values[4]);
// Kind 2 clears the selection, kind 1 selects one output.
int LinkerSelectOutputs(LinkerHandle* handle, uint32_t kind, uint32_t identifier);
int LinkerLink(LinkerHandle* handle, const void** data, size_t* size);
// Tests: packages pushed into any linker handle since the process started.
uint32_t LinkerPushCount();

// ---- packages (tests and tools) ----
struct PackageInput
{
    std::string name;
    uint32_t identifier = 0;
    uint32_t type = 0;
    float defaultValue[4] = {0, 0, 0, 0};
};
struct PackageOutput
{
    uint32_t identifier = 0;
    uint32_t function = kFunctionSolid;
    uint8_t colour[4] = {255, 255, 255, 255};
    uint32_t imageInput = 0;
};
struct PackageGraph
{
    std::string name;
    std::vector<PackageInput> inputs;
    std::vector<PackageOutput> outputs;
};
std::vector<uint8_t> WritePackage(const std::vector<PackageGraph>& graphs);
// False on bad data.
bool ReadPackage(const void* bytes, size_t size, std::vector<PackageGraph>& graphs);
} // namespace proctex
