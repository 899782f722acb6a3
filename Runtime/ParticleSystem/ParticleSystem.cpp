/*
 * Covers a particle system's life as a component: construction, versioned loading and saving,
 * activation, its place in the manager's update list, and messages to scripts. Transfer reads the
 * settings and modules; AfterLoad then seeds the modules, relinks the shape and, on an active
 * object, sets up the emitter frame and may start playback. Deactivate and the transform and mesh
 * handlers finish running jobs before they touch state those jobs use. listIndex ties the system
 * to its slot in the manager's list and has to match it at all times.
 */
#include "Runtime/ParticleSystem/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "Runtime/Graphics/SkinnedMeshRenderer.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Objects/ModuleInterfaces.h"
#include "Runtime/ParticleSystem/ParticleManager.h"
#include "Runtime/Player/ComponentRequirement.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

namespace
{
// NaN limits count as below the range.
float ClampOrLow(float value, float low, float high)
{
    if (!(value >= low))
        return low;
    return value > high ? high : value;
}

// The stored "randomSeed" of older data; false when the field is absent.
bool ReadOldRandomSeed(ConvertingReadTransfer& transfer, int32_t& value)
{
    ConversionFunction* conversion = nullptr;
    // Zero means the field is absent, a negative result means the stored type differs and needs
    // the conversion function, and a positive one allows a direct read. Once a field was found,
    // EndField has to follow.
    const int result = transfer.BeginField("randomSeed", "int", &conversion, 0);
    if (result == 0)
        return false;
    if (result < 0)
    {
        if (conversion != nullptr)
            conversion(&value, transfer);
    }
    else
        transfer.ReadAtCurrent(value);
    transfer.EndField();
    return true;
}
} // namespace

// Brings loaded or edited settings into range. Transfer calls it before the modules and in every
// backend, so writing also stores corrected values.
void ParticleMainSettings::Validate()
{
    lengthInSec = ClampOrLow(lengthInSec, 0.1f, 100000.0f);
    // The negated test replaces NaN as well as negative delays.
    if (!(startDelay.scalar >= 0.0f))
        startDelay.scalar = 0.0f;
    startDelay.BuildPolynomialForm();
    simulationSpeed = ClampOrLow(simulationSpeed, 0.0f, 100.0f);
    // Prewarm only goes with looping, and a prewarmed system has no start delay. The delay curve
    // is therefore forced to a constant 0 and its polynomial form rebuilt to match.
    if (!looping)
        prewarm = false;
    else if (prewarm)
    {
        startDelay.minMaxState = kMinMaxCurveConstant;
        startDelay.scalar = 0.0f;
        startDelay.BuildPolynomialForm();
    }
}

ParticleSystem::ParticleSystem(MemLabelIdentifier label, ObjectCreationMode mode)
    : Zazav::Component(label, mode), modules(NewWithLabel<ParticleSimulationModules>(kMemParticles)),
      renderModules(NewWithLabel<ParticleRenderModules>(kMemParticles)),
      particles(NewWithLabel<ParticleArrays>(kMemParticles))
{
    // The store keeps its own pointer to the render modules, because jobs working on the store can
    // outlast this object.
    particles->renderModules = renderModules;
}

// The order matters: the system leaves the update list first so that the manager no longer points
// to it, and the lights are destroyed while the module that owns them still exists.
ParticleSystem::~ParticleSystem()
{
    LeaveUpdateList();
    LightsModule::ReleaseStep(state);
    modules->lights.DestroyLights();
    DeleteObjectWithLabel(modules, kMemParticles);
    modules = nullptr;
    // Geometry jobs may still hold the store and the render-side modules.
    renderModules = nullptr;
    // Gives up this object's hold on the store instead of deleting it.
    particles->Release();
}

namespace
{
// The node of a module is named by its class; a module with a consistency
// check runs it right after its block, in every backend.
template <class TransferFunction, class Module> void TransferModule(TransferFunction& transfer, Module& module)
{
    transfer.Transfer(module, Module::GetTypeString());
    // Decided at compile time, so a module without the check needs no empty method.
    if constexpr (requires { module.CheckConsistency(); })
        module.CheckConsistency();
}
} // namespace

// The order of these lines is the stored order of the modules. Moving one changes the layout for
// backends that read in sequence.
template <class TransferFunction> void ParticleSystem::TransferModules(TransferFunction& transfer)
{
    ParticleRenderModules& r = *renderModules;
    ParticleSimulationModules& m = *modules;
    TransferModule(transfer, r.initial);
    TransferModule(transfer, shapeModule);
    TransferModule(transfer, emissionModule);
    TransferModule(transfer, r.size);
    TransferModule(transfer, r.rotation);
    TransferModule(transfer, r.color);
    TransferModule(transfer, r.uv);
    TransferModule(transfer, m.velocity);
    TransferModule(transfer, m.inheritVelocity);
    TransferModule(transfer, m.force);
    TransferModule(transfer, m.externalForces);
    TransferModule(transfer, m.clampVelocity);
    TransferModule(transfer, m.noise);
    TransferModule(transfer, r.sizeBySpeed);
    TransferModule(transfer, r.rotationBySpeed);
    TransferModule(transfer, r.colorBySpeed);
    TransferModule(transfer, m.collision);
    TransferModule(transfer, m.trigger);
    TransferModule(transfer, m.sub);
    TransferModule(transfer, m.lights);
    TransferModule(transfer, r.trail);
}

// Covers the same modules as TransferModules. A module added there needs a line here too, or Reset
// would leave its old values in place.
void ParticleSystem::ResetModules()
{
    ParticleRenderModules& r = *renderModules;
    ParticleSimulationModules& m = *modules;
    r.initial.Reset();
    shapeModule.Reset();
    emissionModule.Reset();
    r.size.Reset();
    r.rotation.Reset();
    r.color.Reset();
    r.uv.Reset();
    m.velocity.Reset();
    m.inheritVelocity.Reset();
    m.force.Reset();
    m.externalForces.Reset();
    m.clampVelocity.Reset();
    m.noise.Reset();
    r.sizeBySpeed.Reset();
    r.rotationBySpeed.Reset();
    r.colorBySpeed.Reset();
    m.collision.Reset();
    m.trigger.Reset();
    m.sub.Reset();
    m.lights.Reset();
    r.trail.Reset();
}

// The modules' random streams follow the system seed.
void ParticleSystem::SeedModules()
{
    const uint32_t seed = mainSettings.randomSeed;
    renderModules->initial.SeedRandom(seed);
    shapeModule.SeedRandom(seed);
    modules->collision.ReseedRandom(seed);
    modules->lights.SeedRandom(seed);
    modules->force.ReseedRandom(seed);
    // The noise module takes no seed here; its scroll starts over instead.
    modules->noise.ResetScroll();
}

// One function serves reading and writing. Current data is version 5, and just the converting
// reader contains the branches for older data: the delay up to version 1, the seed up to 3 and the
// simulation space up to 4. Each branch sets a flag so that the field is not transferred a second
// time.
template <class TransferFunction> void ParticleSystem::Transfer(TransferFunction& transfer)
{
    Zazav::Component::Transfer(transfer);
    transfer.SetVersion(5);
    constexpr bool kConverting = std::is_same_v<TransferFunction, ConvertingReadTransfer>;
    transfer.Transfer(mainSettings.lengthInSec, "lengthInSec");
    transfer.Transfer(mainSettings.simulationSpeed, "simulationSpeed");
    transfer.Transfer(mainSettings.looping, "looping");
    transfer.Transfer(mainSettings.prewarm, "prewarm");
    transfer.Transfer(mainSettings.playOnAwake, "playOnAwake");
    transfer.Transfer(mainSettings.autoRandomSeed, "autoRandomSeed");
    transfer.Align();
    bool delayAsFloat = false;
    if constexpr (kConverting)
        if (transfer.IsStoredVersionAtMost(1))
        {
            // Old data holds a plain float. It becomes a constant curve, and the polynomial form
            // is rebuilt because the scalar was set directly.
            float delay = mainSettings.startDelay.scalar;
            transfer.Transfer(delay, "startDelay");
            mainSettings.startDelay.minMaxState = kMinMaxCurveConstant;
            mainSettings.startDelay.scalar = delay;
            mainSettings.startDelay.BuildPolynomialForm();
            delayAsFloat = true;
        }
    if (!delayAsFloat)
        transfer.Transfer(mainSettings.startDelay, "startDelay");
    transfer.Align();

    bool movedAsBool = false;
    if constexpr (kConverting)
        if (transfer.IsStoredVersionAtMost(4))
        {
            // The old bool maps true to 0 and false to 1; it has no way to express 2, the custom
            // transform. Starting from the current value keeps the setting sensible if the field
            // is absent.
            bool moveWithTransform = mainSettings.moveWithTransform == 0;
            transfer.Transfer(moveWithTransform, "moveWithTransform");
            mainSettings.moveWithTransform = moveWithTransform ? 0 : 1;
            movedAsBool = true;
        }
    if (!movedAsBool)
        transfer.Transfer(mainSettings.moveWithTransform, "moveWithTransform");
    transfer.Align();
    transfer.Transfer(mainSettings.moveWithCustomTransform, "moveWithCustomTransform");

    // Kept to detect a change of mode once the new value has been read.
    const int32_t oldScalingMode = mainSettings.scalingMode;
    bool convertedScaleAndSeed = false;
    if constexpr (kConverting)
    {
        // Data this old gets mode 2 without looking for the field.
        if (transfer.IsStoredVersionAtMost(1))
            mainSettings.scalingMode = 2;
        else
            transfer.Transfer(mainSettings.scalingMode, "scalingMode");
        if (transfer.IsStoredVersionAtMost(3))
        {
            int32_t seed = 0;
            const bool present = ReadOldRandomSeed(transfer, seed);
            // A missing or zero seed meant a random one. A stored 0 therefore turns autoRandomSeed
            // on, while 42 turns it off and is kept as the seed. This replaces the flag read
            // earlier.
            mainSettings.autoRandomSeed = !present || seed == 0;
            mainSettings.randomSeed = present ? uint32_t(seed) : 0u;
            convertedScaleAndSeed = true;
        }
        else
            TransferSeed(transfer);
        convertedScaleAndSeed = true;
    }
    if (!convertedScaleAndSeed)
    {
        transfer.Transfer(mainSettings.scalingMode, "scalingMode");
        TransferSeed(transfer);
    }
    mainSettings.Validate();
    TransferModules(transfer);
    if constexpr (TransferFunction::IsReading())
    {
        // Done only after the settings and all modules hold their new values.
        state.procedural = ComputeProcedural();
        state.proceduralInvalid = true;
        if (mainSettings.scalingMode != oldScalingMode)
            state.scalingModeChanged = true;
    }
    if constexpr (kConverting)
        if (transfer.IsStoredVersionAtMost(1))
        {
            // Older systems kept the inherited share among the start values.
            const float inherit = renderModules->initial.inheritVelocity;
            if (inherit > 0.0f)
            {
                // Has to come after TransferModules, which would otherwise overwrite what is set
                // here.
                InheritVelocityModule& module = modules->inheritVelocity;
                module.enabled = true;
                module.m_Curve.minMaxState = kMinMaxCurveConstant;
                SetCurveScalar(module.m_Curve, inherit);
            }
        }
}

// Stored as "int", held unsigned.
template <class TransferFunction> void ParticleSystem::TransferSeed(TransferFunction& transfer)
{
    // The bits survive the round trip: seed 4294967295 is stored as -1 and comes back unchanged.
    int32_t seed = int32_t(mainSettings.randomSeed);
    transfer.Transfer(seed, "randomSeed");
    mainSettings.randomSeed = uint32_t(seed);
}

IMPLEMENT_OBJECT_SERIALIZE(ParticleSystem)

void ParticleSystem::Reset()
{
    Zazav::Component::Reset();
    AddRendererIfMissing();
    mainSettings.Reset();
    // Without a manager the seed stays as mainSettings.Reset() left it.
    if (ParticleManager* manager = GetParticleManager())
        mainSettings.randomSeed = manager->NextResetSeed();
    ResetModules();
}

namespace
{
// The renderer is looked up, found and added by this number alone, so this code does not need its
// class to be present.
const int32_t kParticleSystemRendererPersistentId = 199;
}

void ParticleSystem::AddRendererIfMissing()
{
    GameObject* go = GetGameObjectPtr();
    // A build without the renderer class draws nothing and adds nothing.
    if (go == nullptr || TypeRegistry::FindTypeByPersistentID(kParticleSystemRendererPersistentId) == nullptr)
        return;
    // Makes repeated calls harmless, such as a second Reset on the same object.
    if (FindComponentByPersistentID(go, kParticleSystemRendererPersistentId) != nullptr)
        return;
    CoreString error;
    // A refused add is only logged; the system goes on without a renderer.
    AddComponentWithChecks(*go, kParticleSystemRendererPersistentId, nullptr, &error);
    if (!error.empty())
        LogFormatted(kLogMessage, 0, "%s", error.c_str());
}

// Returns the transform a renderer-based shape emits from, or null when the system's own transform
// applies. The renderer is looked up on each call, so a destroyed one also gives null.
Transform* ParticleSystem::ShapeRendererTransform()
{
    const ShapeModule& shape = shapeModule;
    if (!shape.enabled)
        return nullptr;
    if (shape.type == ShapeModule::FromMeshRenderer)
    {
        Object* o = DereferenceInstanceID(shape.m_MeshRenderer.GetInstanceID());
        GameObject* go = o != nullptr && o->Is<MeshRenderer>() ? static_cast<MeshRenderer*>(o)->GetGameObjectPtr() : nullptr;
        return go != nullptr ? go->GetTransform() : nullptr;
    }
    if (shape.type == ShapeModule::FromSkinnedMeshRenderer)
    {
        Object* o = DereferenceInstanceID(shape.m_SkinnedMeshRenderer.GetInstanceID());
        // A skinned mesh is placed by its root bone, not by the transform of its game object.
        return o != nullptr && o->Is<SkinnedMeshRenderer>() ? static_cast<SkinnedMeshRenderer*>(o)->GetActualRootBone()
                                                            : nullptr;
    }
    return nullptr;
}

// Recomputes the emitter matrix, its inverse, the scales and the emission frame together, since
// code such as EmitFromRequest mixes them. Without a transform the previous values stay.
void ParticleSystem::RefreshEmitterTransform()
{
    GameObject* go = GetGameObjectPtr();
    Transform* transform = go != nullptr ? go->GetTransform() : nullptr;
    if (transform == nullptr)
        return;
    ParticlePlaybackState& s = state;
    // A mesh renderer shape emits from where that renderer is, unscaled
    // by the system's own scaling mode.
    int scalingMode = mainSettings.scalingMode;
    if (Transform* shapeTransform = ShapeRendererTransform())
    {
        transform = shapeTransform;
        scalingMode = 0;
    }
    // The modes differ in where scale goes. With an unrotated parent scaled by 2 and an own scale
    // of 3, mode 0 puts 6 into the matrix and mode 1 only the local 3. The default keeps the
    // matrix free of scale and passes the 6 to the shape through shapeScale.
    switch (scalingMode)
    {
    case 0:
        transform->GetLocalToWorldMatrix(s.emitterMatrix);
        s.shapeScale = Vector3f(1.0f, 1.0f, 1.0f);
        s.emitterScale = transform->GetWorldScaleLossy();
        break;
    case 1:
        transform->GetLocalToWorldMatrixNoScale(s.emitterMatrix);
        s.emitterScale = transform->GetLocalScale();
        s.emitterMatrix.Scale(s.emitterScale);
        s.shapeScale = Vector3f(1.0f, 1.0f, 1.0f);
        break;
    default:
        transform->GetLocalToWorldMatrixNoScale(s.emitterMatrix);
        s.shapeScale = transform->GetWorldScaleLossy();
        s.emitterScale = Vector3f(1.0f, 1.0f, 1.0f);
        break;
    }
    // Normally emission uses the emitter matrix. With a custom space it is re-expressed relative
    // to that transform; if none is set or its matrix cannot be inverted, the plain matrix
    // remains.
    s.emissionFrame = s.emitterMatrix;
    if (mainSettings.moveWithTransform == 2)
        if (Transform* custom = mainSettings.moveWithCustomTransform)
        {
            Matrix4x4f customToWorld, worldToCustom;
            custom->GetLocalToWorldMatrix(customToWorld);
            if (InvertMatrix4x4Affine(customToWorld, worldToCustom))
                MultiplyMatrices4x4(worldToCustom, s.emitterMatrix, s.emissionFrame);
        }
    QuaternionToMatrix3x3(transform->GetLocalRotation(), s.emitterRotation);
    // The full inverse is computed only when the affine one reports failure.
    if (!InvertMatrix4x4Affine(s.emitterMatrix, s.emitterInverse))
        InvertMatrix4x4Full(s.emitterMatrix, s.emitterInverse);
}

// Links the loaded data to the running system. Seeding and shape links are done even on an
// inactive object; the emitter frame, playback and the update list only for an active one.
void ParticleSystem::AfterLoad(int mode)
{
    Zazav::Component::AfterLoad(mode);
    if (mode == 16)
        return;
    SeedModules();
    // The old links go before the new owner and mesh are set.
    shapeModule.Unlink();
    shapeModule.SetOwner(this);
    shapeModule.ResolveMesh();
    if (GetGameObjectPtr() == nullptr || mode == 0 || !IsActiveInHierarchy())
        return;
    RefreshEmitterTransform();
    // Makes the first update measure movement from here and not from an outdated position.
    state.previousEmitterPosition = state.emitterMatrix.GetPosition();
    state.maxScriptParticleSize = 0.0f;
    state.proceduralInvalid = false;
    state.scriptSet3DRotation = false;
    state.scriptSet3DSize = false;
    if (GetPlayModeFlag() && mainSettings.playOnAwake)
        Play();
    // Leftover particles need updates even when the system is not playing.
    if (particles->count() > 0 || IsPlaying())
        JoinUpdateList();
}

void ParticleSystem::Deactivate(int mode)
{
    // Running jobs may still use the arrays that Clear empties below, so they have to finish
    // first.
    if (IParticleSystem* module = GetIParticleSystem())
        module->CompleteJobs();
    state.needsRestart = true;
    state.emissionStopped = true;
    state.stopTime = Now();
    Clear();
    LeaveUpdateList();
    Zazav::Component::Deactivate(mode);
}

void ParticleSystem::CleanupOnDestroy()
{
    // The destructor calls this again, which does nothing more because listIndex is then -1.
    LeaveUpdateList();
    shapeModule.ReleaseStep();
    shapeModule.Unlink();
    Zazav::Component::CleanupOnDestroy();
}

// listIndex is the system's position in manager->systems, with a negative value meaning not
// listed. A listed system returns early, so callers need not check first.
void ParticleSystem::JoinUpdateList()
{
    ParticleManager* manager = GetParticleManager();
    if (listIndex >= 0 || manager == nullptr)
        return;
    listIndex = int32_t(manager->systems.size());
    manager->systems.push_back(this);
    particles->reserve(InitialCapacity());
}

// Estimates the particles alive at once as the steady rate plus the largest group of overlapping
// bursts. The sum is capped at 50000 and at the system's own maximum, then rounded up to a
// multiple of 32. Lifetime 5, rate 10 and one burst of 30 give 50 + 30 = 80, so 96.
size_t ParticleSystem::InitialCapacity()
{
    const InitialModule& initial = renderModules->initial;
    const EmissionModule& emission = emissionModule;
    const MinMaxRange lifetime = initial.startLifetime.GetScalarRange();
    const MinMaxRange rate = emission.rateOverTime.GetScalarRange();
    const MinMaxRange distance = emission.rateOverDistance.GetScalarRange();
    const double cap = 50000.0;
    double steady = std::ceil(double(lifetime.min) * (double(rate.min) + double(distance.min)));
    // Catches NaN as well as negative products.
    if (!(steady > 0.0))
        steady = 0.0;
    int64_t burst = 0;
    const int bursts = std::clamp(emission.m_BurstCount, 0, int(EmissionModule::kMaxBursts));
    for (int i = 0; i < bursts; ++i)
    {
        // Adds the later bursts that fire within the longest lifetime of burst i, stopping at the
        // first that does not, so it counts on bursts being in time order. Bursts of 20, 30 and 40
        // at times 0, 1 and 10 with lifetime 5 give runs of 50, 30 and 40; 50 is kept.
        int64_t run = std::max(emission.cntmax[i], 0);
        for (int j = i + 1; j < bursts && emission.time[j] <= emission.time[i] + lifetime.max; ++j)
            run += std::max(emission.cntmax[j], 0);
        burst = std::max(burst, run);
    }
    double wanted = std::min(steady + double(burst), cap);
    wanted = std::min(wanted, double(std::max(initial.maxNumParticles, 0)));
    return (size_t(wanted) + 31) & ~size_t(31);
}

// Switches on the optional particle arrays that the enabled modules need. It has to run after
// module changes and before particles are written. The 3D and trail flags are also switched off
// here; light flags and angular velocities are only added.
void ParticleSystem::UpdateOptionalGroups()
{
    ParticleArrays& p = *particles;
    const ParticleRenderModules& r = *renderModules;
    bool need3DRotation = false, need3DSize = false;
    if (r.initial.enabled && r.initial.rotation3D)
    {
        p.ensure3DRotation();
        need3DRotation = true;
    }
    if (r.initial.enabled && r.initial.size3D)
    {
        p.ensure3DSize();
        need3DSize = true;
    }
    if (shapeModule.enabled && shapeModule.alignToDirection)
    {
        p.ensure3DRotation();
        need3DRotation = true;
    }
    // Either rotation module needs angular velocities, but three angles per particle only with
    // separate axes.
    if (r.rotation.enabled || r.rotationBySpeed.enabled)
    {
        if ((r.rotation.enabled && r.rotation.separateAxes) ||
            (r.rotationBySpeed.enabled && r.rotationBySpeed.separateAxes))
        {
            p.ensure3DRotation();
            need3DRotation = true;
        }
        p.ensureAngularVelocity();
    }
    if ((r.size.enabled && r.size.separateAxes) || (r.sizeBySpeed.enabled && r.sizeBySpeed.separateAxes))
    {
        p.ensure3DSize();
        need3DSize = true;
    }
    const InheritVelocityModule& inherit = modules->inheritVelocity;
    // The extra array is used only when the inherited initial velocity is scaled by a curve;
    // constant modes do without it.
    if (inherit.enabled && inherit.m_Mode == InheritVelocityModule::kInitial &&
        (inherit.m_Curve.minMaxState == kMinMaxCurveCurve ||
         inherit.m_Curve.minMaxState == kMinMaxCurveRandomBetweenTwoCurves))
        p.ensureInitialVelocity();
    if (r.trail.enabled)
        p.ensureTrailHistory();
    else
        p.usesTrailHistory = false;
    if (modules->lights.enabled)
        p.ensureLightFlags();
    // Values set per axis by a script keep the 3D form even if no module asks for it.
    if (!need3DSize && !state.scriptSet3DSize)
        p.uses3DSize = false;
    if (!need3DRotation && !state.scriptSet3DRotation)
        p.uses3DRotation = false;
}

// Removes in constant time by moving the last system into the freed slot, so the list order is not
// kept. Removing A from A, B, C leaves C, B, and C's listIndex becomes 0.
void ParticleSystem::LeaveUpdateList()
{
    ParticleManager* manager = GetParticleManager();
    if (listIndex < 0 || manager == nullptr)
    {
        listIndex = -1;
        return;
    }
    dynamic_array<ParticleSystem*>& systems = manager->systems;
    ParticleSystem* last = systems[systems.size() - 1];
    systems[size_t(listIndex)] = last;
    last->listIndex = listIndex;
    systems.pop_back();
    // Has to come last: if this system is itself the last one, the line that updates the moved
    // system has just written its listIndex.
    listIndex = -1;
}

namespace
{
// Bits of the mask that OnTransformChanged receives.
const int kTransformParentChanged = 0x40;
const int kTransformBeingDestroyed = 0x10;

// Accepts null so that the climb in OnTransformChanged can pass the missing parent of a top
// object.
ParticleSystem* SystemOf(Transform* transform)
{
    GameObject* go = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
    return go != nullptr ? go->QueryComponent<ParticleSystem>() : nullptr;
}

void CopyPlayOnAwake(Transform& transform, bool playOnAwake)
{
    if (ParticleSystem* system = SystemOf(&transform))
        system->GetMainSettings().playOnAwake = playOnAwake;
    // Goes through all descendants, including those below an object that has no particle system.
    for (int i = 0; i < transform.GetChildCount(); ++i)
        CopyPlayOnAwake(*transform.GetChild(i), playOnAwake);
}
} // namespace

// Any transform change first waits for the jobs. Only a new parent outside of destruction leads on
// to the second part, which gives the whole tree the playOnAwake of its topmost system.
void ParticleSystem::OnTransformChanged(int mask)
{
    if (IParticleSystem* module = GetIParticleSystem())
        module->CompleteJobs();
    if ((mask & kTransformParentChanged) == 0 || (mask & kTransformBeingDestroyed) != 0)
        return;
    GameObject* go = GetGameObjectPtr();
    Transform* root = go != nullptr ? go->GetTransform() : nullptr;
    if (root == nullptr)
        return;
    // Climbs only through parents that have a system themselves. With a plain object between two
    // systems, the lower one is its own root.
    while (SystemOf(root->GetParent()) != nullptr)
        root = root->GetParent();
    if (ParticleSystem* rootSystem = SystemOf(root))
        CopyPlayOnAwake(*root, rootSystem->GetMainSettings().playOnAwake);
}

void OnParticleSystemTransformChanged(Object* receiver, int, MessageData& data)
{
    static_cast<ParticleSystem*>(receiver)->OnTransformChanged(int(data.data));
}

// A running update job reads the shape's triangle table: finish it first.
void OnParticleSystemMeshDeleted(Object* receiver, int, MessageData&)
{
    CompleteParticleJobs(false);
    static_cast<ParticleSystem*>(receiver)->GetShapeModule().OnMeshDestroyed();
}

void OnParticleSystemMeshModified(Object* receiver, int, MessageData&)
{
    CompleteParticleJobs(false);
    static_cast<ParticleSystem*>(receiver)->GetShapeModule().OnMeshChanged();
}

// Tells scripts about the collisions and triggers of the last update. Receivers run in the middle
// of the loops and may change this system, so sizes are read again on each pass.
void ParticleSystem::SendParticleMessages()
{
    ParticleArrays& p = *particles;
    GameObject* self = GetGameObjectPtr();
    const bool collisions = modules->collision.enabled && modules->collision.collisionMessages;
    const bool triggers = modules->trigger.enabled;
    if (self != nullptr && (collisions || triggers))
    {
        // Scripts may not destroy objects at once while the messages go out.
        const int previous = SetDisableImmediateDestroy(1);
        if (collisions)
        {
            // Neighbouring events with the same collider send one pair of messages: IDs 5, 5, 7, 5
            // send for 5, 7 and 5. The start value also skips an ID of 0.
            int32_t lastSent = 0;
            for (size_t e = 0; e < p.collisionEvents.size(); ++e)
            {
                const int32_t id = p.collisionEvents[e].colliderInstanceID;
                if (id == lastSent)
                    continue;
                // The collider may be gone by now, or may be a component rather than a game
                // object. An event without a game object is passed over.
                Object* collider = instance_id_map_detail::FindLive(id);
                GameObject* other = nullptr;
                if (collider != nullptr && collider->Is<GameObject>())
                    other = static_cast<GameObject*>(collider);
                else if (collider != nullptr && collider->Is<Zazav::Component>())
                    other = static_cast<Zazav::Component*>(collider)->GetGameObjectPtr();
                if (other == nullptr)
                    continue;
                lastSent = id;
                // Both sides are told, each receiving the other object.
                MessageData toSelf(TypeOf<GameObject>(), reinterpret_cast<intptr_t>(other));
                self->SendMessageAny(kOnParticleCollision, toSelf);
                MessageData toOther(TypeOf<GameObject>(), reinterpret_cast<intptr_t>(self));
                other->SendMessageAny(kOnParticleCollision, toOther);
                // A receiver may have cleared the system meanwhile.
                if (e >= p.collisionEvents.size())
                    break;
            }
        }
        if (triggers)
        {
            MessageData none;
            self->SendMessageAny(kOnParticleTrigger, none);
            // Particles a script killed in the message go in the next step.
            for (size_t i = 0; i < p.count(); ++i)
                p.agePercent[i] = std::fmin(p.agePercent[i], 100.00001f);
        }
        // Restores the earlier setting instead of plain 0, so an outer caller that had blocked
        // destruction keeps its block.
        SetDisableImmediateDestroy(previous);
    }
    // Runs even when no message went out, so indices from one update never reach the next.
    for (dynamic_array<uint32_t>& list : p.triggerParticleLists)
        list.clear();
}

void RegisterParticleSystemMessages()
{
    MessageHandler& handler = GetMessageHandler();
    // Read before registering. If the handler already has its classes, its callbacks must be
    // resolved again at the end to take in the new ones.
    const bool resolved = handler.GetClassCount() != 0;
    RegisterMessageCallback<&OnParticleSystemTransformChanged>(handler, TypeOf<ParticleSystem>(), kOnTransformChanged,
                                                               TypeOf<int>());
    handler.RegisterMessageCallback(TypeOf<ParticleSystem>(), kOnDidModifyMeshDelete, &OnParticleSystemMeshDeleted,
                                    nullptr);
    handler.RegisterMessageCallback(TypeOf<ParticleSystem>(), kOnDidModifyMesh, &OnParticleSystemMeshModified, nullptr);
    if (resolved)
        handler.ResolveCallbacks();
}

void ParticleSystem::RegisterClass()
{
    // The persistent ID 198 is what lookups by number use for this class, so it has to stay unique
    // and fixed.
    RegisterObjectClass<ParticleSystem, Zazav::Component>("ParticleSystem", "", 198, false, false,
                                                          &InitializeParticleSystemModule, nullptr,
                                                          &CleanupParticleSystemModule);
}
