#pragma once

// ParticleSystem: the component that owns one particle effect: its
// system-level settings, its run-time playback state and its place in the
// manager's update list. Persistent type id 198.

#include <cstdint>
#include <limits>

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/ParticleSystem/Modules/MinMaxCurve.h"
#include "Runtime/ParticleSystem/Modules/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleArrays.h"
#include "Runtime/ParticleSystem/ParticleSystemModules.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Transform/Transform.h"

class SharedLightData;

struct ParticleMainSettings
{
    MinMaxCurve startDelay = ConstantCurve(0.0f);
    float lengthInSec = 5.0f;
    float simulationSpeed = 1.0f;
    uint32_t randomSeed = 0;
    bool autoRandomSeed = true;
    bool looping = true;
    bool prewarm = false;
    bool playOnAwake = true;
    int32_t moveWithTransform = 0;
    int32_t scalingMode = 1;
    PPtr<Transform> moveWithCustomTransform;

    // Clamps the loaded values into their ranges (after every transfer).
    void Validate();
    void Reset() { *this = ParticleMainSettings(); }
    static MinMaxCurve ConstantCurve(float value)
    {
        MinMaxCurve c;
        c.scalar = value;
        c.BuildPolynomialForm();
        return c;
    }
};

// One queued batch of a procedural fast-forward: particles born at the end
// of the update with the ages they would have reached.
struct ParticleEmissionBatch
{
    float time;
    float ageBase;
    float indexOffset;
    float interval;
    int32_t count;
    uint64_t rateCount;
};

// Time within the cycle after `d` more seconds: a looping system wraps
// once, another stops at its duration.
struct ParticlePlaybackState;
void AdvancePlaybackTime(ParticlePlaybackState& state, const ParticleMainSettings& settings, float d);
// Takes a start delay off a step: the step keeps what is left after it.
void ConsumeStartDelay(float& remaining, float& step);
// The sub-step of an update: the fixed delta time, or the step split into
// equal parts no longer than the maximum particle time step.
float QuantizeStep(bool fixed, float step);

// Ages and moves the particles from `first` by their lane's step, removes
// the dead (sparing those whose trail still shows) and turns the spins.
// onDeath (with context) hears of every particle just before its removal.
void IntegrateParticles(ParticleArrays& particles, size_t first, const float dt4[4], bool spareTrails, size_t* pending,
                        void (*onDeath)(void*, size_t) = nullptr, void* context = nullptr);

// Where world gravity comes from while the physics module is present; null
// (or no physics) falls back to (0, -9.81, 0).
typedef Vector3f (*ParticleGravitySource)();
void SetParticleGravitySource(ParticleGravitySource source);

class ParticleSystem;

// One sub-emitter of a parent's update: a snapshot of its system's emission
// settings and start values, built at the parent's preparation.
struct SubEmitterEntry
{
    EmissionModule emissionSettings;
    float startDelayValue = 0.0f;
    float emitDuration = 0.0f;
    uint32_t properties = 0;
    ParticleSystem* system = nullptr;
};

// One emission into one sub-emitter system, written by the parent's job and
// turned into particles at its completion.
struct SubEmitterRequest
{
    ParticleEmissionState emission;
    float position[3];
    float velocity[3];
    uint32_t color;
    float size[3];
    float rotation[3];
    float axis[3];
    uint64_t count;
    uint64_t extra;
    int32_t propertyIndex;
    float timeStep;
    float time;
    // Grows by every later sub-step of the parent: the catch-up owed.
    float age;
};

struct ParticlePlaybackState
{
    enum PlayState : int32_t
    {
        kStopped = 0,
        kPlaying = 1,
        kPaused = 2,
    };

    float accumulatedTime = 0.0f;
    float startDelayRemaining = 0.0f;
    int32_t playState = kStopped;
    bool needsRestart = true;
    bool emissionStopped = false;
    uint64_t raycastBudgetThisUpdate = 0;
    // The first particle of the next world-collision window.
    uint64_t raycastCursor = 0;
    // The collision planes of one update, from its preparation to its
    // completion, in simulation space once the job has started.
    dynamic_array<CollisionPlane> collisionPlanes{kMemTempJobAlloc};
    int32_t collisionPlaneCount = 0;
    // The lights' template data, held from the preparation to the completion.
    SharedLightData* lightTemplate = nullptr;
    bool isSubEmitter = false;
    bool procedural = true;
    bool proceduralInvalid = false;
    bool scalingModeChanged = false;
    bool scriptSet3DRotation = false;
    bool scriptSet3DSize = false;
    bool culled = false;
    bool firstUpdatePending = true;
    double cullTime = 0.0;
    double stopTime = 0.0;
    int32_t loopCount = 0;
    // The emitter's transform, refreshed on the main thread before every
    // update: its translation is the emitter position.
    Matrix4x4f emitterMatrix = Matrix4x4f::identity;
    Matrix4x4f emissionFrame = Matrix4x4f::identity;
    Matrix4x4f emitterInverse = Matrix4x4f::identity;
    Matrix3x3f emitterRotation = Matrix3x3f::identity;
    Vector3f shapeScale = Vector3f(1.0f, 1.0f, 1.0f);
    Vector3f emitterScale = Vector3f(1.0f, 1.0f, 1.0f);
    Vector3f previousEmitterPosition = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f emitterVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    bool hasRigidBody = false;
    Vector3f previousBodyPosition = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f bodyPosition = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f bodyVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f boundsMin = Vector3f(std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                                  std::numeric_limits<float>::infinity());
    Vector3f boundsMax = Vector3f(-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                  -std::numeric_limits<float>::infinity());
    float maxScriptParticleSize = 0.0f;
    dynamic_array<ParticleEmissionBatch> queuedEmissions{kMemDynamicArray};
    float playbackTime = 0.0f;
    ParticleEmissionState emissionState;
    // The wind zones of one update, from its preparation to its completion.
    dynamic_array<WindSample> windSamples{kMemTempAlloc};
    uint64_t windSampleCount = 0;
    float windTime = 0.0f;
    // Sub-emitters, from the preparation to the completion of one update:
    // births, then collisions, then deaths.
    dynamic_array<SubEmitterEntry> subEmitterEntries{kMemTempAlloc};
    int32_t birthCount = 0;
    int32_t collisionCount = 0;
    int32_t deathCount = 0;
    dynamic_array<SubEmitterRequest> subEmitterRequests{kMemTempAlloc};
    int32_t requestCount = 0;
    // Fixed for the update; a request finding the buffer full is dropped.
    int32_t requestCapacity = 0;
    const SubEmitterEntry* birthEntries() const { return subEmitterEntries.data(); }
    const SubEmitterEntry* collisionEntries() const { return subEmitterEntries.data() + birthCount; }
    const SubEmitterEntry* deathEntries() const { return subEmitterEntries.data() + birthCount + collisionCount; }
};

class ParticleSystem : public Zazav::Component
{
    DECLARE_OBJECT_CLASS(ParticleSystem)
    ZZ_DECLARE_OBJECT_TRANSFERS()
public:
    explicit ParticleSystem(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~ParticleSystem() override;

    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void AfterLoad(int mode) override;
    void Reset() override;
    void Deactivate(int mode) override;
    void CleanupOnDestroy() override;

    // Lists the system for updating (no-op when listed or without manager).
    void JoinUpdateList();
    // Moves the last listed system into this one's slot.
    void LeaveUpdateList();
    // The manager goes away with the system still listed.
    void ForgetUpdateListSlot() { listIndex = -1; }
    int32_t GetListIndex() const { return listIndex; }

    // "OnTransformChanged": a system moved under another parent takes the
    // playOnAwake of its new root system, and so does its subtree.
    void OnTransformChanged(int mask);

    // ParticleSystemStopBehavior.
    enum StopBehavior : int32_t
    {
        StopEmittingAndClear = 0,
        StopEmitting = 1,
    };

    // Playback. Play starts a new cycle while `needsRestart` is set.
    void Play(bool allowPrewarm = true);
    void Stop(int32_t behavior);
    void Clear();
    bool IsPlaying() const;
    bool IsAliveAt(double now) const;
    // Pauses an off-screen system (play mode only) and unlists it.
    void Cull();
    // The renderer's visibility: an off-screen procedural system is culled
    // and, back on screen, catches up on the time it missed.
    void OnRendererInvisible();
    void OnRendererVisible();
    // Hands the bounds of the last update (world space) to the renderer.
    void UpdateRendererBounds();
    // The seconds a prewarm or restarted simulation of `t` must run, with
    // the start of the cycle and the emission phase set; false when the
    // system would be dead by then or the times lose precision.
    bool ComputePrewarm(float t, float& seconds) { return ComputePrewarm(t, FixedDeltaTime(), seconds); }
    bool ComputePrewarm(float t, float fixedDelta, float& seconds);
    // The longest lifetime down the chain of sub-emitters from `base`.
    float ChainLifetime(float base);
    // Whether the settings allow procedural bounds and off-screen culling.
    bool ComputeProcedural() const;
    // The modules' run-time resets, this system's and its sub-emitters'.
    void ResetModuleRunState();
    // Emission: n particles at cycle time t, the first rateCount spread over
    // a step of `step` seconds, `extraSteps` more sub-steps to come in this
    // update; returns the particles that outlived their first partial step.
    size_t EmitParticles(uint64_t rateCount, uint64_t n, float t, float step, float extraSteps);
    // Fills the particles from `first` (n of them, fewer when some die in
    // their first partial step) with start values and ages them for it.
    void InitNewParticles(size_t first, size_t& n, float t, float step, float extraSteps, uint64_t rateCount,
                          const ParticleEmissionState& spacing, const Matrix4x4f& frame, bool world,
                          const Vector3f& emitterVelocity, bool setAxis);

    // The update of one frame (the job body, or an immediate update): sub-
    // steps, module order, integration, deaths, emission and bounds.
    enum UpdateFlags : int
    {
        kUpdateFixedTimeStep = 1,
        kUpdateProceduralFastForward = 2,
    };
    void UpdateSystem(int flags, int32_t raycastBudget, float dt);
    void SubStepLoop(float q, int flags);
    // One step of the particles from `first` with a step per lane of four.
    void ParticleStep(size_t first, const float dt4[4], size_t* pending);
    // The modules that change velocities, in their order, on [first, end).
    void VelocityPhase(size_t first, size_t end, const float dt4[4], bool newParticles = false);
    // The turn (3×3, by columns) of a module given in world or local axes
    // into the simulation space; false when none is needed.
    bool SelectModuleSpace(bool inWorldSpace, float out[9]) const;
    // At completion: "OnParticleCollision" pairs and "OnParticleTrigger".
    void SendParticleMessages();
    void ComputeBounds();
    // The main-thread steps around an update.
    void PrepareSystemUpdate(bool fixedStep, float dt);
    void CompleteSystemUpdate();
    // Prepare, update and complete on the calling thread.
    void RunSystemUpdateNow(int flags, float dt);
    // Advances the system by t seconds at once and leaves it paused there.
    void Simulate(float t, bool restart, bool fixedTimeStep);
    void PrewarmOnPlay();
    // Procedural fast-forward: emissions are queued per sub-step and born
    // at the end of the update with the ages they would have reached.
    void QueueEmissionBatch(uint64_t rateCount, uint64_t n, float t, float step);
    void EmitQueuedBatches();
    // Whether the skipped time may be fast-forwarded in closed form.
    bool CanFastForward() const;

    static float FixedDeltaTime();
    static double Now();
    size_t GetParticleCount() const { return particles->count(); }
    ParticleArrays& GetParticles() { return *particles; }

    // Which optional particle groups exist for this update, by the enabled
    // modules; groups no longer needed only lose their flag.
    void UpdateOptionalGroups();
    // The capacity reserved when the system starts updating: the steady
    // population plus the largest overlapping run of bursts.
    size_t InitialCapacity();

    // The emitter transform caches for the system's current transforms.
    void RefreshEmitterTransform();
    // The transform of a mesh-renderer shape's source (null without one).
    Transform* ShapeRendererTransform();

    // The module set, complete from construction on.
    InitialModule& GetInitialModule() { return renderModules->initial; }
    ShapeModule& GetShapeModule() { return shapeModule; }
    EmissionModule& GetEmissionModule() { return emissionModule; }
    SizeModule& GetSizeModule() { return renderModules->size; }
    RotationModule& GetRotationModule() { return renderModules->rotation; }
    ColorModule& GetColorModule() { return renderModules->color; }
    UVModule& GetUVModule() { return renderModules->uv; }
    VelocityModule& GetVelocityModule() { return modules->velocity; }
    InheritVelocityModule& GetInheritVelocityModule() { return modules->inheritVelocity; }
    ForceModule& GetForceModule() { return modules->force; }
    ExternalForcesModule& GetExternalForcesModule() { return modules->externalForces; }
    ClampVelocityModule& GetClampVelocityModule() { return modules->clampVelocity; }
    NoiseModule& GetNoiseModule() { return modules->noise; }
    SizeBySpeedModule& GetSizeBySpeedModule() { return renderModules->sizeBySpeed; }
    RotationBySpeedModule& GetRotationBySpeedModule() { return renderModules->rotationBySpeed; }
    ColorBySpeedModule& GetColorBySpeedModule() { return renderModules->colorBySpeed; }
    CollisionModule& GetCollisionModule() { return modules->collision; }
    TriggerModule& GetTriggerModule() { return modules->trigger; }
    SubModule& GetSubModule() { return modules->sub; }
    LightsModule& GetLightsModule() { return modules->lights; }
    TrailModule& GetTrailModule() { return renderModules->trail; }

    ParticleMainSettings& GetMainSettings() { return mainSettings; }
    const ParticleMainSettings& GetMainSettings() const { return mainSettings; }
    ParticlePlaybackState& GetState() { return state; }
    float GetJobDeltaTime() const { return jobDeltaTime; }
    // The per-frame world-collision scheduling of the update.
    int32_t GetLastCollisionQuality() const { return lastCollisionQuality; }
    int32_t GetWorldCollisionInterval() const { return worldCollisionInterval; }
    int32_t GetWorldCollisionCountdown() const { return worldCollisionCountdown; }
    int32_t GetRaycastBudget() const { return raycastBudget; }
    void SetRaycastBudget(int32_t budget) { raycastBudget = budget; }
    void SetJobDeltaTime(float dt) { jobDeltaTime = dt; }
    // This frame's world-collision scheduling: a pass of quality 0 gets the
    // whole particle count, a lower quality joins `shared`.
    void ScheduleWorldCollision(dynamic_array<ParticleSystem*>& shared);

    // Sub-emitters: the snapshot and request buffer of one update, the
    // requests of births, collisions and deaths, and their hand-off.
    int32_t SetUpSubEmitters();
    int32_t EstimateSubEmitterRequests(bool fixedStep, float dt, int32_t entryCount);
    void DispatchSubEmitterRequests();
    void EmitFromRequest(const SubEmitterRequest& request);
    void StartSubEmitterSystem();
    void FreeSubEmitterData();
    void QueueSubEmitterRequest(ParticleEmissionState& emission, const SubEmitterEntry& entry, int kind, int32_t index,
                                size_t particle, float t, float step, float duration);
    void EmitBirth(size_t first, size_t end, const float dt4[4]);
    // A particle's position and velocity in world space.
    void GetParticleWorldMotion(size_t particle, Vector3f& position, Vector3f& velocity) const;
    void WriteDeathRequests(size_t particle);

private:
    template <class TransferFunction> void TransferSeed(TransferFunction& transfer);
    template <class TransferFunction> void TransferModules(TransferFunction& transfer);
    void ResetModules();
    void SeedModules();
    float ChainLifetime(float base, dynamic_array<const ParticleSystem*>& chain);
    void Integrate(size_t first, const float dt4[4], size_t* pending);
    void AddRendererIfMissing();

    ShapeModule shapeModule;
    EmissionModule emissionModule;
    ParticleSimulationModules* modules;
    // Owned by the particle store (shared with the geometry jobs).
    ParticleRenderModules* renderModules;
    ParticleArrays* particles;
    ParticleMainSettings mainSettings;
    ParticlePlaybackState state;
    float jobDeltaTime = 1.0f;
    int32_t lastCollisionQuality = 0;
    int32_t worldCollisionInterval = 0;
    int32_t worldCollisionCountdown = 0;
    int32_t raycastBudget = 0;
    int32_t listIndex = -1;
};
