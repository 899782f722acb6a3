/*
 * Loads and saves mixers, groups and snapshots, and drives each mixer's runtime from its constant.
 * The constant is read in Transfer or handed to SetConstant. EnsureRuntime builds the runtime from
 * it on first need and connects it to the device or to a group of another mixer. The public calls
 * check that audio is on, make sure of the runtime, then pass constant and runtime to
 * AudioMixerRuntime. The runtime must be released before its constant is freed, because the
 * release still reads it. Walks along output groups are bounded, since mixers can be chained in a
 * loop.
 */
#include "Runtime/Audio/mixer/AudioMixer.h"

#include <type_traits>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/mixer/AudioMixerRuntime.h"
#include "Runtime/Audio/mixer/AudioMixerUnits.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

namespace
{
// The after-load mode of objects created at run time.
const int kAfterLoadCreatedAtRunTime = 4;

// A missing manager counts as audio off, so code that has passed this check can use
// GetAudioManager() without another null test, as ConnectToOutput does.
bool AudioOff()
{
    AudioManager* manager = GetAudioManager();
    return manager == nullptr || manager->IsAudioDisabled();
}

FMOD::System* Kit()
{
    AudioManager* manager = GetAudioManager();
    return manager != nullptr ? manager->GetFMODSystem() : nullptr;
}

void NotInitialized()
{
    LogErrorF("Mixer is not initialized");
}

// A read fills the wrapper, not the caller's GUID, so the value has to be copied back afterwards.
template <class TF> void TransferGUID(TF& transfer, GUID& guid, const char* name)
{
    AudioMixerGUID wrapped{guid};
    transfer.Transfer(wrapped, name);
    guid = wrapped.value;
}
} // namespace

IMPLEMENT_OBJECT_SERIALIZE(AudioMixer)
IMPLEMENT_OBJECT_SERIALIZE(AudioMixerGroup)
IMPLEMENT_OBJECT_SERIALIZE(AudioMixerSnapshot)

void AudioMixer::RegisterClass()
{
    RegisterObjectClass<AudioMixer, NamedObject>("AudioMixer", "", 240, false);
}
void AudioMixerGroup::RegisterClass()
{
    RegisterObjectClass<AudioMixerGroup, NamedObject>("AudioMixerGroup", "", 273, false);
}
void AudioMixerSnapshot::RegisterClass()
{
    RegisterObjectClass<AudioMixerSnapshot, NamedObject>("AudioMixerSnapshot", "", 272, false);
}

void RegisterAudioMixerClasses()
{
    AudioMixer::RegisterClass();
    AudioMixerGroup::RegisterClass();
    AudioMixerSnapshot::RegisterClass();
}

// ---- groups and snapshots ---------------------------------------------------

template <class TF> void AudioMixerGroup::Transfer(TF& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_AudioMixer, "m_AudioMixer");
    TransferGUID(transfer, m_GroupID, "m_GroupID");
    transfer.Transfer(m_Children, "m_Children");
}

void AudioMixerGroup::AfterLoad(int mode)
{
    NamedObject::AfterLoad(mode);
    // The mode is tested as a bit, so other bits may be set with it. A group loaded from a file
    // keeps its stored id, because FindGroupChannelGroup looks groups up by that id.
    if (mode & kAfterLoadCreatedAtRunTime)
        GenerateGUID(m_GroupID);
}

AudioMixer* AudioMixerGroup::GetAudioMixer() const
{
    return m_AudioMixer;
}

template <class TF> void AudioMixerSnapshot::Transfer(TF& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_AudioMixer, "m_AudioMixer");
    TransferGUID(transfer, m_SnapshotID, "m_SnapshotID");
}

void AudioMixerSnapshot::AfterLoad(int mode)
{
    NamedObject::AfterLoad(mode);
    if (mode & kAfterLoadCreatedAtRunTime)
        GenerateGUID(m_SnapshotID);
}

// ---- the mixer --------------------------------------------------------------

AudioMixer::AudioMixer(MemLabelIdentifier label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Allocator(label), m_Snapshots(label)
{
}

// CleanupOnDestroy may have done this work already. ReleaseRuntime and FreeConstant both accept
// null pointers, so tearing down again frees nothing twice.
AudioMixer::~AudioMixer()
{
    TearDown();
    m_MixerNode.Unlink();
}

// The order of the calls is the order of the stored data, so reading and writing have to keep the
// same sequence. The constant comes last and is handled differently for reading, writing and
// describing the type.
template <class TF> void AudioMixer::Transfer(TF& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_OutputGroup, "m_OutputGroup");
    transfer.Transfer(m_MasterGroup, "m_MasterGroup");
    transfer.Transfer(m_Snapshots, "m_Snapshots");
    transfer.Transfer(m_StartSnapshot, "m_StartSnapshot");
    transfer.Transfer(m_SuspendThreshold, "m_SuspendThreshold");
    transfer.Transfer(m_EnableSuspend, "m_EnableSuspend");
    transfer.Align();
    transfer.Transfer(m_UpdateMode, "m_UpdateMode");
    transfer.Align();

    // The constant's arrays come from the mixer's allocator.
    void* userData = transfer.GetUserData();
    // The transfer's user data is borrowed for this and put back at the end, hence the copy taken
    // just before.
    zuzuvoz::SetTransferAllocator(transfer, &m_Allocator);
    if constexpr (zuzuvoz::kIsStreamReadTransfer<TF> || zuzuvoz::kIsConvertingTransfer<TF>)
    {
        // A second read must not leave the first one's arrays behind.
        ReleaseRuntime();
        // The runtime has gone by now. The other order would leave its release reading a freed
        // constant.
        FreeConstant();
        m_MixerConstant = AudioMixerConstant::CreateEmpty(m_Allocator);
        transfer.Transfer(*m_MixerConstant, "m_MixerConstant");
        // The checks are run only on data the transfer itself accepted. A failure here marks the
        // data as refused, so both kinds of refusal reach the one place below that frees the
        // constant, and the mixer is left with a null constant rather than a half-read one.
        if (!zuzuvoz::StoredDataRefused(transfer) && !AudioMixerConstant::Validate(*m_MixerConstant))
        {
            LogErrorF("AudioMixer %s: its runtime data is not valid and was refused", GetName());
            zuzuvoz::RefuseStoredData(transfer);
        }
        if (zuzuvoz::StoredDataRefused(transfer))
            FreeConstant();
    }
    else if constexpr (zuzuvoz::kIsStreamWriteTransfer<TF>)
    {
        // A constant generated here is kept in the mixer. If none can be had, an empty one is
        // written in its place so that the field is still present in the stream, and it is freed
        // at once without becoming the mixer's constant.
        AudioMixerConstant* constant = m_MixerConstant;
        if (constant == nullptr)
            constant = m_MixerConstant = GenerateConstant();
        if (constant != nullptr)
            transfer.Transfer(*constant, "m_MixerConstant");
        else
        {
            LogErrorF("Unable to generate valid runtime data for serialization of AudioMixer: %s.", GetName());
            AudioMixerConstant* empty = AudioMixerConstant::CreateEmpty(m_Allocator);
            transfer.Transfer(*empty, "m_MixerConstant");
            AudioMixerConstant::Free(empty, m_Allocator);
        }
    }
    else if constexpr (zuzuvoz::kIsTypeTreeTransfer<TF>)
    {
        // Only the layout is wanted here, so a temporary constant does and the mixer's own is left
        // alone.
        AudioMixerConstant shape;
        transfer.Transfer(shape, "m_MixerConstant");
    }
    // Without this the transfer would go on pointing at this mixer's allocator after the mixer is
    // done.
    transfer.SetUserData(userData);
}

// Ownership passes to the mixer in every case. The old runtime and constant go before the new one
// is checked, so after a refusal the mixer has neither. Null just clears the mixer and returns
// false, without an error.
bool AudioMixer::SetConstant(AudioMixerConstant* constant)
{
    ReleaseRuntime();
    FreeConstant();
    if (constant != nullptr && !AudioMixerConstant::Validate(*constant))
    {
        LogErrorF("AudioMixer %s: its runtime data is not valid and was refused", GetName());
        AudioMixerConstant::Free(constant, m_Allocator);
        return false;
    }
    m_MixerConstant = constant;
    return constant != nullptr;
}

void AudioMixer::FreeConstant()
{
    AudioMixerConstant::Free(m_MixerConstant, m_Allocator);
    m_MixerConstant = nullptr;
}

// Registers the mixer with the manager, then cuts a looping output. Clearing the output group
// makes ConnectToOutput use the device's channel group.
void AudioMixer::AfterLoad(int mode)
{
    NamedObject::AfterLoad(mode);
    if (AudioManager* manager = GetAudioManager())
        manager->AddMixer(this);
    // An output chain that comes back here would never end.
    if (OutputChainReturnsToItself())
    {
        LogErrorF("AudioMixer %s: its output group leads back to itself; routing directly to device output.", GetName());
        m_OutputGroup = PPtr<AudioMixerGroup>();
    }
}

void AudioMixer::CleanupOnDestroy()
{
    TearDown();
    m_MixerNode.Unlink();
    NamedObject::CleanupOnDestroy();
}

// A start snapshot that resolves to null is replaced by the first in the list. With an empty list
// it stays null.
void AudioMixer::CheckConsistency()
{
    AudioMixerSnapshot* start = m_StartSnapshot;
    if (start == nullptr && !m_Snapshots.empty())
        m_StartSnapshot = m_Snapshots[0];
}

void AudioMixer::Reset()
{
    NamedObject::Reset();
    m_SuspendThreshold = -80.f;
    m_EnableSuspend = true;
}

// Null when there is no output group, and also when the group has no mixer. ConnectToOutput tells
// the two apart, because the second is an error.
AudioMixer* AudioMixer::GetOutputMixer() const
{
    AudioMixerGroup* group = m_OutputGroup;
    return group != nullptr ? group->GetAudioMixer() : nullptr;
}

bool AudioMixer::OutputsInto(const AudioMixer& target) const
{
    // By id: the target may be on its way out of the object table.
    AudioMixerGroup* group = m_OutputGroup;
    return group != nullptr && group->m_AudioMixer.GetInstanceID() == target.GetInstanceID();
}

// True in two cases: the walk meets this mixer, or it runs out of steps inside a loop further on.
// If A outputs to B, B to C and C back to B, the walk from A never meets A, but after 4096 steps
// it still holds a mixer and the result is true. A chain that ends gives null and false.
bool AudioMixer::OutputChainReturnsToItself() const
{
    const AudioMixer* at = GetOutputMixer();
    // A chain longer than the number of mixers has a loop somewhere.
    for (int steps = 0; at != nullptr && steps < 4096; ++steps)
    {
        if (at == this)
            return true;
        at = at->GetOutputMixer();
    }
    return at != nullptr;
}

// When this returns true, both the runtime and the constant exist, and callers dereference them on
// that promise. It fails when audio is off, there is no kit system, or no valid constant can be
// had.
bool AudioMixer::EnsureRuntime()
{
    if (AudioOff() || Kit() == nullptr)
        return false;
    if (m_Runtime != nullptr)
        return true;
    if (m_MixerConstant == nullptr)
    {
        // The base class generates nothing, so a plain mixer without a loaded constant stops here.
        AudioMixerConstant* generated = GenerateConstant();
        if (generated == nullptr || !SetConstant(generated))
            return false;
    }
    // The member must be set before the calls below. ApplyMuteAndSolo goes on to ConnectToOutput,
    // which calls EnsureRuntime again, and that inner call has to find the runtime already there
    // or it would build another without end.
    m_Runtime = AudioMixerRuntime::Create(*m_MixerConstant, Kit(), m_Allocator, StartSnapshotIndex(), m_EnableSuspend);
    OnRuntimeCreated();
    ApplyMuteAndSolo();
    ApplyEffectBypass();
    return true;
}

void AudioMixer::ApplyMuteAndSolo()
{
    if (AudioOff() || m_Runtime == nullptr)
        return;
    AudioMixerRuntime::ApplyMuteAndSolo(*m_MixerConstant, *m_Runtime);
    ConnectOutputs();
}

void AudioMixer::ApplyEffectBypass()
{
    if (AudioOff() || m_Runtime == nullptr)
        return;
    AudioMixerRuntime::ApplyBypass(*m_MixerConstant, *m_Runtime);
}

// The output mixer is connected first, so that its groups are in place when this mixer looks for
// its target. Mixers further along follow through EnsureRuntime, which connects a runtime's
// outputs when it builds it.
void AudioMixer::ConnectOutputs()
{
    if (AudioOff())
        return;
    if (AudioMixer* output = GetOutputMixer(); output != nullptr && output != this && !OutputChainReturnsToItself())
        output->ConnectToOutput();
    ConnectToOutput();
}

void AudioMixer::ConnectToOutput()
{
    if (AudioOff())
        return;
    if (!EnsureRuntime())
    {
        NotInitialized();
        return;
    }
    AudioManager* manager = GetAudioManager();
    // The device's channel group is the starting choice and stays in force if the output group
    // cannot be found, so the mixer is not left without a parent.
    FMOD::ChannelGroup* parent = manager->GetChannelGroup_FX_UseVolume();
    AudioMixerGroup* outputGroup = m_OutputGroup;
    AudioMixer* outputMixer = outputGroup != nullptr ? outputGroup->GetAudioMixer() : nullptr;
    if (outputGroup != nullptr)
    {
        FMOD::ChannelGroup* target = nullptr;
        // Self-output and loops are ruled out before the lookup, since attaching along them would
        // hang channel groups below each other in a circle. The lookup may build the other mixer's
        // runtime.
        if (outputMixer != nullptr && outputMixer != this && !OutputChainReturnsToItself())
            target = outputMixer->FindGroupChannelGroup(outputGroup->m_GroupID);
        if (target != nullptr)
            parent = target;
        else
            LogErrorF("Invalid AudioMixerGroup output for mixer: %s, routing directly to device output.", GetName());
    }
    AudioMixerRuntime::AttachMaster(*m_Runtime, parent);
    // Sources already playing into this mixer's groups must be connected anew once the master
    // group has been attached.
    ReRouteSources();
}

void AudioMixer::ReRouteSources()
{
    AudioManager* manager = GetAudioManager();
    if (manager == nullptr)
        return;
    manager->ForEachPlayingSource([this](AudioSource* source) {
        if (AudioMixerGroup* group = source->GetOutputMixerGroup(); group != nullptr && group->GetAudioMixer() == this)
            source->ReconnectGroups();
    });
}

// Not a plain lookup: the first call may build and connect the whole runtime. Null means audio is
// off, the runtime could not be built, or the lookup gave no group.
FMOD::ChannelGroup* AudioMixer::FindGroupChannelGroup(const GUID& groupGUID)
{
    if (AudioOff())
        return nullptr;
    if (!EnsureRuntime())
    {
        NotInitialized();
        return nullptr;
    }
    return AudioMixerRuntime::GetGroupChannelGroup(*m_MixerConstant, *m_Runtime, groupGUID);
}

// Walks from this mixer towards the device and lifts the suspension of each one on the way,
// building runtimes where needed. If one cannot be built, the walk ends there and the mixers after
// it are not touched.
void AudioMixer::ResumeOutputChain()
{
    if (AudioOff())
        return;
    AudioMixer* at = this;
    // Bounded: a chain that loops resumes each mixer once.
    for (int steps = 0; at != nullptr && steps < 4096; ++steps)
    {
        if (!at->EnsureRuntime())
        {
            NotInitialized();
            return;
        }
        AudioMixerRuntime::SetSuspended(*at->m_Runtime, false);
        AudioMixer* next = at->GetOutputMixer();
        if (next == this)
            return;
        at = next;
    }
}

// Snapshots are matched by name, not by GUID. An unknown name is logged and gives 0, a usable
// index because Validate insists on at least one snapshot. The result is also 0 when there is no
// constant.
int AudioMixer::FindSnapshotIndex(PPtr<AudioMixerSnapshot> snapshot)
{
    if (m_MixerConstant == nullptr)
    {
        AudioMixerConstant* generated = GenerateConstant();
        if (generated == nullptr || !SetConstant(generated))
            return 0;
    }
    AudioMixerSnapshot* object = snapshot;
    const char* name = object != nullptr ? object->GetName() : "";
    const int index = AudioMixerConstant::FindSnapshot(*m_MixerConstant, name);
    if (index == -1)
    {
        LogErrorF("Snapshot name does not exist: %s", name);
        return 0;
    }
    return index;
}

int AudioMixer::StartSnapshotIndex()
{
    return FindSnapshotIndex(m_StartSnapshot);
}

void AudioMixer::TransitionToSnapshot(PPtr<AudioMixerSnapshot> snapshot)
{
    if (AudioOff())
        return;
    if (!EnsureRuntime())
    {
        NotInitialized();
        return;
    }
    AudioMixerRuntime::SetTargetSnapshot(*m_Runtime, FindSnapshotIndex(snapshot), 0.f);
    // The hook receives the snapshot that was asked for, even if its name was not found and index
    // 0 was used.
    OnSnapshotTransition(snapshot);
}

bool AudioMixer::SetExposedParameter(const char* name, float value)
{
    if (AudioOff())
        return false;
    if (!EnsureRuntime())
    {
        NotInitialized();
        return false;
    }
    if (!CanSetExposedParameters())
        return false;
    // This is a position in the table of exposed parameters, not an index into a snapshot's
    // values.
    const int index = AudioMixerConstant::FindExposedParameter(*m_MixerConstant, name);
    if (index == -1)
    {
        LogWarningObjectF(GetInstanceID(), "Exposed name does not exist: %s", name != nullptr ? name : "");
        return false;
    }
    AudioMixerRuntime::SetOverride(*m_Runtime, index, value);
    return true;
}

// Unlike setting, clearing does not ask CanSetExposedParameters, so an override can be removed
// while new ones are barred.
bool AudioMixer::ClearExposedParameter(const char* name)
{
    if (AudioOff())
        return false;
    if (!EnsureRuntime())
    {
        NotInitialized();
        return false;
    }
    const int index = AudioMixerConstant::FindExposedParameter(*m_MixerConstant, name);
    if (index == -1)
    {
        LogWarningObjectF(GetInstanceID(), "Exposed name does not exist: %s", name != nullptr ? name : "");
        return false;
    }
    AudioMixerRuntime::ClearOverride(*m_Runtime, index);
    return true;
}

// Does not build a runtime: without one there are no overrides to clear.
void AudioMixer::ClearExposedParameters()
{
    if (!AudioOff() && m_Runtime != nullptr)
        AudioMixerRuntime::ClearOverrides(*m_MixerConstant, *m_Runtime);
}

void AudioMixer::ResetToStartSnapshot()
{
    if (AudioOff())
        return;
    if (m_Runtime != nullptr)
        AudioMixerRuntime::ClearOverrides(*m_MixerConstant, *m_Runtime);
    TransitionToSnapshot(m_StartSnapshot);
}

void AudioMixer::UpdateMixer(float deltaTime)
{
    if (AudioOff())
        return;
    if (!EnsureRuntime())
    {
        NotInitialized();
        return;
    }
    // The threshold as a mean-square level: about 10^(dB / 10).
    const float threshold = m_EnableSuspend ? MixerFastExp2(m_SuspendThreshold * 0.1f * 3.3229959f) : 0.f;
    // For the default of -80 dB the exponent is -80 * 0.1 * 3.3229959, about -26.6, and 2 to that
    // power is about 0.00000001, which is 10^-8. With suspending disabled the threshold passed is
    // 0.
    AudioMixerRuntime::Update(*m_MixerConstant, *m_Runtime, Kit(), deltaTime, threshold);
}

void AudioMixer::ReleaseRuntime()
{
    if (m_Runtime == nullptr)
        return;
    AudioMixerRuntime::Release(m_Runtime, *m_MixerConstant, Kit(), m_Allocator);
    m_Runtime = nullptr;
}

// Takes down this mixer and, by recursion, those that feed it directly or through others. If A and
// B output into each other, A tears down B, B finds A as its feeder, and the flag makes that
// second call on A return at once. Afterwards the constant is null, so EnsureRuntime needs a new
// one.
void AudioMixer::TearDown()
{
    // A mixer met again while its own tear-down runs is already on the way.
    if (m_TearingDown)
        return;
    m_TearingDown = true;
    ReleaseRuntime();
    FreeConstant();
    // Mixers feeding this one hang their groups below ours.
    if (AudioManager* manager = GetAudioManager())
        manager->ForEachMixer([this](AudioMixer* mixer) {
            if (mixer != this && mixer->OutputsInto(*this))
                mixer->TearDown();
        });
    m_TearingDown = false;
}
