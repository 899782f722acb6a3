#pragma once

// The host of native audio effects: effects written against the engine's
// effect interface (a definition with a name, parameters and callbacks that
// receive a per-instance state) instead of the kit's. Plug-ins linked into
// the application publish definitions; the master tick unit and the mixer's
// own units use the same interface. Each definition is wrapped in a kit DSP
// description whose callbacks forward to it. The registry and creation run
// on the main thread; the bridges wherever the kit calls them.

#include <cstddef>
#include <cstdint>

#include "Runtime/Memory/DynamicArray.h"
#include "platform/audio/AudioKit.h"

struct NativeEffectState;
struct NativeEffectRecord;

typedef int (*NativeEffectCallback)(NativeEffectState* state);
typedef int (*NativeEffectProcessCallback)(NativeEffectState* state, float* in, float* out, unsigned length, int inChannels,
                                           int outChannels);
typedef int (*NativeEffectPositionCallback)(NativeEffectState* state, unsigned position);
typedef int (*NativeEffectSetFloatCallback)(NativeEffectState* state, int index, float value);
typedef int (*NativeEffectGetFloatCallback)(NativeEffectState* state, int index, float* value, char* valueText);

enum
{
    kNativeEffectDefinitionSize = 136,
    kNativeEffectParameterDefinitionSize = 64,
    kNativeEffectStateSize = 80,
    kNativeEffectHostVersion = 0x10300,
};

// Definition flags.
enum : uint64_t
{
    kNativeEffectSideChainTarget = 1,
    kNativeEffectSpatializer = 2,
};

// State flags.
enum : uint32_t
{
    kNativeEffectStateIsPlaying = 1,
    kNativeEffectStateIsPaused = 2,
    kNativeEffectStateIsMuted = 4,
    kNativeEffectStateIsSideChainTarget = 8,
};

struct NativeEffectParameterDefinition
{
    char name[16];
    char label[16];
    const char* description;
    float min, max, defaultValue;
    uint8_t reserved[12];
};
static_assert(sizeof(NativeEffectParameterDefinition) == kNativeEffectParameterDefinitionSize);

struct NativeEffectDefinition
{
    uint32_t structSize;
    uint32_t parameterStructSize;
    uint32_t reserved[3];
    uint32_t parameterCount;
    uint64_t flags;
    char name[32];
    NativeEffectCallback create;
    NativeEffectCallback release;
    NativeEffectCallback reset;
    NativeEffectProcessCallback process;
    NativeEffectPositionCallback setPosition;
    NativeEffectParameterDefinition* parameterDefinitions;
    NativeEffectSetFloatCallback setFloatParameter;
    NativeEffectGetFloatCallback getFloatParameter;
    void* unused;
};
static_assert(sizeof(NativeEffectDefinition) == kNativeEffectDefinitionSize);
static_assert(offsetof(NativeEffectDefinition, create) == 64);

// A spatializer's own distance law: reads the distance and the source's
// rolloff gain, writes the gain to use; 0 on success.
typedef int (*NativeSpatializerDistanceAttenuationCallback)(NativeEffectState* state, float distanceIn,
                                                            float attenuationIn, float* attenuationOut);

struct NativeSpatializerData
{
    float listenerMatrix[16];
    float sourceMatrix[16];
    // Filled by the source each update, but the callback, which the plug-in sets.
    NativeSpatializerDistanceAttenuationCallback distanceAttenuationCallback;
    float spatialBlend;
    float spread; // degrees
    float stereoPan;
    uint32_t reserved;
};
static_assert(sizeof(NativeSpatializerData) == 152);

struct NativeEffectState
{
    uint32_t structSize;
    uint32_t sampleRate;
    uint64_t currentDSPTick;
    uint64_t previousDSPTick;
    float* sideChainBuffer;
    void* effectData;
    uint32_t flags;
    uint32_t padding0;
    void* hostData;
    NativeSpatializerData* spatializerData;
    uint32_t dspBufferSize;
    uint32_t hostVersion;
    uint8_t reserved[8];
    // Host only from here.
    uint8_t padding1[32];
    NativeEffectRecord* record;
    FMOD::DSP* dsp;
};
static_assert(offsetof(NativeEffectState, dspBufferSize) == 64);
static_assert(offsetof(NativeEffectState, record) == 112);
static_assert(sizeof(NativeEffectState) == 128);

// A definition wrapped for the kit; shared by its registry entry and every
// running instance.
struct NativeEffectRecord
{
    FMOD::DSP_DESCRIPTION description;
    NativeEffectDefinition definition; // its parameter definitions point at `parameters`
    FMOD::DSP_PARAMETERDESC* kitParameters;
    NativeEffectParameterDefinition* parameters;
    int referenceCount;
};
void AddNativeEffectRecordReference(NativeEffectRecord* record);
void ReleaseNativeEffectRecordReference(NativeEffectRecord* record);

struct NativeEffectEntry
{
    explicit NativeEffectEntry(const NativeEffectDefinition& definition);
    // A kit effect of that type, created directly.
    explicit NativeEffectEntry(int kitDSPType);
    ~NativeEffectEntry() { Release(); }
    NativeEffectEntry(const NativeEffectEntry&) = delete;
    NativeEffectEntry& operator=(const NativeEffectEntry&) = delete;
    void Release();

    NativeEffectRecord* record = nullptr;
    uint8_t failed = 0;
    uint8_t seen = 1;
    int kitDSPType = 0;
};

typedef dynamic_array<NativeEffectEntry*> NativeEffectRegistry;

// The audio manager's registry, re-read from the linked plug-ins; null and 0
// while audio is disabled or nothing is published.
NativeEffectEntry** RefreshNativeEffects(int& count);
// Refreshes, then appends every spatializer entry.
void CollectSpatializerEffects(dynamic_array<NativeEffectEntry*>& out);
// A kit unit from an entry, or null (nothing left behind on failure).
FMOD::DSP* CreateNativeEffectDSP(NativeEffectEntry& entry, FMOD::System* system, void* effectData, float* sideChainBuffer,
                                 NativeSpatializerData** spatializerOut = nullptr);
// The instance state of a unit made by CreateNativeEffectDSP, or null.
NativeEffectState* GetNativeEffectState(FMOD::DSP* dsp);
// Empties a registry (the manager's clean-up).
void ClearNativeEffectRegistry(NativeEffectRegistry& registry);

// The engine's own tick counter on the master group.
const NativeEffectDefinition& GetMasterDSPDefinition();
