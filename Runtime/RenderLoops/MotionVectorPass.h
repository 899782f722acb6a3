#pragma once

// The motion-vector pass: after the opaque pass a camera that asks for
// motion vectors gets a two-channel half-float texture of screen motion.
// A full-screen pass writes the camera's own motion, then every opaque
// object that moved (or that forces its motion pass) is drawn over it with
// its "MOTIONVECTORS" pass. The texture is built-in slot 15 and the global
// "_CameraMotionVectorsTexture".

#include <cstdint>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/RenderLoops/RenderLoopContext.h"

class Material;
class RenderNodeQueue;
struct RenderNode;
class ShaderPropertySheet;
class RenderTexture;
class Shader;
class SharedMaterialData;
namespace ShaderLab
{
class Pass;
}

enum
{
    kBuiltinMotionVectorsTexture = 15,
    kDepthTextureModeDepth = 1,
    kDepthTextureModeDepthNormals = 2,
    kDepthTextureModeMotionVectors = 4,
};

struct MotionVectorEntry
{
    SharedMaterialData* material;
    Shader* shader;
    ShaderLab::Pass* pass;
    int32_t passIndex;
    int32_t recordIndex;
    Matrix4x4f previousViewProjection;
    Matrix4x4f previousModel;
    Matrix4x4f nonJitteredViewProjection;
};
static_assert(sizeof(MotionVectorEntry) == 224, "motion-vector entries are 224 bytes");

// What the camera hands the pass (the loops never see the camera).
struct MotionVectorCameraData
{
    uint32_t depthTextureMode = 0;
    Matrix4x4f previousViewProjection = Matrix4x4f::identity;
    // Non-jittered projection, device-conventional, times world-to-camera.
    Matrix4x4f nonJitteredViewProjection = Matrix4x4f::identity;
    RenderTexture* currentTarget = nullptr;
    int pixelWidth = 0, pixelHeight = 0;
    float nearPlane = 0.3f, farPlane = 1000.0f;
};

// The device-conventional non-jittered projection times world-to-camera.
Matrix4x4f GetNonJitteredViewProjection(const Matrix4x4f& nonJitteredProjection, const Matrix4x4f& worldToCamera);

// Entries for the moving opaque records; the defaults stand for objects
// whose shader has no "MOTIONVECTORS" pass.
void BuildMotionVectorEntries(const dynamic_array<RenderObjectRecord>& records, RenderNodeQueue& queue,
                              SharedMaterialData* defaultMaterial, Shader* defaultShader,
                              ShaderLab::Pass* defaultPass, int defaultPassIndex, const MotionVectorCameraData& camera,
                              dynamic_array<MotionVectorEntry>& out);
// What one entry's draw sees on its job's sheet: "_ForceNoMotion" 1 for
// motion mode 2 (drawn though it did not move), the last-position flag, the
// depth bias and the three matrices.
void SetMotionVectorDrawProperties(ShaderPropertySheet& sheet, const RenderNode& node, const MotionVectorEntry& entry);
// The "MOTIONVECTORS" pass of the shader's active sub-shader, or -1.
int FindMotionVectorPass(Shader* shader);

// Entries per job = max(128, entries / workers + 1), as the forward loop.
int ComputeMotionVectorJobRanges(int entries, int workers, int* firsts, int* ends, int maxJobs);

struct MotionVectorStats
{
    bool ran = false;
    int entries = 0;
    int draws = 0;
    bool ownDepth = false;
};

// The whole pass; does nothing unless every precondition holds.
void RenderMotionVectors(RenderLoopContext& context, const MotionVectorCameraData& camera,
                         MotionVectorStats* stats = nullptr);
