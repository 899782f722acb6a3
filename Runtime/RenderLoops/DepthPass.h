#pragma once

// The depth and replacement-shader passes: the depth pass draws every opaque
// object with its shadow-caster pass (the camera depth texture), the
// replacement pass draws every object whose tag value matches a sub-shader
// of a replacement shader (the depth-normals texture, tag "RenderType").
// Both start from the whole node queue (before the render loop) or from a
// record list (inside it); entries are sorted by a packed key and drawn by
// one or more render jobs, each through its own draw batcher.

#include <cstdint>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Memory/ThreadSharedObject.h"
#include "Runtime/RenderLoops/RenderLoopContext.h"
#include "Runtime/Threads/JobQueue.h"

class RenderNodeQueue;
class Shader;
struct ShaderPassContext;

struct ReplacementTag
{
    Shader* shader = nullptr;
    int tag = -1;
};

struct DepthPassEntry
{
    uint64_t key;
    uint32_t nodeIndex;
    int32_t subShaderIndex;
    uint32_t materialSlot;
    Shader* shader;
};
static_assert(sizeof(DepthPassEntry) == 32, "depth entries are 32 bytes");

struct ReplacementPassEntry
{
    uint64_t key;
    uint32_t nodeIndex;
    int32_t subShaderIndex;
    Shader* shader;
    uint32_t materialSlot;
    float lodFade;
    uint32_t layeringKey;
    uint16_t secondaryOrder;
};
static_assert(sizeof(ReplacementPassEntry) == 40, "replacement entries are 40 bytes");

struct DepthJobRange
{
    int first;
    int count;
};

// jobs = min(workers, entries / 256 + 1) (one worker without graphics
// jobs); the last job also takes the remainder. Returns the job count.
int ComputeDepthPassJobRanges(int entries, bool graphicsJobs, int workers, DepthJobRange* out, int maxJobs);

// Graphics jobs split the two passes over the job workers (off by default:
// the OpenGL ES device draws from the main thread).
void SetDepthPassGraphicsJobs(bool enabled);

// Entry building. The queue variants skip nodes that only cast shadows;
// depth entries keep opaque slots (queue <= 2500) with a shadow-caster pass.
void BuildDepthEntries(RenderNodeQueue& queue, const ReplacementTag& replacement, const Matrix4x4f& worldToCamera,
                       dynamic_array<DepthPassEntry>& out);
void BuildDepthEntriesFromList(const dynamic_array<RenderObjectRecord>& records, RenderNodeQueue& queue,
                               const ReplacementTag& replacement, dynamic_array<DepthPassEntry>& out);
void BuildReplacementEntries(RenderNodeQueue& queue, const ReplacementTag& replacement,
                             const Matrix4x4f& worldToCamera, dynamic_array<ReplacementPassEntry>& out);
void BuildReplacementEntriesFromList(const dynamic_array<RenderObjectRecord>& records, RenderNodeQueue& queue,
                                     const ReplacementTag& replacement, dynamic_array<ReplacementPassEntry>& out);

struct DepthPassStats
{
    int entries = 0;
    int jobs = 0;
    int draws = 0;
};

// Sort and draw; the device's view matrix is the given world-to-camera.
void RenderDepthEntries(RenderNodeQueue& queue, dynamic_array<DepthPassEntry>& entries,
                        const Matrix4x4f& worldToCamera, ShaderPassContext& context, bool allowDynamicBatching,
                        DepthPassStats* stats = nullptr);
void RenderReplacementEntries(RenderNodeQueue& queue, dynamic_array<ReplacementPassEntry>& entries,
                              const Matrix4x4f& worldToCamera, ShaderPassContext& context, bool allowDynamicBatching,
                              DepthPassStats* stats = nullptr);

// The two passes as work items: each holds its entries and what its jobs
// read, sorts the entries in a job on its fence and draws them in one or
// more render jobs; the device releases it after the last job.
class DepthPass : public GfxDeviceAsyncCommand::Arg
{
public:
    // From the whole node queue of the context (before the render loop, or
    // inside it with `fromRenderLoop`, which keeps dynamic batching off).
    static void Prepare(RenderLoopContext& context, const ReplacementTag& replacement, bool fromRenderLoop,
                        ShaderPassContext& passContext, DepthPassStats* stats = nullptr);
    // From a record list: each record gives one entry for its own material
    // slot; the sort runs after `fence`.
    static void PrepareFromList(const dynamic_array<RenderObjectRecord>& records, RenderLoopContext& context,
                                const JobFence& fence, bool noDynamicBatching, ShaderPassContext& passContext,
                                DepthPassStats* stats = nullptr);

    RenderNodeQueue* queue = nullptr;
    dynamic_array<DepthPassEntry> entries{kMemTempJobAlloc};
    JobFence sortFence;
    Matrix4x4f worldToCamera;
    int shadowProjection = 0;
    bool dynamicBatching = false;
    bool instancing = true;
};

class ReplacementPass : public GfxDeviceAsyncCommand::Arg
{
public:
    // The tag name becomes a tag id; an empty name gives no tag.
    static void Prepare(RenderLoopContext& context, Shader* shader, const char* tagName,
                        ShaderPassContext& passContext, DepthPassStats* stats = nullptr);
    static void PrepareFromList(const dynamic_array<RenderObjectRecord>& records, RenderLoopContext& context,
                                Shader* shader, const char* tagName, ShaderPassContext& passContext,
                                DepthPassStats* stats = nullptr);

    RenderNodeQueue* queue = nullptr;
    dynamic_array<ReplacementPassEntry> entries{kMemTempJobAlloc};
    JobFence sortFence;
    Matrix4x4f worldToCamera;
    bool dynamicBatching = false;
};

// The whole passes over the context's node queue; the tag name is turned
// into a tag id, an empty name gives no tag.
void RenderDepthPass(RenderLoopContext& context, Shader* replacementShader, int replacementTag,
                     DepthPassStats* stats = nullptr);
void RenderReplacementPass(RenderLoopContext& context, Shader* shader, const char* tagName,
                           DepthPassStats* stats = nullptr);
