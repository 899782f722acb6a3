#pragma once

// The kit's update manager: the systems and probe sets it solves, the
// worker that owns them and runs the queued commands in order, the thread
// group the worker spreads a solve over, and the texture interfaces the
// solved output is written through.
//
// Sections: ids and releasables; thread group; output textures; systems
// and probe sets; commands; the manager.
//
// The solver is a toy, enough for the engine's side to be seen working:
// every output texel of a system is albedo × (the environment's constant
// term + each light's cosine term against the system's up axis), encoded
// RGBM with range 5; a probe gets the L2 harmonics of the same constant
// irradiance (only the constant band is non-zero). Data layouts the toy
// reads from the tagged files are in KitLayout below.
//
// Threading: CpuUpdateManager runs everything on the calling thread;
// MultithreadCpuUpdateManager runs a worker thread that executes the
// queued commands and drives the thread group. Either way every operation
// is called from one thread (the engine's main thread).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/gi/KitData.h"

namespace Geo
{
struct GeoGuid
{
    uint64_t a = 0;
    uint64_t b = 0;

    friend bool operator==(const GeoGuid& x, const GeoGuid& y) { return x.a == y.a && x.b == y.b; }
    friend bool operator!=(const GeoGuid& x, const GeoGuid& y) { return !(x == y); }
    friend bool operator<(const GeoGuid& x, const GeoGuid& y) { return x.a != y.a ? x.a < y.a : x.b < y.b; }
};

class IGeoReleasable
{
public:
    virtual void Release() = 0;

protected:
    virtual ~IGeoReleasable() = default;
};
} // namespace Geo

namespace Enlighten
{
// Where the toy reads the tagged files' fixed parts: a system core holds
// its id at 0 and its output width and height (int32) at 16 and 20; a
// probe-set core its id at 0 and its probe count (int32) at 16.
namespace KitLayout
{
constexpr uint32_t kSystemCoreOutputWidth = 16;
constexpr uint32_t kSystemCoreOutputHeight = 20;
constexpr uint32_t kProbeSetCoreProbeCount = 16;
Geo::GeoGuid GetId(const KitData& data);
int32_t GetInt(const KitData& data, uint32_t offset);
void SetId(KitData& data, const Geo::GeoGuid& id);
void SetInt(KitData& data, uint32_t offset, int32_t value);
} // namespace KitLayout

// ---- thread group ----
class ILimiter
{
public:
    virtual ~ILimiter() = default;
    // True when the threads must stop taking work.
    virtual bool ShouldStop() = 0;
};

class IThreadGroupWorker
{
public:
    virtual ~IThreadGroupWorker() = default;
    // Does one piece of work for that thread; false when nothing was left.
    virtual bool DoNextPiece(int32_t threadIndex) = 0;
};

struct ThreadGroupJob
{
    IThreadGroupWorker* worker = nullptr;
    ILimiter* limiter = nullptr;
    int32_t threadIndex = 0;
};

class IThreadGroup : public Geo::IGeoReleasable
{
public:
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual int32_t GetNumThreads() const = 0;
    // One job per thread; returns when every thread finished its job.
    virtual void Run(const ThreadGroupJob* jobs) = 0;
};

// ---- output textures ----
class IGpuTextureUpdater : public Geo::IGeoReleasable
{
public:
    virtual void* GetTexels() = 0;
    virtual int32_t GetPitch() const = 0;
    virtual int32_t GetMipCount() const = 0;    // the kit asks for 0
    virtual int32_t GetSliceCount() const = 0;  // the kit asks for 1
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    virtual bool CheckFormat(int32_t format) const = 0;
};

class IGpuTexture : public Geo::IGeoReleasable
{
public:
    virtual IGpuTextureUpdater* GetUpdater() = 0;
};

// The texel format the kit writes: 4 bytes, R G B M.
constexpr int32_t kGpuTextureFormatRGBM = 3;

// What the solver writes one system's output through: outputs 0 and 1
// take the same irradiance. Owns its textures.
class SystemSolutionSpace
{
public:
    static SystemSolutionSpace* Create(int32_t width, int32_t height, IGpuTexture* const textures[4]);
    void Release();

    // Set by a solve that changed a texel's value, cleared by WriteOutput.
    bool HasNewOutput() const { return m_NewOutput.load(std::memory_order_acquire); }
    void WriteOutput();
    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    // The solved linear irradiance, RGB per texel (the worker's).
    std::vector<float>& Irradiance() { return m_Irradiance; }
    void MarkNewOutput() { m_NewOutput.store(true, std::memory_order_release); }

private:
    SystemSolutionSpace() = default;
    ~SystemSolutionSpace() = default;

    int32_t m_Width = 0;
    int32_t m_Height = 0;
    IGpuTexture* m_Textures[4] = {};
    std::vector<float> m_Irradiance;
    std::atomic<bool> m_NewOutput{false};
};

// ---- systems and probe sets ----
// Captured surface data of a system: RGBA float per texel, width × height.
struct AlbedoBuffer
{
    int32_t width = 0;
    int32_t height = 0;
    std::vector<float> texels;
};

struct SystemAlbedoData
{
    void* reserved0 = nullptr;
    void* reserved1 = nullptr;
    AlbedoBuffer* albedo = nullptr;
    AlbedoBuffer* emissive = nullptr;
    void* reserved4 = nullptr;
    uint8_t flag = 1;
};

enum SystemChangeBits : uint32_t
{
    kSystemChangedInput = 2,
};

class BaseSystem
{
public:
    virtual ~BaseSystem() = default;
    const Geo::GeoGuid& GetId() const { return m_Id; }
    void SetEnvironmentId(const Geo::GeoGuid& id);
    const Geo::GeoGuid& GetEnvironmentId() const { return m_EnvironmentId; }
    virtual void SetAlbedoData(const SystemAlbedoData& data);
    uint32_t GetChangedBits() const { return m_Changed; }
    void ClearChangedBits() { m_Changed = 0; }

protected:
    Geo::GeoGuid m_Id;
    Geo::GeoGuid m_EnvironmentId;
    uint32_t m_Changed = 0;
    SystemAlbedoData m_Albedo;
};

class CpuSystem : public BaseSystem
{
public:
    static constexpr int kMaxSolutionSpaces = 4;

    // The data stay the caller's and must outlive the system.
    CpuSystem(const InputWorkspace* workspace, const void* visibility);
    ~CpuSystem() override;

    // The output step: writes every attached solution space.
    virtual void WriteOutputs();

    void AttachSolutionSpace(SystemSolutionSpace* space);
    int GetSolutionSpaceCount() const { return m_SolutionSpaceCount; }
    int GetCurrentSolutionSpaceIndex() const { return m_CurrentSolutionSpace; }
    SystemSolutionSpace* GetSolutionSpace(int index) const
    {
        return index >= 0 && index < m_SolutionSpaceCount ? m_SolutionSpaces[index] : nullptr;
    }
    // Detaches every solution space without releasing it.
    void DetachSolutionSpaces();
    const AlbedoBuffer* GetAlbedo() const { return m_Albedo.albedo; }
    const AlbedoBuffer* GetEmissive() const { return m_Albedo.emissive; }
    void SetId(const Geo::GeoGuid& id) { m_Id = id; }
    // Solved at least once since its last input change.
    bool IsLightingReady() const { return m_Ready.load(std::memory_order_acquire); }
    void SetLightingReady(bool ready) { m_Ready.store(ready, std::memory_order_release); }

protected:
    SystemSolutionSpace* m_SolutionSpaces[kMaxSolutionSpaces] = {};
    int m_SolutionSpaceCount = 0;
    int m_CurrentSolutionSpace = 0;
    std::atomic<bool> m_Ready{false};
};

class BaseProbeSet
{
public:
    BaseProbeSet(const Geo::GeoGuid& id, int32_t probeCount, float* output)
        : m_Id(id), m_ProbeCount(probeCount), m_Output(output)
    {
    }
    virtual ~BaseProbeSet() = default;
    const Geo::GeoGuid& GetId() const { return m_Id; }
    void SetEnvironmentId(const Geo::GeoGuid& id) { m_EnvironmentId = id; }
    const Geo::GeoGuid& GetEnvironmentId() const { return m_EnvironmentId; }
    int32_t GetProbeCount() const { return m_ProbeCount; }
    // 27 floats per probe: nine coefficients of red, then green, then blue.
    float* GetOutput() const { return m_Output; }
    // Reads and clears the flag the solver raises when it wrote new values.
    bool TakeOutputChanged() { return m_OutputChanged.exchange(false, std::memory_order_acq_rel); }
    void MarkOutputChanged() { m_OutputChanged.store(true, std::memory_order_release); }
    void Release();

private:
    Geo::GeoGuid m_Id;
    Geo::GeoGuid m_EnvironmentId;
    int32_t m_ProbeCount;
    float* m_Output;
    std::atomic<bool> m_OutputChanged{false};
};

// ---- lights (the toy's inputs) ----
// The kit's default light falloff settings, one object the caller keeps.
struct LightMethodSelector
{
    int32_t falloffModel = 0;
    float falloffScale = 1.0f;
};

// The records the light commands carry, field for field. Colours are linear.
struct DirectionalLight
{
    int32_t kind = 2;
    uint8_t flagA = 0;
    uint64_t reserved = 0;
    float direction[4] = {0, 0, 1, 0}; // the way the light shines
    float color[4] = {0, 0, 0, 0};
    int32_t unused = -1;
    Geo::GeoGuid id;
    uint8_t flagB = 1;
    uint8_t flagC = 1;
    int32_t valueA = 0;
    int32_t valueB = 1;
};

struct Spotlight
{
    int32_t kind = 0;
    uint8_t flagA = 0;
    uint64_t reserved = 0;
    float position[4] = {0, 0, 0, 1};
    float direction[4] = {0, 0, 1, 0};
    float color[4] = {0, 0, 0, 0};
    int32_t unused = 0;
    float range = 10.0f;
    float outerAngle = 0.0f; // radians
    float innerAngle = 0.0f;
    const LightMethodSelector* selector = nullptr;
    Geo::GeoGuid id;
    uint8_t flagB = 0;
    uint8_t flagC = 1;
    int32_t valueA = 0;
    int32_t valueB = 1;
};

struct PointLight
{
    int32_t kind = 1;
    uint8_t flagA = 0;
    uint64_t reserved = 0;
    float position[4] = {0, 0, 0, 1};
    float color[4] = {0, 0, 0, 0};
    int32_t unused = 0;
    float range = 10.0f;
    const LightMethodSelector* selector = nullptr;
    Geo::GeoGuid id;
    uint8_t flagB = 0;
    uint8_t flagC = 1;
    int32_t valueA = 0;
    int32_t valueB = 1;
};

// What the toy solver keeps of a light: directional and spot lights add
// colour × the cosine between their direction and the surfaces' up axis;
// point lights, having no direction, add nothing.
struct SolverLight
{
    Geo::GeoGuid id;
    float direction[3] = {0, 0, 0};
    float color[3] = {0, 0, 0};
};

// ---- commands ----
class CpuWorker;

// A command the worker executes in queue order. Copied into the queue by
// CopyTo, so a command type must be copy-constructible.
class Command
{
public:
    virtual ~Command() = default;
    virtual void Execute(CpuWorker& worker) = 0;
    virtual size_t GetSize() const = 0;
    virtual Command* CopyTo(void* memory) const = 0;
};

template <class Derived>
class CommandOf : public Command
{
public:
    size_t GetSize() const override { return sizeof(Derived); }
    Command* CopyTo(void* memory) const override { return new (memory) Derived(static_cast<const Derived&>(*this)); }
};

// Finds the target by id in the worker's table of its kind and calls the
// setter with the value; an unknown id does nothing.
template <class Target, class Value>
class SetParameterCommand final : public CommandOf<SetParameterCommand<Target, Value>>
{
public:
    typedef void (Target::*Setter)(const Value&);
    SetParameterCommand(const Geo::GeoGuid& id, const Value& value, Setter setter)
        : m_Id(id), m_Value(value), m_Setter(setter)
    {
    }
    void Execute(CpuWorker& worker) override;

private:
    Geo::GeoGuid m_Id;
    Value m_Value;
    Setter m_Setter;
};

// Adds or replaces the light of that id.
template <class Light>
class UpdateLightCommandGeneric final : public CommandOf<UpdateLightCommandGeneric<Light>>
{
public:
    explicit UpdateLightCommandGeneric(const Light& light) : m_Light(light) {}
    void Execute(CpuWorker& worker) override;
    const Light& GetLight() const { return m_Light; }

private:
    Light m_Light;
};

// ---- the manager ----
struct UpdateManagerProperties
{
    uint64_t reserved0 = 0;
    uint64_t reserved1 = 0;
    int32_t m_IrradianceOutputFormat = 0;
    int32_t m_CubemapOutputFormat = 0;
    int32_t m_OutputFormatByteOrder = 0;
    int32_t m_SolveType = 0;
    int32_t reserved2 = 0;
    uint64_t m_StatsProfile = 0;
    IThreadGroup* m_ThreadGroup = nullptr;
    ILimiter* m_Limiter = nullptr;
    void* m_ThreadCreationCommand = nullptr;
    int64_t m_WorkerThreadAffinity = -1;
    int32_t m_InputLightingPrecisionHint = 0;
    bool m_UseEntireProbeSetSolver = false;
};

struct UpdateManagerWorkerProperties
{
    int32_t mode = 1;
    float indirectOutputScale = 1.0f;
    float bounceScale = 0.9f;
    float temporalCoherenceThreshold = 1.0f;
    float fifth = 0.0625f;
    float sixth = 1.0f; // refused unless greater than zero
    int32_t seventh = 0;
    uint8_t bytes[4] = {0, 0, 1, 1};
    uint8_t ninth = 1;
    uint8_t resend = 0;
};

// The state the worker owns: tables sorted by id, the environment and the
// lights, the properties. Touched only by the worker (its thread when
// threaded).
class CpuWorker
{
public:
    explicit CpuWorker(const UpdateManagerProperties& properties);

    bool IsThreaded() const { return m_Threaded; }
    // Table lookups by binary search; null for an unknown id.
    BaseSystem* FindSystem(const Geo::GeoGuid& id) const;
    BaseProbeSet* FindProbeSet(const Geo::GeoGuid& id) const;

    void AddSystem(CpuSystem* system);
    void RemoveSystem(const Geo::GeoGuid& id);
    void AddProbeSet(BaseProbeSet* probeSet);
    void RemoveProbeSet(const Geo::GeoGuid& id);
    void SetEnvironment(const Geo::GeoGuid& id, int32_t resolution, const float* cube);
    void ClearEnvironment(const Geo::GeoGuid& id);
    void SetLight(const SolverLight& light);
    void RemoveLight(const Geo::GeoGuid& id);
    void SetWorkerProperties(const UpdateManagerWorkerProperties& properties) { m_Properties = properties; }
    const UpdateManagerWorkerProperties& GetWorkerProperties() const { return m_Properties; }
    void RequestUpdate() { m_UpdateRequested = true; }
    // Solves everything when anything changed or an update was requested.
    void Solve();
    void ReleaseAll();

    int SystemCount() const { return int(m_Systems.size()); }
    int ProbeSetCount() const { return int(m_ProbeSets.size()); }
    int LightCount() const { return int(m_Lights.size()); }
    // The environment's constant term (linear RGB) for an id, zero without.
    void GetEnvironmentConstant(const Geo::GeoGuid& id, float out[3]) const;
    uint64_t SolveCount() const { return m_SolveCount; }

private:
    friend class BaseUpdateManager;
    friend class MultithreadCpuUpdateManager;
    class SolveWork;
    void SolveSystem(CpuSystem& system);

    struct Environment
    {
        Geo::GeoGuid id;
        float constant[3] = {0, 0, 0};
    };
    UpdateManagerProperties m_Creation;
    UpdateManagerWorkerProperties m_Properties;
    std::vector<std::pair<Geo::GeoGuid, CpuSystem*>> m_Systems;
    std::vector<std::pair<Geo::GeoGuid, BaseProbeSet*>> m_ProbeSets;
    std::vector<Environment> m_Environments;
    std::vector<SolverLight> m_Lights;
    bool m_Threaded = false;
    bool m_UpdateRequested = true;
    bool m_InputChanged = true;
    uint64_t m_SolveCount = 0;
};

class BaseUpdateManager
{
public:
    explicit BaseUpdateManager(const UpdateManagerProperties& properties);
    virtual ~BaseUpdateManager();
    BaseUpdateManager(const BaseUpdateManager&) = delete;
    BaseUpdateManager& operator=(const BaseUpdateManager&) = delete;

    // Destroys and frees the manager.
    virtual void Release();
    // Makes the system object AllocateSystem returns.
    virtual CpuSystem* CreateSystem(const InputWorkspace* workspace, const void* visibility);

    CpuWorker& GetWorker() { return m_Worker; }
    // Executes the command now or queues it (threaded).
    virtual void EnqueueCommand(const Command& command);
    // Returns after every command queued before it ran.
    virtual void FlushCommands() {}
    virtual void ShutdownWorker() {}
    // Non-zero while as many updates are outstanding as the kit allows.
    virtual int IsBusy() const { return 0; }
    // One frame's worth of solving.
    void Update();
    // Main-thread view of what was added (the worker's tables may lag).
    bool KnowsSystem(const Geo::GeoGuid& id) const;

    // A system over the data, made by CreateSystem; its id is the core's.
    CpuSystem* AllocateSystem(const InputWorkspace* workspace, const void* visibility, int flags);
    bool AddSystem(CpuSystem* system);
    void RemoveSystem(const Geo::GeoGuid& id, int flags);
    void ReleaseSystemSolutionSpaces(SystemSolutionSpace* const* spaces, int count);
    // Null when the format is not the one the manager writes, the core has
    // no output size or a texture refuses the format.
    SystemSolutionSpace* AllocateSystemSolutionSpace(const RadSystemCore* core, IGpuTexture* const textures[4],
                                                     int32_t format);
    void AttachSolutionSpace(CpuSystem* system, SystemSolutionSpace* space);
    // Writes 27 floats per probe at `output`; null for another format.
    BaseProbeSet* AllocateProbeSet(const RadProbeSetCore* core, int flags, const void* positions, int32_t format,
                                   float* output);
    bool AddProbeSet(BaseProbeSet* probeSet);
    void RemoveProbeSet(const Geo::GeoGuid& id, int flags);
    // False (nothing queued) unless the sixth field is greater than zero.
    bool SetWorkerProperties(const UpdateManagerWorkerProperties& properties);
    void UpdateRequest(int32_t which);
    void UpdateEnvironment(const Geo::GeoGuid& id, int32_t resolution, const float* cube);
    void ClearEnvironment(const Geo::GeoGuid& id);
    void EnvironmentCommit();
    void RemoveLight(const Geo::GeoGuid& id);
    uint64_t GetUpdateCount() const { return m_UpdateCount; }
    // How many update requests were issued (a statistic of the caller's side).
    uint64_t GetUpdateRequestCount() const { return m_UpdateRequestCount; }
    uint64_t GetEnvironmentUpdateCount() const { return m_EnvironmentUpdateCount; }

protected:
    CpuWorker m_Worker;
    std::vector<Geo::GeoGuid> m_KnownSystems; // sorted
    uint64_t m_UpdateCount = 0;
    uint64_t m_UpdateRequestCount = 0;
    uint64_t m_EnvironmentUpdateCount = 0;
    std::atomic<int> m_OutstandingUpdates{0};
};

class CpuUpdateManager : public BaseUpdateManager
{
public:
    using BaseUpdateManager::BaseUpdateManager;
};

// The worker on a thread of its own: commands are copied into its queue
// and run there in order; each update solves over the thread group.
class MultithreadCpuUpdateManager : public CpuUpdateManager
{
public:
    static constexpr int kMaxOutstandingUpdates = 2;

    explicit MultithreadCpuUpdateManager(const UpdateManagerProperties& properties);
    ~MultithreadCpuUpdateManager() override;

    void EnqueueCommand(const Command& command) override;
    void FlushCommands() override;
    void ShutdownWorker() override;
    int IsBusy() const override;

private:
    static void* WorkerMain(void* self);
    void RunWorker();

    struct Queue;
    Queue* m_Queue;
};

template <class Light>
void UpdateLightCommandGeneric<Light>::Execute(CpuWorker& worker)
{
    SolverLight light;
    light.id = m_Light.id;
    if constexpr (!std::is_same_v<Light, PointLight>)
        for (int c = 0; c < 3; ++c)
            light.direction[c] = m_Light.direction[c];
    for (int c = 0; c < 3; ++c)
        light.color[c] = m_Light.color[c];
    worker.SetLight(light);
}

template <class Target, class Value>
void SetParameterCommand<Target, Value>::Execute(CpuWorker& worker)
{
    Target* target;
    if constexpr (std::is_base_of_v<BaseProbeSet, Target>)
        target = static_cast<Target*>(worker.FindProbeSet(m_Id));
    else
        target = static_cast<Target*>(worker.FindSystem(m_Id));
    if (target != nullptr)
        (target->*m_Setter)(m_Value);
}
} // namespace Enlighten
