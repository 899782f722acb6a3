/*
 * Runs a small lighting solver behind a command interface. Calls on the manager become commands
 * that change or run a CpuWorker, which holds the systems, probe sets, lights and environments.
 * The base manager executes a command in place; the threaded one copies it into a queue that a
 * single worker thread empties in order, so the worker's tables need no lock of their own. Update
 * queues a Solve, which recomputes the solution spaces, writes them to their textures and then
 * fills the probe outputs. Objects handed to AddSystem and AddProbeSet belong to the worker from
 * then on.
 */
#include "platform/gi/UpdateManager.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/gi/GeoCore.h"

namespace Enlighten
{
// ---- layout ----
namespace KitLayout
{
// The id fills the first 16 bytes of the fixed part, a at 0 and b at 8; SetId must use the same
// places.
Geo::GeoGuid GetId(const KitData& data)
{
    Geo::GeoGuid id;
    std::memcpy(&id.a, data.Fixed(), 8);
    std::memcpy(&id.b, data.Fixed() + 8, 8);
    return id;
}

// An offset whose four bytes do not fit the kind's fixed part gives 0, which callers cannot tell
// from a stored 0. memcpy is used because the part is a plain byte array with no promise of
// alignment.
int32_t GetInt(const KitData& data, uint32_t offset)
{
    int32_t value = 0;
    if (offset + 4 <= data.FixedSize())
        std::memcpy(&value, data.Fixed() + offset, 4);
    return value;
}

void SetId(KitData& data, const Geo::GeoGuid& id)
{
    std::memcpy(data.Fixed(), &id.a, 8);
    std::memcpy(data.Fixed() + 8, &id.b, 8);
}

void SetInt(KitData& data, uint32_t offset, int32_t value)
{
    if (offset + 4 <= data.FixedSize())
        std::memcpy(data.Fixed() + offset, &value, 4);
}
} // namespace KitLayout

namespace
{
// Raises the alignment to at least 16 and returns null, without running a constructor, when the
// allocator refuses. Pair it with DeleteKit, since plain delete would bypass the kit's allocator.
template <class T, class... Args>
T* NewKit(const char* tag, Args&&... args)
{
    void* memory = Geo::GeoAlloc(sizeof(T), alignof(T) < 16 ? 16 : alignof(T), tag);
    return memory != nullptr ? new (memory) T(static_cast<Args&&>(args)...) : nullptr;
}

template <class T>
void DeleteKit(T* object, const char* tag)
{
    if (object == nullptr)
        return;
    object->~T();
    Geo::GeoFree(object, tag);
}

// Clamps to 0..1 and rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
uint8_t ToByte(float v)
{
    v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    return uint8_t(v * 255.0f + 0.5f);
}

// Gives the first entry whose id is not below the key, which is also the place to insert it.
// Callers must still compare the id, and the tables must stay sorted and free of duplicates for
// this to work.
template <class Table>
auto FindEntry(Table& table, const Geo::GeoGuid& id)
{
    return std::lower_bound(table.begin(), table.end(), id,
                            [](const auto& entry, const Geo::GeoGuid& key) { return entry.first < key; });
}

// The band-0 basis constant times the sphere's area: a constant radiance L
// projects to L × 2√π.
constexpr float kConstantBandScale = 3.5449077f;
// The brightest value a texel can carry; WriteOutput cuts off anything above it.
constexpr float kRGBMRange = 5.0f;
} // namespace

// ---- solution spaces ----
SystemSolutionSpace* SystemSolutionSpace::Create(int32_t width, int32_t height, IGpuTexture* const textures[4])
{
    // If this fails the textures remain the caller's; on success the space takes them over and
    // Release lets go of them.
    void* memory = Geo::GeoAlloc(sizeof(SystemSolutionSpace), 16, "SystemSolutionSpace");
    if (memory == nullptr)
        return nullptr;
    SystemSolutionSpace* space = new (memory) SystemSolutionSpace();
    space->m_Width = width;
    space->m_Height = height;
    for (int i = 0; i < 4; ++i)
        space->m_Textures[i] = textures[i];
    // Three floats per texel. Starting at -1 rather than 0 makes the first solve register as a
    // change even when the result is black.
    space->m_Irradiance.assign(size_t(width) * size_t(height) * 3, -1.0f);
    return space;
}

void SystemSolutionSpace::Release()
{
    for (IGpuTexture*& texture : m_Textures)
    {
        if (texture != nullptr)
            texture->Release();
        texture = nullptr;
    }
    // The destructor frees the irradiance vector; the raw memory has to be returned separately,
    // because the object was built by placement new.
    this->~SystemSolutionSpace();
    Geo::GeoFree(this, "SystemSolutionSpace");
}

// Encodes the same irradiance into the first two textures and skips one that has no updater or no
// texels. Textures 2 and 3 are held and released but not written.
void SystemSolutionSpace::WriteOutput()
{
    m_NewOutput.store(false, std::memory_order_release);
    for (int t = 0; t < 2; ++t)
    {
        IGpuTextureUpdater* updater = m_Textures[t] != nullptr ? m_Textures[t]->GetUpdater() : nullptr;
        uint8_t* texels = updater != nullptr ? static_cast<uint8_t*>(updater->GetTexels()) : nullptr;
        if (texels == nullptr)
            continue;
        updater->BeginUpdate();
        const int32_t pitch = updater->GetPitch();
        for (int32_t y = 0; y < m_Height; ++y)
        {
            // Rows are pitch bytes apart, which can be more than width × 4.
            uint8_t* row = texels + size_t(y) * size_t(pitch);
            for (int32_t x = 0; x < m_Width; ++x)
            {
                const float* c = &m_Irradiance[(size_t(y) * size_t(m_Width) + size_t(x)) * 3];
                const float peak = std::max(std::max(c[0], c[1]), std::max(c[2], 0.0f));
                // The shared multiplier is rounded up so that the brightest channel divided by the
                // scale stays within 1. A peak of 2.5 gives 127.5, hence m = 128 and a scale of
                // about 2.51; that channel is stored as 254, which decodes back to about 2.5.
                // Peaks above the range give m = 255 and are clamped in ToByte.
                float m = std::ceil(std::min(peak / kRGBMRange, 1.0f) * 255.0f);
                // A black texel would otherwise have a scale of 0 and divide by it below.
                if (m < 1.0f)
                    m = 1.0f;
                const float scale = m / 255.0f * kRGBMRange;
                uint8_t* texel = row + size_t(x) * 4;
                texel[0] = ToByte(c[0] / scale);
                texel[1] = ToByte(c[1] / scale);
                texel[2] = ToByte(c[2] / scale);
                texel[3] = uint8_t(m);
            }
        }
        updater->EndUpdate();
    }
}

// ---- systems and probe sets ----
void BaseSystem::SetEnvironmentId(const Geo::GeoGuid& id)
{
    // Setting the same id again must not raise the changed bit, or the next Solve would redo all
    // systems for nothing.
    if (id == m_EnvironmentId)
        return;
    m_EnvironmentId = id;
    m_Changed |= kSystemChangedInput;
}

void BaseSystem::SetAlbedoData(const SystemAlbedoData& data)
{
    m_Albedo = data;
    // Raised on each call without comparing the data, so the next Solve does not return early.
    m_Changed |= kSystemChangedInput;
}

// The id comes from the workspace and is the key in the worker's table. The second argument is not
// used.
CpuSystem::CpuSystem(const InputWorkspace* workspace, const void*)
{
    if (workspace != nullptr)
        m_Id = KitLayout::GetId(*workspace);
}

CpuSystem::~CpuSystem() = default;

void CpuSystem::WriteOutputs()
{
    for (int i = 0; i < m_SolutionSpaceCount; ++i)
        m_SolutionSpaces[i]->WriteOutput();
}

// A space beyond kMaxSolutionSpaces is ignored without notice. The system stores just the pointer;
// releasing the space is a separate step.
void CpuSystem::AttachSolutionSpace(SystemSolutionSpace* space)
{
    if (space == nullptr || m_SolutionSpaceCount == kMaxSolutionSpaces)
        return;
    m_SolutionSpaces[m_SolutionSpaceCount++] = space;
}

// Forgets the spaces without releasing them.
void CpuSystem::DetachSolutionSpaces()
{
    for (SystemSolutionSpace*& space : m_SolutionSpaces)
        space = nullptr;
    m_SolutionSpaceCount = 0;
    m_CurrentSolutionSpace = 0;
}

void BaseProbeSet::Release()
{
    DeleteKit(this, "BaseProbeSet");
}

// ---- worker ----
CpuWorker::CpuWorker(const UpdateManagerProperties& properties) : m_Creation(properties) {}

BaseSystem* CpuWorker::FindSystem(const Geo::GeoGuid& id) const
{
    auto it = FindEntry(m_Systems, id);
    return it != m_Systems.end() && it->first == id ? it->second : nullptr;
}

BaseProbeSet* CpuWorker::FindProbeSet(const Geo::GeoGuid& id) const
{
    auto it = FindEntry(m_ProbeSets, id);
    return it != m_ProbeSets.end() && it->first == id ? it->second : nullptr;
}

// Takes ownership. A system already held under the same id is deleted and replaced, so the same
// object must not be added twice.
void CpuWorker::AddSystem(CpuSystem* system)
{
    auto it = FindEntry(m_Systems, system->GetId());
    if (it != m_Systems.end() && it->first == system->GetId())
    {
        DeleteKit(it->second, "CpuSystem");
        it->second = system;
    }
    else
        m_Systems.insert(it, {system->GetId(), system});
    m_InputChanged = true;
}

void CpuWorker::RemoveSystem(const Geo::GeoGuid& id)
{
    auto it = FindEntry(m_Systems, id);
    if (it == m_Systems.end() || it->first != id)
        return;
    // The pointer is saved first because erase invalidates the iterator. The remaining systems do
    // not depend on this one, so no new solve is asked for.
    CpuSystem* system = it->second;
    m_Systems.erase(it);
    DeleteKit(system, "CpuSystem");
}

void CpuWorker::AddProbeSet(BaseProbeSet* probeSet)
{
    auto it = FindEntry(m_ProbeSets, probeSet->GetId());
    if (it != m_ProbeSets.end() && it->first == probeSet->GetId())
    {
        it->second->Release();
        it->second = probeSet;
    }
    else
        m_ProbeSets.insert(it, {probeSet->GetId(), probeSet});
    m_InputChanged = true;
}

void CpuWorker::RemoveProbeSet(const Geo::GeoGuid& id)
{
    auto it = FindEntry(m_ProbeSets, id);
    if (it == m_ProbeSets.end() || it->first != id)
        return;
    it->second->Release();
    m_ProbeSets.erase(it);
}

// Reduces a cube map to its mean colour, the one thing the solver uses. The cube holds resolution
// × resolution × 6 texels of four floats, and the fourth float is ignored. An environment with the
// same id is replaced.
void CpuWorker::SetEnvironment(const Geo::GeoGuid& id, int32_t resolution, const float* cube)
{
    Environment environment;
    environment.id = id;
    const size_t count = resolution > 0 ? size_t(resolution) * size_t(resolution) * 6 : 0;
    if (cube != nullptr && count > 0)
    {
        // Summed in double so that a large cube does not lose small terms; each texel weighs the
        // same, wherever it lies on its face.
        double sum[3] = {0, 0, 0};
        for (size_t i = 0; i < count; ++i)
            for (int c = 0; c < 3; ++c)
                sum[c] += cube[i * 4 + size_t(c)];
        for (int c = 0; c < 3; ++c)
            environment.constant[c] = float(sum[c] / double(count));
    }
    for (Environment& e : m_Environments)
        if (e.id == id)
        {
            e = environment;
            m_InputChanged = true;
            return;
        }
    m_Environments.push_back(environment);
    m_InputChanged = true;
}

void CpuWorker::ClearEnvironment(const Geo::GeoGuid& id)
{
    m_Environments.erase(std::remove_if(m_Environments.begin(), m_Environments.end(),
                                        [&](const Environment& e) { return e.id == id; }),
                         m_Environments.end());
    m_InputChanged = true;
}

// Lights are keyed by id: a known id overwrites the entry, a new one is appended.
void CpuWorker::SetLight(const SolverLight& light)
{
    for (SolverLight& l : m_Lights)
        if (l.id == light.id)
        {
            l = light;
            m_InputChanged = true;
            return;
        }
    m_Lights.push_back(light);
    m_InputChanged = true;
}

void CpuWorker::RemoveLight(const Geo::GeoGuid& id)
{
    m_Lights.erase(
        std::remove_if(m_Lights.begin(), m_Lights.end(), [&](const SolverLight& l) { return l.id == id; }),
        m_Lights.end());
    m_InputChanged = true;
}

// An unknown or cleared id gives black, so a system that names one is lit by the lights alone.
void CpuWorker::GetEnvironmentConstant(const Geo::GeoGuid& id, float out[3]) const
{
    out[0] = out[1] = out[2] = 0.0f;
    for (const Environment& e : m_Environments)
        if (e.id == id)
            for (int c = 0; c < 3; ++c)
                out[c] = e.constant[c];
}

// Shares one counter among the threads of a solve, one system per piece. A system is claimed by a
// single thread, and the lights and environments are just read meanwhile.
class CpuWorker::SolveWork final : public IThreadGroupWorker
{
public:
    explicit SolveWork(CpuWorker& worker) : m_Worker(worker) {}
    bool DoNextPiece(int32_t) override
    {
        // Relaxed order is enough, as the counter only hands out distinct indices and publishes no
        // data. Calls past the end keep counting and return false.
        const size_t i = m_Next.fetch_add(1, std::memory_order_relaxed);
        if (i >= m_Worker.m_Systems.size())
            return false;
        m_Worker.SolveSystem(*m_Worker.m_Systems[i].second);
        return true;
    }

private:
    CpuWorker& m_Worker;
    std::atomic<size_t> m_Next{0};
};

// Each texel becomes (albedo × incoming + emission) × scale, where incoming is the environment's
// mean plus the lights. Without an albedo buffer the surface is white, without an emissive one it
// emits nothing.
void CpuWorker::SolveSystem(CpuSystem& system)
{
    float incoming[3];
    GetEnvironmentConstant(system.GetEnvironmentId(), incoming);
    for (const SolverLight& light : m_Lights)
    {
        // The toy's surfaces face up.
        const float cosine = std::max(0.0f, -light.direction[1]);
        for (int c = 0; c < 3; ++c)
            incoming[c] += light.color[c] * cosine;
    }
    const float scale = m_Properties.indirectOutputScale;
    for (int s = 0; s < system.GetSolutionSpaceCount(); ++s)
    {
        SystemSolutionSpace* space = system.GetSolutionSpace(s);
        const int32_t width = space->GetWidth();
        const int32_t height = space->GetHeight();
        std::vector<float>& out = space->Irradiance();
        bool changed = false;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
            {
                float albedo[3] = {1, 1, 1};
                float emission[3] = {0, 0, 0};
                if (const AlbedoBuffer* a = system.GetAlbedo(); a != nullptr && a->width > 0 && a->height > 0)
                {
                    // Nearest lookup when the buffer and the output differ in size: output row 5
                    // of 8 reads row 5 × 4 / 8 = 2 of a 4-row buffer. The 64-bit product keeps
                    // large sizes from overflowing.
                    const size_t i = size_t(int64_t(y) * a->height / height) * size_t(a->width) +
                                     size_t(int64_t(x) * a->width / width);
                    for (int c = 0; c < 3; ++c)
                        albedo[c] = a->texels[i * 4 + size_t(c)];
                }
                if (const AlbedoBuffer* e = system.GetEmissive(); e != nullptr && e->width > 0 && e->height > 0)
                {
                    const size_t i = size_t(int64_t(y) * e->height / height) * size_t(e->width) +
                                     size_t(int64_t(x) * e->width / width);
                    for (int c = 0; c < 3; ++c)
                        emission[c] = e->texels[i * 4 + size_t(c)];
                }
                float* texel = &out[(size_t(y) * size_t(width) + size_t(x)) * 3];
                for (int c = 0; c < 3; ++c)
                {
                    const float value = (albedo[c] * incoming[c] + emission[c]) * scale;
                    // Compared exactly, so a repeated solve with equal inputs does not flag new
                    // output.
                    if (value != texel[c])
                    {
                        texel[c] = value;
                        changed = true;
                    }
                }
            }
        if (changed)
            space->MarkNewOutput();
    }
    system.ClearChangedBits();
}

// Does nothing unless an update was requested, an input changed or a system has changed bits.
// Otherwise it solves all systems first, then writes their textures, then the probes.
void CpuWorker::Solve()
{
    bool anyChanged = m_UpdateRequested || m_InputChanged;
    for (auto& entry : m_Systems)
        anyChanged = anyChanged || entry.second->GetChangedBits() != 0;
    if (!anyChanged)
        return;
    m_UpdateRequested = false;
    m_InputChanged = false;
    ++m_SolveCount;

    SolveWork work(*this);
    IThreadGroup* group = m_Creation.m_ThreadGroup;
    if (group != nullptr && group->GetNumThreads() > 0)
    {
        // One job per thread, all pointing at the same work object. Both are locals, so Run must
        // be finished with them when it returns.
        std::vector<ThreadGroupJob> jobs(size_t(group->GetNumThreads()));
        for (size_t i = 0; i < jobs.size(); ++i)
            jobs[i] = ThreadGroupJob{&work, m_Creation.m_Limiter, int32_t(i)};
        group->Run(jobs.data());
    }
    else
        while (work.DoNextPiece(0))
        {
        }
    // A limiter may have stopped the threads early: finish on this thread.
    while (work.DoNextPiece(0))
    {
    }
    // Textures are written on the calling thread after the solving is over, so the updaters are
    // not used from the thread group.
    for (auto& entry : m_Systems)
    {
        entry.second->WriteOutputs();
        entry.second->SetLightingReady(true);
    }

    for (auto& entry : m_ProbeSets)
    {
        BaseProbeSet& set = *entry.second;
        float incoming[3];
        GetEnvironmentConstant(set.GetEnvironmentId(), incoming);
        for (const SolverLight& light : m_Lights)
            for (int c = 0; c < 3; ++c)
                incoming[c] += light.color[c] * std::max(0.0f, -light.direction[1]);
        float* output = set.GetOutput();
        if (output == nullptr)
            continue;
        bool changed = false;
        for (int32_t p = 0; p < set.GetProbeCount(); ++p)
            for (int c = 0; c < 3; ++c)
                for (int k = 0; k < 9; ++k)
                {
                    const float value =
                        k == 0 ? incoming[c] * kConstantBandScale * m_Properties.indirectOutputScale : 0.0f;
                    // 27 floats per probe, nine for each colour channel: probe 2, green,
                    // coefficient 0 is slot 2 × 27 + 9 = 63. Light is treated as the same from all
                    // directions, so only coefficient 0 is non-zero; incoming 1 at scale 1 stores
                    // about 3.545.
                    float& slot = output[size_t(p) * 27 + size_t(c) * 9 + size_t(k)];
                    if (slot != value)
                    {
                        slot = value;
                        changed = true;
                    }
                }
        if (changed)
            set.MarkOutputChanged();
    }
}

// Deletes the systems and probe sets still held. Solution spaces are not touched: a system's
// destructor leaves them alone, and ReleaseSystemSolutionSpaces is the way to free them.
void CpuWorker::ReleaseAll()
{
    for (auto& entry : m_Systems)
        DeleteKit(entry.second, "CpuSystem");
    m_Systems.clear();
    for (auto& entry : m_ProbeSets)
        entry.second->Release();
    m_ProbeSets.clear();
}

// ---- commands of the manager ----
namespace
{
// Wraps a callable as a command. A threaded manager runs a copy later, after the enqueuing call
// has returned, so captures must be values or pointers that outlive the command, not references to
// locals.
template <class F>
class LambdaCommand final : public CommandOf<LambdaCommand<F>>
{
public:
    explicit LambdaCommand(const F& f) : m_F(f) {}
    void Execute(CpuWorker& worker) override { m_F(worker); }

private:
    F m_F;
};

// Exists so that the lambda's type, which has no name, can be deduced.
template <class F>
LambdaCommand<F> MakeCommand(const F& f)
{
    return LambdaCommand<F>(f);
}
} // namespace

// ---- base manager ----
BaseUpdateManager::BaseUpdateManager(const UpdateManagerProperties& properties) : m_Worker(properties) {}

// The threaded manager's destructor body has run by now and joined its thread, so nothing else is
// using the worker's tables.
BaseUpdateManager::~BaseUpdateManager()
{
    m_Worker.ReleaseAll();
}

void BaseUpdateManager::Release()
{
    DeleteKit(this, "BaseUpdateManager");
}

CpuSystem* BaseUpdateManager::CreateSystem(const InputWorkspace* workspace, const void* visibility)
{
    return NewKit<CpuSystem>("CpuSystem", workspace, visibility);
}

void BaseUpdateManager::EnqueueCommand(const Command& command)
{
    // Run in place: the command stays the caller's.
    const_cast<Command&>(command).Execute(m_Worker);
}

void BaseUpdateManager::Update()
{
    ++m_UpdateCount;
    std::atomic<int>* outstanding = &m_OutstandingUpdates;
    // Counted up when queued and down once the solve has run, so the number covers updates both
    // waiting and running. IsBusy reads it.
    outstanding->fetch_add(1, std::memory_order_acq_rel);
    EnqueueCommand(MakeCommand([outstanding](CpuWorker& worker) {
        worker.Solve();
        outstanding->fetch_sub(1, std::memory_order_acq_rel);
    }));
}

// Answers from the manager's own sorted list, which changes at once in AddSystem and RemoveSystem,
// while the worker's table follows when the command runs. The list has no lock, so these calls
// must not overlap.
bool BaseUpdateManager::KnowsSystem(const Geo::GeoGuid& id) const
{
    return std::binary_search(m_KnownSystems.begin(), m_KnownSystems.end(), id);
}

CpuSystem* BaseUpdateManager::AllocateSystem(const InputWorkspace* workspace, const void* visibility, int)
{
    if (workspace == nullptr || visibility == nullptr)
        return nullptr;
    return CreateSystem(workspace, visibility);
}

// Returns true once the command is handed over; ownership passes to the worker, which deletes the
// system on removal, replacement or shutdown.
bool BaseUpdateManager::AddSystem(CpuSystem* system)
{
    if (system == nullptr)
        return false;
    auto it = std::lower_bound(m_KnownSystems.begin(), m_KnownSystems.end(), system->GetId());
    if (it == m_KnownSystems.end() || *it != system->GetId())
        m_KnownSystems.insert(it, system->GetId());
    EnqueueCommand(MakeCommand([system](CpuWorker& worker) { worker.AddSystem(system); }));
    return true;
}

void BaseUpdateManager::RemoveSystem(const Geo::GeoGuid& id, int)
{
    auto it = std::lower_bound(m_KnownSystems.begin(), m_KnownSystems.end(), id);
    if (it != m_KnownSystems.end() && *it == id)
        m_KnownSystems.erase(it);
    EnqueueCommand(MakeCommand([id](CpuWorker& worker) { worker.RemoveSystem(id); }));
}

// Copies the pointer list, so the caller's array may go at once. The spaces themselves are freed
// when the command runs, after earlier solves that might still write to them.
void BaseUpdateManager::ReleaseSystemSolutionSpaces(SystemSolutionSpace* const* spaces, int count)
{
    std::vector<SystemSolutionSpace*> list(spaces, spaces + (count > 0 ? count : 0));
    EnqueueCommand(MakeCommand([list](CpuWorker& worker) {
        for (SystemSolutionSpace* space : list)
        {
            if (space == nullptr)
                continue;
            // A system still holding it lets go first.
            for (auto& entry : worker.m_Systems)
                for (int i = 0; i < entry.second->GetSolutionSpaceCount(); ++i)
                    if (entry.second->GetSolutionSpace(i) == space)
                        entry.second->DetachSolutionSpaces();
            space->Release();
        }
    }));
}

SystemSolutionSpace* BaseUpdateManager::AllocateSystemSolutionSpace(const RadSystemCore* core,
                                                                    IGpuTexture* const textures[4], int32_t format)
{
    // The requested format must equal the one the manager was created with.
    if (core == nullptr || format != m_Worker.m_Creation.m_IrradianceOutputFormat)
        return nullptr;
    const int32_t width = KitLayout::GetInt(*core, KitLayout::kSystemCoreOutputWidth);
    const int32_t height = KitLayout::GetInt(*core, KitLayout::kSystemCoreOutputHeight);
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        return nullptr;
    // Only the first two textures are written by WriteOutput, so only they must have an RGBM
    // updater with texels. Slots 2 and 3 may be null.
    for (int i = 0; i < 2; ++i)
    {
        IGpuTextureUpdater* updater = textures[i] != nullptr ? textures[i]->GetUpdater() : nullptr;
        if (updater == nullptr || !updater->CheckFormat(kGpuTextureFormatRGBM) || updater->GetTexels() == nullptr)
            return nullptr;
    }
    return SystemSolutionSpace::Create(width, height, textures);
}

// Queued so that the system's list does not change in the middle of a solve. The command holds raw
// pointers, so both objects must still exist when it runs.
void BaseUpdateManager::AttachSolutionSpace(CpuSystem* system, SystemSolutionSpace* space)
{
    if (system == nullptr || space == nullptr)
        return;
    EnqueueCommand(MakeCommand([system, space](CpuWorker&) { system->AttachSolutionSpace(space); }));
}

// The output buffer stays the caller's and must hold 27 floats per probe, or be null to have Solve
// skip the set. A count of 0 is accepted, a negative one is not.
BaseProbeSet* BaseUpdateManager::AllocateProbeSet(const RadProbeSetCore* core, int, const void*, int32_t format,
                                                  float* output)
{
    constexpr int32_t kProbeOutputL2Float = 9;
    if (core == nullptr || format != kProbeOutputL2Float)
        return nullptr;
    const int32_t count = KitLayout::GetInt(*core, KitLayout::kProbeSetCoreProbeCount);
    if (count < 0)
        return nullptr;
    return NewKit<BaseProbeSet>("BaseProbeSet", KitLayout::GetId(*core), count, output);
}

bool BaseUpdateManager::AddProbeSet(BaseProbeSet* probeSet)
{
    if (probeSet == nullptr)
        return false;
    EnqueueCommand(MakeCommand([probeSet](CpuWorker& worker) { worker.AddProbeSet(probeSet); }));
    return true;
}

void BaseUpdateManager::RemoveProbeSet(const Geo::GeoGuid& id, int)
{
    EnqueueCommand(MakeCommand([id](CpuWorker& worker) { worker.RemoveProbeSet(id); }));
}

bool BaseUpdateManager::SetWorkerProperties(const UpdateManagerWorkerProperties& properties)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    if (!(properties.sixth > 0.0f))
        return false;
    EnqueueCommand(MakeCommand([properties](CpuWorker& worker) {
        worker.SetWorkerProperties(properties);
        // The output scale is part of each result, so all of them have to be computed again.
        worker.m_InputChanged = true;
    }));
    return true;
}

// Makes the next Solve run even if no input changed; it does not solve by itself. The argument is
// ignored.
void BaseUpdateManager::UpdateRequest(int32_t)
{
    ++m_UpdateRequestCount;
    EnqueueCommand(MakeCommand([](CpuWorker& worker) { worker.RequestUpdate(); }));
}

void BaseUpdateManager::UpdateEnvironment(const Geo::GeoGuid& id, int32_t resolution, const float* cube)
{
    ++m_EnvironmentUpdateCount;
    // The copy is queued: the caller may reuse its buffer at once.
    const size_t count = resolution > 0 && cube != nullptr ? size_t(resolution) * size_t(resolution) * 6 * 4 : 0;
    // Counts floats, not texels: resolution 16 copies 16 × 16 × 6 × 4 = 6,144. A null cube or a
    // resolution below 1 leaves the copy empty, which is passed on as null.
    std::vector<float> copy(cube, cube + count);
    EnqueueCommand(MakeCommand([id, resolution, copy](CpuWorker& worker) {
        worker.SetEnvironment(id, resolution, copy.empty() ? nullptr : copy.data());
    }));
}

void BaseUpdateManager::ClearEnvironment(const Geo::GeoGuid& id)
{
    EnqueueCommand(MakeCommand([id](CpuWorker& worker) { worker.ClearEnvironment(id); }));
}

void BaseUpdateManager::EnvironmentCommit()
{
    EnqueueCommand(MakeCommand([](CpuWorker& worker) { worker.m_InputChanged = true; }));
}

void BaseUpdateManager::RemoveLight(const Geo::GeoGuid& id)
{
    EnqueueCommand(MakeCommand([id](CpuWorker& worker) { worker.RemoveLight(id); }));
}

// ---- threaded manager ----
// Commands wait in a ring that grows only when full; their copies live in
// blocks of a fixed size kept on a free list, so a steady frame's commands
// allocate nothing. Both are guarded by the mutex.
struct MultithreadCpuUpdateManager::Queue
{
    static constexpr size_t kBlockSize = 128;

    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable done;
    std::vector<Command*> ring = std::vector<Command*>(64, nullptr);
    size_t head = 0;
    size_t count = 0;
    std::vector<void*> freeBlocks;
    // Running totals of commands queued and finished; FlushCommands compares them to know how far
    // the worker has come.
    uint64_t committed = 0;
    uint64_t executed = 0;
    bool quit = false;
    // Set by the constructor and cleared after the join. While it is false, commands run in place
    // on the calling thread.
    bool running = false;
    std::thread thread;
};

// Without a queue the manager still works, running its commands in place. The thread group is
// started before the worker thread, whose first Solve may need it.
MultithreadCpuUpdateManager::MultithreadCpuUpdateManager(const UpdateManagerProperties& properties)
    : CpuUpdateManager(properties), m_Queue(NewKit<Queue>("MultithreadCpuUpdateManager queue"))
{
    m_Worker.m_Threaded = m_Queue != nullptr;
    if (m_Queue == nullptr)
        return;
    if (properties.m_ThreadGroup != nullptr)
        properties.m_ThreadGroup->Start();
    m_Queue->running = true;
    m_Queue->thread = std::thread([this] { RunWorker(); });
}

MultithreadCpuUpdateManager::~MultithreadCpuUpdateManager()
{
    // Must come first: the worker still uses the queue and its blocks until it is joined, and
    // destroying a joinable std::thread ends the program.
    ShutdownWorker();
    if (m_Queue != nullptr)
        for (void* block : m_Queue->freeBlocks)
            Geo::GeoFree(block, "command");
    DeleteKit(m_Queue, "MultithreadCpuUpdateManager queue");
}

// Takes a block under the lock, copies the command outside it and locks again to append, so a
// costly copy such as an environment cube does not hold up the worker.
void MultithreadCpuUpdateManager::EnqueueCommand(const Command& command)
{
    if (m_Queue == nullptr || !m_Queue->running)
    {
        BaseUpdateManager::EnqueueCommand(command);
        return;
    }
    const bool pooled = command.GetSize() <= Queue::kBlockSize;
    void* memory = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_Queue->mutex);
        if (pooled && !m_Queue->freeBlocks.empty())
        {
            memory = m_Queue->freeBlocks.back();
            m_Queue->freeBlocks.pop_back();
        }
    }
    if (memory == nullptr)
        memory = Geo::GeoAlloc(pooled ? Queue::kBlockSize : command.GetSize(), 16, "command");
    if (memory == nullptr)
        return;
    Command* copy = command.CopyTo(memory);
    {
        std::lock_guard<std::mutex> lock(m_Queue->mutex);
        Queue& q = *m_Queue;
        if (q.count == q.ring.size())
        {
            // Unrolls the ring so that the oldest command lands at index 0. With head 10 in a full
            // ring of 64, entry 10 moves to 0 and entry 9 to 63, in a new ring of 128.
            std::vector<Command*> grown(q.ring.size() * 2, nullptr);
            for (size_t i = 0; i < q.count; ++i)
                grown[i] = q.ring[(q.head + i) % q.ring.size()];
            q.ring.swap(grown);
            q.head = 0;
        }
        q.ring[(q.head + q.count) % q.ring.size()] = copy;
        ++q.count;
        ++q.committed;
    }
    m_Queue->wake.notify_one();
}

// Waits for the commands queued up to now; ones added later do not prolong the wait. It must not
// be called from within a command, which is counted as executed only after it returns and so would
// wait for itself.
void MultithreadCpuUpdateManager::FlushCommands()
{
    if (m_Queue == nullptr || !m_Queue->running)
        return;
    std::unique_lock<std::mutex> lock(m_Queue->mutex);
    const uint64_t target = m_Queue->committed;
    m_Queue->done.wait(lock, [&] { return m_Queue->executed >= target; });
}

void MultithreadCpuUpdateManager::ShutdownWorker()
{
    if (m_Queue == nullptr || !m_Queue->running)
        return;
    {
        std::lock_guard<std::mutex> lock(m_Queue->mutex);
        m_Queue->quit = true;
    }
    m_Queue->wake.notify_one();
    // Joined without holding the mutex, which the worker needs to run what is left in the queue.
    m_Queue->thread.join();
    m_Queue->running = false;
    // Stopped after the join because a last queued Solve may still use the group. A second call to
    // this method returns at the top.
    if (m_Worker.m_Creation.m_ThreadGroup != nullptr)
        m_Worker.m_Creation.m_ThreadGroup->Stop();
}

// Tells the caller that enough updates are pending; Update itself does not check this and queues
// regardless.
int MultithreadCpuUpdateManager::IsBusy() const
{
    return m_OutstandingUpdates.load(std::memory_order_acquire) >= kMaxOutstandingUpdates
               ? 1
               : 0;
}

void MultithreadCpuUpdateManager::RunWorker()
{
    std::unique_lock<std::mutex> lock(m_Queue->mutex);
    for (;;)
    {
        Queue& q = *m_Queue;
        q.wake.wait(lock, [&] { return q.quit || q.count != 0; });
        if (q.count == 0)
            break; // quit with nothing left to run
        Command* command = q.ring[q.head];
        // The entry is taken out before unlocking, since a caller may replace the ring while the
        // command runs.
        q.head = (q.head + 1) % q.ring.size();
        --q.count;
        // Unlocked during Execute so that other threads can go on queuing commands while a long
        // solve runs.
        lock.unlock();
        command->Execute(m_Worker);
        // The size has to be read before the destructor runs. Destroying here, still unlocked,
        // also frees any vectors the command captured.
        const bool pooled = command->GetSize() <= Queue::kBlockSize;
        command->~Command();
        lock.lock();
        if (pooled)
            q.freeBlocks.push_back(command); // capacity kept: no allocation once warm
        else
            Geo::GeoFree(command, "command");
        // Counted after the command has run and been destroyed, so a thread returning from
        // FlushCommands sees its effects complete.
        ++q.executed;
        m_Queue->done.notify_all();
    }
}
} // namespace Enlighten
