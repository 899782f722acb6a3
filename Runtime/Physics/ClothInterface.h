#pragma once

// ICloth: what the physics start-up and the skinned renderers ask of the
// cloth module. Reached only through the module slot (GetICloth), null
// while the module is absent; every caller checks.

#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/ModuleInterfaces.h"

class ClothScene;
namespace Zazav
{
class Cloth;
}

class ICloth : public NonCopyable
{
public:
    virtual ~ICloth() = default;
    // The cloth scene, created first when there is none (null without the
    // physics object).
    virtual ClothScene* GetClothScene() = 0;
    virtual void SetGravity(const Vector3f& gravity) = 0;
    // The push of skinned vertices (tangents unused), then the write-back
    // into the same buffer when asked.
    virtual void SetSkinnedVertices(Zazav::Cloth& cloth, void* positions, void* normals, void* tangents, int stride,
                                    bool writeBackNow) = 0;
    // The kit's cloth feature and the per-frame hook.
    virtual void Initialize() = 0;
    virtual void ForgetClothScene() = 0;
    virtual void ReleaseClothScene() = 0;
};
