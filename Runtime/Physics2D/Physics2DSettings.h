#pragma once

// Physics2DSettings (global game manager, manager-context slot 16,
// persistent type id 19): gravity, solver iterations, the library's tuning
// values, the query and callback switches and the 32 × 32 layer matrix.
// Its class initialisation creates the 2D world, its clean-up destroys it.
// PhysicsMaterial2D (type id 62): a friction and a bounciness.
//
// The library's tuning constants are compiled into Debian's Box2D: the
// minimum penetration becomes the skin radius of the shapes we build and
// the velocity threshold each fixture's restitution threshold; the other
// nine keep the library's values, and a loaded value that differs from them
// logs one warning naming the field.

#include <cstdint>

#include "Runtime/Math/Vector2.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Serialize/ObjectTransfer.h"

class PhysicsMaterial2D : public NamedObject
{
    DECLARE_OBJECT_CLASS(PhysicsMaterial2D)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit PhysicsMaterial2D(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault)
        : NamedObject(label, mode)
    {
    }
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    void Reset() override;
    void CheckConsistency() override;

    float friction = 0.4f;
    float bounciness = 0.0f;
};

class Physics2DSettings : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(Physics2DSettings)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum
    {
        kLayerCount = 32
    };
    explicit Physics2DSettings(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void AfterLoad(int mode) override;
    void CheckConsistency() override;
    void Reset() override;

    // True when layers a and b do not collide; layers outside 0..31 log the
    // error and count as not ignored.
    bool GetIgnoreLayerCollision(int layerA, int layerB) const;
    void SetIgnoreLayerCollision(int layerA, int layerB, bool ignore);

    Vector2f m_Gravity{0.0f, -9.81f};
    PPtr<PhysicsMaterial2D> m_DefaultMaterial;
    int32_t m_VelocityIterations = 8;
    int32_t m_PositionIterations = 3;
    float m_VelocityThreshold = 1.0f;
    float m_MaxLinearCorrection = 0.2f;
    float m_MaxAngularCorrection = 8.0f;
    float m_MaxTranslationSpeed = 100.0f;
    float m_MaxRotationSpeed = 360.0f;
    float m_MinPenetrationForPenalty = 0.01f;
    float m_BaumgarteScale = 0.2f;
    float m_BaumgarteTimeOfImpactScale = 0.75f;
    float m_TimeToSleep = 0.5f;
    float m_LinearSleepTolerance = 0.01f;
    float m_AngularSleepTolerance = 2.0f;
    bool m_QueriesHitTriggers = true;
    bool m_QueriesStartInColliders = true;
    bool m_ChangeStopsCallbacks = false;
    uint32_t m_LayerCollisionMatrix[kLayerCount];

private:
    // The values the library can carry: the skin radius and the velocity
    // threshold; a warning per field the library cannot take.
    void ApplyTuning() const;
};

// The single instance (slot 16), or null.
Physics2DSettings* GetPhysics2DSettings();
// The velocity threshold fixtures get (the settings', 1 without them).
float GetVelocityThreshold2D();
