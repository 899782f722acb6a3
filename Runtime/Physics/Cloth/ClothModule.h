#pragma once

// The cloth module: owns the cloth scene, offers ICloth, and steps the
// cloth scene once per rendered frame from player-loop slot 70: the
// renderers that carry a cloth are skinned and pushed, the scene steps
// with a smoothed frame time on the job threads, every cloth writes back,
// and the renderers take the cloths' boxes (the skinned pass draws the
// written vertices).
// Main thread only.

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Physics/ClothInterface.h"

class SkinnedMeshRenderer;

class ClothModule final : public ICloth
{
public:
    ClothScene* GetClothScene() override;
    void SetGravity(const Vector3f& gravity) override;
    void SetSkinnedVertices(Zazav::Cloth& cloth, void* positions, void* normals, void* tangents, int stride,
                            bool writeBackNow) override;
    void Initialize() override;
    void ForgetClothScene() override;
    void ReleaseClothScene() override;
};

// The module's steps, in the order the hook runs them.
void ClothPlayerLoopHook();
void SimulateCloth();
void StepClothScene(float dt);
void FinishClothFrame();

ClothScene* GetExistingClothScene();
float GetClothSmoothedStepTime();
void ResetClothSmoothedStepTime();

// The renderers skinned for a cloth: a renderer refers to at most one
// cloth, which keeps the vertex array the renderer is skinned into.
void AttachClothRenderer(Zazav::Cloth& cloth, SkinnedMeshRenderer& renderer);
void DetachClothRenderer(Zazav::Cloth& cloth);
Zazav::Cloth* GetRendererCloth(const SkinnedMeshRenderer& renderer);
// Skins every renderer with a cloth into its array (parallel jobs), pushes
// each into its cloth in turn and appends it to `handled`.
void SkinForCloth(dynamic_array<SkinnedMeshRenderer*>& handled);
// The skinned array of a renderer with a cloth (null without one), with
// its byte stride.
const uint8_t* GetClothVertexArray(const SkinnedMeshRenderer& renderer, int* stride);
// After a mesh change: skins the renderer's cloth at once and pushes it
// with write-back (nothing for a renderer without a cloth).
void SkinClothMesh(SkinnedMeshRenderer& renderer);
// Each renderer takes its bounds from its cloth's world box; the skinned
// pass draws the written-back vertices.
void TakeClothBounds(const dynamic_array<SkinnedMeshRenderer*>& renderers);
// Renderers that took a cloth's box so far.
uint64_t GetClothBoundsTakenCount();

void CreateClothModule();
void DestroyClothModule();
// Adds the three module callbacks once.
void RegisterClothModuleCallbacks();
// The callbacks and the Cloth class.
void RegisterClothModuleClasses();
