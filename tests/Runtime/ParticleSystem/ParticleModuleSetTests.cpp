/*
 * Checks the 21 modules of a particle system: their serialized names and byte layout, round trips,
 * reference remapping, clamping, resets, upgrades from older versions, and the state the system
 * derives from them. The helpers at the top either write one block by itself, so that a test can
 * read it by offset, or imitate a block of an older version and read it through its own type tree.
 * The fixture builds a fresh object world for each test and tears it down afterwards, so tests
 * create objects and leave them for it to destroy. Two lists, the module names and the module
 * pointers, share one index order, which is also the serialization order that several tests rely
 * on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/ParticleSystem/ParticleManager.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/RemapReferencesTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Serialize/ObjectRoundTrip.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// Index i here names the module at index i of ModulesOf, so a new module must be inserted at the
// same place in both lists. The type tree test also compares these strings with the field names
// and type names, so they are part of the stored format and not mere labels for messages.
const char* const kModuleNames[21] = {"InitialModule",      "ShapeModule",          "EmissionModule",
                                      "SizeModule",         "RotationModule",       "ColorModule",
                                      "UVModule",           "VelocityModule",       "InheritVelocityModule",
                                      "ForceModule",        "ExternalForcesModule", "ClampVelocityModule",
                                      "NoiseModule",        "SizeBySpeedModule",    "RotationBySpeedModule",
                                      "ColorBySpeedModule", "CollisionModule",      "TriggerModule",
                                      "SubModule",          "LightsModule",         "TrailModule"};

// The 21 modules in serialization order.
std::vector<ParticleSystemModule*> ModulesOf(ParticleSystem& s)
{
    // The pointers refer to members of `s`, so writing through them changes the system and they
    // end with it. Tests lean on the positions too: indices 0 to 2 are the start values, shape and
    // emission, the three modules that are on by default.
    return {&s.GetInitialModule(),      &s.GetShapeModule(),          &s.GetEmissionModule(),
            &s.GetSizeModule(),         &s.GetRotationModule(),       &s.GetColorModule(),
            &s.GetUVModule(),           &s.GetVelocityModule(),       &s.GetInheritVelocityModule(),
            &s.GetForceModule(),        &s.GetExternalForcesModule(), &s.GetClampVelocityModule(),
            &s.GetNoiseModule(),        &s.GetSizeBySpeedModule(),    &s.GetRotationBySpeedModule(),
            &s.GetColorBySpeedModule(), &s.GetCollisionModule(),      &s.GetTriggerModule(),
            &s.GetSubModule(),          &s.GetLightsModule(),         &s.GetTrailModule()};
}

// Writes the value as the root with no owning object around it, so offset 0 of the result is the
// first byte of the block. The reference is not const because a transfer may change the value:
// writing a module clamps its fields afterwards.
template <class T> dynamic_array<uint8_t> WriteAlone(T& value, const char* type, uint32_t flags = 0)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamWriteTransfer writer(flags);
    writer.GetCachedWriter().InitWrite(sink);
    writer.TransferRoot(value, type);
    // Ends the cached write before the bytes are handed out; nothing may read the array until this
    // has run.
    writer.GetCachedWriter().CompleteWriting();
    return bytes;
}

// Copies instead of casting the pointer because fields need not be aligned for their type, such as
// the 64-bit path id at offset 12 of a sub-emitter block. There is no bounds check, so `offset +
// sizeof(T)` must lie within the array.
template <class T> T At(const dynamic_array<uint8_t>& bytes, size_t offset)
{
    T v;
    std::memcpy(&v, bytes.data() + offset, sizeof(T));
    return v;
}

// An older stored block: `fields` transfers what that version held.
template <class F> struct StoredBlock
{
    int version;
    F fields;
    template <class TF> void Transfer(TF& t)
    {
        // The version goes first, ahead of the fields, and the reader of the current module picks
        // its conversion by it. The same Transfer serves both the writer and the tree builder,
        // which keeps the bytes and their description in step.
        t.SetVersion(version);
        bool enabled = true;
        t.Transfer(enabled, "enabled");
        // Pads the one-byte flag to four bytes, matching the aligned `enabled` field that opens
        // the current modules.
        t.Align();
        fields(t);
    }
};
template <class F> StoredBlock<F> Stored(int version, F fields)
{
    // Exists so that the type of a lambda can be deduced, as it has no name to write out. The
    // tests' lambdas capture by reference, so the captured locals must outlive the block.
    return StoredBlock<F>{version, fields};
}

// Writes `old` and reads it into `target` through the tree of `old`.
template <class Old, class T> void ReadAsStored(Old& old, T& target, const char* type)
{
    dynamic_array<uint8_t> bytes = WriteAlone(old, type);
    TypeTree tree;
    // The tree comes from `old` and not from the target, so the reader sees the old version number
    // and just the names that block held. Fields missing from it go through the target's handling
    // of absent data.
    BuildTypeTreeOf(old, type, tree, 0);
    MemoryCacheReader source(bytes);
    // The target is not reset first. What it held before the read therefore shows whether a
    // conversion sets a field or leaves it alone, and several cases below depend on that.
    ReadConvertedOf(target, type, source, 0, bytes.size(), tree, 0);
}

class ParticleModuleSetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Classes are registered between the begin and finish calls, and objects are created after
        // both. A test that needs a further class has to register it here.
        BeginTestObjectWorld();
        Transform::RegisterClass();
        ParticleSystem::RegisterClass();
        FinishTestObjectWorld();
        // A fatal assertion, so the test body does not run without a manager; the capacity test,
        // for one, joins and leaves the update list.
        ASSERT_NE(GetParticleManager(), nullptr);
    }
    void TearDown() override
    {
        // Hierarchies go first, then the objects created outside any hierarchy, and the world they
        // live in ends last.
        DestroyRootHierarchies();
        DestroyAllTestObjects();
        EndTestObjectWorld();
    }

    ParticleSystem* WrittenAndRead(ParticleSystem& source)
    {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        WriteObjectToBuffer(source, bytes, 0);
        ParticleSystem* copy = NewTestObject<ParticleSystem>();
        ReadObjectFromBuffer(*copy, bytes, 0);
        return copy;
    }
};

// Shifts each non-zero id by 1000 and logs the id it was given. The log tells the order of the
// visits, and the shift tells whether the result was stored back in the field.
class RecordingRemapper : public GenerateIDFunctor
{
public:
    int32_t GenerateInstanceID(int32_t id, uint32_t) override
    {
        seen.push_back(id);
        // Zero stays zero, so a null reference does not turn into id 1000. It is still logged
        // above, which lets the test count empty slots as well.
        return id == 0 ? 0 : id + 1000;
    }
    std::vector<int32_t> seen;
};

// Gives back a fixed file index and a path id whose eight bytes all differ, so a truncated,
// swapped or misplaced path id shows up in the written bytes. It is not a true two-way mapping;
// the layout test uses it for writing.
class FixedFileResolver : public SerializedReferenceResolver
{
public:
    int32_t LocalToInstanceID(int32_t fileIndex, int64_t pathID) override { return int32_t(pathID) + fileIndex; }
    void InstanceIDToLocal(int32_t instanceID, int32_t& fileIndex, int64_t& pathID) override
    {
        fileIndex = 3;
        // Adding the instance id ties the result to the reference that was passed in: id 77 gives
        // the constant plus 77.
        pathID = 0x1122334455667788ll + instanceID;
    }
};
} // namespace

TEST_F(ParticleModuleSetTest, ANewSystemHasOnlyInitialShapeAndEmissionEnabled)
{
    ParticleSystem* system = NewTestObject<ParticleSystem>();
    // Pass 0 checks the flags as constructed, then inverts them and resets. Pass 1 checks that the
    // reset restored them, with the force module as the exception: it starts off, is inverted to
    // on, and stays on.
    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE(pass == 0 ? "constructed" : "reset");
        std::vector<ParticleSystemModule*> modules = ModulesOf(*system);
        for (size_t i = 0; i < modules.size(); ++i)
        {
            // A reset leaves the force module's flag as it was.
            const bool on = i < 3 || (pass == 1 && modules[i] == &system->GetForceModule());
            EXPECT_EQ(modules[i]->enabled, on) << kModuleNames[i];
        }
        // Without the inversion the second pass would compare flags that were already right and
        // would prove nothing about the reset.
        for (ParticleSystemModule* m : modules)
            m->enabled = !m->enabled;
        system->Reset();
    }
}

TEST_F(ParticleModuleSetTest, TheTypeTreeHoldsTheSettingsThenTheModulesByClassName)
{
    ParticleSystem* system = NewTestObject<ParticleSystem>();
    TypeTree tree;
    BuildTypeTree(*system, tree, 0);
    std::vector<std::string> names;
    TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.TypeName(), "ParticleSystem");
    for (TypeTreeIterator c = root.FirstChild(); !c.IsNull(); c = c.NextSibling())
        names.push_back(c.Name());
    // One leading child, 11 main settings and 21 modules make 33. This must be fatal because the
    // loop below indexes `names` up to position 11.
    ASSERT_EQ(names.size(), 1u + 11u + 21u);
    const char* const settings[] = {"lengthInSec", "simulationSpeed",   "looping",
                                    "prewarm",     "playOnAwake",       "autoRandomSeed",
                                    "startDelay",  "moveWithTransform", "moveWithCustomTransform",
                                    "scalingMode", "randomSeed"};
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(names[1 + i], settings[i]);
    int index = 0;
    // Children 0 to 11 are the leading one and the settings, so child 12 pairs with name 0,
    // "InitialModule", and child 32 with name 20, "TrailModule".
    for (TypeTreeIterator c = root.FirstChild(); !c.IsNull(); c = c.NextSibling(), ++index)
    {
        if (index < 12)
            continue;
        const char* expected = kModuleNames[index - 12];
        EXPECT_STREQ(c.Name(), expected);
        EXPECT_STREQ(c.TypeName(), expected);
        // The enabled flag has to be the first field of each module, and the checks below read
        // through this child, hence the fatal assertion.
        ASSERT_FALSE(c.FirstChild().IsNull());
        EXPECT_STREQ(c.FirstChild().Name(), "enabled");
        EXPECT_STREQ(c.FirstChild().TypeName(), "bool");
        EXPECT_NE(c.FirstChild().Node().metaFlags & kAlignBytesFlag, 0u) << expected;
        // The mask removes the one flag a node gets from having an aligned child, which is
        // expected here because `enabled` is aligned. No other flag may be set on the module node
        // itself.
        EXPECT_EQ(c.Node().metaFlags & ~uint32_t(kAnyChildUsesAlignBytesFlag), 0u) << expected;
        for (TypeTreeIterator f = c.FirstChild(); !f.IsNull(); f = f.NextSibling())
        {
            // Looks at the direct fields of a module; a Vector2f nested deeper is not examined.
            if (std::strcmp(f.TypeName(), "Vector2f") == 0)
            {
                EXPECT_NE(f.Node().metaFlags & kParticleVectorValueFlag, 0u) << expected;
            }
            if (std::strcmp(f.Name(), "subEmitters") == 0)
            {
                ASSERT_FALSE(f.FirstChild().IsNull());
                // The first child is the array node. Its size is -1 because it varies with the
                // number of elements.
                EXPECT_EQ(f.FirstChild().Node().byteSize, -1);
                EXPECT_STREQ(f.FirstChild().ArrayElement().TypeName(), "SubEmitterData");
            }
        }
    }
    // The main settings' seed records four bytes.
    for (TypeTreeIterator c = root.FirstChild(); !c.IsNull(); c = c.NextSibling())
        if (std::strcmp(c.Name(), "randomSeed") == 0)
        {
            EXPECT_EQ(c.Node().byteSize, 4);
        }
}

// Runs twice, once on the defaults and once with changed values. The second run is the stronger
// one, since a field that is never transferred would still look right when it holds its default.
TEST_F(ParticleModuleSetTest, EveryModuleRoundTripsThroughEveryReader)
{
    ParticleSystem* system = NewTestObject<ParticleSystem>();
    {
        SCOPED_TRACE("defaults");
        // Without a callback this relies on the comparison inside the helper alone.
        ExpectObjectRoundTrips<ParticleSystem>(*system);
    }
    // A value off its default in every module.
    for (ParticleSystemModule* m : ModulesOf(*system))
        m->enabled = !m->enabled;
    // The values below have to lie inside the limits that writing enforces, or the copy would come
    // back clamped and the checks would fail. For example, `octaves` is 3 where 4 is the most, and
    // each speed range has x below y.
    system->GetInitialModule().startLifetime.scalar = 2.5f;
    system->GetInitialModule().size3D = true;
    system->GetShapeModule().type = ShapeModule::BoxEdges;
    // The references in this test use the ids 41, 43, 45, 47 and 49, so two fields exchanged by
    // mistake would be noticed.
    system->GetShapeModule().m_Mesh = PPtr<Mesh>(41);
    system->GetEmissionModule().m_BurstCount = 2;
    // Burst slot 1, not slot 0, so that the position within the array is tested along with the
    // value.
    system->GetEmissionModule().cntmax[1] = 70;
    system->GetSizeModule().z.scalar = 3.0f;
    system->GetRotationModule().separateAxes = true;
    system->GetColorModule().gradient.maxColor = ColorRGBA32(10, 20, 30, 40);
    system->GetUVModule().tilesX = 4;
    system->GetVelocityModule().y.scalar = -2.0f;
    system->GetInheritVelocityModule().m_Mode = 1;
    system->GetForceModule().randomizePerFrame = true;
    system->GetExternalForcesModule().multiplier = 0.25f;
    system->GetClampVelocityModule().dampen = 0.5f;
    system->GetNoiseModule().octaves = 3;
    system->GetNoiseModule().remapEnabled = true;
    system->GetSizeBySpeedModule().range = Vector2f(1.0f, 4.0f);
    system->GetRotationBySpeedModule().range = Vector2f(-1.0f, 2.0f);
    system->GetColorBySpeedModule().range = Vector2f(0.5f, 6.0f);
    system->GetCollisionModule().collidesWith.m_Bits = 0x00F0u;
    // Index 5 is the last of the six planes, so a transfer that stopped short would lose it.
    system->GetCollisionModule().planes[5] = PPtr<Transform>(43);
    system->GetTriggerModule().exit = TriggerModule::kCallback;
    system->GetTriggerModule().collisionShapes[2] = PPtr<Zazav::Component>(45);
    // Three elements with the data in the last one test the stored count and the size of an
    // element, which a single element would not.
    system->GetSubModule().subEmitters.resize_initialized(3);
    system->GetSubModule().subEmitters[2].emitter = PPtr<ParticleSystem>(47);
    system->GetSubModule().subEmitters[2].type = kSubEmitterDeath;
    system->GetLightsModule().light = PPtr<Light>(49);
    system->GetLightsModule().sizeAffectsRange = false;
    system->GetTrailModule().textureMode = 1;
    system->GetTrailModule().colorOverTrail.minMaxState = kMinMaxGradientTwoColors;
    // The callback examines a copy that was read back. It ignores the reader it is told about
    // because the expected values are the same for each of them.
    ExpectObjectRoundTrips<ParticleSystem>(*system,
                                           [](ParticleSystem& c, RoundTripReader)
                                           {
                                               std::vector<ParticleSystemModule*> modules = ModulesOf(c);
                                               // The start values are always written as on.
                                               for (size_t i = 0; i < modules.size(); ++i)
                                                   EXPECT_EQ(modules[i]->enabled, i >= 3 || i == 0) << kModuleNames[i];
                                               EXPECT_EQ(c.GetInitialModule().startLifetime.scalar, 2.5f);
                                               EXPECT_TRUE(c.GetInitialModule().size3D);
                                               EXPECT_EQ(c.GetShapeModule().type, ShapeModule::BoxEdges);
                                               EXPECT_EQ(c.GetShapeModule().m_Mesh.GetInstanceID(), 41);
                                               EXPECT_EQ(c.GetEmissionModule().cntmax[1], 70);
                                               EXPECT_EQ(c.GetSizeModule().z.scalar, 3.0f);
                                               EXPECT_TRUE(c.GetRotationModule().separateAxes);
                                               EXPECT_EQ(c.GetColorModule().gradient.maxColor.b, 30);
                                               EXPECT_EQ(c.GetUVModule().tilesX, 4);
                                               EXPECT_EQ(c.GetVelocityModule().y.scalar, -2.0f);
                                               EXPECT_EQ(c.GetInheritVelocityModule().m_Mode, 1);
                                               EXPECT_TRUE(c.GetForceModule().randomizePerFrame);
                                               EXPECT_EQ(c.GetExternalForcesModule().multiplier, 0.25f);
                                               EXPECT_EQ(c.GetClampVelocityModule().dampen, 0.5f);
                                               EXPECT_EQ(c.GetNoiseModule().octaves, 3);
                                               EXPECT_TRUE(c.GetNoiseModule().remapEnabled);
                                               EXPECT_EQ(c.GetSizeBySpeedModule().range, Vector2f(1.0f, 4.0f));
                                               EXPECT_EQ(c.GetRotationBySpeedModule().range, Vector2f(-1.0f, 2.0f));
                                               EXPECT_EQ(c.GetColorBySpeedModule().range, Vector2f(0.5f, 6.0f));
                                               EXPECT_EQ(c.GetCollisionModule().collidesWith.m_Bits, 0x00F0u);
                                               EXPECT_EQ(c.GetCollisionModule().planes[5].GetInstanceID(), 43);
                                               EXPECT_EQ(c.GetTriggerModule().exit, TriggerModule::kCallback);
                                               EXPECT_EQ(c.GetTriggerModule().collisionShapes[2].GetInstanceID(), 45);
                                               // Fatal because the next lines index element 2.
                                               ASSERT_EQ(c.GetSubModule().subEmitters.size(), 3u);
                                               EXPECT_EQ(c.GetSubModule().subEmitters[2].emitter.GetInstanceID(), 47);
                                               EXPECT_EQ(c.GetSubModule().subEmitters[2].type, kSubEmitterDeath);
                                               EXPECT_EQ(c.GetLightsModule().light.GetInstanceID(), 49);
                                               EXPECT_FALSE(c.GetLightsModule().sizeAffectsRange);
                                               EXPECT_EQ(c.GetTrailModule().textureMode, 1);
                                               EXPECT_EQ(c.GetTrailModule().colorOverTrail.minMaxState,
                                                         kMinMaxGradientTwoColors);
                                               // A freshly read system carries this mark, whatever
                                               // the source held.
                                               EXPECT_TRUE(c.GetState().proceduralInvalid);
                                           });
}

TEST_F(ParticleModuleSetTest, TheRemapperVisitsEveryReferenceInOrderAndWritesItBack)
{
    ParticleSystem* system = NewTestObject<ParticleSystem>();
    // The ids 1 to 7 are assigned in the order in which the fields are serialized, main settings
    // first and then the modules. The expected list is thus simply ascending, and any change of
    // field order breaks it.
    system->GetMainSettings().moveWithCustomTransform = PPtr<Transform>(1);
    system->GetShapeModule().m_Mesh = PPtr<Mesh>(2);
    system->GetShapeModule().m_SkinnedMeshRenderer = PPtr<SkinnedMeshRenderer>(3);
    system->GetCollisionModule().planes[0] = PPtr<Transform>(4);
    system->GetTriggerModule().collisionShapes[5] = PPtr<Zazav::Component>(5);
    // Element 0 exists without a resize because a newly constructed sub-emitter module holds one
    // entry.
    system->GetSubModule().subEmitters[0].emitter = PPtr<ParticleSystem>(6);
    system->GetLightsModule().light = PPtr<Light>(7);
    RecordingRemapper remapper;
    RemapReferencesTransfer remap(remapper, true);
    system->VirtualRedirectTransfer(remap);
    std::vector<int32_t> references;
    // Drops the null references, which were logged as 0; the total further down counts them again.
    for (int32_t id : remapper.seen)
        if (id != 0)
            references.push_back(id);
    // The component's own game object reference comes first (none here).
    EXPECT_EQ(references, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7}));
    // main 1 + shape 3 + planes 6 + shapes 6 + one emitter + light, and the game object.
    EXPECT_EQ(remapper.seen.size(), 1u + 1u + 3u + 6u + 6u + 1u + 1u);
    // The mesh had id 2, so 2 + 1000 proves that the new id reached the field and was not just
    // computed.
    EXPECT_EQ(system->GetShapeModule().m_Mesh.GetInstanceID(), 1002);
    EXPECT_EQ(system->GetSubModule().subEmitters[0].emitter.GetInstanceID(), 1006);
    EXPECT_EQ(system->GetLightsModule().light.GetInstanceID(), 1007);
}

TEST_F(ParticleModuleSetTest, BlockLayoutsHoldTheirBytes)
{
    // Lights: header 4, ratio 4, light 12, then four flags with no padding.
    LightsModule lights;
    // The flags alternate between on and off, so exchanging two neighbours would change the bytes
    // at 20 to 23.
    lights.randomDistribution = true;
    lights.useParticleColor = false;
    lights.sizeAffectsRange = true;
    lights.alphaAffectsIntensity = false;
    lights.rangeCurve.scalar = 7.5f;
    dynamic_array<uint8_t> b = WriteAlone(lights, "LightsModule");
    EXPECT_EQ(b[20], 1);
    EXPECT_EQ(b[21], 0);
    EXPECT_EQ(b[22], 1);
    EXPECT_EQ(b[23], 0);
    // 4 + 4 + 12 + 4 is 24, so the range curve follows the flags at once and starts with its
    // scalar.
    EXPECT_EQ(At<float>(b, 24), 7.5f);

    // Noise ends with its last flag, unpadded.
    NoiseModule noise;
    noise.remapEnabled = true;
    b = WriteAlone(noise, "NoiseModule");
    // The fields before the flag fill whole groups of four, which leaves a remainder of 1. Padding
    // after the flag would make it 0 and shift whatever follows the block.
    EXPECT_EQ(b.size() % 4, 1u);
    EXPECT_EQ(b[b.size() - 1], 1);

    // Trail: after "textureMode" the five flags and three bytes of padding.
    MinMaxCurve curve;
    // The size of a curve is measured instead of written as a number, so this check survives a
    // change in how curves are stored. It assumes that the curve in front of the flags takes as
    // many bytes as a default one.
    const size_t curveSize = WriteAlone(curve, "MinMaxCurve").size();
    TrailModule trail;
    // These two flags are off by default and the other three are on, so all five are written as 1.
    trail.worldSpace = trail.sizeAffectsLifetime = true;
    trail.textureMode = 0x2A;
    b = WriteAlone(trail, "TrailModule");
    // The sum is the header, a four-byte value, one curve, another four-byte value and
    // `textureMode`. The flags start right behind it.
    const size_t flags = 4 + 4 + curveSize + 4 + 4;
    EXPECT_EQ(At<int32_t>(b, flags - 4), 0x2A);
    const uint8_t expected[8] = {1, 1, 1, 1, 1, 0, 0, 0};
    // Comparing eight bytes covers the padding too, which must be zero.
    EXPECT_EQ(std::memcmp(b.data() + flags, expected, 8), 0);

    // A sub-emitter element: file id, path id at offset 4, type, properties.
    SubModule sub;
    sub.subEmitters[0].emitter = PPtr<ParticleSystem>(77);
    sub.subEmitters[0].type = kSubEmitterDeath;
    sub.subEmitters[0].properties = kSubEmitterInheritColor | kSubEmitterInheritRotation;
    b = WriteAlone(sub, "SubModule");
    // Header 4, element count 4, and one element of 4 + 8 + 4 + 4 = 20 bytes, 28 in total.
    ASSERT_EQ(b.size(), 4u + 4u + 20u);
    EXPECT_EQ(At<int32_t>(b, 4), 1);
    // Memory mode: the instance id and path id 0.
    EXPECT_EQ(At<int32_t>(b, 8), 77);
    // The path id sits at 12, directly behind the four-byte file id at 8, with no padding to an
    // eight-byte boundary.
    EXPECT_EQ(At<int64_t>(b, 12), 0);
    EXPECT_EQ(At<int32_t>(b, 20), 2);
    // The two property flags set above combine to 5.
    EXPECT_EQ(At<int32_t>(b, 24), 5);
    // File mode: the resolver's path id right behind the file id.
    FixedFileResolver resolver;
    // The resolver is global state and the new one lives on this stack frame, so the previous one
    // is put back straight after the single write. Nothing in between may leave the function
    // early.
    SerializedReferenceResolver* previous = GetSerializedReferenceResolver();
    SetSerializedReferenceResolver(&resolver);
    b = WriteAlone(sub, "SubModule", kReadWriteFromSerializedFile);
    SetSerializedReferenceResolver(previous);
    EXPECT_EQ(At<int32_t>(b, 8), 3);
    EXPECT_EQ(At<int64_t>(b, 12), 0x1122334455667788ll + 77);
    EXPECT_EQ(At<int32_t>(b, 20), 2);
}

// Each case sets values outside the limits and then checks four things: the first write succeeds,
// it leaves the object clamped, the written bytes still hold the raw values, and reading those
// bytes clamps again.
TEST_F(ParticleModuleSetTest, OutOfRangeModuleValuesAreWrittenOnceAndClampedAfter)
{
    struct Case
    {
        const char* what;
        std::function<void(ParticleSystem&)> set;
        // Runs on the written object and also on the copy that was read, so it may look only at
        // values that both of them share.
        std::function<void(ParticleSystem&)> check;
    };
    const Case cases[] = {
        {"texture sheet tiles, row and cycles",
         [](ParticleSystem& s)
         {
             UVModule& m = s.GetUVModule();
             m.tilesY = 0, m.rowIndex = 5, m.cycles = -3.5f, m.animationType = 4, m.flipU = 3.0f;
             m.frameOverTime.scalar = 2.0f, m.startFrame.scalar = -1.0f;
         },
         [](ParticleSystem& s)
         {
             UVModule& m = s.GetUVModule();
             // Order matters between these two: `tilesY` is raised from 0 to 1 first, and the row
             // is then limited to `tilesY` - 1, which takes 5 down to 0.
             EXPECT_EQ(m.tilesY, 1);
             EXPECT_EQ(m.rowIndex, 0);
             EXPECT_EQ(m.cycles, 1.0f);
             EXPECT_EQ(m.animationType, 1);
             EXPECT_EQ(m.flipU, 1.0f);
             // The upper limit stays just below 1, so 2.0 becomes 0.9999 and the end of the range
             // is never quite reached.
             EXPECT_EQ(m.frameOverTime.scalar, 0.9999f);
             EXPECT_EQ(m.startFrame.scalar, 0.0f);
         }},
        {"cycles truncate",
         [](ParticleSystem& s)
         { s.GetUVModule().cycles = 2.7f, s.GetUVModule().tilesY = 3, s.GetUVModule().rowIndex = 7; },
         [](ParticleSystem& s)
         {
             EXPECT_EQ(s.GetUVModule().cycles, 2.0f);
             // With three rows the last index is 2, so 7 becomes 2.
             EXPECT_EQ(s.GetUVModule().rowIndex, 2);
         }},
        {"trigger radius", [](ParticleSystem& s) { s.GetTriggerModule().radiusScale = 0.0f; },
         [](ParticleSystem& s) { EXPECT_EQ(s.GetTriggerModule().radiusScale, 0.01f); }},
        {"trail limits",
         [](ParticleSystem& s)
         {
             TrailModule& m = s.GetTrailModule();
             m.minVertexDistance = -1.0f, m.ratio = 2.0f, m.lifetime.scalar = 3.0f, m.widthOverTrail.scalar = -1.0f;
         },
         [](ParticleSystem& s)
         {
             TrailModule& m = s.GetTrailModule();
             EXPECT_EQ(m.minVertexDistance, 0.0f);
             EXPECT_EQ(m.ratio, 1.0f);
             // The lifetime curve is limited to the range up to 1, so 3 becomes 1.
             EXPECT_EQ(m.lifetime.scalar, 1.0f);
             EXPECT_EQ(m.widthOverTrail.scalar, 0.0f);
         }},
        {"speed ranges",
         [](ParticleSystem& s)
         {
             s.GetSizeBySpeedModule().range = Vector2f(5.0f, 3.0f);
             s.GetColorBySpeedModule().range = Vector2f(5.0f, 3.0f);
             s.GetRotationBySpeedModule().range = Vector2f(2.0f, 1.0f);
         },
         [](ParticleSystem& s)
         {
             // When the range is reversed, size and colour keep the upper end and move the lower
             // one: (5, 3) becomes (2.999, 3), a gap of 0.001.
             EXPECT_FLOAT_EQ(s.GetSizeBySpeedModule().range.x, 2.999f);
             EXPECT_EQ(s.GetSizeBySpeedModule().range.y, 3.0f);
             EXPECT_FLOAT_EQ(s.GetColorBySpeedModule().range.x, 2.999f);
             // Rotation resolves the same conflict the other way round. It keeps the lower end and
             // lifts the upper one, so (2, 1) becomes (2, 2.001).
             EXPECT_EQ(s.GetRotationBySpeedModule().range.x, 2.0f);
             EXPECT_FLOAT_EQ(s.GetRotationBySpeedModule().range.y, 2.001f);
         }},
        {"collision response",
         [](ParticleSystem& s)
         {
             CollisionModule& m = s.GetCollisionModule();
             m.m_Bounce.scalar = 3.0f, m.radiusScale = 0.0f, m.minKillSpeed = 9.0f, m.maxKillSpeed = -2.0f;
             m.maxCollisionShapes = -5;
         },
         [](ParticleSystem& s)
         {
             CollisionModule& m = s.GetCollisionModule();
             EXPECT_EQ(m.m_Bounce.scalar, 2.0f);
             EXPECT_EQ(m.radiusScale, 0.01f);
             // The maximum is clamped first, from -2 to 0, and the minimum is then held to that
             // maximum, which takes 9 down to 0.
             EXPECT_EQ(m.maxKillSpeed, 0.0f);
             EXPECT_EQ(m.minKillSpeed, 0.0f);
             EXPECT_EQ(m.maxCollisionShapes, 0);
         }},
        {"velocity limit",
         [](ParticleSystem& s)
         { s.GetClampVelocityModule().dampen = 1.5f, s.GetClampVelocityModule().magnitude.scalar = -2.0f; },
         [](ParticleSystem& s)
         {
             EXPECT_EQ(s.GetClampVelocityModule().dampen, 1.0f);
             EXPECT_EQ(s.GetClampVelocityModule().magnitude.scalar, 0.0f);
         }},
        {"emission rates and bursts",
         [](ParticleSystem& s)
         {
             EmissionModule& m = s.GetEmissionModule();
             m.rateOverTime.scalar = -5.0f, m.m_BurstCount = 9, m.cnt[3] = -1, m.cnt[0] = 5, m.cntmax[0] = 4;
             m.time[2] = -1.0f;
         },
         [](ParticleSystem& s)
         {
             EmissionModule& m = s.GetEmissionModule();
             EXPECT_EQ(m.rateOverTime.scalar, 0.0f);
             // There are four burst slots, so a count of 9 is cut to 4 and indexing by the count
             // stays inside the arrays.
             EXPECT_EQ(m.m_BurstCount, 4);
             EXPECT_EQ(m.cnt[3], 0);
             // A burst's maximum may not be below its minimum. The maximum gives way here: 4 is
             // raised to the 5 in `cnt[0]`.
             EXPECT_EQ(m.cntmax[0], 5);
             EXPECT_EQ(m.time[2], 0.0f);
         }},
        {"start values",
         [](ParticleSystem& s)
         {
             InitialModule& m = s.GetInitialModule();
             m.startLifetime.scalar = 0.0f, m.maxNumParticles = -3, m.randomizeRotationDirection = 2.0f;
             m.startSize.scalar = -1.0f, m.startRotation.scalar = -50.0f;
         },
         [](ParticleSystem& s)
         {
             InitialModule& m = s.GetInitialModule();
             // A lifetime of 0 is lifted to 0.05, so particles never get a life of zero length.
             EXPECT_EQ(m.startLifetime.scalar, 0.05f);
             EXPECT_EQ(m.maxNumParticles, 0);
             EXPECT_EQ(m.randomizeRotationDirection, 1.0f);
             EXPECT_EQ(m.startSize.scalar, 0.0f);
             // The start rotation has no lower limit, so a negative angle passes through
             // unchanged.
             EXPECT_EQ(m.startRotation.scalar, -50.0f);
         }},
        {"shape",
         [](ParticleSystem& s)
         {
             ShapeModule& m = s.GetShapeModule();
             m.type = 40, m.angle = 100.0f, m.radius = 0.0f, m.arc = -1.0f, m.boxY = -2.0f;
             m.sphericalDirectionAmount = 5.0f;
         },
         [](ParticleSystem& s)
         {
             ShapeModule& m = s.GetShapeModule();
             // 16 is the highest shape type accepted; 40 falls back to it and not to a default
             // shape.
             EXPECT_EQ(m.type, 16);
             EXPECT_EQ(m.angle, 90.0f);
             EXPECT_EQ(m.radius, 0.01f);
             EXPECT_EQ(m.arc, 0.0f);
             EXPECT_EQ(m.boxY, 0.0f);
             EXPECT_EQ(m.sphericalDirectionAmount, 1.0f);
         }},
        {"noise",
         [](ParticleSystem& s)
         { s.GetNoiseModule().octaves = 9, s.GetNoiseModule().quality = -1, s.GetNoiseModule().frequency = 0.0f; },
         [](ParticleSystem& s)
         {
             EXPECT_EQ(s.GetNoiseModule().octaves, 4);
             EXPECT_EQ(s.GetNoiseModule().quality, 0);
             EXPECT_EQ(s.GetNoiseModule().frequency, 0.0001f);
         }},
        {"noise below its limits",
         [](ParticleSystem& s) { s.GetNoiseModule().octaves = 0, s.GetNoiseModule().octaveScale = 0.5f; },
         [](ParticleSystem& s)
         {
             EXPECT_EQ(s.GetNoiseModule().octaves, 1);
             EXPECT_EQ(s.GetNoiseModule().octaveScale, 1.0f);
         }},
        {"lights and inherited velocity",
         [](ParticleSystem& s)
         {
             s.GetLightsModule().ratio = 2.0f, s.GetLightsModule().maxLights = -1;
             s.GetInheritVelocityModule().m_Curve.scalar = 1e9f;
         },
         [](ParticleSystem& s)
         {
             EXPECT_EQ(s.GetLightsModule().ratio, 1.0f);
             EXPECT_EQ(s.GetLightsModule().maxLights, 0);
             // The inherited velocity curve has a very wide limit, 100000, so the test needs a
             // value as large as 1e9 to reach it.
             EXPECT_EQ(s.GetInheritVelocityModule().m_Curve.scalar, 100000.0f);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ParticleSystem* system = NewTestObject<ParticleSystem>();
        c.set(*system);
        dynamic_array<uint8_t> first(kMemTempAlloc), second(kMemTempAlloc);
        WriteObjectToBuffer(*system, first, 0);
        // The check ran right after each block was written.
        c.check(*system);
        WriteObjectToBuffer(*system, second, 0);
        // The first buffer holds the raw values and the second the clamped ones, so they must
        // differ. If clamping ran before the write, the two would be equal and this would fail.
        EXPECT_NE(std::memcmp(first.data(), second.data(), std::min(first.size(), second.size())), 0);
        ParticleSystem* copy = NewTestObject<ParticleSystem>();
        // Reads the raw buffer on purpose. The copy can pass the check only if reading clamps for
        // itself, since the bytes are still out of range.
        ReadObjectFromBuffer(*copy, first, 0);
        c.check(*copy);
    }
}

TEST_F(ParticleModuleSetTest, ResetsSetEachModulesDefaults)
{
    ParticleSystem* system = NewTestObject<ParticleSystem>();
    system->GetShapeModule().m_Mesh = PPtr<Mesh>(5);
    system->GetShapeModule().radius = 9.0f;
    system->GetTriggerModule().collisionShapes[0] = PPtr<Zazav::Component>(6);
    system->GetTriggerModule().inside = TriggerModule::kIgnore;
    system->GetSubModule().subEmitters.resize_initialized(4);
    system->GetSubModule().subEmitters[0].type = kSubEmitterDeath;
    // The state is moved away from the default, which is a curve, so that the checks below see the
    // reset at work.
    system->GetSizeModule().curve.minMaxState = kMinMaxCurveConstant;
    system->GetColorModule().gradient.minMaxState = kMinMaxGradientTwoColors;
    system->GetColorModule().gradient.maxColor = ColorRGBA32(1, 2, 3, 4);
    system->Reset();

    // References survive a reset; values do not.
    EXPECT_EQ(system->GetShapeModule().m_Mesh.GetInstanceID(), 5);
    EXPECT_EQ(system->GetShapeModule().radius, 1.0f);
    EXPECT_EQ(system->GetTriggerModule().collisionShapes[0].GetInstanceID(), 6);
    EXPECT_EQ(system->GetTriggerModule().inside, TriggerModule::kKill);
    // The list shrinks from four elements to one.
    ASSERT_EQ(system->GetSubModule().subEmitters.size(), 1u);
    // The remaining element is the old first one, with its type left as it was, so the reset
    // shortens the list and does not rebuild it.
    EXPECT_EQ(system->GetSubModule().subEmitters[0].type, kSubEmitterDeath);
    // Colour keeps its gradient's colours, back in gradient mode.
    EXPECT_EQ(system->GetColorModule().gradient.minMaxState, kMinMaxGradientGradient);
    // The second channel of the colour (1, 2, 3, 4) set before the reset.
    EXPECT_EQ(system->GetColorModule().gradient.maxColor.g, 2);

    // Size over lifetime: a curve of factor 1.
    SizeModule& size = system->GetSizeModule();
    EXPECT_EQ(size.curve.minMaxState, kMinMaxCurveCurve);
    // The polynomials are rebuilt as part of the reset, so the curve can be evaluated straight
    // away.
    EXPECT_TRUE(size.curve.polynomialsReady);
    EXPECT_FLOAT_EQ(size.curve.Evaluate(0.5f, 0.0f), 1.0f);
    // Texture sheet: the line from 0 to 0.9999.
    UVModule& uv = system->GetUVModule();
    EXPECT_EQ(uv.frameOverTime.minMaxState, kMinMaxCurveCurve);
    // Half way along the line gives 0.5 × 0.9999 = 0.49995.
    EXPECT_NEAR(uv.frameOverTime.Evaluate(0.5f, 0.0f), 0.49995f, 1e-5f);
    EXPECT_NEAR(uv.frameOverTime.Evaluate(1.0f, 1.0f), 0.9999f, 1e-5f);
    EXPECT_EQ(uv.uvChannelMask, -1);
    EXPECT_TRUE(uv.randomRow);
    // Noise remapping: the line from -1 to 1.
    NoiseModule& noise = system->GetNoiseModule();
    // A quarter of the way from -1 to 1 gives -1 + 0.25 × 2 = -0.5.
    EXPECT_NEAR(noise.remapY.Evaluate(0.25f, 0.0f), -0.5f, 1e-5f);
    EXPECT_EQ(noise.quality, 2);
    EXPECT_TRUE(noise.damping);
    // Rotation: a quarter turn per second about z.
    EXPECT_FLOAT_EQ(system->GetRotationModule().curve.scalar, 0.7853982f);
    EXPECT_EQ(system->GetRotationModule().x.scalar, 0.0f);
    TrailModule& trail = system->GetTrailModule();
    EXPECT_EQ(trail.minVertexDistance, 0.2f);
    EXPECT_TRUE(trail.dieWithParticles && trail.sizeAffectsWidth && trail.inheritParticleColor);
    EXPECT_FALSE(trail.worldSpace || trail.sizeAffectsLifetime);
    // Together with the lifetime of 5 below, this rate gives the 50 particles from which the
    // capacity test works out its default.
    EXPECT_EQ(system->GetEmissionModule().rateOverTime.scalar, 10.0f);
    EXPECT_EQ(system->GetEmissionModule().cnt[3], 30);
    EXPECT_EQ(system->GetInitialModule().startLifetime.scalar, 5.0f);
    EXPECT_EQ(system->GetInitialModule().maxNumParticles, 1000);
    EXPECT_EQ(system->GetCollisionModule().maxKillSpeed, 10000.0f);
    EXPECT_EQ(system->GetCollisionModule().collidesWith.m_Bits, 0xFFFFFFFFu);
    EXPECT_EQ(system->GetLightsModule().maxLights, 20);
}

TEST_F(ParticleModuleSetTest, OlderModuleBlocksConvert)
{
    // `none` stays null, so the conversions can tell a stored but empty reference from a used one.
    PPtr<ParticleSystem> none, birth(11), death(22);
    {
        SCOPED_TRACE("sub-emitters of version 1");
        SubModule sub;
        // Version 1 kept each sub-emitter in a field of its own. The conversion gathers the
        // non-null ones into the list, in field order, and takes the type from the field they came
        // from: four fields with two in use give two elements.
        auto v1 = Stored(1,
                         [&](auto& t)
                         {
                             t.Transfer(birth, "subEmitterBirth");
                             t.Transfer(none, "subEmitterBirth1");
                             t.Transfer(none, "subEmitterCollision");
                             t.Transfer(death, "subEmitterDeath1");
                         });
        ReadAsStored(v1, sub, "SubModule");
        ASSERT_EQ(sub.subEmitters.size(), 2u);
        EXPECT_EQ(sub.subEmitters[0].emitter.GetInstanceID(), 11);
        EXPECT_EQ(sub.subEmitters[0].type, kSubEmitterBirth);
        EXPECT_EQ(sub.subEmitters[1].emitter.GetInstanceID(), 22);
        EXPECT_EQ(sub.subEmitters[1].type, kSubEmitterDeath);
        EXPECT_EQ(sub.subEmitters[1].properties, 0);

        // `sub` still holds the two elements of the read before, so this also shows that the list
        // is replaced. With no reference in use, one element with a null emitter remains.
        auto empty = Stored(1, [&](auto& t) { t.Transfer(none, "subEmitterDeath"); });
        ReadAsStored(empty, sub, "SubModule");
        ASSERT_EQ(sub.subEmitters.size(), 1u);
        EXPECT_TRUE(sub.subEmitters[0].emitter.IsNull());

        dynamic_array<SubEmitterData> nothing;
        // An empty list stored as a list stays empty. The single null element above comes from
        // converting version 1 and is not a general minimum.
        auto v2 = Stored(2, [&](auto& t) { t.Transfer(nothing, "subEmitters"); });
        ReadAsStored(v2, sub, "SubModule");
        EXPECT_TRUE(sub.subEmitters.empty());
    }
    {
        SCOPED_TRACE("shape of version 2");
        ShapeModule shape;
        float radius = 3.0f;
        // The old on/off field is missing from this block, and the amount that replaced it becomes
        // 1. The radius shows that fields of the same name are still read normally.
        auto absent = Stored(2, [&](auto& t) { t.Transfer(radius, "radius"); });
        ReadAsStored(absent, shape, "ShapeModule");
        EXPECT_EQ(shape.randomDirectionAmount, 1.0f);
        EXPECT_EQ(shape.radius, 3.0f);
        // A stored `false` gives the amount 0. The amount was 1 from the read before, so the
        // change is visible.
        bool off = false;
        auto present = Stored(2, [&](auto& t) { t.Transfer(off, "randomDirection"); });
        ReadAsStored(present, shape, "ShapeModule");
        EXPECT_EQ(shape.randomDirectionAmount, 0.0f);
    }
    {
        SCOPED_TRACE("emission of versions 1 and 2");
        EmissionModule emission;
        MinMaxCurve rate;
        rate.scalar = 3.0f;
        int32_t type = 1, count = 12, burstCount = 2;
        // Version 2 had one rate and a type that said what it applied to. Type 1 sends the rate of
        // 3 to distance and sets the rate over time to 0.
        auto distance = Stored(2,
                               [&](auto& t)
                               {
                                   t.Transfer(type, "m_Type");
                                   t.Transfer(rate, "rate");
                                   t.Transfer(burstCount, "m_BurstCount");
                               });
        ReadAsStored(distance, emission, "EmissionModule");
        EXPECT_EQ(emission.rateOverDistance.scalar, 3.0f);
        EXPECT_EQ(emission.rateOverTime.scalar, 0.0f);
        // The block stored two bursts, but with type 1 the count comes out as 0.
        EXPECT_EQ(emission.m_BurstCount, 0);
        // Back to the defaults, so that the next conversion does not build on the results of this
        // one.
        emission.Reset();
        // Without a type the rate counts over time. The single number per burst, `cnt1` = 12, ends
        // up in slot 1 as its maximum.
        auto counts = Stored(1,
                             [&](auto& t)
                             {
                                 t.Transfer(rate, "rate");
                                 t.Transfer(count, "cnt1");
                             });
        ReadAsStored(counts, emission, "EmissionModule");
        EXPECT_EQ(emission.rateOverTime.scalar, 3.0f);
        EXPECT_EQ(emission.rateOverDistance.scalar, 0.0f);
        EXPECT_EQ(emission.cntmax[1], 12);
        // The block has no count for slot 0, so that slot keeps its default of 30.
        EXPECT_EQ(emission.cntmax[0], 30);
    }
    {
        SCOPED_TRACE("collision of versions 1 and 2");
        CollisionModule collision;
        float bounce = 1.5f;
        auto scalars = Stored(1, [&](auto& t) { t.Transfer(bounce, "bounce"); });
        // Sets a state other than constant to show that converting the old single bounce value
        // replaces the scalar and leaves the curve's mode alone.
        collision.m_Bounce.minMaxState = kMinMaxCurveRandomBetweenTwoConstants;
        ReadAsStored(scalars, collision, "CollisionModule");
        EXPECT_EQ(collision.m_Bounce.scalar, 1.5f);
        EXPECT_EQ(collision.m_Bounce.minMaxState, kMinMaxCurveRandomBetweenTwoConstants);
        // A version 2 block that stores type 1 comes out with a radius scale of 0.01, which is
        // also the smallest value that clamping allows.
        int32_t world = 1;
        auto world3D = Stored(2, [&](auto& t) { t.Transfer(world, "type"); });
        ReadAsStored(world3D, collision, "CollisionModule");
        EXPECT_EQ(collision.radiusScale, 0.01f);
    }
    {
        SCOPED_TRACE("start values of version 2");
        InitialModule initial;
        float gravity = 0.5f;
        // Gravity was a plain number in version 2 and is a curve now, so 0.5 becomes a constant
        // curve with that scalar.
        auto v2 = Stored(2, [&](auto& t) { t.Transfer(gravity, "gravityModifier"); });
        ReadAsStored(v2, initial, "InitialModule");
        EXPECT_EQ(initial.gravityModifier.minMaxState, kMinMaxCurveConstant);
        EXPECT_EQ(initial.gravityModifier.scalar, 0.5f);
        // Set to 4 so that the next read proves something: when the old field is absent the scalar
        // is written as 0, not left as it was.
        initial.gravityModifier.scalar = 4.0f;
        auto none2 = Stored(2, [&](auto&) {});
        ReadAsStored(none2, initial, "InitialModule");
        EXPECT_EQ(initial.gravityModifier.scalar, 0.0f);
    }
}

TEST_F(ParticleModuleSetTest, DestroyingTheSystemKeepsTheRenderModulesWhileTheRenderSideHoldsThem)
{
    ParticleSystem* system = NewTestObject<ParticleSystem>();
    ParticleArrays& store = system->GetParticles();
    // The extra reference has to be taken before the system is destroyed, because `store` is a
    // plain C++ reference and does not keep its target alive.
    store.AddReference();
    ASSERT_NE(store.renderModules, nullptr);
    // Written through the shared storage, so the value checked after the destruction is known to
    // come from the same object.
    store.renderModules->trail.ratio = 0.5f;
    DestroySingleObject(system);
    // The sanitizers catch a use after free here and a leak below.
    EXPECT_EQ(store.renderModules->trail.ratio, 0.5f);
    EXPECT_EQ(store.renderModules->initial.startLifetime.scalar, 5.0f);
    // Gives up the reference taken above. `store` must not be used after this line.
    store.Release();
}

// Reseeding on waking makes the random streams depend on the system's seed alone, so the same seed
// starts them in the same state.
TEST_F(ParticleModuleSetTest, WakingSeedsTheModuleStreamsFromTheSystemSeed)
{
    ParticleSystem* system = NewTestObject<ParticleSystem>();
    system->GetMainSettings().randomSeed = 4242;
    system->GetNoiseModule().scrollOffset = 3.0f;
    system->AfterLoad(1);
    // Lane i is seeded with the system seed plus i × 367, so lane 2 uses 4242 + 734 = 4976. The
    // different offsets keep the lanes from producing equal numbers.
    const Xorshift128 lane2 = SeedXorshift128(4242 + 2 * 367);
    EXPECT_EQ(system->GetInitialModule().random.lane[2].w, lane2.w);
    EXPECT_EQ(system->GetShapeModule().random.lane[2].x, lane2.x);
    EXPECT_EQ(system->GetForceModule().perFrameRandom.lane[2].z, lane2.z);
    // Lane 0 adds nothing, so it starts from the system seed itself, as does the single stream of
    // the lights module below.
    EXPECT_EQ(system->GetCollisionModule().collisionRandom.lane[0].w, SeedXorshift128(4242).w);
    EXPECT_EQ(system->GetLightsModule().selectionRandom.w, SeedXorshift128(4242).w);
    // Waking also sets the noise scroll back to 0 from the 3 set above.
    EXPECT_EQ(system->GetNoiseModule().scrollOffset, 0.0f);
    // Construction seeds every lane with 0.
    ParticleSystem* fresh = NewTestObject<ParticleSystem>();
    const Xorshift128& zero = fresh->GetInitialModule().random.lane[3];
    // The four words follow from the seed: each is the one before times 1812433253 plus 1, modulo
    // 2^32. Seed 0 gives 0, 1, 1812433254 and 1900727103. Lane 3 shows that construction adds no
    // lane offset.
    EXPECT_EQ(zero.x, 0u);
    EXPECT_EQ(zero.y, 1u);
    EXPECT_EQ(zero.z, 1812433254u);
    EXPECT_EQ(zero.w, 1900727103u);
}

TEST_F(ParticleModuleSetTest, TheEmitterCachesFollowTheScalingMode)
{
    struct Case
    {
        int scalingMode;
        Vector3f shapeScale, emitterScale;
        float matrixScaleX;
    };
    // The parent scales by (3, 3, 3) and the emitter by (2, 1, 1), together (6, 3, 3). Mode 0 puts
    // the combined scale on the emitter, mode 1 uses just the emitter's own scale, and mode 2
    // leaves the emitter at 1 and gives the combined scale to the shape.
    const Case cases[] = {
        {0, Vector3f(1, 1, 1), Vector3f(6, 3, 3), 6.0f},
        {1, Vector3f(1, 1, 1), Vector3f(2, 1, 1), 2.0f},
        {2, Vector3f(6, 3, 3), Vector3f(1, 1, 1), 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.scalingMode);
        ParticleSystem* system = NewTestObject<ParticleSystem>();
        GameObject* parent = MakeTestGameObject("Parent", nullptr);
        GameObject* go = MakeTestGameObject("Emitter", parent, system);
        parent->GetTransform()->SetLocalScale(Vector3f(3, 3, 3));
        go->GetTransform()->SetLocalScale(Vector3f(2, 1, 1));
        go->GetTransform()->SetLocalPosition(Vector3f(1, 0, 0));
        system->GetMainSettings().scalingMode = c.scalingMode;
        // The cached values are recomputed here, so the hierarchy, the scales and the mode must be
        // set before this call.
        system->RefreshEmitterTransform();
        const ParticlePlaybackState& s = system->GetState();
        EXPECT_EQ(s.shapeScale, c.shapeScale);
        EXPECT_EQ(s.emitterScale, c.emitterScale);
        EXPECT_FLOAT_EQ(s.emitterMatrix.m_Data[0], c.matrixScaleX);
        // The local x of 1 is scaled by the parent's 3. The position is the same in each mode, as
        // the mode affects the scale only.
        EXPECT_FLOAT_EQ(s.emitterMatrix.GetPosition().x, 3.0f);
        // The inverse takes the emitter back to the origin.
        EXPECT_NEAR(s.emitterInverse.m_Data[12] + s.emitterInverse.m_Data[0] * 3.0f, 0.0f, 1e-5f);
        EXPECT_EQ(s.emissionFrame.m_Data[0], s.emitterMatrix.m_Data[0]);
    }
}

TEST_F(ParticleModuleSetTest, TheInitialCapacityCoversTheSteadyPopulationAndTheLargestBurstRun)
{
    struct Case
    {
        const char* what;
        std::function<void(ParticleSystem&)> set;
        size_t capacity;
    };
    // The expected capacities are multiples of 32: 50 and 40 both become 64, and the cap of 50000
    // becomes 50016. The rounding comes after the limits, so a capacity can exceed the particle
    // maximum.
    const Case cases[] = {
        // 5 s at 10 per second: 50, rounded up to 64.
        {"defaults", [](ParticleSystem&) {}, 64},
        // Bursts at 0 and 1 overlap within a 5 s life, the one at 10 stands alone.
        {"burst runs",
         [](ParticleSystem& s)
         {
             EmissionModule& e = s.GetEmissionModule();
             // No steady rate, so the bursts alone decide the result.
             SetCurveScalar(e.rateOverTime, 0.0f);
             e.m_BurstCount = 3;
             e.time[0] = 0.0f, e.time[1] = 1.0f, e.time[2] = 10.0f;
             // The first two bursts are alive together and count 30 + 20 = 50, more than the lone
             // 45, so 50 is rounded up to 64.
             e.cntmax[0] = 30, e.cntmax[1] = 20, e.cntmax[2] = 45;
         },
         64},
        {"limited by the particle maximum", [](ParticleSystem& s) { s.GetInitialModule().maxNumParticles = 40; }, 64},
        {"at most 50000",
         [](ParticleSystem& s)
         {
             // 1e7 per second for 5 s far exceeds the particle maximum set next, which is itself
             // above the cap of 50000, so the cap decides.
             SetCurveScalar(s.GetEmissionModule().rateOverTime, 1e7f);
             s.GetInitialModule().maxNumParticles = 1000000;
         },
         50016},
        // Two curves from 1 to 3 times 2: the lowest lifetime counts.
        {"random lifetime",
         [](ParticleSystem& s)
         {
             MinMaxCurve& l = s.GetInitialModule().startLifetime;
             l.minMaxState = kMinMaxCurveRandomBetweenTwoCurves;
             // The minimum curve gets the larger number on purpose. The lifetimes are 6 s and 2 s,
             // and the shorter one must be found by comparing them, not by taking the curve's name
             // at its word; 6 s at 10 per second would already need 64.
             SetConstantCurve(l.minCurve, l.minPolynomial, 3.0f);
             SetConstantCurve(l.maxCurve, l.maxPolynomial, 1.0f);
             SetCurveScalar(l, 2.0f);
             SetCurveScalar(s.GetEmissionModule().rateOverDistance, 6.0f);
         },
         32},
        {"nothing emitted", [](ParticleSystem& s) { SetCurveScalar(s.GetEmissionModule().rateOverTime, -4.0f); }, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ParticleSystem* system = NewTestObject<ParticleSystem>();
        c.set(*system);
        EXPECT_EQ(system->InitialCapacity(), c.capacity);
        system->JoinUpdateList();
        // Joining the update list allocates the storage. It may reserve more than was asked, hence
        // the comparison, and it creates no particles.
        EXPECT_GE(system->GetParticles().capacity(), c.capacity);
        EXPECT_EQ(system->GetParticleCount(), 0u);
        system->LeaveUpdateList();
    }
}

TEST_F(ParticleModuleSetTest, TheEnabledModulesDecideTheOptionalParticleGroups)
{
    ParticleSystem* system = NewTestObject<ParticleSystem>();
    ParticleArrays& p = system->GetParticles();
    p.resize(3);
    // Particle i gets size i + 1 on the first axis, so the later checks can tell which particle a
    // value was copied from.
    for (size_t i = 0; i < 3; ++i)
        p.size[0][i] = float(i + 1);
    system->UpdateOptionalGroups();
    // With the default modules none of the optional groups is kept.
    EXPECT_FALSE(p.uses3DSize || p.uses3DRotation || p.usesAngularVelocity || p.usesInitialVelocity ||
                 p.usesLightFlags || p.usesTrailHistory);

    // The module must be enabled and also have separate axes; the same pairing is used for
    // rotation below.
    system->GetSizeBySpeedModule().enabled = true;
    system->GetSizeBySpeedModule().separateAxes = true;
    system->GetRotationModule().enabled = true;
    system->GetRotationModule().separateAxes = true;
    system->GetInheritVelocityModule().enabled = true;
    system->GetInheritVelocityModule().m_Curve.minMaxState = kMinMaxCurveCurve;
    system->GetTrailModule().enabled = true;
    system->GetLightsModule().enabled = true;
    system->UpdateOptionalGroups();
    EXPECT_TRUE(p.uses3DSize && p.uses3DRotation && p.usesAngularVelocity && p.usesInitialVelocity &&
                p.usesLightFlags && p.usesTrailHistory);
    // Live particles keep their size on every axis.
    EXPECT_EQ(p.size[1][2], 3.0f);
    EXPECT_EQ(p.size[2][1], 2.0f);
    // A group that is switched on late is sized to the particles already present, so indexing it
    // by particle stays in range.
    EXPECT_EQ(p.angularVelocity[0].size(), 3u);

    // Turning modules off drops the flags; a script's 3D sizes keep theirs.
    system->GetState().scriptSet3DSize = true;
    system->GetSizeBySpeedModule().enabled = false;
    system->GetRotationModule().enabled = false;
    system->GetTrailModule().enabled = false;
    system->UpdateOptionalGroups();
    EXPECT_TRUE(p.uses3DSize);
    EXPECT_FALSE(p.uses3DRotation);
    EXPECT_FALSE(p.usesTrailHistory);
    // Unlike the 3D rotation flag, the angular velocity flag stays set after the rotation module
    // is turned off.
    EXPECT_TRUE(p.usesAngularVelocity);
    // Aligning to the direction needs 3D rotation too.
    system->GetShapeModule().alignToDirection = true;
    system->UpdateOptionalGroups();
    EXPECT_TRUE(p.uses3DRotation);
}

TEST_F(ParticleModuleSetTest, MeshMessagesDropTheShapesCachedMesh)
{
    ParticleSystem* system = NewTestObject<ParticleSystem>();
    GameObject* go = MakeTestGameObject("Shaped", nullptr, system);
    // A deleted mesh and a modified mesh must have the same effect, because the cached count may
    // be out of date in both cases.
    for (const MessageRecord* message : {&kOnDidModifyMeshDelete, &kOnDidModifyMesh})
    {
        // Set again on each pass, or the second message would find the 0 left by the first.
        system->GetShapeModule().cachedSubMeshCount = 3;
        MessageData data;
        // Sent to the game object and not to the system, so the check also covers the registration
        // that passes the message on to the component.
        go->SendMessageAny(*message, data);
        EXPECT_EQ(system->GetShapeModule().cachedSubMeshCount, 0) << message->name;
    }
}
