// Procedural materials end to end on our kit: stored forms, the texture's
// uploads and read-back, input rules, the worker's queues and hand-over,
// linking batches, and the on-disk output cache.

#include <gtest/gtest.h>

#include <lz4.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Runtime/AssetBundles/CachingManager.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Shaders/Procedural/ProceduralCache.h"
#include "Runtime/Shaders/Procedural/ProceduralMaterial.h"
#include "Runtime/Shaders/Procedural/ProceduralTexture.h"
#include "Runtime/Shaders/Procedural/SubstanceArchive.h"
#include "Runtime/Shaders/Procedural/SubstanceSystem.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Threads/ThreadUtility.h"
#include "platform/ios/SandboxFolders.h"
#include "tests/support/LogCapture.h"
#include "tests/support/gfx/TextureRecordingGfxDevice.h"
#include "tests/support/objects/TestObjectWorld.h"
#include "tests/support/scratch/ScratchFolder.h"

namespace fs = std::filesystem;

namespace
{
// One graph "Wood": inputs $outputsize (log2 2 x 2 = 4x4), $randomseed, a
// float; outputs 100 (solid red) and 101 (noise).
std::vector<uint8_t> WoodPackage(bool secondGraph = false)
{
    // The identifiers here (inputs 1 to 3, outputs 100 and 101) are the ones the fixture's
    // Material() repeats, so a change on one side must be made on the other too.
    proctex::PackageGraph g;
    g.name = "Wood";
    proctex::PackageInput size;
    size.name = "$outputsize";
    size.identifier = 1;
    size.type = 8;
    size.defaultValue[0] = size.defaultValue[1] = 2;
    proctex::PackageInput seed;
    seed.name = "$randomseed";
    seed.identifier = 2;
    seed.type = 4;
    proctex::PackageInput rough;
    rough.name = "rough";
    rough.identifier = 3;
    rough.type = 0;
    g.inputs = {size, seed, rough};
    proctex::PackageOutput red;
    red.identifier = 100;
    // Channels 1 and 2 go to zero while 0 and 3 keep their defaults, which is why tests look for
    // the bytes 255, 0, 0, 255.
    red.colour[1] = red.colour[2] = 0;
    proctex::PackageOutput noise;
    noise.identifier = 101;
    noise.function = proctex::kFunctionNoise;
    g.outputs = {red, noise};
    std::vector<proctex::PackageGraph> graphs = {g};
    if (secondGraph)
    {
        // "Stone" is a copy of "Wood" with every identifier moved up by 10, giving inputs 11 to 13
        // and outputs 110 and 111. Nothing clashes inside the package, and tests reach the second
        // graph with an idOffset of 10.
        proctex::PackageGraph h = g;
        h.name = "Stone";
        for (auto& in : h.inputs)
            in.identifier += 10;
        for (auto& out : h.outputs)
            out.identifier += 10;
        graphs.push_back(h);
    }
    return proctex::WritePackage(graphs);
}

// Builds one material input as it would be stored. The index and identifier tie it to the
// package's input, and v0 and v1 fill the first two scalar slots.
SubstanceInput Input(const char* name, uint32_t index, uint32_t identifier, int kitType, float v0 = 0, float v1 = 0)
{
    SubstanceInput in;
    in.name = name;
    in.internalIndex = index;
    in.internalIdentifier = identifier;
    in.internalType = kitType;
    // Kit type 0 maps to material type 0 and every other kit type to 2. A test that needs
    // something else overwrites the type afterwards, as the "mode" input does with 7.
    in.type = kitType == 0 ? 0 : 2;
    in.value.scalar[0] = v0;
    in.value.scalar[1] = v1;
    return in;
}

// Fixture that gives each test its own file system, object world and recording device. Tests build
// an archive and materials with the helpers, pump the system with Drain(), then inspect objects,
// uploads or files.
class ProceduralTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Later steps build on earlier ones: the sandbox root is set once the file system exists,
        // and the classes are registered between the begin and finish calls of the object world.
        SetCurrentThreadAsMainThread();
        CreateFileSystem();
        SetSandboxRoot(m_Scratch.Path().c_str());
        BeginTestObjectWorld();
        NamedObject::RegisterClass();
        Texture::RegisterClass();
        Texture2D::RegisterClass();
        Shader::RegisterClass();
        Material::RegisterClass();
        RegisterProceduralClasses();
        FinishTestObjectWorld();
        SetPlayModeFlag(true);
    }
    void TearDown() override
    {
        // The worker has to be idle before the objects are destroyed below. The system pointer is
        // tested first because it may be null.
        if (SubstanceSystem::Get() != nullptr)
            SubstanceSystem::Get()->WaitForAll();
        DestroyAllTestObjects();
        EndTestObjectWorld();
        ResetCachingManagerForTests();
        SetSandboxRoot(nullptr);
        DestroyFileSystem();
    }

    SubstanceArchive* Archive(const std::vector<uint8_t>& bytes)
    {
        // The bytes are copied into the archive, so callers may pass a temporary straight from
        // WritePackage().
        SubstanceArchive* a = NewTestObject<SubstanceArchive>();
        a->GetData()->packageBytes = bytes;
        return a;
    }

    ProceduralTexture* Output(uint32_t packageID, int type)
    {
        ProceduralTexture* t = NewTestObject<ProceduralTexture>();
        // The output's package identifier sits in the upper 32 bits of the UID. The widening cast
        // comes first because shifting a 32-bit value by 32 is undefined.
        t->GetDesc().textureUID = uint64_t(packageID) << 32;
        t->GetDesc().outputType = type;
        // Format 1 gets past the raw-format refusal in ExtractImage() that format 0 runs into.
        t->SetFormat(1);
        return t;
    }

    // A material of graph "Wood" with both outputs, awoken.
    ProceduralMaterial* Material(SubstanceArchive* archive, int behaviour, const char* prototype = "Wood",
                                 uint32_t idOffset = 0, uint32_t indexOffset = 0)
    {
        // idOffset shifts the input and output identifiers, indexOffset the input indices. "Stone"
        // takes 10 and 3: its identifiers are 10 higher, and its inputs come after the three of
        // "Wood".
        ProceduralMaterial* m = NewTestObject<ProceduralMaterial>();
        m->SetName(prototype);
        m->GetData().m_PrototypeName = prototype;
        m->SetLoadingBehavior(behaviour);
        m->GetPackage() = PPtr<SubstanceArchive>(archive);
        m->GetInputs() = {Input("$outputsize", indexOffset + 0, idOffset + 1, 8, 2, 2),
                          Input("$randomseed", indexOffset + 1, idOffset + 2, 4),
                          Input("rough", indexOffset + 2, idOffset + 3, 0, 0.5f)};
        // Lists both outputs as altered by "rough", so the identifiers here must equal the ones
        // given to the two textures below.
        m->GetInputs()[2].alteredTexturesUID.values = {idOffset + 100, idOffset + 101};
        // The hash depends on idOffset alone: the last byte is 200 for offset 0 and 210 for offset
        // 10. Materials built with the same offset therefore share a hash, and with it a cache
        // folder.
        m->GetData().m_Hash.bytes[0] = 7;
        m->GetData().m_Hash.bytes[15] = uint8_t(200 + idOffset);
        ProceduralTexture* a = Output(idOffset + 100, 1);
        ProceduralTexture* b = Output(idOffset + 101, 2);
        // The textures are awoken before the material, and the material's list is filled before
        // its own AfterLoad(), since an empty list at that point marks it as broken.
        a->AfterLoad(0);
        b->AfterLoad(0);
        m->GetTextures() = {PPtr<ProceduralTexture>(a), PPtr<ProceduralTexture>(b)};
        m->AfterLoad(0);
        return m;
    }

    ProceduralTexture* TextureOf(ProceduralMaterial* m, size_t i)
    {
        // Resolves the reference through its instance ID on every call, so it follows the list
        // even after RebuildTextures() has replaced the entries. The cast is unchecked.
        return static_cast<ProceduralTexture*>(DereferenceInstanceID(m->GetTextures()[i].GetInstanceID()));
    }

    void Drain()
    {
        // The handshakes wait without time-outs: a stuck worker fails here.
        auto start = std::chrono::steady_clock::now();
        // Pumps Update() at least once and goes on until the system reports idle. Update() has to
        // keep running on this thread because it hands work to the worker, answers its requests
        // and applies the results. A failed ASSERT returns from this helper, not from the calling
        // test.
        SubstanceSystem* s = SubstanceSystem::Get();
        do
        {
            s->Update(false);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << "worker stuck";
        } while (s->IsBusy());
    }

    // Members are destroyed in reverse order, so the scoped registration goes before the device it
    // refers to. Keep the device declared ahead of it.
    ScratchFolder m_Scratch;
    TextureRecordingGfxDevice device;
    ScopedTestGfxDevice scoped{device};
};

template <class T> std::vector<uint8_t> Write(T& object)
{
    // Serialises into a temporary engine array and copies the result to a std::vector, which tests
    // can search, splice and compare. The object is not const because a transfer may change it, as
    // the cleared flag bit in the first test shows.
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBuffer(object, bytes, 0);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

template <class T> void Read(T& object, const std::vector<uint8_t>& data)
{
    // Counterpart of Write(): loads the given bytes into an existing object, with the same zero
    // options.
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data.data(), data.data() + data.size());
    ReadObjectFromBuffer(object, bytes, 0);
}

// ---- stored forms ----
TEST_F(ProceduralTest, StoredFormsNormaliseWhatTheyRead)
{
    SubstanceArchive* archive = NewTestObject<SubstanceArchive>();
    archive->SetName("pkg");
    // Five bytes are chosen so that the array does not end on a 4-byte boundary and three padding
    // bytes must follow.
    archive->GetData()->packageBytes = {1, 2, 3, 4, 5};
    std::vector<uint8_t> a = Write(*archive);
    // name (4 + 3 + 1 padding), then 4 + 5 + 3.
    EXPECT_EQ(a.size(), 8u + 4 + 5 + 3);
    // Offset 8 is just past the padded name, so this is the low byte of the array's length.
    EXPECT_EQ(a[8], 5);

    ProceduralMaterial* m = NewTestObject<ProceduralMaterial>();
    m->SetName("Own");
    SubstanceInput in;
    // All four low bits are set, and the round trip is expected to return 0xB (binary 1011): the
    // bit with value 4 does not survive.
    in.flags = 0xF;
    in.alteredTexturesUID.values = {7, 3};
    m->GetInputs() = {in};
    // Together these make 0x21000. The written bytes must hold that value, while the object left
    // behind and the one read back must both hold 0x1000.
    m->SetFlags(0x20000 | 0x1000);
    std::vector<uint8_t> bytes = Write(*m);
    // The prototype name falls back to the object's name on any transfer.
    EXPECT_EQ(m->GetData().m_PrototypeName, "Own");
    EXPECT_EQ(m->GetFlags(), 0x1000u) << "bit 17 is cleared after it was written";
    ProceduralMaterial* back = NewTestObject<ProceduralMaterial>();
    Read(*back, bytes);
    ASSERT_EQ(back->GetInputs().size(), 1u);
    EXPECT_EQ(back->GetInputs()[0].flags, 0xBu);
    EXPECT_EQ(back->GetInputs()[0].alteredTexturesUID.values, (std::set<uint32_t>{3, 7}));
    EXPECT_EQ(back->GetFlags(), 0x1000u);
    EXPECT_EQ(back->GetLoadingBehavior(), m->GetLoadingBehavior());

    // The stored flags word holds bit 17 as it was.
    std::vector<uint8_t> needle = {0x00, 0x10, 0x02, 0x00};
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), needle.begin(), needle.end()), bytes.end());

    // The stored formats 4 and -1 are out of range and read back as 0, whereas 3 is kept.
    for (int stored : {4, -1, 3})
    {
        ProceduralTexture* t = NewTestObject<ProceduralTexture>();
        t->SetFormat(stored);
        std::vector<uint8_t> tb = Write(*t);
        ProceduralTexture* r = NewTestObject<ProceduralTexture>();
        Read(*r, tb);
        EXPECT_EQ(r->GetFormat(), stored == 3 ? 3 : 0) << stored;
    }
}

TEST_F(ProceduralTest, AStoredSetWithDuplicatesReadsAsASet)
{
    // Hand-made stream: a material whose one input lists 7, 3, 7.
    ProceduralMaterial* m = NewTestObject<ProceduralMaterial>();
    SubstanceInput in;
    // A conspicuous value, so that the count 1 followed by 0x11111111 can be found in the stream
    // by its bytes.
    in.alteredTexturesUID.values = {0x11111111u};
    m->GetInputs() = {in};
    std::vector<uint8_t> bytes = Write(*m);
    std::vector<uint8_t> marker = {1, 0, 0, 0, 0x11, 0x11, 0x11, 0x11};
    auto at = std::search(bytes.begin(), bytes.end(), marker.begin(), marker.end());
    ASSERT_NE(at, bytes.end());
    // The position is kept as an index because the erase and insert below invalidate iterators.
    size_t pos = size_t(at - bytes.begin());
    std::vector<uint8_t> three = {3, 0, 0, 0, 7, 0, 0, 0, 3, 0, 0, 0, 7, 0, 0, 0};
    // Swaps the 8 bytes of the one-element list for 16 bytes: a count of 3, then 7, 3, 7. Both
    // lengths are multiples of four, so the alignment of everything behind them stays the same.
    bytes.erase(bytes.begin() + ptrdiff_t(pos), bytes.begin() + ptrdiff_t(pos + 8));
    bytes.insert(bytes.begin() + ptrdiff_t(pos), three.begin(), three.end());
    ProceduralMaterial* back = NewTestObject<ProceduralMaterial>();
    Read(*back, bytes);
    ASSERT_EQ(back->GetInputs().size(), 1u);
    EXPECT_EQ(back->GetInputs()[0].alteredTexturesUID.values, (std::set<uint32_t>{3, 7}));
    // Writing the object again shows that the duplicate is really gone: the count is now 2 and the
    // elements are in ascending order.
    std::vector<uint8_t> again = Write(*back);
    std::vector<uint8_t> two = {2, 0, 0, 0, 3, 0, 0, 0, 7, 0, 0, 0};
    EXPECT_NE(std::search(again.begin(), again.end(), two.begin(), two.end()), again.end());
}

// ---- textures ----
TEST_F(ProceduralTest, GeneratedUploadsMapKitFormats)
{
    ProceduralTexture* t = NewTestObject<ProceduralTexture>();
    // With no stored pixels, waking the texture uploads a single red pixel as a placeholder.
    t->AfterLoad(0);
    ASSERT_FALSE(device.uploads.empty());
    EXPECT_EQ(device.uploads.back().data, (std::vector<uint8_t>{0xFF, 0x00, 0x00, 0xFF})) << "placeholder";
    // Each pair is the kit's format number and the device format the upload must arrive with.
    const std::pair<int, int> cases[] = {{0, 4}, {1, 10}, {7, 33}, {11, 34}, {17, 12}};
    // For an 8 x 8 image this leaves 64 bytes per pixel, so one buffer serves all the formats
    // tried below.
    std::vector<uint8_t> pixels(4096, 9);
    for (auto [kit, format] : cases)
    {
        proctex::OutputRecord r{pixels.data(), proctex::PackDescription(8, 8, uint32_t(kit), 0, 1)};
        t->UploadGenerated(r);
        EXPECT_EQ(device.uploads.back().format, format) << kit;
        EXPECT_EQ(t->GetDesc().uploadState, kUploadGenerated);
    }
    LogCapture log;
    // Kit format 5 is not in the table above: it is logged once and uploaded as device format 4.
    proctex::OutputRecord r{pixels.data(), proctex::PackDescription(8, 8, 5, 0, 1)};
    t->UploadGenerated(r);
    EXPECT_EQ(device.uploads.back().format, 4);
    EXPECT_EQ(log.Count("Substance output format 5 is not supposed to be generated by the Substance engine"), 1u);
}

TEST_F(ProceduralTest, ReadBackNeedsTheRawFormat)
{
    ProceduralTexture* t = NewTestObject<ProceduralTexture>();
    // Format 0 is refused before any pixels are looked at, with both the hint about RAW and the
    // general message.
    t->SetFormat(0);
    Image image(4, 4, 4);
    LogCapture log;
    EXPECT_FALSE(t->ExtractImage(&image));
    EXPECT_TRUE(log.Contains("should be set to RAW in order to use GetPixels32"));
    EXPECT_EQ(log.Count("Texture data not accessible."), 1u);

    // Stored parameters larger than the stored bytes are refused.
    t->SetFormat(1);
    // A 64 x 64 image at four bytes a pixel needs 16384 bytes but 16 are stored, so the copy has
    // to be refused before it reads past the end.
    t->GetBakedData().assign(16, 1);
    t->GetBakedParameters() = {64, 64, 1, 4};
    // Cleared so that the count below covers the second refusal alone.
    log.Clear();
    EXPECT_FALSE(t->ExtractImage(&image));
    EXPECT_EQ(log.Count("Texture data not accessible."), 1u);
}

// ---- materials ----
TEST_F(ProceduralTest, InputValuesAreNormalised)
{
    ProceduralMaterial* m = NewTestObject<ProceduralMaterial>();
    // Kit type 4 holds whole numbers. The three inputs cover a value list, a clamped number and a
    // plain number.
    SubstanceInput e = Input("mode", 0, 1, 4);
    e.type = 7;
    e.enumValues = {{5, "a"}, {9, "b"}};
    SubstanceInput clamp = Input("count", 1, 2, 4);
    clamp.flags |= kInputClamp;
    clamp.maximum = 2;
    SubstanceInput plain = Input("plain", 2, 3, 4);
    m->GetInputs() = {e, clamp, plain};
    struct Case
    {
        const char* name;
        float value;
        float stored;
    } cases[] = {{"mode", 7, 5}, {"mode", 9, 9}, {"count", 2.6f, 2}, {"plain", 2.6f, 3}};
    // The value 7 is not in the list and becomes 5, while 9 is listed and stays. 2.6 is stored as
    // 3 in the plain input, but as 2 where the clamp flag applies the maximum.
    for (const Case& c : cases)
    {
        const float v[4] = {c.value, 0, 0, 0};
        m->SetInputValue(c.name, v);
        EXPECT_EQ(m->FindInput(c.name)->value.scalar[0], c.stored) << c.name << " " << c.value;
        EXPECT_TRUE(m->FindInput(c.name)->flags & kInputValueChanged);
    }

    // In this mode a set is refused with a message, and "plain" keeps the 3 from the loop above.
    // The material has no name, hence the two spaces in a row in the expected text.
    m->SetLoadingBehavior(3);
    LogCapture log;
    const float v[4] = {1, 0, 0, 0};
    m->SetInputValue("plain", v);
    EXPECT_EQ(log.Count("ProceduralMaterial  is in 'BakeAndDiscard' mode and its inputs cannot be set."), 1u);
    EXPECT_EQ(m->FindInput("plain")->value.scalar[0], 3.0f);
}

TEST_F(ProceduralTest, AnEmptyTextureListBreaksTheMaterial)
{
    ProceduralMaterial* m = NewTestObject<ProceduralMaterial>();
    // Nothing was put in the texture list, and AfterLoad() alone has to notice that.
    m->AfterLoad(0);
    EXPECT_TRUE(m->IsBroken());
}

TEST_F(ProceduralTest, AnimationFollowsTheUpdateRate)
{
    ProceduralMaterial* m = NewTestObject<ProceduralMaterial>();
    m->SetLoadingBehavior(3); // never linked: only the input changes
    SetPlayModeFlag(false);
    m->GetInputs() = {Input("$time", 0, 1, 0)};
    std::vector<float> changes;
    // Thirty frames of 0.01 cover 0.3 seconds. At one change every 0.05 seconds that gives about
    // six changes, so asking for four leaves room for rounding.
    for (int frame = 1; frame <= 30; ++frame)
    {
        const float t = frame * 0.01f;
        const float before = m->FindInput("$time")->value.scalar[0];
        m->UpdateAnimation(t);
        if (m->FindInput("$time")->value.scalar[0] != before)
            changes.push_back(t);
    }
    ASSERT_GE(changes.size(), 4u);
    // Changes can fall only on frames 0.01 apart, so a gap may be one frame off, from 0.04 to
    // 0.06. The extra 0.0001 absorbs float error.
    for (size_t i = 1; i < changes.size(); ++i)
        EXPECT_NEAR(changes[i] - changes[i - 1], 0.05f, 0.0101f);
    m->UpdateAnimation(0.001f); // backwards: at once
    EXPECT_EQ(m->FindInput("$time")->value.scalar[0], 0.001f);
}

// ---- system ----
TEST_F(ProceduralTest, AMaterialLinksGeneratesAndUploads)
{
    SubstanceArchive* archive = Archive(WoodPackage());
    ProceduralMaterial* m = Material(archive, 1);
    ASSERT_FALSE(m->IsBroken());
    Drain();
    ASSERT_NE(m->GetData().linkedData, nullptr);
    ProceduralTexture* red = TextureOf(m, 0);
    EXPECT_EQ(red->GetDesc().uploadState, kUploadGenerated);
    EXPECT_EQ(red->GetTextureParameters().width, 4);
    EXPECT_EQ(SubstanceSystem::Get()->GetPendingUploads(), 0);
    // The placeholder is red as well, so colour alone proves nothing. The width of 4 picks out the
    // generated image from the 1-pixel one.
    bool found = false;
    for (const auto& u : device.uploads)
        if (u.width == 4 && u.data.size() >= 4)
            found = found || (u.data[0] == 255 && u.data[1] == 0 && u.data[2] == 0 && u.data[3] == 255);
    EXPECT_TRUE(found) << "the red output reached the device";
    EXPECT_FALSE(SubstanceSystem::Get()->IsBusy());
}

TEST_F(ProceduralTest, AMaterialQueuedTwiceGeneratesOnce)
{
    SubstanceArchive* archive = Archive(WoodPackage());
    ProceduralMaterial* m = Material(archive, 1);
    // Finishes the first generation, so that the count read below is a stable starting point.
    Drain();
    proctex::EngineHandle* handle = m->GetData().linkedData->handle;
    const uint32_t before = proctex::EngineComputationCount(handle);
    const float v[4] = {0.25f, 0, 0, 0};
    m->SetInputValue("rough", v);
    // No Update() runs between the two calls, so both requests are still waiting when Drain()
    // starts and must merge into one computation.
    SubstanceSystem::Get()->QueueSubstance(*m, false);
    m->SetInputValue("rough", v);
    SubstanceSystem::Get()->QueueSubstance(*m, false);
    Drain();
    EXPECT_EQ(proctex::EngineComputationCount(handle), before + 1);
}

TEST_F(ProceduralTest, ResultsOfADestroyedMaterialAreDropped)
{
    SubstanceArchive* archive = Archive(WoodPackage());
    ProceduralMaterial* m = Material(archive, 1);
    Drain();
    SubstanceSystem::Get()->QueueSubstance(*m, false);
    SubstanceSystem::Get()->Update(false); // hands the generation over
    const size_t uploads = device.uploads.size();
    // Destroyed after the hand-over, when the worker may be computing or already done. Either way
    // its results must be dropped and the pending count must still return to zero.
    DestroySingleObject(m);
    Drain();
    EXPECT_EQ(SubstanceSystem::Get()->GetPendingUploads(), 0);
    EXPECT_FALSE(SubstanceSystem::Get()->IsBusy());
    // Generated images are 4 wide and placeholders 1 wide, so checking the width of later uploads
    // is enough.
    for (size_t i = uploads; i < device.uploads.size(); ++i)
        EXPECT_NE(device.uploads[i].width, 4) << "no generated upload after destruction";
}

TEST_F(ProceduralTest, KitErrorsAreLoggedOnTheMainThread)
{
    SubstanceArchive* archive = Archive(WoodPackage());
    ProceduralMaterial* m = Material(archive, 1);
    Drain();
    LogCapture log;
    // Posting only queues the error; the text appears once Drain() runs Update(). The second call
    // uses an ID with no material behind it, which is logged as INVALID.
    SubstanceSystem::Get()->PostError(m->GetInstanceID(), "Failed to apply substance input", 7);
    SubstanceSystem::Get()->PostError(999999, "Failed to apply substance input", 3);
    Drain();
    EXPECT_EQ(log.Count("Failed to apply substance input Material(Wood) Error Code (7)"), 1u);
    EXPECT_EQ(log.Count("Failed to apply substance input Material(INVALID) Error Code (3)"), 1u);
}

TEST_F(ProceduralTest, AtMostFortyMaterialsApplyPerUpdate)
{
    SubstanceArchive* archive = Archive(WoodPackage());
    std::vector<ProceduralMaterial*> materials;
    for (int i = 0; i < 45; ++i)
        materials.push_back(Material(archive, 1));
    // Brings all 45 materials through linking and first generation, so the counted updates below
    // deal with the regeneration alone.
    Drain();
    SubstanceSystem* s = SubstanceSystem::Get();
    // The worker clears its busy flag just after its last command.
    while (s->IsWorkerBusy())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (ProceduralMaterial* m : materials)
    {
        // Asks for every output again although no input has changed.
        m->GetData().m_Flags |= kProceduralRegenerateAll;
        s->QueueSubstance(*m, false);
    }
    s->Update(false); // hand-over
    auto start = std::chrono::steady_clock::now();
    // Waits without calling Update(), unlike Drain(), because an extra update would apply results
    // and spoil the counts below.
    while (s->IsWorkerBusy())
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << "worker stuck";
    }
    s->Update(false);
    // 45 materials with two outputs each make 90 uploads. This update applies 40 materials, or 80
    // uploads, which leaves 10 for the next one.
    EXPECT_EQ(s->GetPendingUploads(), 2 * (45 - 40));
    s->Update(false);
    EXPECT_EQ(s->GetPendingUploads(), 0);
    Drain();
}

TEST_F(ProceduralTest, TwoMaterialsOfOnePrototypeGetTheirOwnGraphs)
{
    SubstanceArchive* archive = Archive(WoodPackage(true));
    ProceduralMaterial* a = Material(archive, 1);
    ProceduralMaterial* b = Material(archive, 1);
    ProceduralMaterial* stone = Material(archive, 1, "Stone", 10, 3);
    // Loading behaviour 3 keeps the material out of linking, so it must end with no linked data
    // and still not count as broken.
    ProceduralMaterial* baked = Material(archive, 3);
    Drain();
    for (ProceduralMaterial* m : {a, b, stone})
    {
        EXPECT_FALSE(m->IsBroken());
        ASSERT_NE(m->GetData().linkedData, nullptr);
    }
    EXPECT_EQ(a->GetData().linkedData, b->GetData().linkedData) << "one batch, one linked data";
    // b's graph is a renamed copy: its outputs differ from a's.
    EXPECT_NE(a->GetData().outputs[0].LinkedID(), b->GetData().outputs[0].LinkedID());
    EXPECT_EQ(baked->GetData().linkedData, nullptr);
    EXPECT_FALSE(baked->IsBroken());
    EXPECT_EQ(TextureOf(b, 0)->GetDesc().uploadState, kUploadGenerated);
}

TEST_F(ProceduralTest, AVanishedInputBreaksTheMaterial)
{
    SubstanceArchive* archive = Archive(WoodPackage());
    ProceduralMaterial* m = NewTestObject<ProceduralMaterial>();
    m->SetName("Wood");
    m->GetData().m_PrototypeName = "Wood";
    m->SetLoadingBehavior(1);
    m->GetPackage() = PPtr<SubstanceArchive>(archive);
    // "Wood" has inputs 1, 2 and 3 but no 77, so the stored input finds no partner when the
    // material is linked.
    m->GetInputs() = {Input("gone", 0, 77, 0)};
    ProceduralTexture* t = Output(100, 1);
    t->AfterLoad(0);
    m->GetTextures() = {PPtr<ProceduralTexture>(t)};
    LogCapture log;
    m->AfterLoad(0);
    Drain();
    EXPECT_TRUE(m->IsBroken());
    EXPECT_EQ(log.Count("Failed to pack substances (SubstanceInputDesc)"), 1u);
}

TEST_F(ProceduralTest, AMissingTextureInputReachesTheKitAsRed)
{
    proctex::PackageGraph g;
    g.name = "Pass";
    proctex::PackageInput img;
    img.name = "image";
    img.identifier = 5;
    img.type = 5;
    g.inputs = {img};
    proctex::PackageOutput out;
    out.identifier = 100;
    // The output passes on the image given to input 5, so the uploaded pixels show what the kit
    // received.
    out.function = proctex::kFunctionImage;
    out.imageInput = 5;
    g.outputs = {out};
    SubstanceArchive* archive = Archive(proctex::WritePackage({g}));
    ProceduralMaterial* m = NewTestObject<ProceduralMaterial>();
    m->SetName("Pass");
    m->GetData().m_PrototypeName = "Pass";
    m->SetLoadingBehavior(1);
    m->GetPackage() = PPtr<SubstanceArchive>(archive);
    SubstanceInput in = Input("image", 0, 5, 5);
    Texture2D* source = NewTestObject<Texture2D>();
    in.value.texture = PPtr<Texture2D>(source);
    m->GetInputs() = {in};
    ProceduralTexture* t = Output(100, 1);
    t->AfterLoad(0);
    m->GetTextures() = {PPtr<ProceduralTexture>(t)};
    m->AfterLoad(0);
    // The texture's ID must be recorded while it still exists. Without this check the test could
    // pass merely because no texture was ever set.
    ASSERT_NE(m->GetData().textureInputs[0].textureInstanceID, 0);
    DestroySingleObject(source); // gone before the worker asks for it
    Drain();
    ASSERT_FALSE(m->IsBroken());
    ASSERT_FALSE(device.uploads.empty());
    const auto& u = device.uploads.back();
    // A width of 16 rules out the 1-pixel placeholder, which is red too and would satisfy the
    // colour check.
    ASSERT_EQ(u.width, 16);
    EXPECT_EQ(std::vector<uint8_t>(u.data.begin(), u.data.begin() + 4), (std::vector<uint8_t>{255, 0, 0, 255}));
}

// ---- cache ----
TEST_F(ProceduralTest, TheCacheStoresEveryOutputAndServesTheNextGeneration)
{
    SubstanceArchive* archive = Archive(WoodPackage());
    // Behaviour 4 is the one these tests use for caching: after the first generation the outputs
    // are on disk and the cached flag is set.
    ProceduralMaterial* m = Material(archive, 4);
    Drain();
    ASSERT_TRUE(m->GetFlags() & kProceduralCached);
    const std::string folder =
        GetCachingManager().GetCurrentCache().GetFolderPath(ProceduralCache::GetFolderName(m->GetData().m_Hash), false);
    // The folder name comes from the material's hash, and the file is named after the output's
    // package identifier.
    const std::string file = folder + "/100.cache";
    ASSERT_TRUE(fs::exists(file));
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 20u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4), (std::vector<uint8_t>{0x01, 0x0D, 0x00, 0xF0}));
    // The header is 20 bytes, with the compressed size at offset 12 and the unpacked size at 16.
    // The LZ4 block follows and fills the rest of the file, so the length must be exactly c + 20.
    uint32_t c;
    std::memcpy(&c, &bytes[12], 4);
    EXPECT_EQ(bytes.size(), size_t(c) + 20);
    // The block decodes to the 4x4 red level.
    uint32_t u;
    std::memcpy(&u, &bytes[16], 4);
    std::vector<uint8_t> pixels(u);
    ASSERT_EQ(LZ4_decompress_safe(reinterpret_cast<const char*>(&bytes[20]), reinterpret_cast<char*>(pixels.data()),
                                  int(c), int(u)),
              int(u));
    EXPECT_EQ(std::vector<uint8_t>(pixels.begin(), pixels.begin() + 4), (std::vector<uint8_t>{255, 0, 0, 255}));

    // A second material with the same hash: every output from the cache.
    ProceduralMaterial* again = Material(archive, 4);
    again->GetData().m_Hash = m->GetData().m_Hash;
    Drain();
    ASSERT_NE(again->GetData().linkedData, nullptr);
    // Read after linking and the first generation, so any further computation would show as a
    // difference.
    const uint32_t before = proctex::EngineComputationCount(again->GetData().linkedData->handle);
    const size_t uploads = device.uploads.size();
    again->GetData().m_Flags |= kProceduralRegenerateAll;
    SubstanceSystem::Get()->QueueSubstance(*again, false);
    Drain();
    EXPECT_EQ(proctex::EngineComputationCount(again->GetData().linkedData->handle), before) << "no computation";
    EXPECT_GT(device.uploads.size(), uploads) << "applied as if generated";
}

TEST_F(ProceduralTest, ABadCacheFileIsDeletedAndRegenerated)
{
    SubstanceArchive* archive = Archive(WoodPackage());
    ProceduralMaterial* m = Material(archive, 4);
    Drain();
    const std::string folder =
        GetCachingManager().GetCurrentCache().GetFolderPath(ProceduralCache::GetFolderName(m->GetData().m_Hash), false);
    const std::string file = folder + "/100.cache";
    ASSERT_TRUE(fs::exists(file));
    {
        // The inner scope closes the stream, so the extra byte is on disk before the worker opens
        // the file. The length is now c + 21.
        std::ofstream out(file, std::ios::binary | std::ios::app);
        out << "x"; // length no longer c + 20
    }
    // With the cached flag cleared and all outputs requested, the next generation tries the files
    // again, meets the damaged one and has to replace it.
    m->GetData().m_Flags &= ~uint32_t(kProceduralCached);
    m->GetData().m_Flags |= kProceduralRegenerateAll; // as a new load would
    SubstanceSystem::Get()->QueueSubstance(*m, false);
    Drain();
    ASSERT_TRUE(fs::exists(file)) << "written again";
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    uint32_t c;
    std::memcpy(&c, &bytes[12], 4);
    EXPECT_EQ(bytes.size(), size_t(c) + 20);
}

TEST_F(ProceduralTest, AChangedInputStopsCacheUse)
{
    SubstanceArchive* archive = Archive(WoodPackage());
    ProceduralMaterial* m = Material(archive, 4);
    Drain();
    const float v[4] = {0.9f, 0, 0, 0};
    m->SetInputValue("rough", v);
    // SetInputValue() marks the cache stale at once, before anything is queued: the files hold
    // results for 0.5, not 0.9.
    EXPECT_TRUE(m->GetFlags() & kProceduralCacheStale);
    const uint32_t before = proctex::EngineComputationCount(m->GetData().linkedData->handle);
    SubstanceSystem::Get()->QueueSubstance(*m, false);
    Drain();
    EXPECT_EQ(proctex::EngineComputationCount(m->GetData().linkedData->handle), before + 1) << "computed, not read";
}

TEST_F(ProceduralTest, ACacheFileWithAForgedSizeIsRefused)
{
    const std::string path = m_Scratch.Path() + "/forged.cache";
    uint8_t header[20] = {0x01, 0x0D, 0x00, 0xF0, 4, 0, 4, 0, 0, 0, 1, 0};
    // The file is 24 bytes long, which agrees with c = 4, so the length check passes. What must be
    // refused is the unpacked size of 2147483647 bytes, far more than a 4 x 4 level can need.
    const uint32_t c = 4, u = 0x7FFFFFFF;
    std::memcpy(header + 12, &c, 4);
    std::memcpy(header + 16, &u, 4);
    // The temporary stream is closed at the end of this statement, so the file is complete when
    // ReadFile() opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(header), 20).write("abcd", 4);
    proctex::OutputRecord r{nullptr, 0};
    EXPECT_FALSE(ProceduralCache::ReadFile(path, 4, r));
    EXPECT_EQ(r.buffer, nullptr);
}

// A material stored in the second layout: one size for both sides, the
// older loading bit, no mipmap flag and no loading behaviour.
struct StoredVersion2
{
    std::string m_Name = "Old";
    int32_t m_MaximumSize = 512;
    int32_t m_Width = 64;
    // Bits 0 and 17 are set; after the conversion neither may remain in the material's flags.
    uint32_t m_Flags = 0x20001;
    // Uses the real class's type name, so the stream and its type tree pass for a stored material.
    static const char* GetTypeString() { return "ProceduralMaterial"; }
    // This one function both writes the bytes and describes them in the type tree, so the two
    // cannot drift apart. The order of the calls is the stored layout.
    template <class TF> void Transfer(TF& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_MaximumSize, "m_MaximumSize");
        transfer.Transfer(m_Width, "m_Width");
        transfer.Transfer(m_Flags, "m_Flags");
    }
};

TEST_F(ProceduralTest, AVersion2MaterialTakesItsMaximumSize)
{
    StoredVersion2 stored;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    {
        MemoryCacheWriter sink(bytes);
        StreamWriteTransfer writer(0);
        writer.GetCachedWriter().InitWrite(sink);
        writer.TransferRoot(stored, StoredVersion2::GetTypeString());
        // Completes the writer so that the byte array is whole before its size and contents are
        // used below.
        writer.GetCachedWriter().CompleteWriting();
    }
    TypeTree tree;
    // The converting read walks this tree to find fields by their stored description instead of
    // assuming the current layout.
    BuildTypeTreeOf(stored, StoredVersion2::GetTypeString(), tree, 0);
    ProceduralMaterial* m = NewTestObject<ProceduralMaterial>();
    MemoryCacheReader source(bytes);
    ConvertingReadTransfer transfer(source, 0, bytes.size(), tree.Root(), 0);
    m->VirtualRedirectTransfer(transfer);
    // The stored maximum of 512 replaces the stored width of 64, and the height, which this layout
    // lacks, takes the same value.
    EXPECT_EQ(m->GetWidth(), 512);
    EXPECT_EQ(m->GetHeight(), 512);
    EXPECT_TRUE(m->GetGenerateMipmaps());
    EXPECT_EQ(m->GetLoadingBehavior(), 1) << "from the older bit";
    EXPECT_EQ(m->GetFlags(), 0u) << "bits 0 and 17 cleared";
    EXPECT_EQ(m->GetData().m_PrototypeName, "Old");
}

TEST_F(ProceduralTest, BakedPixelsMustMatchTheirParameters)
{
    ProceduralTexture* t = NewTestObject<ProceduralTexture>();
    // Claims 64 x 64 pixels, or 16384 bytes, against 16 stored. Loading must log this and fall
    // back to the 1-pixel placeholder.
    t->GetBakedParameters() = {64, 64, 1, 4};
    t->GetBakedData().assign(16, 7);
    LogCapture log;
    t->AfterLoad(0);
    EXPECT_EQ(log.Count("Texture data not accessible."), 1u);
    EXPECT_EQ(t->GetDesc().uploadState, kUploadPlaceholder);
    ASSERT_FALSE(device.uploads.empty());
    EXPECT_EQ(device.uploads.back().width, 1);

    ProceduralTexture* good = NewTestObject<ProceduralTexture>();
    // 2 x 2 pixels at four bytes each are exactly the 16 bytes stored, so these pixels are
    // uploaded as they are.
    good->GetBakedParameters() = {2, 2, 1, 4};
    good->GetBakedData().assign(16, 7);
    good->AfterLoad(0);
    EXPECT_EQ(good->GetDesc().uploadState, kUploadStored);
    EXPECT_EQ(device.uploads.back().data, std::vector<uint8_t>(16, 7));
    EXPECT_TRUE(good->GetBakedData().empty()) << "the stored pixels are gone after the upload";
}

TEST_F(ProceduralTest, TheSystemStaysBusyUntilTheFenceRan)
{
    SubstanceArchive* archive = Archive(WoodPackage());
    ProceduralMaterial* m = Material(archive, 1);
    SubstanceSystem* s = SubstanceSystem::Get();
    // Drain() cannot be used here because it returns only when the system is idle. This loop stops
    // as soon as the first texture has its generated image, to catch the moment before that.
    auto start = std::chrono::steady_clock::now();
    // Until the generated uploads are applied.
    while (TextureOf(m, 0)->GetDesc().uploadState != kUploadGenerated)
    {
        s->Update(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << "worker stuck";
    }
    EXPECT_EQ(s->GetPendingUploads(), 0);
    EXPECT_TRUE(s->IsBusy()) << "the fence is still queued";
    Drain();
    EXPECT_FALSE(s->IsBusy());
}

TEST_F(ProceduralTest, PackagesArePushedOncePerPrototype)
{
    SubstanceArchive* archive = Archive(WoodPackage(true));
    // The counter runs on across materials and tests, so only differences between two readings
    // mean anything.
    const uint32_t before = proctex::LinkerPushCount();
    Material(archive, 1);
    Material(archive, 1);
    Drain();
    // Each of the two materials needs its own graph, so the same package has to be pushed once for
    // each.
    EXPECT_EQ(proctex::LinkerPushCount() - before, 2u) << "two materials of one prototype";

    SubstanceArchive* other = Archive(WoodPackage(true));
    const uint32_t second = proctex::LinkerPushCount();
    Material(other, 1);
    Material(other, 1, "Stone", 10, 3);
    Drain();
    // Here each prototype is used once, so a single push supplies both graphs.
    EXPECT_EQ(proctex::LinkerPushCount() - second, 1u) << "two prototypes of one package";
}

TEST_F(ProceduralTest, AGreyTextureInputAveragesTheFetchedChannels)
{
    Texture2D* source = NewTestObject<Texture2D>();
    ASSERT_TRUE(source->InitTexture(2, 2, 3, 0));
    ImageReference pixels = source->GetImageReference(0, 0);
    // Both rows alike, so the row flip of the hand-over does not matter.
    const uint8_t rgb[2][3] = {{30, 60, 91}, {255, 255, 254}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            std::memcpy(pixels.GetRowPtr(y) + x * 3, rgb[x], 3);

    // A hand-built snapshot stands in for the one the worker gets, with the texture known only by
    // its instance ID.
    ProceduralMaterialData snapshot;
    snapshot.m_Inputs = {Input("image", 0, 5, 5)};
    snapshot.textureInputs.resize(1);
    snapshot.textureInputs[0].textureInstanceID = source->GetInstanceID();
    std::atomic<bool> done{false};
    // ApplyTextureInput() runs on a second thread because it waits for the main thread to fetch
    // the pixels. Joining at once would deadlock, so the loop below keeps calling Update() until
    // it is done.
    std::thread worker([&] {
        ProceduralMaterial::ApplyTextureInput(snapshot, 0, 2, 2, 12);
        done = true;
    });
    auto start = std::chrono::steady_clock::now();
    while (!done)
    {
        SubstanceSystem::Get()->Update(false); // serves the request
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(20))
        {
            ADD_FAILURE() << "the hand-over never completed";
            // Returning is not possible here: the thread is still joinable and holds references to
            // locals of this function, so the process is stopped instead.
            std::abort();
        }
    }
    worker.join();
    const SubstanceTextureInput& record = snapshot.textureInputs[0];
    ASSERT_NE(record.image, nullptr);
    EXPECT_EQ(record.desc.pixelFormat, 12);
    const uint8_t* grey = static_cast<const uint8_t*>(record.desc.pixels);
    ASSERT_NE(grey, nullptr);
    EXPECT_EQ(grey[0], (30 + 60 + 91) / 3);
    EXPECT_EQ(grey[1], (255 + 255 + 254) / 3);
    Drain();
}

TEST_F(ProceduralTest, ARenderersInstanceIsAProceduralClone)
{
    SubstanceArchive* archive = Archive(WoodPackage());
    ProceduralMaterial* m = Material(archive, 1);
    Drain();
    // In the call below, the leading :: names the global class, because inside the fixture plain
    // Material means the helper method.
    Texture2D* renderer = NewTestObject<Texture2D>(); // any object stands for the renderer
    ::Material* instance = ::Material::GetInstantiatedMaterial(m, *renderer, 0);
    ASSERT_NE(instance, nullptr);
    ASSERT_TRUE(instance->Is<ProceduralMaterial>());
    ProceduralMaterial* clone = static_cast<ProceduralMaterial*>(instance);
    // The new instance starts as a pending clone: it has no linked data and still points to the
    // original's textures, so changing those would affect the original too.
    EXPECT_TRUE(clone->GetFlags() & kProceduralClonePending);
    EXPECT_EQ(clone->GetData().linkedData, nullptr);
    EXPECT_EQ(clone->GetTextures()[0].GetInstanceID(), m->GetTextures()[0].GetInstanceID()) << "until rebuilt";
    // Rebuilding gives the clone textures of its own, then links and generates them.
    clone->RebuildTextures();
    EXPECT_NE(clone->GetTextures()[0].GetInstanceID(), m->GetTextures()[0].GetInstanceID());
    Drain();
    EXPECT_FALSE(clone->IsBroken());
    EXPECT_EQ(TextureOf(clone, 0)->GetDesc().uploadState, kUploadGenerated);
    // The rebuilt texture must name the clone as its owner, not the material it was copied from.
    EXPECT_EQ(TextureOf(clone, 0)->GetOwner(), clone);
}
} // namespace
