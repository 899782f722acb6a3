/*
 * Checks that the particle module starts and shuts down properly and that its random generator
 * gives the expected numbers. The start-up tests fill the renderer callback list to a chosen
 * level, start the module, then read back the list and the log. The generator tests compare the
 * C++ results with those of a python3 script written to the working directory. The callback list,
 * the manager, the hook registry and the clock are shared by the whole process, so tests clear
 * them, restore them or compare with counts taken beforehand.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Objects/ModuleCallbackRegistry.h"
#include "Runtime/Objects/ModuleInterfaces.h"
#include "Runtime/ParticleSystem/Modules/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleManager.h"
#include "Runtime/Renderers/BaseRenderer.h"
#include "tests/support/LogCapture.h"

namespace
{
const char kFull[] = "Callback registration failed. Increase kMaxCallback.";

void Dummy(BaseRenderer**, int, void*, const Matrix4x4f&) {}

uint32_t g_Now = 0;
uint32_t FixedClock()
{
    return g_Now;
}

// Makes the manager's seed repeatable. The scope has to open before
// InitializeParticleSystemModule, because the manager takes its seed from the clock during
// start-up; leaving it takes FixedClock out again.
struct ClockScope
{
    explicit ClockScope(uint32_t now)
    {
        g_Now = now;
        SetParticleCalendarClock(&FixedClock);
    }
    ~ClockScope() { SetParticleCalendarClock(nullptr); }
};

// The python3 model's first outputs of xorshift128 seeded from each seed.
std::vector<uint32_t> PythonXorshift(const std::vector<uint32_t>& seeds, int steps)
{
    std::string list;
    for (uint32_t s : seeds)
        list += std::to_string(s) + ",";
    // The masks supply the 32-bit wrap-around that python integers lack. For each seed the script
    // prints four state words and then one number per step, so a full result holds seeds.size() *
    // (4 + steps) values.
    const std::string script = "M=0xFFFFFFFF\n"
                               "for s in [" +
                               list +
                               "]:\n"
                               "  x=s; y=(x*1812433253+1)&M; z=(y*1812433253+1)&M; w=(z*1812433253+1)&M\n"
                               "  print(x,y,z,w)\n"
                               "  for i in range(" +
                               std::to_string(steps) +
                               "):\n"
                               "    t=(x^(x<<11))&M; x,y,z=y,z,w; w=(w^(w>>19)^t^(t>>8))&M; print(w)\n";
    FILE* f = std::fopen("xorshift_model.py", "w");
    if (f == nullptr)
        return {};
    std::fputs(script.c_str(), f);
    std::fclose(f);
    std::vector<uint32_t> out;
    FILE* p = popen("python3 xorshift_model.py", "r");
    if (p == nullptr)
        return out;
    unsigned long v = 0;
    // %lu skips spaces and newlines alike, so all numbers land in one flat list. If python3 cannot
    // run, the list stays empty and the callers' size checks stop the test before they index it.
    while (std::fscanf(p, "%lu", &v) == 1)
        out.push_back(uint32_t(v));
    pclose(p);
    std::remove("xorshift_model.py");
    return out;
}
} // namespace

TEST(ParticleModule, StartUpRegistersThePreparationUnlessTheListIsFull)
{
    struct Case
    {
        int already;
        bool registered;
        size_t failures;
    };
    // 63 earlier entries leave one slot for the module's callback and 64 leave none. In the full
    // case start-up logs the failure once but still has to create the manager.
    for (Case c : {Case{0, true, 0}, Case{63, true, 0}, Case{64, false, 1}})
    {
        SCOPED_TRACE(c.already);
        UnregisterRendererTypeCallbacks(kRendererParticleSystem);
        for (int i = 0; i < c.already; ++i)
            RegisterRendererTypeCallback(kRendererParticleSystem, &Dummy);
        LogCapture log;
        InitializeParticleSystemModule();
        ASSERT_NE(GetParticleManager(), nullptr);
        EXPECT_EQ(log.Count(kFull), c.failures);
        EXPECT_EQ(IsRendererTypeCallbackRegistered(kRendererParticleSystem,
                                                   reinterpret_cast<void*>(&PrepareVisibleParticleRenderers)),
                  c.registered);
        EXPECT_EQ(GetParticleManager()->systems.capacity() >= 32, true);
        CleanupParticleSystemModule();
        EXPECT_EQ(GetParticleManager(), nullptr);
        // Shutdown takes out its own entry only.
        EXPECT_FALSE(IsRendererTypeCallbackRegistered(kRendererParticleSystem,
                                                      reinterpret_cast<void*>(&PrepareVisibleParticleRenderers)));
        // In the full case the module's callback was not let in, so shutdown has to leave all 64
        // Dummy entries in place.
        EXPECT_EQ(RendererTypeCallbackCount(kRendererParticleSystem), c.already);
    }
    UnregisterRendererTypeCallbacks(kRendererParticleSystem);
}

// Equal callbacks are kept as separate entries and one removal takes one of them: Dummy, second,
// Dummy drops from 3 to 2 and Dummy is still found. Removing a callback with no entry left changes
// nothing, so the last count stays at 1.
TEST(ParticleModule, RemovingACallbackTakesTheFirstOfItsEntries)
{
    UnregisterRendererTypeCallbacks(kRendererParticleSystem);
    auto other = [](BaseRenderer**, int, void*, const Matrix4x4f&) {};
    RendererTypeCallback second = other;
    RegisterRendererTypeCallback(kRendererParticleSystem, &Dummy);
    RegisterRendererTypeCallback(kRendererParticleSystem, second);
    RegisterRendererTypeCallback(kRendererParticleSystem, &Dummy);
    UnregisterRendererTypeCallback(kRendererParticleSystem, reinterpret_cast<void*>(&Dummy));
    EXPECT_EQ(RendererTypeCallbackCount(kRendererParticleSystem), 2);
    EXPECT_TRUE(IsRendererTypeCallbackRegistered(kRendererParticleSystem, reinterpret_cast<void*>(&Dummy)));
    UnregisterRendererTypeCallback(kRendererParticleSystem, reinterpret_cast<void*>(second));
    EXPECT_EQ(RendererTypeCallbackCount(kRendererParticleSystem), 1);
    UnregisterRendererTypeCallback(kRendererParticleSystem, reinterpret_cast<void*>(second));
    EXPECT_EQ(RendererTypeCallbackCount(kRendererParticleSystem), 1);
    UnregisterRendererTypeCallbacks(kRendererParticleSystem);
}

TEST(ParticleModule, TheGeneratorMatchesThePythonModel)
{
    // Each word is the previous one times 1812433253 plus 1, so seed 0 gives 0, 1, 1812433254 and
    // onward. The added 1 matters: xorshift cannot leave an all-zero state.
    const Xorshift128 zero = SeedXorshift128(0);
    EXPECT_EQ(zero.x, 0u);
    EXPECT_EQ(zero.y, 1u);
    EXPECT_EQ(zero.z, 1812433254u);
    EXPECT_EQ(zero.w, 1900727103u);

    const std::vector<uint32_t> seeds = {0u, 1u, 77u, 1766140000u, 0xFFFFFFFFu};
    const int steps = 6;
    const std::vector<uint32_t> model = PythonXorshift(seeds, steps);
    ASSERT_EQ(model.size(), seeds.size() * (4 + steps));
    size_t k = 0;
    for (uint32_t s : seeds)
    {
        SCOPED_TRACE(s);
        Xorshift128 r = SeedXorshift128(s);
        EXPECT_EQ(r.x, model[k++]);
        EXPECT_EQ(r.y, model[k++]);
        EXPECT_EQ(r.z, model[k++]);
        EXPECT_EQ(r.w, model[k++]);
        // The manager's calendar-time form of the same chain.
        EXPECT_EQ(r.z, s * 88293849u + 1812433254u);
        // With a = 1812433253 the chain expands to z = a^2 s + a + 1 and w = a^3 s + a^2 + a + 1
        // modulo 2^32. The constant of w is therefore 88293849 + 1812433254 = 1900727103.
        EXPECT_EQ(r.w, s * 1790253981u + 1900727103u);
        for (int i = 0; i < steps; ++i)
            EXPECT_EQ(NextXorshift128(r), model[k++]);
    }
}

TEST(ParticleModule, TheManagerIsSeededFromTheCalendarSecond)
{
    const std::vector<uint32_t> model = PythonXorshift({1766140000u}, 2);
    ASSERT_EQ(model.size(), 6u);
    {
        ClockScope clock(1766140000u);
        InitializeParticleSystemModule();
        // Entries 0 to 3 of the model are state words, so the first two outputs sit at 4 and 5. A
        // draw made during start-up would shift the sequence and fail here.
        EXPECT_EQ(GetParticleManager()->NextResetSeed(), model[4]);
        EXPECT_EQ(GetParticleManager()->NextResetSeed(), model[5]);
        CleanupParticleSystemModule();
    }
    // Another second, another sequence; the same second, the same one.
    uint32_t first[3];
    const uint32_t seconds[3] = {1766140000u, 1766140001u, 1766140000u};
    for (int i = 0; i < 3; ++i)
    {
        ClockScope clock(seconds[i]);
        InitializeParticleSystemModule();
        first[i] = GetParticleManager()->NextResetSeed();
        CleanupParticleSystemModule();
    }
    EXPECT_NE(first[0], first[1]);
    EXPECT_EQ(first[0], first[2]);
}

TEST(ParticleModule, TheModuleHooksCreateAndReleaseTheInterface)
{
    ModuleCallbackRegistry& registry = ModuleCallbackRegistry::Get();
    // The registry is shared, so the test checks that each list grows by one and does not rely on
    // totals.
    const uint32_t before[3] = {registry.initializeModule.GetCount(), registry.registerModuleClasses.GetCount(),
                                registry.cleanupModule.GetCount()};
    RegisterParticleSystemModuleCallbacks();
    EXPECT_EQ(registry.initializeModule.GetCount(), before[0] + 1);
    EXPECT_EQ(registry.registerModuleClasses.GetCount(), before[1] + 1);
    EXPECT_EQ(registry.cleanupModule.GetCount(), before[2] + 1);
    ASSERT_EQ(GetIParticleSystem(), nullptr);
    registry.initializeModule.Invoke();
    ASSERT_NE(GetIParticleSystem(), nullptr);
    // Without a manager there is nothing to complete.
    GetIParticleSystem()->CompleteJobs();
    registry.registerModuleClasses.Invoke();
    registry.cleanupModule.Invoke();
    EXPECT_EQ(GetIParticleSystem(), nullptr);
}

TEST(ParticleModule, RandomFactorsSpanZeroToOne)
{
    // Only the low 23 bits count: all of them set gives exactly 1, so both ends of the range can
    // occur, while the nine bits above them add nothing.
    EXPECT_EQ(RandomFactorFromBits(0x7FFFFFu), 1.0f);
    EXPECT_EQ(RandomFactorFromBits(0xFF800000u), 0.0f);
    EXPECT_EQ(RandomFactorFromBits(0u), 0.0f);
}
