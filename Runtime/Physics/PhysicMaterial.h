#pragma once

// PhysicMaterial: friction and bounce of colliders. Owns one kit material
// kept equal to its five properties; the manager's default material is also
// copied into the kit's default material (slot 0). Persistent type id 134.

#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Serialize/ObjectTransfer.h"

namespace physx
{
class PxMaterial;
}

class PhysicMaterial : public NamedObject
{
    DECLARE_OBJECT_CLASS(PhysicMaterial)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit PhysicMaterial(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~PhysicMaterial() override;

    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // Awake from load: creates the kit material when there is none, copies
    // the properties, refreshes the kit default when this is the default.
    void AfterLoad(int mode) override;
    void Reset() override;
    void CleanupOnDestroy() override;

    // Into `target`, or the own kit material; nothing without one.
    void CopyMaterialToKit(physx::PxMaterial* target = nullptr) const;
    physx::PxMaterial* GetKitMaterial() const { return m_KitMaterial; }
    // Releases the kit material and forgets it (scene recreation, shutdown).
    void ReleaseKitMaterial();

    float GetDynamicFriction() const { return m_DynamicFriction; }
    float GetStaticFriction() const { return m_StaticFriction; }
    float GetBounciness() const { return m_Bounciness; }
    int GetFrictionCombine() const { return m_FrictionCombine; }
    int GetBounceCombine() const { return m_BounceCombine; }
    void SetDynamicFriction(float v) { m_DynamicFriction = v; }
    void SetStaticFriction(float v) { m_StaticFriction = v; }
    void SetBounciness(float v) { m_Bounciness = v; }
    void SetFrictionCombine(int v) { m_FrictionCombine = v; }
    void SetBounceCombine(int v) { m_BounceCombine = v; }

private:
    int32_t m_FrictionCombine = 0;
    int32_t m_BounceCombine = 0;
    float m_DynamicFriction = 0.6f;
    float m_StaticFriction = 0.6f;
    float m_Bounciness = 0;
    physx::PxMaterial* m_KitMaterial = nullptr;
};
