/*
 * Holds the 2D physics material and the global 2D physics settings, from stored data to their
 * effect on the running library. Transfer moves the fields through a stream, CheckConsistency
 * forces them into usable ranges, and AfterLoad hands gravity to the world. Reset and AfterLoad
 * both end in ApplyTuning, which publishes the skin radius and the velocity threshold and warns
 * about values the compiled library cannot adopt. Layer collisions are a bit matrix in which a set
 * bit means that the pair collides.
 */
#include "Runtime/Physics2D/Physics2DSettings.h"

#include <algorithm>
#include <cmath>

#include <box2d/b2_body.h>
#include <box2d/b2_world.h>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Physics2D/Library/CapsuleShape.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

namespace
{
// A copy of the setting that GetVelocityThreshold2D can read without a settings object. It starts
// at the default from Reset and changes when ApplyTuning runs.
float g_VelocityThreshold = 1.0f;

// Keeps a value within the limits; positive infinity becomes the upper one.
float Clamp(float v, float low, float high)
{
    // NaN becomes the lower bound: a corrupt value must not reach the library.
    if (!(v >= low))
        return low;
    return v > high ? high : v;
}
} // namespace

// ---- PhysicsMaterial2D ----
template <class TransferFunction> void PhysicsMaterial2D::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Transfer(friction, "friction");
    transfer.Transfer(bounciness, "bounciness");
}

IMPLEMENT_OBJECT_SERIALIZE(PhysicsMaterial2D)

void PhysicsMaterial2D::Reset()
{
    NamedObject::Reset();
    friction = 0.4f;
    bounciness = 0.0f;
}

// Friction is limited on both sides, while bounciness has just a floor: -0.5 and NaN become 0, and
// 1.5 is kept.
void PhysicsMaterial2D::CheckConsistency()
{
    NamedObject::CheckConsistency();
    friction = Clamp(friction, 0.0f, 100000.0f);
    bounciness = std::isnan(bounciness) || bounciness < 0.0f ? 0.0f : bounciness;
}

void PhysicsMaterial2D::RegisterClass()
{
    RegisterObjectClass<PhysicsMaterial2D, NamedObject>("PhysicsMaterial2D", "", 62, false);
}

// ---- Physics2DSettings ----
Physics2DSettings::Physics2DSettings(MemLabelIdentifier label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
{
    // All bits set means every pair of layers collides until data or a call says otherwise.
    std::fill(m_LayerCollisionMatrix, m_LayerCollisionMatrix + kLayerCount, 0xFFFFFFFFu);
}

template <class TransferFunction> void Physics2DSettings::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    // Version 2 marks the data that uses the m_Queries names; the branch below relies on it to
    // tell older data apart.
    transfer.SetVersion(2);
    transfer.Transfer(m_Gravity, "m_Gravity");
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    transfer.Transfer(m_VelocityIterations, "m_VelocityIterations");
    transfer.Transfer(m_PositionIterations, "m_PositionIterations");
    transfer.Transfer(m_VelocityThreshold, "m_VelocityThreshold");
    transfer.Transfer(m_MaxLinearCorrection, "m_MaxLinearCorrection");
    transfer.Transfer(m_MaxAngularCorrection, "m_MaxAngularCorrection");
    transfer.Transfer(m_MaxTranslationSpeed, "m_MaxTranslationSpeed");
    transfer.Transfer(m_MaxRotationSpeed, "m_MaxRotationSpeed");
    transfer.Transfer(m_MinPenetrationForPenalty, "m_MinPenetrationForPenalty");
    transfer.Transfer(m_BaumgarteScale, "m_BaumgarteScale");
    transfer.Transfer(m_BaumgarteTimeOfImpactScale, "m_BaumgarteTimeOfImpactScale");
    transfer.Transfer(m_TimeToSleep, "m_TimeToSleep");
    transfer.Transfer(m_LinearSleepTolerance, "m_LinearSleepTolerance");
    transfer.Transfer(m_AngularSleepTolerance, "m_AngularSleepTolerance");
    bool oldNames = false;
    // The stored version is asked for just in the converting reader. The check is made at compile
    // time, so the other transfer types need not have IsStoredVersionAtMost.
    if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
        oldNames = transfer.IsStoredVersionAtMost(1);
    // Data of version 1 or lower holds the same two switches under their m_Raycasts names; looking
    // for the new names there would not find the stored values.
    transfer.Transfer(m_QueriesHitTriggers, oldNames ? "m_RaycastsHitTriggers" : "m_QueriesHitTriggers");
    transfer.Transfer(m_QueriesStartInColliders,
                      oldNames ? "m_RaycastsStartInColliders" : "m_QueriesStartInColliders");
    transfer.Transfer(m_ChangeStopsCallbacks, "m_ChangeStopsCallbacks");
    // The three flags before this can leave the stream off its boundary, so it is padded before
    // the array.
    transfer.Align();
    // The fixed array goes through a dynamic one because stored data may have a different number
    // of rows.
    dynamic_array<uint32_t> matrix(kMemTempAlloc);
    matrix.assign(m_LayerCollisionMatrix, m_LayerCollisionMatrix + kLayerCount);
    transfer.Transfer(matrix, "m_LayerCollisionMatrix");
    // Rows absent from the data collide with everything, and surplus rows are dropped. With 30
    // stored rows, rows 30 and up become 0xFFFFFFFF.
    if (TransferFunction::IsReading())
        for (int i = 0; i < kLayerCount; ++i)
            m_LayerCollisionMatrix[i] = size_t(i) < matrix.size() ? matrix[i] : 0xFFFFFFFFu;
}

IMPLEMENT_OBJECT_SERIALIZE(Physics2DSettings)

void Physics2DSettings::CheckConsistency()
{
    GlobalGameManager::CheckConsistency();
    // The solver gets at least one iteration of each kind, even when zero or a negative number was
    // stored.
    m_VelocityIterations = std::max(m_VelocityIterations, 1);
    m_PositionIterations = std::max(m_PositionIterations, 1);
    // Pointers let one loop clamp all the fields that share a range. The lower bound also turns
    // zero, negative and NaN values into 0.0001.
    float* const big[] = {&m_VelocityThreshold,    &m_MaxLinearCorrection,        &m_MaxAngularCorrection,
                          &m_MaxTranslationSpeed,  &m_MaxRotationSpeed,           &m_BaumgarteScale,
                          &m_BaumgarteTimeOfImpactScale, &m_TimeToSleep,          &m_LinearSleepTolerance,
                          &m_AngularSleepTolerance};
    for (float* v : big)
        *v = Clamp(*v, 0.0001f, 1000000.0f);
    // Has a tighter upper limit than the others; ApplyTuning passes it on as the polygon skin
    // radius.
    m_MinPenetrationForPenalty = Clamp(m_MinPenetrationForPenalty, 0.0001f, 1.0f);
    // One bad component replaces the whole vector, so no half-valid gravity reaches the world.
    if (!std::isfinite(m_Gravity.x) || !std::isfinite(m_Gravity.y))
        m_Gravity = Vector2f(0.0f, -9.81f);
}

// Restores the defaults and republishes the tuning values. The gravity of an existing world is not
// touched here; AfterLoad does that.
void Physics2DSettings::Reset()
{
    GlobalGameManager::Reset();
    m_Gravity = Vector2f(0.0f, -9.81f);
    m_DefaultMaterial = PPtr<PhysicsMaterial2D>();
    m_VelocityIterations = 8;
    m_PositionIterations = 3;
    m_VelocityThreshold = 1.0f;
    m_MaxLinearCorrection = 0.2f;
    m_MaxAngularCorrection = 8.0f;
    m_MaxTranslationSpeed = 100.0f;
    m_MaxRotationSpeed = 360.0f;
    m_MinPenetrationForPenalty = 0.01f;
    m_BaumgarteScale = 0.2f;
    m_BaumgarteTimeOfImpactScale = 0.75f;
    m_TimeToSleep = 0.5f;
    m_LinearSleepTolerance = 0.01f;
    m_AngularSleepTolerance = 2.0f;
    m_QueriesHitTriggers = true;
    m_QueriesStartInColliders = true;
    m_ChangeStopsCallbacks = false;
    std::fill(m_LayerCollisionMatrix, m_LayerCollisionMatrix + kLayerCount, 0xFFFFFFFFu);
    ApplyTuning();
}

// Passes on the two values that can change at run time and compares the rest with what the library
// was built with. A difference is logged and the setting keeps its value.
void Physics2DSettings::ApplyTuning() const
{
    SetPolygonSkinRadius(m_MinPenetrationForPenalty);
    g_VelocityThreshold = m_VelocityThreshold;
    // What Debian's library is compiled with, in the settings' units; its
    // two speed limits are per step, so the defaults stand for them.
    struct Fixed
    {
        const char* name;
        float value, library;
    };
    const Fixed fixed[] = {
        {"m_MaxLinearCorrection", m_MaxLinearCorrection, b2_maxLinearCorrection},
        {"m_MaxAngularCorrection", m_MaxAngularCorrection, 8.0f},
        {"m_MaxTranslationSpeed", m_MaxTranslationSpeed, 100.0f},
        {"m_MaxRotationSpeed", m_MaxRotationSpeed, 360.0f},
        {"m_BaumgarteScale", m_BaumgarteScale, b2_baumgarte},
        {"m_BaumgarteTimeOfImpactScale", m_BaumgarteTimeOfImpactScale, b2_toiBaumgarte},
        {"m_TimeToSleep", m_TimeToSleep, b2_timeToSleep},
        {"m_LinearSleepTolerance", m_LinearSleepTolerance, b2_linearSleepTolerance},
        {"m_AngularSleepTolerance", m_AngularSleepTolerance, 2.0f},
    };
    // The tolerance is relative for library values above 1 and absolute below. For a speed of 100
    // it is 0.01, so 100.005 passes silently and 100.02 is reported.
    for (const Fixed& f : fixed)
        if (std::fabs(f.value - f.library) > 1e-4f * std::max(1.0f, std::fabs(f.library)))
            LogFormatted(kLogWarning, GetInstanceID(),
                         "Physics2DSettings: %s is %g but the 2D library keeps its compiled value %g", f.name,
                         double(f.value), double(f.library));
}

void Physics2DSettings::AfterLoad(int mode)
{
    GlobalGameManager::AfterLoad(mode);
    // There may be no world at this point; the tuning below is applied either way.
    if (b2World* world = GetWorld2D())
    {
        world->SetGravity(b2Vec2(m_Gravity.x, m_Gravity.y));
        // Box2D does not integrate sleeping bodies, so a resting body would not respond to changed
        // gravity until something else woke it. Only dynamic bodies with a gravity scale are
        // affected by gravity, so the others are left asleep.
        if (m_Gravity.x != 0.0f || m_Gravity.y != 0.0f)
            for (b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
                if (body->GetType() == b2_dynamicBody && body->GetGravityScale() != 0.0f)
                    body->SetAwake(true);
    }
    ApplyTuning();
}

// Reads the row of the first layer alone, which suffices because SetIgnoreLayerCollision writes
// both rows. An index out of range is logged and answered as not ignored.
bool Physics2DSettings::GetIgnoreLayerCollision(int layerA, int layerB) const
{
    if (layerA < 0 || layerA >= kLayerCount || layerB < 0 || layerB >= kLayerCount)
    {
        LogFormatted(kLogError, 0, "Failed GetIgnoreLayerCollision : layer numbers must be between 0 and %d", 31);
        return false;
    }
    return (m_LayerCollisionMatrix[layerA] & (1u << layerB)) == 0;
}

// Updates both rows so that either argument order gives the same answer. Ignoring layers 3 and 5
// clears bit 5 in row 3 and bit 3 in row 5. Out-of-range layers change nothing, without a message.
void Physics2DSettings::SetIgnoreLayerCollision(int layerA, int layerB, bool ignore)
{
    if (layerA < 0 || layerA >= kLayerCount || layerB < 0 || layerB >= kLayerCount)
        return;
    if (ignore)
    {
        m_LayerCollisionMatrix[layerA] &= ~(1u << layerB);
        m_LayerCollisionMatrix[layerB] &= ~(1u << layerA);
    }
    else
    {
        m_LayerCollisionMatrix[layerA] |= 1u << layerB;
        m_LayerCollisionMatrix[layerB] |= 1u << layerA;
    }
}

// Returns null when the manager is absent or of another type, so callers need their own fallback,
// as the query switches have.
Physics2DSettings* GetPhysics2DSettings()
{
    GameManager* m = GetManagerIfExists(kManagerPhysics2DSettings);
    return m != nullptr && m->Is<Physics2DSettings>() ? static_cast<Physics2DSettings*>(m) : nullptr;
}

float GetVelocityThreshold2D()
{
    return g_VelocityThreshold;
}

// Registers the class together with the functions that create and destroy the 2D world, tying the
// world to this manager's class.
void Physics2DSettings::RegisterClass()
{
    RegisterObjectClass<Physics2DSettings, GlobalGameManager>("Physics2DSettings", "", 19, false, false,
                                                              &CreatePhysics2DWorld, nullptr, &DestroyPhysics2DWorld);
}
