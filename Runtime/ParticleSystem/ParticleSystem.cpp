#include "Runtime/ParticleSystem/ParticleSystem.h"

#include <algorithm>
#include <type_traits>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Objects/ModuleInterfaces.h"
#include "Runtime/ParticleSystem/ParticleManager.h"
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

void ParticleMainSettings::Validate()
{
    lengthInSec = ClampOrLow(lengthInSec, 0.1f, 100000.0f);
    if (!(startDelay.scalar >= 0.0f))
        startDelay.scalar = 0.0f;
    startDelay.BuildPolynomialForm();
    simulationSpeed = ClampOrLow(simulationSpeed, 0.0f, 100.0f);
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
    : Zazav::Component(label, mode), particles(NewWithLabel<ParticleArrays>(kMemParticles))
{
}

ParticleSystem::~ParticleSystem()
{
    LeaveUpdateList();
    // Geometry jobs may still hold the store.
    particles->Release();
}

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
            bool moveWithTransform = mainSettings.moveWithTransform == 0;
            transfer.Transfer(moveWithTransform, "moveWithTransform");
            mainSettings.moveWithTransform = moveWithTransform ? 0 : 1;
            movedAsBool = true;
        }
    if (!movedAsBool)
        transfer.Transfer(mainSettings.moveWithTransform, "moveWithTransform");
    transfer.Align();
    transfer.Transfer(mainSettings.moveWithCustomTransform, "moveWithCustomTransform");

    const int32_t oldScalingMode = mainSettings.scalingMode;
    bool convertedScaleAndSeed = false;
    if constexpr (kConverting)
    {
        if (transfer.IsStoredVersionAtMost(1))
            mainSettings.scalingMode = 2;
        else
            transfer.Transfer(mainSettings.scalingMode, "scalingMode");
        if (transfer.IsStoredVersionAtMost(3))
        {
            int32_t seed = 0;
            const bool present = ReadOldRandomSeed(transfer, seed);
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
    if constexpr (TransferFunction::IsReading())
        if (mainSettings.scalingMode != oldScalingMode)
            state.scalingModeChanged = true;
}

// Stored as "int", held unsigned.
template <class TransferFunction> void ParticleSystem::TransferSeed(TransferFunction& transfer)
{
    int32_t seed = int32_t(mainSettings.randomSeed);
    transfer.Transfer(seed, "randomSeed");
    mainSettings.randomSeed = uint32_t(seed);
}

IMPLEMENT_OBJECT_SERIALIZE(ParticleSystem)

void ParticleSystem::Reset()
{
    Zazav::Component::Reset();
    mainSettings = ParticleMainSettings();
    if (ParticleManager* manager = GetParticleManager())
        mainSettings.randomSeed = manager->NextResetSeed();
}

void ParticleSystem::AfterLoad(int mode)
{
    Zazav::Component::AfterLoad(mode);
    if (mode == 16)
        return;
    if (GetGameObjectPtr() == nullptr || mode == 0 || !IsActiveInHierarchy())
        return;
    state.maxScriptParticleSize = 0.0f;
    state.proceduralInvalid = false;
    state.scriptSet3DRotation = false;
    state.scriptSet3DSize = false;
    if (GetPlayModeFlag() && mainSettings.playOnAwake)
        Play();
    if (particles->count() > 0 || IsPlaying())
        JoinUpdateList();
}

void ParticleSystem::Play()
{
    if (state.needsRestart)
    {
        state.playbackTime = 0.0f;
        state.loopCount = 0;
        state.emissionState = ParticleEmissionState();
        state.emissionState.random = SeedXorshift128(mainSettings.randomSeed);
        state.needsRestart = false;
    }
    state.emissionStopped = false;
    state.playState = ParticlePlaybackState::kPlaying;
    JoinUpdateList();
}

void ParticleSystem::Deactivate(int mode)
{
    if (IParticleSystem* module = GetIParticleSystem())
        module->CompleteJobs();
    state.needsRestart = true;
    state.emissionStopped = true;
    particles->clear();
    state.playState = ParticlePlaybackState::kStopped;
    LeaveUpdateList();
    Zazav::Component::Deactivate(mode);
}

void ParticleSystem::CleanupOnDestroy()
{
    LeaveUpdateList();
    Zazav::Component::CleanupOnDestroy();
}

void ParticleSystem::JoinUpdateList()
{
    ParticleManager* manager = GetParticleManager();
    if (listIndex >= 0 || manager == nullptr)
        return;
    listIndex = int32_t(manager->systems.size());
    manager->systems.push_back(this);
}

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
    listIndex = -1;
}

namespace
{
const int kTransformParentChanged = 0x40;
const int kTransformBeingDestroyed = 0x10;

ParticleSystem* SystemOf(Transform* transform)
{
    GameObject* go = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
    return go != nullptr ? go->QueryComponent<ParticleSystem>() : nullptr;
}

void CopyPlayOnAwake(Transform& transform, bool playOnAwake)
{
    if (ParticleSystem* system = SystemOf(&transform))
        system->GetMainSettings().playOnAwake = playOnAwake;
    for (int i = 0; i < transform.GetChildCount(); ++i)
        CopyPlayOnAwake(*transform.GetChild(i), playOnAwake);
}
} // namespace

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
    while (SystemOf(root->GetParent()) != nullptr)
        root = root->GetParent();
    if (ParticleSystem* rootSystem = SystemOf(root))
        CopyPlayOnAwake(*root, rootSystem->GetMainSettings().playOnAwake);
}

void OnParticleSystemTransformChanged(Object* receiver, int, MessageData& data)
{
    static_cast<ParticleSystem*>(receiver)->OnTransformChanged(int(data.data));
}

void RegisterParticleSystemMessages()
{
    MessageHandler& handler = GetMessageHandler();
    const bool resolved = handler.GetClassCount() != 0;
    RegisterMessageCallback<&OnParticleSystemTransformChanged>(handler, TypeOf<ParticleSystem>(), kOnTransformChanged,
                                                               TypeOf<int>());
    if (resolved)
        handler.ResolveCallbacks();
}

void ParticleSystem::RegisterClass()
{
    RegisterObjectClass<ParticleSystem, Zazav::Component>("ParticleSystem", "", 198, false, false,
                                                          &InitializeParticleSystemModule, nullptr,
                                                          &CleanupParticleSystemModule);
}
