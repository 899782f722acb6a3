// One step of a 32 x 32 cloth (pinned along its first row, stretch and
// bending phases, tethers, one collision sphere, virtual particles) against
// a plain position-based loop over the same particle and constraint
// arrays: Verlet integration and the same distance constraints for the same
// number of iterations, nothing else.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Runtime/Physics/Cloth/ClothSolver.h"

namespace
{
// Simulates a square sheet held by one edge, once through the cloth solver and once through a
// hand-written loop. Fixture lays out particles and triangles and cooks the fabric; both
// benchmarks start from its points, and the plain loop also copies its constraints from the cooked
// phases. A pass continues from where the previous one ended, so the sheet moves on over the run
// instead of restarting.
const int kSide = 32;
const float kDt = 1.0f / 60, kFrequency = 120;
const Vector3f kGravity(0, -9.81f, 0);

struct Fixture
{
    Fixture()
    {
        RegisterClothFeature(*reinterpret_cast<physx::PxPhysics*>(this));
        // Row 0 gets inverse mass 0, which pins it. The sheet lies flat at y 0 and spans 31 * 0.05
        // = 1.55 a side.
        for (int r = 0; r < kSide; ++r)
            for (int c = 0; c < kSide; ++c)
                points.push_back({float(c) * 0.05f, 0, float(r) * 0.05f, r == 0 ? 0.0f : 1.0f});
        for (int r = 0; r + 1 < kSide; ++r)
            for (int c = 0; c + 1 < kSide; ++c)
            {
                // The largest index is 32 * 32 - 1 = 1023, so 16 bits are enough. The first quad
                // gives triangles 0, 32, 1 and 1, 32, 33.
                const uint16_t a = uint16_t(r * kSide + c), b = uint16_t(a + 1), d = uint16_t(a + kSide),
                               e = uint16_t(d + 1);
                triangles.insert(triangles.end(), {a, d, b, b, d, e});
            }
        ClothMeshDesc desc;
        desc.points = points.data();
        desc.pointCount = uint32_t(points.size());
        desc.triangles = triangles.data();
        desc.triangleCount = uint32_t(triangles.size() / 3);
        fabric = ClothFabric::Cook(desc);
    }
    ~Fixture()
    {
        fabric->release();
        UnregisterClothFeature();
    }
    std::vector<ClothParticle> points;
    std::vector<uint16_t> triangles;
    ClothFabric* fabric = nullptr;
};

void BM_ClothStep(benchmark::State& state)
{
    Fixture f;
    KitCloth* cloth = KitCloth::Create(physx::PxTransform(physx::PxVec3(0, 0, 0)), *f.fabric, f.points.data(), 0);
    cloth->setSolverFrequency(kFrequency);
    ClothStretchConfig bend;
    bend.stiffness = 0.5f;
    cloth->setStretchConfig(kClothPhaseBending, bend);
    const ClothSphere sphere{0.8f, -0.5f, 0.8f, 0.3f};
    cloth->setCollisionSpheres(&sphere, 1);
    std::vector<uint32_t> virtuals;
    // A virtual particle is three vertex indices plus the index of a weight triple. Triple 0, a
    // third each, puts one at the centre of each of the 1922 triangles.
    for (size_t t = 0; t < f.triangles.size(); t += 3)
        virtuals.insert(virtuals.end(), {f.triangles[t], f.triangles[t + 1], f.triangles[t + 2], 0u});
    const Vector3f weights(1.0f / 3, 1.0f / 3, 1.0f / 3);
    cloth->setVirtualParticles(uint32_t(virtuals.size() / 4), virtuals.data(), 1, &weights);
    for (auto _ : state)
    {
        cloth->Simulate(kDt, kGravity);
        benchmark::DoNotOptimize(cloth->lockParticleData().particles);
        cloth->unlockParticleData();
    }
    // The fabric is released when f leaves scope, so the cloth made from it has to go first.
    cloth->release();
}
BENCHMARK(BM_ClothStep);

// The baseline: the same arrays, integration and distance constraints.
void BM_PlainPositionBasedLoop(benchmark::State& state)
{
    Fixture f;
    std::vector<ClothParticle> x = f.points, prev = f.points;
    std::vector<ClothDistanceConstraint> constraints;
    for (ClothPhaseType t : {kClothPhaseVertical, kClothPhaseHorizontal, kClothPhaseBending})
        constraints.insert(constraints.end(), f.fabric->GetPhase(t).begin(), f.fabric->GetPhase(t).end());
    // 1/60 * 120 gives 2 iterations of 1/120 each; the small subtraction keeps a product rounded
    // just above 2 from becoming 3.
    const int iterations = int(std::ceil(kDt * kFrequency - 1e-4f));
    const float h = kDt / float(iterations);
    for (auto _ : state)
    {
        for (int it = 0; it < iterations; ++it)
        {
            for (size_t i = 0; i < x.size(); ++i)
            {
                if (x[i].invMass == 0)
                    continue;
                // Velocity is implied by x - prev, so equal arrays mean a start at rest. The new
                // position needs the old prev, so it is computed before prev is overwritten.
                const float nx = 2 * x[i].x - prev[i].x, ny = 2 * x[i].y - prev[i].y + kGravity.y * h * h,
                            nz = 2 * x[i].z - prev[i].z;
                prev[i] = x[i];
                x[i].x = nx, x[i].y = ny, x[i].z = nz;
            }
            for (const ClothDistanceConstraint& c : constraints)
            {
                ClothParticle& a = x[c.a];
                ClothParticle& b = x[c.b];
                const float w = a.invMass + b.invMass;
                // Two pinned ends have nothing to move, and their zero sum would be a divisor
                // below.
                if (w == 0)
                    continue;
                const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
                const float len = std::sqrt(dx * dx + dy * dy + dz * dz);
                if (len < 1e-12f)
                    continue;
                // Dividing by len gives a unit direction, dividing by w shares the error by
                // inverse mass. At length 0.06, rest 0.05 and both inverse masses 1, each end
                // moves 0.005; with one end pinned, the other moves the full 0.01.
                const float s = (len - c.restLength) / (len * w);
                a.x += dx * s * a.invMass, a.y += dy * s * a.invMass, a.z += dz * s * a.invMass;
                b.x -= dx * s * b.invMass, b.y -= dy * s * b.invMass, b.z -= dz * s * b.invMass;
            }
        }
        benchmark::DoNotOptimize(x.data());
    }
}
BENCHMARK(BM_PlainPositionBasedLoop);
} // namespace
