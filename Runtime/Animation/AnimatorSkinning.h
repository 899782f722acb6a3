#pragma once

// Skin matrices of a skinned mesh over an Animator's skeleton, computed in a
// job from the Animator's pose (the skinned renderer chains it on the
// Animator's job fence).

#include <cstdint>

#include "Runtime/Math/Matrix4x4.h"

class Animator;

struct SkinMatricesJobData
{
    Animator* animator;
    const int16_t* boneNodes; // skeleton node of each bone (MapBonesToAvatar)
    int boneCount;
    int16_t rootNode;             // the node the matrices are relative to
    const Matrix4x4f* bindposes;  // per bone; null for none
    bool raw;                     // the skeleton's global matrices as they are
    Matrix4x4f* out;              // per bone
};

void SkinMatricesJob(SkinMatricesJobData* data);
