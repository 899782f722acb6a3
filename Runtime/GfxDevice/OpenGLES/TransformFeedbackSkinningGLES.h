#pragma once

// GPU skinning by transform feedback (ES 3.0 and desktop GL): a generated
// vertex program blends each vertex's bone matrices and writes the skinned
// position, normal and tangent into a destination buffer with rasterisation
// off. Pose buffers hand the bones to the program as a uniform array, a
// uniform block or a float texture (the TFMethod family). Idle unless the
// GPU-skinning capability is on; everything runs on the thread owning the
// GL context.
//
// Sections: capacity, method choice and sources (pure); methods; the pose
// buffer; the per-device skinning state.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDeviceGLES;
class GLWrapperGLES;
class DataBufferGLES;
class Matrix4x4f;
struct GPUSkinningInfo;

// ---- capacity, method choice and generated sources ----

enum TFMethodKind : int
{
    kTFMethodUniform = 0,
    kTFMethodUniformBuffer = 1,
    kTFMethodTexture = 2,
};

struct TFMethodLimits
{
    int vertexUniformComponents = 0;
    bool uniformBuffers = false;
    int maxUniformBlockSize = 0;
    int maxTextureSize = 0;
};
TFMethodLimits GetTFMethodLimits();

// The bone count rounded up to a multiple of 8.
int TransformFeedbackBoneCapacity(int boneCount);
bool IsTFMethodCompatible(int kind, int capacity, const TFMethodLimits& limits);
int ChooseTFMethodKind(int capacity, const TFMethodLimits& limits);
// The first three rows of each column-major matrix, 12 floats per bone;
// at most `capacity` bones are written.
void PackBoneMatrices(const Matrix4x4f* bones, int boneCount, int capacity, float* out);

std::string TransformFeedbackVertexShaderSource(uint32_t channelMask, int bonesPerVertex, int kind, int capacity,
                                                bool es);
std::string TransformFeedbackFragmentShaderSource(bool es);

// ---- methods ----

class TFMethod
{
public:
    explicit TFMethod(int kind) : m_Kind(kind) {}
    virtual ~TFMethod() = default;
    virtual float* Map(int floatCount) = 0;
    virtual void Upload() = 0;
    virtual void Bind(int location) = 0;
    virtual void Unbind() = 0;
    virtual bool IsCompatible(int capacity) const = 0;
    int GetKind() const { return m_Kind; }

private:
    int m_Kind;
};

TFMethod* CreateTFMethod(int kind, GLWrapperGLES& wrapper);

// ---- the pose buffer ----

class TransformFeedbackSkinPoseBuffer : public GPUSkinPoseBuffer
{
public:
    ~TransformFeedbackSkinPoseBuffer() override { delete method; }
    int GetBoneCount() const override { return capacity; }

    int32_t capacity = 0;
    TFMethod* method = nullptr;
};

// ---- per-device state: the program cache and the queued jobs ----

class TransformFeedbackSkinningGLES
{
public:
    explicit TransformFeedbackSkinningGLES(GfxDeviceGLES& device);
    ~TransformFeedbackSkinningGLES();

    void UpdatePose(TransformFeedbackSkinPoseBuffer& pose, const Matrix4x4f* bones, int boneCount);
    // Queues one mesh; runs every queued job when the info says so.
    void Skin(GfxBuffer* source, TransformFeedbackSkinPoseBuffer& pose, GfxBuffer* destination,
              const GPUSkinningInfo& info);
    void RunQueuedJobs();
    // Deletes the shared fragment shader and every cached program.
    void ClearPrograms();

    size_t GetProgramCount() const { return m_Programs.size(); }
    size_t GetQueuedJobCount() const { return m_Jobs.size(); }

private:
    struct Key
    {
        uint32_t channelMask;
        int bonesPerVertex, kind, capacity;
        bool operator<(const Key& o) const;
    };
    struct Entry
    {
        uint32_t vertexShader = 0;
        uint32_t program = 0;
        int bonesLocation = -1;
    };
    struct Job
    {
        GfxBuffer* source;
        GfxBuffer* skin;
        GfxBuffer* destination;
        TransformFeedbackSkinPoseBuffer* pose;
        const Entry* entry;
        uint32_t vertexCount;
        int bonesPerVertex;
        uint32_t channelMask;
    };
    const Entry* GetProgram(const Key& key);
    void RunJob(const Job& job);

    GfxDeviceGLES& m_Device;
    uint32_t m_FragmentShader = 0;
    std::map<Key, Entry> m_Programs;
    std::multimap<uint32_t, Job> m_Jobs;
};
