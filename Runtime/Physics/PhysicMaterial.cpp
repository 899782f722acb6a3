/*
 * Stores friction and bounce as plain values and mirrors them into a kit material. The setters
 * change only the stored values; AfterLoad creates the kit material if needed and pushes them
 * across, so a change reaches the kit with the next AfterLoad or CopyMaterialToKit.
 * ReleaseKitMaterial drops the mirror, and a later AfterLoad builds it again, which is how
 * materials survive a scene recreation.
 */
#include "Runtime/Physics/PhysicMaterial.h"

#include <algorithm>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "platform/physics/PxPhysicsKit.h"

namespace
{
// clang-format off
const char kTooManyMaterials[] = "Could not create Material. Maybe you have too many materials in your scene. Only 65535 are allowed.";
// clang-format on

float ClampedBounciness(float b)
{
    // The kit gets a restitution from 0 to 1, while m_Bounciness keeps what was set: a stored 1.5
    // is sent as 1 and still saved as 1.5.
    return std::clamp(b, 0.0f, 1.0f);
}
} // namespace

PhysicMaterial::PhysicMaterial(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode) {}

PhysicMaterial::~PhysicMaterial()
{
    ReleaseKitMaterial();
}

template <class TransferFunction> void PhysicMaterial::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_DynamicFriction, "dynamicFriction");
    transfer.Transfer(m_StaticFriction, "staticFriction");
    transfer.Transfer(m_Bounciness, "bounciness");
    transfer.Transfer(m_FrictionCombine, "frictionCombine");
    transfer.Transfer(m_BounceCombine, "bounceCombine");
}

IMPLEMENT_OBJECT_SERIALIZE(PhysicMaterial)

void PhysicMaterial::Reset()
{
    NamedObject::Reset();
    m_FrictionCombine = 0;
    m_BounceCombine = 0;
    m_DynamicFriction = 0.6f;
    m_StaticFriction = 0.6f;
    m_Bounciness = 0;
}

void PhysicMaterial::AfterLoad(int mode)
{
    NamedObject::AfterLoad(mode);
    physx::PxPhysics* sdk = GetPhysicsSDK();
    if (m_KitMaterial == nullptr && sdk != nullptr)
    {
        // Static friction comes before dynamic friction in this call, the reverse of the order
        // used in Transfer.
        m_KitMaterial = sdk->createMaterial(m_StaticFriction, m_DynamicFriction, ClampedBounciness(m_Bounciness));
        if (m_KitMaterial == nullptr)
            LogErrorObjectF(GetInstanceID(), "%s", kTooManyMaterials);
    }
    // Needed even right after creation, because createMaterial takes no combine modes. For a
    // material that already exists, this is what applies reloaded values.
    CopyMaterialToKit();
    PhysicsManager* manager = GetPhysicsManager();
    if (manager != nullptr && manager->GetResolvedDefaultMaterial() == this)
        if (physx::PxMaterial* kitDefault = GetKitDefaultMaterial())
            CopyMaterialToKit(kitDefault);
}

void PhysicMaterial::CleanupOnDestroy()
{
    ReleaseKitMaterial();
    NamedObject::CleanupOnDestroy();
}

void PhysicMaterial::CopyMaterialToKit(physx::PxMaterial* target) const
{
    physx::PxMaterial* m = target != nullptr ? target : m_KitMaterial;
    if (m == nullptr)
        return;
    m->setDynamicFriction(m_DynamicFriction);
    m->setStaticFriction(m_StaticFriction);
    m->setRestitution(ClampedBounciness(m_Bounciness));
    m->setFrictionCombineMode(physx::PxCombineMode(m_FrictionCombine));
    m->setRestitutionCombineMode(physx::PxCombineMode(m_BounceCombine));
}

void PhysicMaterial::ReleaseKitMaterial()
{
    // Without an SDK the kit object must not be touched, so the pointer is just forgotten.
    // Clearing it also lets CleanupOnDestroy and the destructor both call this: the second call
    // finds null.
    if (m_KitMaterial != nullptr && GetPhysicsSDK() != nullptr)
        m_KitMaterial->release();
    m_KitMaterial = nullptr;
}

namespace
{
void InitializePhysicMaterialClass()
{
    // Data stored under the older spelling still loads into m_Bounciness.
    RegisterFieldRename("PhysicMaterial", "bouncyness", "bounciness");
}
} // namespace

void PhysicMaterial::RegisterClass()
{
    RegisterObjectClass<PhysicMaterial, NamedObject>("PhysicMaterial", "", 134, false, false,
                                                     &InitializePhysicMaterialClass);
}
