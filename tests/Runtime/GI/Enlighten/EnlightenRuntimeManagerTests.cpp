/*
 * Tests the runtime manager that keeps precomputed lighting systems, probe sets and atlas textures
 * in step with the scene's mapping. Tests typically write small data files, describe them in the
 * lightmap settings, synchronise a manager and then run frames, each an update followed by a flush
 * of the worker. They look at the outcome from several sides: the manager's lists and stamps, the
 * kit's worker, the texture bytes, the device's upload list, and the log. Files are deleted midway
 * in some tests to prove that data already in memory is reused. Smaller tests cover the worker
 * threads, the parameter commands, the scene folder name and module start-up.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/GI/Enlighten/GILightingInputs.h"
#include "Runtime/GI/Enlighten/GIParameterCommands.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/GI/Enlighten/ZazavGPUTexture.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Objects/ModuleInterfaces.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Textures/Texture2D.h"
#include "tests/Runtime/GI/Enlighten/GIRuntimeTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestObjectWorld.h"

using gitest::Id;
using gitest::SystemSpec;

namespace
{
class GIRuntimeManager : public gitest::GIRuntimeTest
{
protected:
    // Derives both ids of a system from one tag: 0x10 gives radiosity 0x10 and input 0x50. The
    // tags used together in a test must not lie 0x40 apart, or the input id of one system would
    // equal the radiosity id of another.
    SystemSpec System(uint8_t tag, int atlas = 0, int32_t x = 0, int32_t y = 0)
    {
        SystemSpec s;
        s.radiosity = Id(tag);
        s.input = Id(uint8_t(tag + 0x40));
        s.atlas = atlas;
        s.offsetX = x;
        s.offsetY = y;
        return s;
    }

    // Yields null both for an id with no object behind it and for an object that is not a texture,
    // so the tests also use it to prove that a texture was destroyed.
    Texture2D* TextureOf(int32_t id)
    {
        Object* o = FindObjectByInstanceID(id);
        return o != nullptr && o->Is<Texture2D>() ? static_cast<Texture2D*>(o) : nullptr;
    }

    // Runs frames until the kit's worker has solved and the upload step saw it.
    void Frame(EnlightenRuntimeManager& manager)
    {
        // Tests that read texels or probe values run two of these frames after changing the
        // environment, so that output solved in the first has also been picked up.
        manager.Update();
        manager.FlushUpdateManager();
    }
};

struct CountingWorker final : Enlighten::IThreadGroupWorker
{
    // Counts the failed asks too, so it ends above the limit.
    std::atomic<int> pieces{0};
    std::atomic<int> calls[8] = {};
    int limit = 0;
    bool DoNextPiece(int32_t thread) override
    {
        calls[thread].fetch_add(1);
        // The value before the addition decides: with a limit of 100 the asks that see 0 to 99
        // find work, and with a limit of 0 the very first one fails.
        return pieces.fetch_add(1) < limit;
    }
};
} // namespace

TEST(GIWorkerThreads, CountFollowsTheCPUUsageShare)
{
    struct Case
    {
        int usage, processors, threads;
    };
    // The share of the processors is clamped at both ends: 50 % of 6 gives 3, while 250 % of 4
    // stops at 4, and 0 % or a negative share still leaves one thread.
    const Case cases[] = {{25, 4, 1}, {50, 4, 2}, {50, 6, 3}, {0, 8, 1}, {0, 1, 1}, {100, 1, 1},
                          {100, 6, 6}, {250, 4, 4}, {-10, 4, 1}, {75, 4, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(ComputeEnlightenWorkerThreadCount(c.usage, c.processors), c.threads)
            << c.usage << "% of " << c.processors;
}

TEST_F(GIRuntimeManager, ThreadGroupRunsOneJobPerThreadAndAnnouncesItsThreads)
{
    HLRTThreadGroup* group = HLRTThreadGroup::Create(3);
    group->Start();
    // The set-up line has to be the first one in the console. The threads' own lines may still be
    // missing at this point, so a second look follows at the end.
    std::vector<std::string> console = TakeConsole();
    ASSERT_FALSE(console.empty());
    EXPECT_EQ(console[0], "Setting up 3 worker threads for Enlighten.\n");

    // Nothing to do: every thread asks once and the run returns.
    CountingWorker idle;
    // The last value of a job is the thread number it passes to the worker, which lets the test
    // check the count of each thread separately.
    Enlighten::ThreadGroupJob jobs[3] = {{&idle, nullptr, 0}, {&idle, nullptr, 1}, {&idle, nullptr, 2}};
    group->Run(jobs);
    for (int t = 0; t < 3; ++t)
        EXPECT_EQ(idle.calls[t].load(), 1);

    CountingWorker busy;
    busy.limit = 100;
    // The same three jobs are run a second time, now pointed at the worker that has pieces to hand
    // out.
    for (auto& job : jobs)
        job.worker = &busy;
    // Run comes back after the threads have finished, so the counters can be read without further
    // waiting.
    group->Run(jobs);
    EXPECT_EQ(busy.pieces.load(), 100 + 3); // each thread's last ask finds nothing
    group->Release();

    // The threads print as they start, before or after the first look.
    for (const std::string& line : TakeConsole())
        console.push_back(line);
    int threadLines = 0;
    // A match adds 1 and any other line adds 0, since the bool converts to an integer.
    for (const std::string& line : console)
        threadLines += line.find("  Thread -> id: ") == 0 && line.find("-> priority: 1 \n") != std::string::npos;
    EXPECT_EQ(threadLines, 3);
}

TEST_F(GIRuntimeManager, ParameterCommandsReachOnlyKnownTargets)
{
    Enlighten::CpuUpdateManager single(Enlighten::UpdateManagerProperties{});
    Enlighten::InputWorkspace* iws = Enlighten::InputWorkspace::Create();
    // Commands find a system by the id stored in its workspace, so this id is what the calls below
    // must name.
    Enlighten::KitLayout::SetId(*iws, Geo::GeoGuid{1, 2});
    Enlighten::CpuSystem* system = single.AllocateSystem(iws, "v", 1);
    ASSERT_TRUE(single.AddSystem(system));
    // Adding the system may have set change bits; clearing them leaves just those that the command
    // sets.
    system->ClearChangedBits();

    // Run at once: the setter has run before the call returns.
    IssueSystemEnvironmentCommand(single, Geo::GeoGuid{1, 2}, Geo::GeoGuid{0, 8});
    EXPECT_EQ(system->GetEnvironmentId(), (Geo::GeoGuid{0, 8}));
    EXPECT_EQ(system->GetChangedBits(), uint32_t(Enlighten::kSystemChangedInput));
    system->ClearChangedBits();
    IssueSystemEnvironmentCommand(single, Geo::GeoGuid{1, 2}, Geo::GeoGuid{0, 8});
    EXPECT_EQ(system->GetChangedBits(), 0u); // the same id again changes nothing

    // An id the manager does not know: ignored.
    IssueSystemEnvironmentCommand(single, Geo::GeoGuid{9, 9}, Geo::GeoGuid{0, 7});
    // Here the id is the system's own, but it is addressed as a probe set, so the system keeps its
    // environment.
    IssueProbeSetEnvironmentCommand(single, Geo::GeoGuid{1, 2}, Geo::GeoGuid{0, 7});
    EXPECT_EQ(system->GetEnvironmentId(), (Geo::GeoGuid{0, 8}));

    // The threaded manager applies it in queue order on its worker.
    HLRTManager* threaded = HLRTManager::Create(1);
    // The second system uses the same workspace and therefore answers to the same id, but in
    // another manager.
    Enlighten::CpuSystem* atlased = threaded->AllocateSystem(iws, "v", 1);
    threaded->AddSystem(atlased);
    IssueSystemEnvironmentCommand(*threaded, Geo::GeoGuid{1, 2}, Geo::GeoGuid{0, 5});
    IssueSystemEnvironmentCommand(*threaded, Geo::GeoGuid{1, 2}, Geo::GeoGuid{0, 6});
    // Both commands may still be queued here. After the flush the later one, {0, 6}, has to be in
    // effect.
    threaded->FlushCommands();
    EXPECT_EQ(atlased->GetEnvironmentId(), (Geo::GeoGuid{0, 6}));
    // The threaded manager allocates its own system type, which the atlas handling relies on.
    EXPECT_NE(dynamic_cast<AtlasedSystem*>(atlased), nullptr);
    threaded->Release();
    iws->Release();
}

TEST(GISceneFolder, TakenFromTheScenePath)
{
    // The GI folder goes between the directory and the scene name, and the extension is dropped. A
    // dot in a directory name, as in "A.b", must survive.
    EXPECT_EQ(GetSceneGIDataFolder("Assets/Levels/Forest.zazav"), "Assets/Levels/GI/Forest");
    EXPECT_EQ(GetSceneGIDataFolder("level0"), "GI/level0");
    EXPECT_EQ(GetSceneGIDataFolder("Assets/A.b/Cave.zazav"), "Assets/A.b/GI/Cave");
}

TEST_F(GIRuntimeManager, SyncRegistersSystemsIntoSharedAtlasTextures)
{
    // Both systems share atlas 0, with b starting four texels to the right of a.
    const SystemSpec a = System(0x10, 0, 0, 0);
    const SystemSpec b = System(0x20, 0, 4, 0);
    WriteSystemFiles(a);
    WriteSystemFiles(b);
    MakeSettings({a, b});

    LogCapture log;
    EnlightenRuntimeManager manager;
    manager.SetProcessorCount(4);
    manager.SyncSceneGIData(gitest::kFolder);
    // The streamed message is evaluated only when the expectation fails, and then there is a first
    // entry to print.
    EXPECT_TRUE(log.Entries().empty()) << log.Entries()[0].message;

    ASSERT_EQ(manager.GetCurrentSystems().size(), 2u);
    EXPECT_EQ(manager.GetWorkerThreadCount(), 1);
    ASSERT_EQ(manager.GetAtlases().size(), 1u);
    SystemAtlasTextures& record = *manager.GetAtlases().begin()->second;
    // A system accounts for two uses of its atlas, so two systems make 4. The unload test below is
    // left with 2 for one system.
    EXPECT_EQ(record.useCount.load(), 4);
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(TextureOf(record.textures[i]), nullptr) << i;
    EXPECT_EQ(TextureOf(record.textures[0])->GetName(), std::string("Zazav GI SystemTex RGBM"));
    EXPECT_EQ(TextureOf(record.textures[2])->GetName(), std::string("Zazav GI SystemTex Directionality"));
    EXPECT_EQ(TextureOf(record.textures[0])->GetDataWidth(), 16);
    EXPECT_EQ(TextureOf(record.textures[0])->GetHideFlags(), 61u);
    EXPECT_EQ(TextureOf(record.textures[0])->GetLightmapFormat(), 2);

    // Both systems' directionality sources landed in their rectangles.
    const uint8_t* direction = TextureOf(record.textures[2])->GetTextureData()->GetData();
    EXPECT_EQ(direction[0], 0x10);
    EXPECT_EQ(direction[4 * 4], 0x10);  // b's first texel at x = 4
    EXPECT_EQ(direction[8 * 4], 0x00);  // right of both
    EXPECT_EQ(direction[4 * 16 * 4], 0x00); // below both

    // One triple per atlas went to the lightmap settings.
    EXPECT_EQ(manager.GetRealtimeLightmaps(),
              (std::vector<int32_t>{record.textures[0], record.textures[1], record.textures[2]}));
    // The settings must hold the same list of ids as the manager, because the two are separate
    // copies to keep in step.
    EXPECT_EQ(GetLightmapSettings().PeekSharedData().realtimeLightmaps, manager.GetRealtimeLightmaps());
    // New systems wait for their material capture.
    EXPECT_EQ(manager.GetPendingMaterials().size(), 4u); // added, then all again with realtime on

    // The same mapping again: nothing added or removed, no update request.
    const uint64_t requests = manager.GetUpdateManager()->GetUpdateRequestCount();
    manager.SyncSceneGIData(gitest::kFolder);
    EXPECT_EQ(manager.GetUpdateManager()->GetUpdateRequestCount(), requests);
    EXPECT_EQ(manager.GetCurrentSystems().size(), 2u);
}

TEST_F(GIRuntimeManager, UnloadRemovesWhatTheMappingLostAndFreesTheAtlasAfterItsLastSystem)
{
    const SystemSpec a = System(0x10, 0, 0, 0);
    const SystemSpec b = System(0x20, 0, 4, 0);
    const SystemSpec c = System(0x30, 1, 0, 0);
    WriteSystemFiles(a);
    WriteSystemFiles(b);
    WriteSystemFiles(c);
    LightmapSettings* settings = MakeSettings({a, b, c});
    EnlightenRuntimeManager manager;
    manager.SyncSceneGIData(gitest::kFolder);
    ASSERT_EQ(manager.GetAtlases().size(), 2u);
    // The id is kept apart from the atlas record, because the record will be gone by the time the
    // texture is looked up again.
    int32_t sharedTexture = 0;
    for (auto& entry : manager.GetAtlases())
        if (entry.first == Id(0xA0))
            sharedTexture = entry.second->textures[0];

    // The scene of b and c goes: files gone too, so nothing may be read again.
    DeleteFiles();
    // A reference to the settings' own list, so the edits here and further down change the mapping
    // that the manager reads.
    auto& systems = settings->GetSceneMapping().GetSystems();
    systems.erase(systems.begin() + 1, systems.end());
    // The atlas list is cut along with the systems: only the entry that a uses is left.
    settings->GetSceneMapping().GetSystemAtlases().resize(1);
    LogCapture log;
    manager.SyncSceneGIData("");
    // With the files deleted, an attempt to load a again would have been logged.
    EXPECT_TRUE(log.Entries().empty());
    ASSERT_EQ(manager.GetCurrentSystems().size(), 1u);
    EXPECT_EQ(manager.GetCurrentSystems()[0].key, a.radiosity);
    EXPECT_EQ(manager.GetRadiosityData().size(), 1u);
    // Removing b and c must not strip anything from the data that a still uses.
    EXPECT_TRUE(manager.GetRadiosityData().begin()->second.IsComplete());

    // The kit let go of b and c: the second atlas goes at the next frame,
    // the shared one stays for a.
    manager.FlushUpdateManager();
    Frame(manager);
    ASSERT_EQ(manager.GetAtlases().size(), 1u);
    EXPECT_EQ(manager.GetAtlases().begin()->second->useCount.load(), 2);
    EXPECT_NE(TextureOf(sharedTexture), nullptr);

    systems.clear();
    settings->GetSceneMapping().GetSystemAtlases().clear();
    // With the last system gone, the atlas, its texture and the loaded data must all follow.
    manager.SyncSceneGIData("");
    manager.FlushUpdateManager();
    Frame(manager);
    EXPECT_TRUE(manager.GetAtlases().empty());
    EXPECT_EQ(TextureOf(sharedTexture), nullptr);
    EXPECT_TRUE(manager.GetRadiosityData().empty());
}

TEST_F(GIRuntimeManager, MissingFilesAndRefusedSystemsAreReported)
{
    const SystemSpec noRgb = System(0x10);
    const SystemSpec noSize = System(0x20, 1);
    // The files are written with a width of 0 while the mapping keeps the normal width, so the
    // fault shows only once the kit reads the core.
    SystemSpec zero = noSize;
    zero.width = 0;
    WriteSystemFiles(noRgb, "rgb");
    WriteSystemFiles(zero);
    MakeSettings({noRgb, noSize});

    LogCapture log;
    EnlightenRuntimeManager manager;
    manager.SyncSceneGIData(gitest::kFolder);
    std::string hex = Hash128ToHexString(noRgb.radiosity);
    EXPECT_EQ(log.Count("Failed loading Enlighten system data for hash: 0x" + hex), 1u);
    EXPECT_EQ(log.Count("Error adding Enlighten system data: " + hex + ". RadiosityData is missing."), 1u);
    // Without rgb the core was dropped with the rest; the material data stays.
    ASSERT_EQ(manager.GetRadiosityData().count(noRgb.radiosity), 1u);
    const RadiosityData& left = manager.GetRadiosityData().at(noRgb.radiosity);
    EXPECT_EQ(left.systemCore, nullptr);
    EXPECT_EQ(left.inputWorkspace, nullptr);
    EXPECT_EQ(left.visibilityData, nullptr);
    // Material data does not depend on the rgb file, so it stays loaded after the failed set is
    // dropped.
    EXPECT_NE(left.materialData, nullptr);

    // A core without an output size: the kit refuses its solution space.
    hex = Hash128ToHexString(noSize.radiosity);
    // Tried again by the second synchronisation of the same call.
    EXPECT_GE(log.Count("Error adding Enlighten system " + hex + ": Failed to allocate system solution space."), 1u);
    EXPECT_TRUE(manager.GetCurrentSystems().empty());
    // Not left in the kit, and its atlas goes with the next frame.
    EXPECT_FALSE(manager.GetUpdateManager()->KnowsSystem(ToGeoGuid(noSize.input)));
    // The same order as when unloading: the kit lets go first, then the next frame frees the
    // atlas.
    manager.FlushUpdateManager();
    Frame(manager);
    EXPECT_TRUE(manager.GetAtlases().empty());
    EXPECT_EQ(manager.GetUpdateManager()->GetWorker().SystemCount(), 0);
}

TEST_F(GIRuntimeManager, UpdateDoesNothingWithRealtimeLightmapsOff)
{
    const SystemSpec a = System(0x10);
    WriteSystemFiles(a);
    LightmapSettings* settings = MakeSettings({a});
    EnlightenRuntimeManager manager;
    manager.SyncSceneGIData(gitest::kFolder);
    manager.FlushUpdateManager();
    // Synchronising may already have uploaded textures, so later counts are compared with this
    // number instead of zero.
    const size_t uploads = device.uploads.size();

    settings->GetGISettings().m_EnableRealtimeLightmaps = false;
    manager.Update();
    manager.Update();
    // Two counters are checked, the manager's and the kit's, so an update that starts but goes no
    // further would be noticed too.
    EXPECT_EQ(manager.GetKitUpdateCount(), 0u);
    EXPECT_EQ(manager.GetUpdateManager()->GetUpdateCount(), 0u);
    EXPECT_EQ(device.uploads.size(), uploads);
    EXPECT_EQ(manager.GetTextureStamp(), 0);

    settings->GetGISettings().m_EnableRealtimeLightmaps = true;
    Frame(manager);
    // The two frames skipped above are not made up for: one frame gives one update.
    EXPECT_EQ(manager.GetKitUpdateCount(), 1u);
}

TEST_F(GIRuntimeManager, SolvedOutputIsUploadedOnceAndQuietFramesChangeNoStamp)
{
    // The offset of (4, 4) leaves texels outside the system's rectangle, which the last checks use
    // to see that nothing spills over.
    const SystemSpec a = System(0x10, 0, 4, 4);
    WriteSystemFiles(a);
    MakeSettings({a});
    EnlightenRuntimeManager manager;
    manager.SyncSceneGIData(gitest::kFolder);

    // The first frame solves (black: no environment yet) and uploads.
    Frame(manager);
    Frame(manager);
    // The exact number is left open, since a first solve may take more than one step; what counts
    // is that it stands still afterwards.
    const int32_t stamp = manager.GetTextureStamp();
    EXPECT_GE(stamp, 1);
    const size_t uploads = device.uploads.size();
    Frame(manager);
    Frame(manager);
    EXPECT_EQ(manager.GetTextureStamp(), stamp);
    EXPECT_EQ(manager.GetAlbedoStamp(), 0);
    EXPECT_EQ(device.uploads.size(), uploads);

    // A constant environment reaches the texels as RGBM: 0.5 grey is
    // (250, 250, 250, 26) with range 5, inside the system's rectangle only.
    std::vector<float> cube(size_t(8 * 8 * 6 * 4), 0.5f);
    // The cube goes directly to the update manager under the manager's environment id, without
    // passing through the ambient settings.
    manager.GetUpdateManager()->UpdateEnvironment(manager.GetEnvironmentId(), 8, cube.data());
    Frame(manager);
    Frame(manager);
    EXPECT_GT(manager.GetTextureStamp(), stamp);
    const SystemAtlasTextures& record = *manager.GetAtlases().begin()->second;
    const uint8_t* texels = TextureOf(record.textures[0])->GetTextureData()->GetData();
    // Texel (5, 5) lies inside the rectangle that starts at (4, 4); its first byte is (5 * 16 + 5)
    // * 4 = 340.
    const uint8_t* inside = texels + (5 * 16 + 5) * 4;
    EXPECT_EQ(inside[0], 250);
    EXPECT_EQ(inside[2], 250);
    EXPECT_EQ(inside[3], 26);
    // Decoding multiplies colour, alpha and range: 250 / 255 * 26 / 255 * 5 is about 0.4998.
    EXPECT_NEAR(inside[0] / 255.0f * inside[3] / 255.0f * 5.0f, 0.5f, 0.005f);
    EXPECT_EQ(texels[3], 0); // (0, 0) lies outside
    EXPECT_TRUE(manager.AllSystemsReady());
}

TEST_F(GIRuntimeManager, ACPUUsageChangeRebuildsTheManagerWithoutReadingAgain)
{
    const SystemSpec a = System(0x10);
    WriteSystemFiles(a);
    WriteProbeSetFiles(Id(0x70), Id(0x71), 2);
    LightmapSettings* settings = MakeSettings({a}, 16, {Id(0x70)});
    LightProbes* probes = NewTestObject<LightProbes>();
    // Three probes, of which the set covers two from offset 1. Probe 0 belongs to no set and
    // serves as the control at the end.
    probes->GetData().m_Positions.resize_initialized(3);
    ProbeSetIndex set;
    set.m_Hash = Id(0x70);
    set.m_Offset = 1;
    set.m_Size = 2;
    probes->GetData().m_ProbeSets.push_back(set);
    // The settings must name the probes before the synchronisation, which sizes the output array
    // from them.
    settings->SetLightProbesID(probes->GetInstanceID());

    EnlightenRuntimeManager manager;
    manager.SetProcessorCount(4);
    manager.SyncSceneGIData(gitest::kFolder);
    ASSERT_EQ(manager.GetCurrentProbeSets().size(), 1u);
    EXPECT_EQ(manager.GetProbeOutputs().size(), 3u);
    // The addresses are compared: the probes read the manager's own array and hold no copy.
    EXPECT_EQ(probes->GetRealtimeCoefficients(), &manager.GetProbeOutputs());
    EXPECT_EQ(manager.GetUpdateManager()->GetThreadGroup()->GetNumThreads(), 1);

    // From here on the rebuild can work only from memory; reading a file again would fail and
    // leave a log entry.
    DeleteFiles();
    // Throws away the set-up line of the first manager, so that the count below covers the rebuild
    // alone.
    TakeConsole();
    LogCapture log;
    // 50 % of 4 processors: two threads from the next frame on.
    settings->SetRuntimeCPUUsage(50);
    Frame(manager);
    EXPECT_EQ(manager.GetWorkerThreadCount(), 2);
    EXPECT_EQ(manager.GetUpdateManager()->GetThreadGroup()->GetNumThreads(), 2);
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(manager.GetCurrentSystems().size(), 1u);
    EXPECT_EQ(manager.GetCurrentProbeSets().size(), 1u);
    // The systems and probe sets are added to the new update manager through its queue, so its
    // worker is complete only after the flush.
    manager.FlushUpdateManager();
    EXPECT_EQ(manager.GetUpdateManager()->GetWorker().SystemCount(), 1);
    EXPECT_EQ(manager.GetUpdateManager()->GetWorker().ProbeSetCount(), 1);
    int announced = 0;
    for (const std::string& line : TakeConsole())
        announced += line == "Setting up 2 worker threads for Enlighten.\n";
    // Exactly one announcement means that the threads were set up once and not again in a later
    // frame.
    EXPECT_EQ(announced, 1);

    // A constant environment lights the set's probes (1 and 2), not probe 0.
    std::vector<float> cube(size_t(8 * 8 * 6 * 4), 1.0f);
    manager.GetUpdateManager()->UpdateEnvironment(manager.GetEnvironmentId(), 8, cube.data());
    Frame(manager);
    Frame(manager);
    EXPECT_EQ(manager.GetProbeOutputs()[0].GetCoefficient(0, 0), 0.0f);
    // Radiance 1 over the whole sphere, times the constant basis function 0.2820948, gives 4 * pi
    // * 0.2820948 = 3.5449077. The next coefficient is zero, because a constant environment has no
    // direction.
    EXPECT_NEAR(manager.GetProbeOutputs()[1].GetCoefficient(2, 0), 3.5449077f, 1e-5f);
    EXPECT_NEAR(manager.GetProbeOutputs()[2].GetCoefficient(0, 0), 3.5449077f, 1e-5f);
    EXPECT_EQ(manager.GetProbeOutputs()[2].GetCoefficient(0, 1), 0.0f);
}

TEST_F(GIRuntimeManager, ModuleStartUpFillsTheSlotAndHook)
{
    InitializeEnlightenModule();
    ASSERT_NE(GetEnlightenRuntimeManager(), nullptr);
    // The cast to the interface is needed for a fair comparison, as the base part of an object may
    // have another address than the object itself.
    EXPECT_EQ(static_cast<IEnlighten*>(GetEnlightenRuntimeManager()), GetIEnlighten());
    EXPECT_NE(PlayerLoopHooks[kEnlightenFrameHookSlot], nullptr);
    const SystemSpec a = System(0x10);
    MakeSettings({a});
    EXPECT_TRUE(GetIEnlighten()->UpdateRendererMaterials(1000));
    EXPECT_FALSE(GetIEnlighten()->UpdateRendererMaterials(77));
    // A null renderer is refused with false.
    EXPECT_FALSE(GetIEnlighten()->SetEmissive(nullptr, ColorRGBAf{1, 1, 1, 1}));
    // The manager pointer, the interface slot and the frame hook are all global, so the clean-up
    // must reset each of them or later tests would find a destroyed manager.
    CleanupEnlightenModule();
    EXPECT_EQ(GetEnlightenRuntimeManager(), nullptr);
    EXPECT_EQ(GetIEnlighten(), nullptr);
    EXPECT_EQ(PlayerLoopHooks[kEnlightenFrameHookSlot], nullptr);
}
