// Render preparation of the visible particle renderers for one camera: job
// records on the main thread, one geometry job per system into the frame's
// dynamic vertex buffer, sorting and the render modules inside the jobs.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ModuleInterfaces.h"
#include "Runtime/ParticleSystem/ParticleManager.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/ParticleSystem/ParticleTrails.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// Each quad takes four vertices, so 16384 quads use vertices 0 to 65535, exactly what a 16-bit
// index can address. One more quad would wrap back to vertex 0.
const uint32_t kMaxSharedQuads = 16384;
// Chooses between drawing billboards as native quads without indices and as triangles through a
// shared index list. It is read while lists are scheduled, so set it before preparation starts.
bool g_NativeQuads = false;

// Rounds up to whole groups of four, since the render arrays are filled and padded in fours: 5
// gives 8, 8 stays 8 and 0 stays 0.
size_t RoundUp4(size_t n)
{
    return (n + 3) / 4 * 4;
}

// Works for steps that are not powers of two, as vertex strides need not be: 100 with a step of 24
// gives 120. A step of 0 returns the value unchanged instead of dividing by zero.
uint32_t RoundUpTo(uint32_t v, uint32_t m)
{
    return m == 0 ? v : (v + m - 1) / m * m;
}

// Applies the upper 3x3 part only. Translation is left out, which suits directions and velocities
// but would be wrong for positions.
Vector3f Mul3(const Matrix4x4f& m, const Vector3f& v)
{
    return Vector3f(m.Get(0, 0) * v.x + m.Get(0, 1) * v.y + m.Get(0, 2) * v.z,
                    m.Get(1, 0) * v.x + m.Get(1, 1) * v.y + m.Get(1, 2) * v.z,
                    m.Get(2, 0) * v.x + m.Get(2, 1) * v.y + m.Get(2, 2) * v.z);
}

// An exponent with all bits set marks infinity or NaN. Testing the bits still works when the
// compiler is allowed to assume that floats are finite.
bool FiniteBits(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return (bits & 0x7F800000u) != 0x7F800000u;
}

// One billboard job group: the header the device receives and its jobs.
// One job list of a preparation, in one allocation that lives until its
// release function ran after the last job (with a threaded device the jobs
// run after the preparation returned): the header the device receives,
// the entries, the records, and what mesh records point into.
struct ParticleJobList
{
    DynamicVBOGeometryJobHeader header; // first: the jobs receive its address
    dynamic_array<DynamicVBOGeometryJobRecord> records{kMemTempJobAlloc};
    dynamic_array<ParticleRenderJob> jobs{kMemTempJobAlloc};
    dynamic_array<ParticleTrailJob> trails{kMemTempJobAlloc};
    // Per mesh renderer its four mesh copies, and the draw orders.
    std::vector<ParticleMeshSource> sources;
    dynamic_array<ParticleSortEntry> orders{kMemTempJobAlloc};
};

ParticleJobList* NewParticleJobList()
{
    return NewWithLabel<ParticleJobList>(kMemTempJobAlloc);
}

// Reached from two sides: as the device's release callback once a list is scheduled, or from the
// PreparedList destructor when it never was. The label must match the one used in
// NewParticleJobList.
void ReleaseParticleJobList(void* userData)
{
    DeleteObjectWithLabel(static_cast<ParticleJobList*>(userData), kMemTempJobAlloc);
}

// Fills one record of a mesh or billboard list. The index selects both the device record and the
// render job, so the two arrays must stay in step. A job without particles stands for the shared
// quad indices; every other path must release the particle reference exactly once.
void GenerateParticleGeometryJob(void* userData, unsigned index)
{
    ParticleJobList& list = *static_cast<ParticleJobList*>(userData);
    const DynamicVBOGeometryJobRecord& entry = list.header.records[index];
    ParticleRenderJob& job = list.jobs[index];
    if (job.particles == nullptr)
    {
        // The shared quad index entry.
        if (entry.indexData != nullptr)
            WriteParticleQuadIndices(entry.indexData, entry.indexCount / 6);
        return;
    }
    // Without vertex memory there is nothing to write, but the reference taken for this record
    // still has to be given back or the particle store would never be freed.
    if (entry.vertexData == nullptr)
    {
        job.particles->Release();
        return;
    }
    ParticleRenderArrays arrays;
    const UVModule& uv = job.modules->uv;
    // A sheet of 1x1 has only one frame to show, so the frame array is allocated only when at
    // least one direction has two or more tiles.
    const bool frames = uv.enabled && (uv.tilesX >= 2 || uv.tilesY >= 2);
    const bool mesh = job.meshChunks.meshCount > 0;
    // Mesh jobs draw in the order their chunk table was built in.
    AllocateParticleRenderArrays(arrays, job.particles->count(), frames, job.particles->uses3DSize,
                                 !mesh && job.settings.m_SortMode != kParticleSortNone);
    // This must run before either generator, because it fills the arrays and completes the job's
    // axes, tile factors and flags.
    PrepareParticleRenderJob(job, arrays);
    if (mesh)
        GenerateMeshParticles(job, arrays, entry.vertexData, entry.indexData);
    else
        GenerateParticleBillboards(entry.vertexData, job, arrays);
    FreeParticleRenderArrays(arrays);
    // The record's reference; the last one (a system destroyed meanwhile)
    // frees the store and its render modules.
    job.particles->Release();
}

// Trail records index the trails array rather than jobs. The reference is released whether or not
// the device supplied vertex memory.
void GenerateTrailGeometryJob(void* userData, unsigned index)
{
    ParticleJobList& list = *static_cast<ParticleJobList*>(userData);
    const DynamicVBOGeometryJobRecord& entry = list.header.records[index];
    if (entry.vertexData != nullptr)
        GenerateTrailGeometry(list.trails[index], static_cast<ParticleTrailVertex*>(entry.vertexData),
                              entry.vertexCount);
    list.trails[index].particles->Release();
}
} // namespace

void SetParticleNativeQuads(bool native)
{
    g_NativeQuads = native;
}

// Splits each quad into two triangles sharing the diagonal from corner 0 to corner 2. Quad 2
// starts at vertex 8 and gives 8, 9, 10 and 8, 10, 11. The caller must keep quads at or below
// 16384, or the 16-bit values wrap.
void WriteParticleQuadIndices(uint16_t* out, uint32_t quads)
{
    for (uint32_t q = 0; q < quads; ++q)
    {
        const uint16_t v = uint16_t(4 * q);
        uint16_t* o = out + 6 * q;
        o[0] = v;
        o[1] = uint16_t(v + 1);
        o[2] = uint16_t(v + 2);
        o[3] = v;
        o[4] = uint16_t(v + 2);
        o[5] = uint16_t(v + 3);
    }
}

// Carves all per-particle arrays out of one block. Each array holds a multiple of four elements of
// 4 or 8 bytes, so every section starts on a 16-byte boundary like the block itself. Five
// particles with 3D size, frames and sorting round to 8 and need 32 + 96 + 32 + 64 = 224 bytes.
// Absent arrays stay unset, and later steps test for that.
void AllocateParticleRenderArrays(ParticleRenderArrays& a, size_t n, bool frames, bool size3D, bool sorting)
{
    const size_t n4 = RoundUp4(n);
    const size_t bytes = 4 * n4 + (size3D ? 12 : 4) * n4 + (frames ? 4 * n4 : 0) + (sorting ? 8 * n4 : 0);
    a = ParticleRenderArrays();
    a.count = n;
    if (bytes == 0)
        return;
    uint8_t* p = static_cast<uint8_t*>(AllocateAligned(bytes, 16, kMemTempJobAlloc, kAllocateOptionNone, "", __LINE__));
    a.block = p;
    a.colour = reinterpret_cast<uint32_t*>(p);
    p += 4 * n4;
    a.sizeX = reinterpret_cast<float*>(p);
    p += 4 * n4;
    // With uniform size all three axes share one array, so a write through one pointer is seen
    // through the others. Only 3D size gives Y and Z storage of their own.
    a.sizeY = a.sizeZ = a.sizeX;
    if (size3D)
    {
        a.sizeY = reinterpret_cast<float*>(p);
        p += 4 * n4;
        a.sizeZ = reinterpret_cast<float*>(p);
        p += 4 * n4;
    }
    if (frames)
    {
        a.frame = reinterpret_cast<float*>(p);
        p += 4 * n4;
    }
    if (sorting)
        a.sortEntries = reinterpret_cast<ParticleSortEntry*>(p);
}

// Only the block is freed, since the other pointers lie inside it. Resetting the struct makes a
// second call harmless.
void FreeParticleRenderArrays(ParticleRenderArrays& a)
{
    if (a.block != nullptr)
        FreeWithLabel(a.block, kMemTempJobAlloc);
    a = ParticleRenderArrays();
}

// Copies the simulated colours and sizes into the temporary arrays and lets the enabled modules
// change them there, so the particle store keeps its base values. Modules run in sequence on the
// same array: colour by speed works on the result of colour over lifetime, and the size modules
// follow the same pattern.
void EvaluateRenderModules(ParticleRenderModules& m, ParticleArrays& p, ParticleRenderArrays& a)
{
    const size_t n = p.count(), n4 = RoundUp4(n);
    for (size_t i = 0; i < n4; ++i)
    {
        // Slots past the end repeat the last particle, so with 5 particles slots 5 to 7 copy
        // particle 4. With none, the loop never runs and the wrapped n - 1 is not used.
        const size_t k = std::min(i, n - 1);
        a.colour[i] = p.color[k];
        a.sizeX[i] = p.size[0][k];
        if (p.uses3DSize)
        {
            a.sizeY[i] = p.size[1][k];
            a.sizeZ[i] = p.size[2][k];
        }
    }
    const float* v[3] = {p.velocity[0].data(), p.velocity[1].data(), p.velocity[2].data()};
    const float* av[3] = {p.animatedVelocity[0].data(), p.animatedVelocity[1].data(), p.animatedVelocity[2].data()};
    if (m.color.enabled)
        m.color.Update(p.agePercent.data(), p.randomSeed.data(), n, a.colour);
    if (m.colorBySpeed.enabled)
        m.colorBySpeed.Update(v, av, p.randomSeed.data(), n, a.colour);
    float* sizes[3] = {a.sizeX, a.sizeY, a.sizeZ};
    if (m.size.enabled)
        m.size.Update(n, p.randomSeed.data(), p.agePercent.data(), sizes, p.uses3DSize);
    if (m.sizeBySpeed.enabled)
        m.sizeBySpeed.Update(n, p.randomSeed.data(), v, av, sizes, p.uses3DSize);
    if (a.frame != nullptr)
        m.uv.Update(n, p.randomSeed.data(), p.agePercent.data(), a.frame);
}

// Writes a draw order without moving the particles themselves. It does nothing when no sort array
// was given, which is how mesh jobs pass through here without being sorted again.
void SortParticlesForRendering(const Matrix4x4f& localToCamera, const Matrix4x4f& cameraToLocal,
                               const ParticleArrays& p, int sortMode, ParticleRenderArrays& a)
{
    const size_t n = p.count();
    if (n == 0 || a.sortEntries == nullptr)
        return;
    ParticleSortEntry* e = a.sortEntries;
    if (sortMode == kParticleSortDistance)
    {
        // The third row of localToCamera is the camera's depth axis expressed in local space.
        // Normalizing it removes any scale, and a degenerate zero axis is left as it is.
        Vector3f d(localToCamera.Get(2, 0), localToCamera.Get(2, 1), localToCamera.Get(2, 2));
        const float len = Magnitude(d);
        if (len > 0.0f)
            d = d / len;
        // Subtracting the camera's own depth turns each key into a signed distance along the axis,
        // negative in front of the camera.
        const Vector3f c = cameraToLocal.GetPosition();
        const float dc = Dot(d, c);
        for (size_t i = 0; i < n; ++i)
        {
            const float k = d.x * p.position[0][i] + d.y * p.position[1][i] + d.z * p.position[2][i] - dc;
            // Keys must be strictly negative for the bit comparison below, so particles at or
            // behind the camera plane are clamped to a tiny negative value. A NaN position ends up
            // there too, because fmin returns its other operand.
            e[i] = ParticleSortEntry{uint32_t(i), std::fmin(k, -1.1920929e-7f)};
        }
    }
    else
        for (size_t i = 0; i < n; ++i)
        {
            const float age = p.agePercent[i];
            // Higher keys are drawn first and end up behind. For oldest in front, an age of 90
            // gives key 10 and an age of 20 gives key 80, so the older particle is drawn later, on
            // top.
            const float k = sortMode == kParticleSortOldestInFront ? std::fmax(100.0f - age, 0.0f) : age;
            e[i] = ParticleSortEntry{uint32_t(i), k};
        }
    auto bits = [](float f)
    {
        uint32_t b;
        std::memcpy(&b, &f, 4);
        return b;
    };
    // Compares the raw bits as unsigned integers, largest first. Negative floats grow in bits as
    // they move away from zero, so -10 (0xC1200000) precedes -2 (0xC0000000) and far particles are
    // drawn first; for positive ages the order is plain descending. Integer comparison also keeps
    // the ordering valid if a key is NaN. Equal keys may come out in either order.
    std::sort(e, e + n,
              [&](const ParticleSortEntry& x, const ParticleSortEntry& y) { return bits(x.key) > bits(y.key); });
    // Pads the order to a multiple of four with the last entry, so the array passed in must have
    // room for the rounded count.
    for (size_t i = n; i < RoundUp4(n); ++i)
        e[i] = e[n - 1];
}

// Collects on the main thread everything a job needs from the system, its transforms and the
// camera. It does not set the job's settings, particles or modules; the caller does that.
// PrepareParticleRenderJob later completes the job on the worker side.
void FillParticleRenderJob(ParticleSystemRenderer& renderer, ParticleSystem& system, const ParticleCameraView& view,
                           ParticleRenderJob& job)
{
    const ParticleRendererSettings& s = renderer.GetSettings();
    ParticleArrays& particles = system.GetParticles();
    if (s.m_RenderMode == kParticleRenderMesh)
        particles.ensureAxisOfRotation();
    // The emitter matrix and scale are read further down in this method, so the refresh has to
    // come before them.
    system.RefreshEmitterTransform();
    const ParticleMainSettings& main = system.GetMainSettings();
    job.localToWorld = Matrix4x4f::identity;
    // Mode 1 simulates in world space and keeps the identity. Other modes start from the emitter
    // matrix, and mode 2 replaces it with the custom transform when one is assigned.
    if (main.moveWithTransform != 1)
    {
        job.localToWorld = system.GetState().emitterMatrix;
        if (main.moveWithTransform == 2)
            if (Transform* custom = main.moveWithCustomTransform)
                custom->GetLocalToWorldMatrix(job.localToWorld);
    }
    job.systemRotation = Matrix4x4f::identity;
    if (Transform* t =
            system.GetGameObjectPtr() != nullptr ? system.GetGameObjectPtr()->QueryComponent<Transform>() : nullptr)
        QuaternionToMatrix4x4(t->GetRotation(), job.systemRotation);
    job.worldToCamera = view.worldToCamera;
    InvertMatrix4x4Affine(job.worldToCamera, job.cameraToWorld);
    MultiplyMatrices4x4(job.worldToCamera, job.localToWorld, job.localToCamera);
    for (int c = 0; c < 4; ++c)
        job.depthPlane[c] = job.localToCamera.Get(2, c);
    job.perspMinSize = job.perspMaxSize = job.orthoMinSize = job.orthoMaxSize = 0.0f;
    float lo, hi;
    if (view.orthographic)
    {
        lo = s.m_MinParticleSize * view.viewWidth;
        hi = s.m_MaxParticleSize * view.viewWidth;
    }
    else
    {
        // Perspective limits are stored per unit of camera depth and are negative because depth in
        // front of the camera is negative. With a view width of 2, a near plane of 0.5 and a
        // minimum of 0.01, the factor is -0.04, which at depth -10 makes 0.4. Orthographic limits
        // do not vary with depth and go into their own pair of fields.
        lo = s.m_MinParticleSize * -view.viewWidth / view.nearClip;
        hi = s.m_MaxParticleSize * -view.viewWidth / view.nearClip;
    }
    // A zero near plane or an extreme setting can produce infinity or NaN here. The fallbacks are
    // 0 for the lower limit and -1 for the upper one.
    lo = FiniteBits(lo) ? lo : 0.0f;
    hi = FiniteBits(hi) ? hi : -1.0f;
    (view.orthographic ? job.orthoMinSize : job.perspMinSize) = lo;
    (view.orthographic ? job.orthoMaxSize : job.perspMaxSize) = hi;
    job.cameraVelocity = view.velocity;
    job.emitterScale = system.GetState().emitterScale;
    const UVModule& uv = system.GetUVModule();
    const uint32_t tiles =
        uv.enabled ? (uint32_t(uv.tilesX) & 0xFFFu) | ((uint32_t(uv.tilesY) & 0xFFFu) << 12) : (1u | (1u << 12));
    // Bits 0 to 11 hold the horizontal tile count and bits 12 to 23 the vertical one, so 4x2 is
    // stored as 4 + 2 * 4096 = 8196. The top eight bits belong to flags and are preserved.
    job.renderFlags = (job.renderFlags & 0xFF000000u) | tiles;
}

// The worker half of the job setup: sorts, evaluates the modules, then derives axes, normals and
// flags. It changes the job in place and must run once per job, since a second run would rotate
// the camera velocity again.
void PrepareParticleRenderJob(ParticleRenderJob& job, ParticleRenderArrays& a)
{
    ParticleArrays& p = *job.particles;
    ParticleRenderModules& m = *job.modules;
    job.cameraVelocity = Mul3(job.worldToCamera, job.cameraVelocity);
    if (job.settings.m_SortMode != kParticleSortNone)
    {
        Matrix4x4f inverse;
        InvertMatrix4x4Affine(job.localToCamera, inverse);
        SortParticlesForRendering(job.localToCamera, inverse, p, job.settings.m_SortMode, a);
    }
    EvaluateRenderModules(m, p, a);
    // Unpacks the tile counts stored by FillParticleRenderJob, with a floor of 1 so that the
    // reciprocals stay finite. For 4x2 this gives 8 tiles and factors of 0.25 and 0.5.
    const uint32_t tx = std::max(1u, job.renderFlags & 0xFFFu), ty = std::max(1u, (job.renderFlags >> 12) & 0xFFFu);
    job.tileCount = float(tx * ty);
    job.invTilesX = 1.0f / float(tx);
    job.invTilesY = 1.0f / float(ty);

    const Matrix4x4f& R = job.worldToCamera;
    const uint16_t mode = job.settings.m_RenderMode;
    if (mode == kParticleRenderVerticalBillboard)
    {
        Vector3f u(R.Get(2, 2), 0.0f, -R.Get(0, 2));
        const float len = Magnitude(u);
        u = len > 1e-5f ? u / len : Vector3f(0, 0, 0);
        job.billboardAxisA = Mul3(R, u);
        job.billboardAxisB = Mul3(R, Vector3f(0, 1, 0));
    }
    else
    {
        job.billboardAxisA = Mul3(R, Vector3f(-1, 0, 0));
        job.billboardAxisB = Mul3(R, Vector3f(0, 0, 1));
    }

    // Clears bits 24 to 29 before rebuilding them, so nothing from an earlier value survives. The
    // channel mask takes bits 24 to 27; with an empty mask the frame and flip flags are left off
    // as well.
    uint32_t flags = job.renderFlags & ~(0x3Fu << 24);
    const uint32_t sheet = uint32_t(m.uv.uvChannelMask) & 0xFu;
    flags |= sheet << 24;
    if (sheet != 0)
    {
        if (a.frame != nullptr)
            flags |= kParticleFlagFrames;
        if (m.uv.enabled && (m.uv.flipU > 0.0f || m.uv.flipV > 0.0f))
            flags |= kParticleFlagFlip;
    }

    const float angle = job.settings.m_NormalDirection * 90.0f * 0.017453292f;
    Vector3f n(0, 0, 1);
    if (mode == kParticleRenderHorizontalBillboard || mode == kParticleRenderVerticalBillboard)
    {
        Vector3f w = Cross(job.billboardAxisA, job.billboardAxisB);
        const float len = Magnitude(w);
        w = len > 1e-5f ? w / len : Vector3f(0, 0, 0);
        n = Mul3(R, w);
    }
    // A normal direction of 0 gives an angle of 0, so the whole weight is in the cosine; a value
    // of 1 gives 90 degrees and moves it to the sine. Plain billboards scale the cosine part by
    // the square root of one half.
    job.normalBendCos = std::cos(angle) * (mode == kParticleRenderBillboard ? 0.70710677f : 1.0f);
    job.normalBendVector = Mul3(job.cameraToWorld, n * std::sin(angle));

    // One rotation for all: constant start rotation and no rotating module.
    flags &= ~kParticleFlagSharedRotation;
    const InitialModule& initial = m.initial;
    const bool constantStart =
        !initial.enabled || (initial.startRotation.minMaxState == kMinMaxCurveConstant &&
                             (!initial.rotation3D || (initial.startRotationX.minMaxState == kMinMaxCurveConstant &&
                                                      initial.startRotationY.minMaxState == kMinMaxCurveConstant)));
    // Constant curves are only a precondition. The stored rotations are still compared with those
    // of the first particle, and one difference on a used axis turns sharing off. The count test
    // protects the read of element 0.
    const size_t count = p.count();
    if (constantStart && !m.rotation.enabled && !m.rotationBySpeed.enabled && count > 0)
    {
        bool same = true;
        // Without 3D rotation only the Z axis is compared.
        const int first = p.uses3DRotation ? 0 : 2;
        for (int axis = first; axis < 3 && same; ++axis)
        {
            const float r0 = p.rotation[axis][0];
            for (size_t i = 0; i < count && same; ++i)
                same = p.rotation[axis][i] == r0;
        }
        if (same)
            flags |= kParticleFlagSharedRotation;
    }
    job.renderFlags = flags;
}

namespace
{
// One job list of a preparation: records, entries and the renderers that
// own them, in entry order.
// The main thread's side of one list: its allocation, the renderers of its
// entries and the running byte counts.
struct PreparedList
{
    PreparedList() : list(NewParticleJobList()), owners(kMemTempJobAlloc) {}
    // Frees the allocation only if it was never handed to the device. Schedule clears the pointer,
    // so early returns and empty lists clean up here.
    ~PreparedList()
    {
        if (list != nullptr)
            ReleaseParticleJobList(list);
    }
    // A copy would free the same list twice.
    PreparedList(const PreparedList&) = delete;
    PreparedList& operator=(const PreparedList&) = delete;

    ParticleJobList* list;
    dynamic_array<ParticleSystemRenderer*> owners;
    uint32_t vertexBytes = 0;
    uint32_t indexCount = 0;

    size_t size() const { return list->records.size(); }
    void Reserve(size_t n)
    {
        list->records.reserve(n);
        list->jobs.reserve(n);
        owners.reserve(n);
    }
    // Adds a record and its owner together. The caller has to append the matching job or trail
    // entry, because the workers find it by the record's index.
    DynamicVBOGeometryJobRecord& AddRecord(ParticleSystemRenderer* owner, uint32_t stride, uint32_t vertices,
                                           uint32_t indices)
    {
        DynamicVBOGeometryJobRecord& e = list->records.emplace_back();
        e.stride = stride;
        e.vertexCount = vertices;
        e.indexCount = indices;
        owners.push_back(owner);
        return e;
    }
    ParticleRenderJob& Add(ParticleSystemRenderer* owner, uint32_t stride, uint32_t vertices, uint32_t indices)
    {
        AddRecord(owner, stride, vertices, indices);
        return list->jobs.emplace_back();
    }

    // Hands the list to the device (which owns it from then on) and ends it;
    // the returned chunk handle carries the totals.
    DynamicVBOChunkHandle Schedule(GfxDevice& device, JobForEachFunc job, int topology)
    {
        // Renderers in one list may have different strides, so the chunk is sized in units of
        // their least common multiple. Strides 24 and 36 give 72, and 500 bytes then need 7 units,
        // or 504 bytes. Zero strides are skipped.
        uint32_t lcm = 0;
        for (const DynamicVBOGeometryJobRecord& e : list->records)
            if (e.stride != 0)
                lcm = lcm == 0 ? e.stride : std::lcm(lcm, e.stride);
        // Ownership passes here, before scheduling. The list pointer is null from now on, so
        // neither size nor the Add methods may be called afterwards.
        ParticleJobList* scheduled = list;
        list = nullptr;
        scheduled->header.fence = device.CreateGeometryJobFence();
        // The address is taken only now, when no more records will be added; growing the array
        // later would leave the header pointing at freed memory.
        scheduled->header.records = scheduled->records.data();
        scheduled->header.count = int(scheduled->records.size());
        scheduled->header.userData = scheduled;
        // Kept in a local because the release callback may already have freed the list, header
        // included, by the time scheduling returns.
        const GeometryJobFence fence = scheduled->header.fence;
        DynamicVBOChunkHandle chunk;
        device.ScheduleDynamicVBOGeometryJobs(job, &ReleaseParticleJobList, scheduled->header, topology, &chunk);
        device.EndGeometryJob(fence);
        chunk.vertexCount = lcm > 0 ? (vertexBytes + lcm - 1) / lcm : 0;
        chunk.indexCount = indexCount;
        return chunk;
    }
};
} // namespace

// Sorts the renderers' work into billboard, mesh and trail lists, then schedules each list as one
// chunk. Offsets are stored on the renderers while the lists grow, and chunk handles are assigned
// once scheduling has produced them. Entries of the renderer array must not be null.
ParticlePreparationStats PrepareParticleRenderers(ParticleSystemRenderer** renderers, int count,
                                                  const ParticleCameraView& view)
{
    ParticlePreparationStats stats;
    GfxDevice* device = GetGfxDeviceUnchecked();
    if (count <= 0)
        return stats;
    PreparedList billboards, meshes, trails;
    // One extra place is reserved for the shared quad index entry added at the end.
    billboards.Reserve(size_t(count) + 1);
    meshes.Reserve(size_t(count));
    trails.list->records.reserve(size_t(count));
    trails.list->trails.reserve(size_t(count));
    trails.owners.reserve(size_t(count));
    // Per mesh renderer its four mesh copies and its draw order; they live
    // until the jobs have run.
    std::vector<ParticleMeshSource>& sources = meshes.list->sources;
    dynamic_array<ParticleSortEntry>& orders = meshes.list->orders;
    size_t meshRenderers = 0, orderEntries = 0;
    for (int i = 0; i < count; ++i)
        if (renderers[i]->GetSettings().m_RenderMode == kParticleRenderMesh)
        {
            ++meshRenderers;
            if (ParticleSystem* system = renderers[i]->GetParticleSystem())
                if (renderers[i]->GetSettings().m_SortMode != kParticleSortNone)
                    orderEntries += RoundUp4(system->GetParticleCount());
        }
    // Both arrays get their full size up front because jobs keep pointers into them, and a later
    // resize would invalidate those. The first pass may count more than is used, since renderers
    // skipped below take no slots.
    sources.resize(meshRenderers * 4);
    orders.resize_uninitialized(orderEntries);
    size_t meshIndex = 0, orderAt = 0;
    uint32_t& trailBytes = trails.vertexBytes;
    uint32_t maxQuads = 0;
    DynamicVBO* vbo = device != nullptr ? &device->GetDynamicVBO() : nullptr;
    for (int i = 0; i < count; ++i)
    {
        ParticleSystemRenderer& r = *renderers[i];
        // A renderer already prepared for the same view keeps its geometry. The matrices are
        // compared byte by byte, so even a tiny camera change causes a new preparation.
        if (vbo != nullptr && vbo->IsChunkHandleValid(r.geometryChunk) && r.preparedCullingMask == view.cullingMask &&
            std::memcmp(&r.preparedWorldToCamera, &view.worldToCamera, sizeof(Matrix4x4f)) == 0 &&
            std::memcmp(&r.preparedWorldToClip, &view.worldToClip, sizeof(Matrix4x4f)) == 0)
            continue;
        ParticleSystem* system = r.GetParticleSystem();
        const size_t n = system != nullptr ? system->GetParticleCount() : 0;
        const uint16_t mode = r.GetSettings().m_RenderMode;
        r.preparedParticleCount = int32_t(n);
        r.preparedWorldToCamera = view.worldToCamera;
        r.preparedWorldToClip = view.worldToClip;
        r.preparedCullingMask = view.cullingMask;
        // All results are reset before the first early exit below, so a renderer that ends up with
        // nothing to draw does not keep handles from an earlier view.
        r.geometryChunk = DynamicVBOChunkHandle();
        if (mode == kParticleRenderMesh)
            r.RefreshMeshes(); // a mesh may have gone or changed since
        r.EnsureVertexFormat();
        r.preparedStride = r.GetSettings().vertexStride;
        r.trailVertexCount = 0;
        r.trailChunk = DynamicVBOChunkHandle();
        r.meshChunks = ParticleMeshChunks();
        r.mirrored = 0;
        ++stats.prepared;
        ParticleMeshSource* meshSlot = mode == kParticleRenderMesh ? &sources[4 * meshIndex++] : nullptr;
        if (system == nullptr)
            continue;
        const Vector3f es = system->GetState().emitterScale;
        // An odd number of negative scale axes mirrors the geometry and reverses its winding. A
        // scale of (-1, 1, 1) gives 1, while (-1, -1, 1) gives 0.
        r.mirrored = uint8_t(((es.x < 0) + (es.y < 0) + (es.z < 0)) & 1);
        if (mode == kParticleRenderMesh)
        {
            Mesh* first = r.GetCachedMesh(0);
            if (first == nullptr || first->GetVertexCount() == 0)
                continue;
        }
        if (n == 0)
            continue;
        TrailModule& trail = system->GetTrailModule();
        if (trail.enabled && trail.trailVertexCount > 0 && system->GetParticles().usesTrailHistory)
        {
            ParticleTrailJob& tj = trails.list->trails.emplace_back();
            tj.particles = &system->GetParticles();
            tj.particles->AddReference();
            tj.modules = tj.particles->renderModules;
            tj.worldSpaceTrail = trail.worldSpace && system->GetMainSettings().moveWithTransform != 1;
            Matrix4x4f localToWorld = Matrix4x4f::identity;
            if (system->GetMainSettings().moveWithTransform != 1)
                localToWorld = system->GetState().emitterMatrix;
            // World-space trails need only the camera matrix. Others go through the matrix chosen
            // above, which stays the identity for world-space simulation.
            if (tj.worldSpaceTrail)
                tj.toCamera = view.worldToCamera;
            else
                MultiplyMatrices4x4(view.worldToCamera, localToWorld, tj.toCamera);
            InvertMatrix4x4Affine(view.worldToCamera, tj.cameraToWorld);
            tj.emitterMatrix = system->GetState().emitterMatrix;
            tj.emitterScale = system->GetState().emitterScale;
            tj.sizeAffectsWidth = trail.sizeAffectsWidth;
            tj.inheritParticleColor = trail.inheritParticleColor;
            tj.meshMode = mode == kParticleRenderMesh;
            r.trailVertexCount = trail.trailVertexCount;
            r.trailVertexByteOffset = trailBytes;
            // Each trail vertex takes 24 bytes, matching the stride passed to the record, so the
            // running total is also the next renderer's offset.
            trailBytes += r.trailVertexCount * 24u;
            trails.AddRecord(&r, 24, r.trailVertexCount, 0);
        }
        // This test comes after the trail block so that a renderer with mode None can still draw
        // its trails.
        if (mode >= kParticleRenderNone)
            continue;
        ParticleArrays& particles = system->GetParticles();
        // Pads the particle arrays on the main thread, before any job reads them in groups of
        // four.
        particles.fillToMultipleOfFour();
        const uint32_t stride = r.GetSettings().vertexStride;
        ParticleRenderJob probe;
        probe.particles = &particles;
        probe.modules = particles.renderModules;
        FillParticleRenderJob(r, *system, view, probe);
        // The job works on its own copy of the settings. The alignment override below changes only
        // that copy and must follow this assignment.
        probe.settings = r.GetSettings();
        if (system->GetShapeModule().enabled && system->GetShapeModule().alignToDirection)
            probe.settings.m_RenderAlignment = kParticleAlignLocal;
        if (mode == kParticleRenderMesh)
        {
            // The table is built in draw order, so sort here already.
            const ParticleSortEntry* order = nullptr;
            if (r.GetSettings().m_SortMode != kParticleSortNone)
            {
                ParticleRenderArrays sorting;
                sorting.sortEntries = orders.data() + orderAt;
                Matrix4x4f inverse;
                InvertMatrix4x4Affine(probe.localToCamera, inverse);
                SortParticlesForRendering(probe.localToCamera, inverse, particles, r.GetSettings().m_SortMode, sorting);
                order = sorting.sortEntries;
                orderAt += RoundUp4(n);
            }
            BuildMeshChunks(r, probe.meshChunks, particles, order, meshSlot);
            if (probe.meshChunks.chunkCount == 0)
                continue;
            probe.meshSources = meshSlot;
            probe.drawOrder = order;
            if (system->GetMainSettings().moveWithTransform != 1)
                probe.renderFlags |= kParticleFlagLocalSpace;
            const ParticleMeshChunks& c = probe.meshChunks;
            // The chunk ends are running totals, so the last one gives the vertex and index counts
            // of the whole mesh entry.
            const uint32_t vertices = c.chunkVertexEnd[c.chunkCount - 1];
            const uint32_t indices = c.chunkIndexEnd[c.chunkCount - 1];
            // The offset must be a multiple of this renderer's own stride to be expressible as a
            // whole vertex number. Entries before it may have used another stride.
            r.vertexByteOffset = RoundUpTo(meshes.vertexBytes, stride);
            r.indexByteOffset = meshes.indexCount * 2;
            r.preparedLocalToWorld = probe.localToWorld;
            r.meshChunks = c;
            meshes.vertexBytes = r.vertexByteOffset + vertices * stride;
            meshes.indexCount += indices;
            particles.AddReference(); // the record's, dropped by its job
            meshes.Add(&r, stride, vertices, indices) = probe;
            continue;
        }
        const uint32_t n4 = uint32_t(RoundUp4(n));
        r.vertexByteOffset = RoundUpTo(billboards.vertexBytes, stride);
        r.indexByteOffset = 0;
        // Space is reserved for the padded count: 5 particles take 8 quads, hence 32 vertices.
        billboards.vertexBytes = r.vertexByteOffset + 4 * n4 * stride;
        maxQuads = std::max(maxQuads, n4);
        particles.AddReference();
        billboards.Add(&r, stride, 4 * n4, 0) = probe;
    }
    // Counted before the shared index entry is added, so the figure covers renderers only, and
    // before scheduling, which takes the lists away.
    stats.billboardEntries = int(billboards.size());
    stats.meshEntries = int(meshes.size());
    stats.billboardVertices = billboards.vertexBytes;
    stats.trailEntries = int(trails.size());
    if (device == nullptr)
    {
        // No jobs will run: give their references back here.
        for (PreparedList* list : {&billboards, &meshes})
            for (ParticleRenderJob& job : list->list->jobs)
                if (job.particles != nullptr)
                    job.particles->Release();
        for (ParticleTrailJob& job : trails.list->trails)
            job.particles->Release();
        return stats;
    }
    if (stats.trailEntries > 0)
    {
        const DynamicVBOChunkHandle chunk =
            trails.Schedule(*device, &GenerateTrailGeometryJob, kPrimitiveTriangleStrip);
        for (ParticleSystemRenderer* r : trails.owners)
            r->trailChunk = chunk;
    }
    if (stats.billboardEntries > 0 && !g_NativeQuads)
    {
        // One index list serves all billboard renderers, as each pattern starts at vertex 0. It is
        // sized for the largest system, up to the 16-bit limit: the full 16384 quads need 98304
        // indices.
        const uint32_t indices = std::min(maxQuads, kMaxSharedQuads) * 6;
        // The entry has no particles, which is how the job recognises it, and no owner, hence the
        // null test when handles are assigned. Its stride of 1 leaves the least common multiple
        // unchanged.
        billboards.Add(nullptr, 1, 0, indices) = ParticleRenderJob();
        billboards.indexCount = indices;
        stats.sharedQuadIndices = indices;
    }
    for (PreparedList* list : {&meshes, &billboards})
    {
        if (list->size() == 0)
            continue;
        const int topology = list == &meshes ? kPrimitiveTriangles
                             : g_NativeQuads ? kPrimitiveQuads
                                             : kPrimitiveTriangles;
        const DynamicVBOChunkHandle chunk = list->Schedule(*device, &GenerateParticleGeometryJob, topology);
        for (ParticleSystemRenderer* r : list->owners)
            if (r != nullptr)
                r->geometryChunk = chunk;
    }
    // The fence is inserted after all lists are scheduled, and the manager keeps its handle.
    // Nothing is inserted when no renderer produced an entry.
    if (stats.meshEntries + stats.billboardEntries + stats.trailEntries > 0)
        if (ParticleManager* manager = GetParticleManager())
            manager->geometryJobHandle = int32_t(device->InsertCPUFence());
    return stats;
}

// Turns the camera into a plain view description and passes on only the particle renderers. Update
// jobs are completed even when there is no camera or nothing visible, because that call comes
// before the early return.
void PrepareVisibleParticleRenderers(BaseRenderer** renderers, int count, void* camera, const Matrix4x4f& worldToCamera)
{
    // The update jobs, without waiting for this frame's geometry.
    CompleteParticleJobs(false);
    if (camera == nullptr || count <= 0)
        return;
    Camera& cam = *static_cast<Camera*>(camera);
    ParticleCameraView view;
    view.worldToCamera = worldToCamera;
    view.worldToClip = cam.GetWorldToClipMatrix();
    view.cullingMask = int32_t(cam.GetCullingMask());
    view.orthographic = cam.GetOrthographic();
    view.nearClip = cam.GetNear();
    view.velocity = cam.GetVelocity();
    float rect[4];
    cam.GetCameraTargetRect(rect);
    // The two points are the lower corners of the target rectangle on the near plane. Their
    // distance is the view width in world units, which FillParticleRenderJob uses to scale the
    // size limits.
    const Vector3f left = cam.ScreenToWorldPoint(Vector3f(rect[0], rect[1], view.nearClip));
    const Vector3f right = cam.ScreenToWorldPoint(Vector3f(rect[0] + rect[2], rect[1], view.nearClip));
    view.viewWidth = Magnitude(right - left);
    // This array is needed only until the call below returns, unlike the job lists, which can
    // outlive it.
    dynamic_array<ParticleSystemRenderer*> list(kMemTempAlloc);
    list.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        if (renderers[i] != nullptr && renderers[i]->GetRendererType() == kRendererParticleSystem)
            list.push_back(static_cast<ParticleSystemRenderer*>(renderers[i]));
    PrepareParticleRenderers(list.data(), int(list.size()), view);
}
