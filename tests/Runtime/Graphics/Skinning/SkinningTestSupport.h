#pragma once

// The object world with transforms, meshes, materials, the renderer classes
// and SkinnedMeshRenderer on a device that records buffers and skinning
// requests; skinned meshes built in code; and a fake animation module that
// records the bindings registered with it.

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "Runtime/GfxDevice/GPUSkinning.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/SkinnedMeshRenderer.h"
#include "Runtime/Player/AnimationBindingInterface.h"
#include "tests/support/gfx/RecordingGfxDevice.h"
#include "tests/support/gfx/TextureRecordingGfxDevice.h"

class PlayerSettings;

class SkinningTestDevice : public RecordingGfxDevice
{
public:
    // Allocation without data (what a skinned buffer asks for).
    void UpdateBuffer(GfxBuffer* buffer, int usage, int mode, uint32_t size, const void* data,
                      uint32_t flags) override;
    GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() override;
    void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* buffer) override { delete buffer; }
    void UpdateSkinPoseBuffer(GPUSkinPoseBuffer*, const Matrix4x4f*, int boneCount) override
    {
        poseUpdates.push_back(boneCount);
    }
    void SkinOnGPU(GfxBuffer* source, GPUSkinPoseBuffer* pose, GfxBuffer* destination,
                   const GPUSkinningInfo* info) override
    {
        gpuSkins.push_back(*info);
    }
    std::vector<uint8_t>& BufferData(GfxBuffer* buffer);

    bool gpuSkinningSupported = false;
    std::vector<int> poseUpdates;
    std::vector<GPUSkinningInfo> gpuSkins;
};

class FakeAnimationModule : public IAnimation
{
public:
    bool MapBonesToAvatar(Object*, const uint32_t*, int, int16_t*) override { return false; }
    void RegisterBinding(int32_t classID, int32_t kind, IAnimationBinding* binding) override
    {
        bindings[{classID, kind}] = binding;
    }
    void UnregisterBinding(int32_t classID, int32_t kind) override { bindings.erase({classID, kind}); }
    IAnimationBinding* Get(int32_t classID, int32_t kind) const
    {
        auto it = bindings.find({classID, kind});
        return it != bindings.end() ? it->second : nullptr;
    }
    std::map<std::pair<int32_t, int32_t>, IAnimationBinding*> bindings;
};

class SkinningTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Installs the fake module before the classes initialise when true.
    virtual bool WithAnimationModule() const { return false; }

    // A game object with a skinned mesh renderer (one material slot).
    SkinnedMeshRenderer* MakeRenderer(Mesh* mesh, const char* name = "Skinned");
    // `count` vertices along x with normals (0, 0, 1): position and normal in
    // stream 0. With bones, every vertex follows bone 0 fully (and the bind
    // poses are identities); channels gets blend-shape channels moving
    // vertex 0 by (1, 0, 0) each at full weight 100.
    Mesh* MakeSkinnedMesh(uint32_t count, int bones, int channels);
    // A game object carrying a Transform at the position (a bone).
    Transform* MakeBone(const Vector3f& position);
    Vector3f SkinnedPosition(SkinnedMeshRenderer& r, uint32_t vertex);

    SkinningTestDevice device;
    GraphicsCaps savedCaps;
    FakeAnimationModule animation;
    PlayerSettings* playerSettings = nullptr;

private:
    ScopedTestGfxDevice* m_Scope = nullptr;
    bool m_OwnPropertyNames = false;
};

class SkinningWithAnimationTest : public SkinningTest
{
protected:
    bool WithAnimationModule() const override { return true; }
};
