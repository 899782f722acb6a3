#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <set>
#include <string>

#include "Runtime/Input/TimeManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ModuleInterfaces.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemPropertyBinding.h"
#include "Runtime/Transform/Transform.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace particle_property_binding_tests
{
// Stands in for the animation module: keeps what is registered.
class RecordingAnimation : public IAnimation
{
public:
    int32_t classID = 0, kind = 0;
    IAnimationBinding* binding = nullptr;
    bool MapBonesToAvatar(Object*, const uint32_t*, int, int16_t*) override { return false; }
    // Keeps just the latest registration; a second call overwrites the first.
    void RegisterBinding(int32_t c, int32_t k, IAnimationBinding* b) override
    {
        classID = c;
        kind = k;
        binding = b;
    }
    void UnregisterBinding(int32_t, int32_t) override { binding = nullptr; }
};

class ParticlePropertyBindingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Goes first so that a registration made at any later point of SetUp reaches the recorder.
        SetIAnimation(&animation);
        BeginTestObjectWorld();
        Transform::RegisterClass();
        ParticleSystem::RegisterClass();
        FinishTestObjectWorld();
        SetPlayModeFlag(true);
        SetTimeManager(&time);
        system = NewTestObject<ParticleSystem>();
        MakeTestGameObject("Effect", nullptr, system);
        binding = GetParticleSystemPropertyBinding();
    }
    void TearDown() override
    {
        // The globals point at members of this fixture, so they are cleared here before the
        // fixture is destroyed. The animation pointer goes last, after the objects and the world
        // are gone.
        SetTimeManager(nullptr);
        DestroyRootHierarchies();
        DestroyAllTestObjects();
        EndTestObjectWorld();
        SetIAnimation(nullptr);
    }

    // Resolves and binds a name as the animation system does.
    bool Bind(const char* name, BoundCurve& curve, int32_t* valueType = nullptr)
    {
        GenericBinding g;
        // A failed lookup does not return early: BindValue still runs on g, so a caller can check
        // that an unknown name also yields the type -1.
        const bool resolved = binding->GenerateBinding(name, false, g);
        uint32_t index = 0;
        const int32_t type = binding->BindValue(system, g, index);
        if (valueType != nullptr)
            *valueType = type;
        curve.customBinding = binding;
        curve.customBindingIndex = index;
        curve.targetObject = static_cast<Object*>(system);
        // Both steps must succeed. An object curve, for instance, can resolve by name and still be
        // refused by BindValue with -1.
        return resolved && type != -1;
    }
    float Write(const char* name, float value)
    {
        BoundCurve curve;
        // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
        // After a failed bind the write and read still run on the curve.
        EXPECT_TRUE(Bind(name, curve)) << name;
        binding->SetFloatValue(curve, value);
        // Returns what the field holds after conversion, not the value passed in: writing 2.9 to
        // an integer count gives 2.
        return binding->GetFloatValue(curve);
    }

    RecordingAnimation animation;
    TimeManager time;
    ParticleSystem* system = nullptr;
    ParticleSystemPropertyBinding* binding = nullptr;
};

TEST_F(ParticlePropertyBindingTest, EveryNameHashesAsZlibDoesAndTheListIsSorted)
{
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(animation.binding, binding);
    EXPECT_EQ(animation.classID, 198);
    EXPECT_EQ(animation.kind, 27);
    // Has to stay a reference: the lookups below compare entry addresses with those inside the
    // binding's own array.
    const dynamic_array<PropertyBindingEntry>& entries = binding->GetEntries();
    ASSERT_EQ(entries.size(), 138u);
    size_t later = 0;
    std::set<uint32_t> hashes;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        hashes.insert(entries[i].attributeHash);
        if (i > 0)
        {
            // The order is by the hash read as a signed number, so 0xB3C73AA4, negative as
            // int32_t, comes before 0x00000001. A new entry has to be placed by that order, and
            // the strict comparison also rules out equal neighbours.
            EXPECT_LT(int32_t(entries[i - 1].attributeHash), int32_t(entries[i].attributeHash));
        }
        // Calling rfind with position 0 can match only at the start, so the loop below counts
        // names that begin with one of the five prefixes.
        const std::string name = entries[i].name;
        for (const char* prefix : {"SizeModule.", "TrailModule.", "TriggerModule.", "UVModule.", "VelocityModule."})
            later += name.rfind(prefix, 0) == 0;
    }
    EXPECT_EQ(hashes.size(), 138u);
    EXPECT_EQ(later, 33u);
    // Pins one name to a literal hash, so this check does not depend on the Python run below.
    const PropertyBindingEntry* ratio = binding->FindEntry(0xB3C73AA4u);
    ASSERT_NE(ratio, nullptr);
    EXPECT_STREQ(ratio->name, "TrailModule.ratio");
    // Every entry is found by its own hash; the hashes beside them are not.
    for (const PropertyBindingEntry& e : entries)
    {
        EXPECT_EQ(binding->FindEntry(e.attributeHash), &e) << e.name;
        for (uint32_t near : {e.attributeHash + 1, e.attributeHash - 1, e.attributeHash ^ 0x80000000u})
            if (hashes.count(near) == 0)
            {
                // The neighbours are the hash plus one, minus one and with its top bit flipped,
                // which moves it to the other half of the signed order. A neighbour that happens
                // to be a real entry's hash is skipped, and unsigned wrap-around keeps the sums
                // defined at both ends.
                EXPECT_EQ(binding->FindEntry(near), nullptr) << e.name;
            }
    }

    const std::string input = testing::TempDir() + "particle_property_names.txt";
    FILE* f = std::fopen(input.c_str(), "w");
    ASSERT_NE(f, nullptr);
    for (const PropertyBindingEntry& e : entries)
        std::fprintf(f, "%s\n", e.name);
    // Closing flushes the buffered names; the shell command reads the file by its path and would
    // otherwise see it incomplete.
    std::fclose(f);
    // The first newline is a real one, since Python does not accept a for statement after a
    // semicolon. The escaped one reaches Python as a backslash and n, so rstrip removes the line
    // end and only the name is hashed.
    const std::string command = std::string(ZZ_SYSTEM_PYTHON3) +
                                " -c 'import sys, zlib\nfor l in sys.stdin: print(zlib.crc32(l.rstrip(\"\\n\").encode()))'"
                                " < '" +
                                input + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    size_t checked = 0;
    unsigned long expected = 0;
    // Output lines arrive in entry order, so the running count pairs each checksum with its entry.
    // The size test keeps surplus output from indexing past the list.
    while (std::fscanf(pipe, "%lu", &expected) == 1 && checked < entries.size())
    {
        EXPECT_EQ(entries[checked].attributeHash, uint32_t(expected)) << entries[checked].name;
        ++checked;
    }
    // A missing interpreter or a script error gives a non-zero status here; output that is merely
    // too short is caught by the count after it.
    ASSERT_EQ(pclose(pipe), 0);
    EXPECT_EQ(checked, entries.size());
}

TEST_F(ParticlePropertyBindingTest, WritesConvertByTheKindOfTheirTarget)
{
    struct Case
    {
        const char* name;
        float value, readBack;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Integers truncate toward zero, turn NaN into 0 and saturate: 1e20 becomes the largest
    // int32_t, which as a float equals the rounded literal in the table. Colour bytes wrap
    // instead, so 300 gives 300 - 256 = 44 and -1 gives 255. Flags become 1 for any non-zero
    // value, 0.25 included, and negative zero counts as zero. Plain floats pass through unchanged,
    // even a negative simulationSpeed.
    const Case cases[] = {
        {"EmissionModule.cnt0", 2.9f, 2.0f},
        {"EmissionModule.cnt0", -2.9f, -2.0f},
        {"EmissionModule.cntmax0", 2.9f, 2.0f},
        {"EmissionModule.cnt3", nan, 0.0f},
        {"EmissionModule.cnt1", 1e20f, 2147483647.0f},
        {"ColorModule.gradient.maxColor.r", 300.0f, 44.0f},
        {"ColorModule.gradient.maxColor.r", -1.0f, 255.0f},
        {"ColorModule.gradient.maxColor.r", 0.5f, 0.0f},
        {"ColorModule.gradient.minColor.g", nan, 0.0f},
        {"TrailModule.colorOverTrail.maxColor.a", 300.0f, 44.0f},
        {"TrailModule.colorOverTrail.maxColor.a", 255.9f, 255.0f},
        {"looping", 0.25f, 1.0f},
        {"looping", 0.0f, 0.0f},
        {"TrailModule.dieWithParticles", 0.5f, 1.0f},
        {"TrailModule.dieWithParticles", -0.0f, 0.0f},
        {"TrailModule.ratio", 2.0f, 2.0f},
        {"UVModule.frameOverTime.scalar", 5.0f, 5.0f},
        {"ColorBySpeedModule.range.x", 0.0f, 0.0f},
        {"ColorBySpeedModule.range.y", 0.0f, 0.0f},
        {"simulationSpeed", -1.0f, -1.0f},
        {"ShapeModule.m_MeshMaterialIndex", 3.7f, 3.0f},
        // The burst count indexes four-entry arrays: kept within 0..4.
        {"EmissionModule.m_BurstCount", 7.0f, 4.0f},
        {"EmissionModule.m_BurstCount", -3.0f, 0.0f},
        {"EmissionModule.m_BurstCount", 2.0f, 2.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Write(c.name, c.value), c.readBack) << c.name << " = " << c.value;
    // The rows share one system, so a field holds its last row's value: maxColor.r took 300, -1
    // and then 0.5, which leaves 0, and cnt[0] ends at -2.
    EXPECT_EQ(system->GetColorModule().gradient.maxColor.r, 0);
    EXPECT_EQ(system->GetEmissionModule().cnt[0], -2);
    EXPECT_EQ(system->GetEmissionModule().cntmax[0], 2);
    EXPECT_EQ(system->GetTrailModule().colorOverTrail.maxColor.a, 255);
    EXPECT_EQ(system->GetLightsModule().useParticleColor, true);
    Write("LightsModule.useParticleColor", 0.0f);
    EXPECT_FALSE(system->GetLightsModule().useParticleColor);
}

TEST_F(ParticlePropertyBindingTest, CurveScalarsRebuildTheFastFormAndKeepTheMode)
{
    MinMaxCurve& rate = system->GetEmissionModule().rateOverTime;
    rate.minMaxState = MinMaxCurve::Curve;
    // Two keys of value 1 make a flat curve, so the evaluated result equals the scalar alone.
    rate.maxCurve.AddKey(KeyframeTpl<float>(0.0f, 1.0f));
    rate.maxCurve.AddKey(KeyframeTpl<float>(1.0f, 1.0f));
    rate.BuildPolynomialForm();
    EXPECT_EQ(Write("EmissionModule.rateOverTime.scalar", 4.0f), 4.0f);
    EXPECT_EQ(rate.minMaxState, MinMaxCurve::Curve);
    // The test does not call BuildPolynomialForm again after the write, so reaching 1 * 4 = 4
    // depends on the write refreshing the built form.
    EXPECT_NEAR(rate.Evaluate(0.5f, 0.0f), 4.0f, 1e-4f);

    MinMaxCurve& y = system->GetSizeModule().y;
    y.minMaxState = MinMaxCurve::RandomBetweenTwoConstants;
    y.BuildPolynomialForm();
    Write("SizeModule.y.scalar", 3.0f);
    EXPECT_EQ(y.minMaxState, MinMaxCurve::RandomBetweenTwoConstants);
    EXPECT_EQ(y.scalar, 3.0f);
    // This name carries no .scalar suffix, yet it reaches the scalar of the startDelay curve.
    EXPECT_EQ(Write("startDelay", 1.5f), 1.5f);
    EXPECT_EQ(system->GetMainSettings().startDelay.scalar, 1.5f);
}

TEST_F(ParticlePropertyBindingTest, UnknownNamesIndicesAndObjectCurvesDoNotBind)
{
    struct Case
    {
        const char* name;
        bool resolves;
        int32_t valueType;
    };
    const Case cases[] = {
        {"EmissionModule.rateOverTime", false, -1},
        {"EmissionModule.rateOverTime.scalar", true, 100002},
        {"CollisionModule.collidesWithDynamic", true, 100002},
        {"CollisionModule.interiorCollisions", true, 100001},
        {"LightsModule.sizeAffectsRange", true, 100001},
        {"NoiseModule.damping", true, 100001},
        {"looping", true, 100001},
        {"LightsModule.maxLights", false, -1},
        {"TrailModule.worldSpace", false, -1},
    };
    for (const Case& c : cases)
    {
        BoundCurve curve;
        // Starts at 0, a value no row expects, so the -1 of an unknown name has to come from
        // BindValue.
        int32_t type = 0;
        EXPECT_EQ(Bind(c.name, curve, &type), c.resolves) << c.name;
        EXPECT_EQ(type, c.valueType) << c.name;
    }
    // An unbound curve reads 0 and writes nothing.
    BoundCurve none;
    none.customBindingIndex = 12345u;
    none.targetObject = static_cast<Object*>(system);
    EXPECT_EQ(binding->GetFloatValue(none), 0.0f);
    binding->SetFloatValue(none, 9.0f);

    GenericBinding object;
    EXPECT_TRUE(binding->GenerateBinding("TrailModule.ratio", true, object));
    // The name itself resolves; it is this flag that makes BindValue refuse the curve.
    object.isPPtrCurve = 1;
    uint32_t index = 0;
    EXPECT_EQ(binding->BindValue(system, object, index), -1);

    // An index a table lacks reads 0 and changes nothing.
    const PropertyBindingEntry* size = binding->FindEntry(binding->GetEntries()[0].attributeHash);
    ASSERT_NE(size, nullptr);
    const PropertyBindingEntry* trigger = nullptr;
    for (const PropertyBindingEntry& e : binding->GetEntries())
        if (std::string(e.name) == "TriggerModule.radiusScale")
            trigger = &e;
    ASSERT_NE(trigger, nullptr);
    // A value other than 0 and 5 lets a stray read or write at index 1 show up. Index 0 is the
    // valid one, and it still returns 0.7 at the end.
    system->GetTriggerModule().radiusScale = 0.7f;
    EXPECT_EQ(trigger->table->GetValue(*system, 1), 0.0f);
    trigger->table->SetValue(*system, 1, 5.0f);
    EXPECT_EQ(system->GetTriggerModule().radiusScale, 0.7f);
    EXPECT_EQ(trigger->table->GetValue(*system, 0), 0.7f);
}
} // namespace particle_property_binding_tests
