// The player's stages on data folders from the sample writer: the failure
// lines and results of each stage, a full boot of the sample folder through
// frames and shutdown, and a shutdown that leaves nothing behind (checked by
// LeakSanitizer in sanitizer builds). The stages run once per process, so
// every case runs in a child; the parent reads its output and exit status.

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <unistd.h>
#include <optional>
#include <string>

#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/Lighting/LightPropertyBinding.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Navigation/OffMeshLink.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Player/PrimitiveCreation.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/AssetBundles/BackgroundWorkers.h"
#include "Runtime/Threads/JobQueue.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Objects/GlobalCallbacks.h"
#include "Runtime/Objects/ModuleCallbackRegistry.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Player/PlayerPause.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/Scenes/LoadSceneOperation.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/VR/VRModule.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/Startup/PlayerStartup.h"
#include "Runtime/Player/PlayerFrameHooks.h"
#include "Runtime/Scripting/ManagedValueTypes.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "engine-api/EngineApi.h"
#include "platform/scriptruntime/ScriptRuntime.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Scenes/PreloadManager.h"
#include "Runtime/Scenes/PreloadServices.h"
#include "Runtime/Textures/AsyncUploadManager.h"
#include "Runtime/Scenes/SceneManager.h"
#include "Runtime/Scenes/ZazavScene.h"
#include "Runtime/Threads/ThreadUtility.h"
#include "Runtime/Transform/Transform.h"
#include "tests/support/player/ChildProcess.h"
#include "tests/support/scratch/ScratchFolder.h"
#include "tools/sample-data/SampleData.h"
#include "tools/sample-data/SampleHumanoid.h"
#include "tools/sample-data/SamplePhysics2D.h"
#include "tools/sample-data/SampleTerrain.h"
#include "tools/sample-data/SampleNavMesh.h"
#include "tools/sample-data/SampleCanvas.h"
#include "tools/sample-data/SampleEventSystem.h"
#include "tools/sample-data/SampleUICheck.h"
#include "tools/sample-data/SampleText.h"
#include "tools/sample-data/SampleNetwork.h"

namespace
{
// Searches by the root class, so objects of every class count. The boot test expects 0 after
// PlayerCleanup.
int CountLiveObjects()
{
    dynamic_array<int32_t> ids(kMemTempAlloc);
    Object::FindAllDerivedInstanceIDs(TypeOf<Object>(), ids, false);
    return int(ids.size());
}

// The classes registered as final; every other class may be derived from.
const char* const kFinalClasses[] = {
    "Animation", "AreaEffector2D", "BillboardAsset", "BillboardRenderer", "BoxCollider", "BoxCollider2D",
    "BuoyancyEffector2D", "Camera", "Canvas", "CanvasGroup", "CanvasRenderer", "CapsuleCollider", "CapsuleCollider2D",
    "CharacterController", "CharacterJoint", "CircleCollider2D", "Cloth", "ConfigurableJoint", "ConstantForce2D",
    "DistanceJoint2D", "EdgeCollider2D", "FixedJoint", "FixedJoint2D", "FrictionJoint2D", "HingeJoint", "HingeJoint2D",
    "Light", "LightProbeProxyVolume", "MeshCollider", "MeshRenderer", "MonoBehaviour", "ParticleSystem",
    "ParticleSystemRenderer", "PlatformEffector2D", "PointEffector2D", "PolygonCollider2D", "RectTransform",
    "ReflectionProbe", "RelativeJoint2D", "Rigidbody", "Rigidbody2D", "SliderJoint2D", "SphereCollider", "SpringJoint",
    "SpringJoint2D", "SpriteRenderer", "SurfaceEffector2D", "TagManager", "TargetJoint2D", "Tree", "WheelCollider",
    "WheelJoint2D"};

// Compares the text, not the pointers, since equal names may be stored at different addresses. The
// list is an upper bound: a final class has to be on it, but a listed name need not be registered
// as final.
bool IsListedFinal(const char* name)
{
    for (const char* f : kFinalClasses)
        if (std::string(f) == name)
            return true;
    return false;
}

// Written by callbacks that capture nothing and so need variables at file scope. The changes
// happen inside a child process, so they do not carry over into another case.
int g_PauseCalls = 0;
bool g_LastPaused = false;
int g_AfterLoadCalls = 0;
bool g_QuitFlagsAtQuit = false;
// Does nothing; the test recognises the slot by this function's address.
void FakeModuleSlot() {}

class PlayerStartupTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // emplace destroys a folder that is still held before making the new one, so the fixture
        // owns at most one at a time.
        m_Scratch.emplace("zz_startup");
        dir = m_Scratch->Path();
    }
    void TearDown() override { m_Scratch.reset(); }
    void WriteSample(const SampleDataOptions& options = SampleDataOptions())
    {
        // The sample is written in a process of its own, so what the writer sets up in memory is
        // gone before the engine starts in the next child. A failed assertion here ends just this
        // helper; the calling test goes on.
        ChildResult r = WriteSampleInChild(dir, options);
        ASSERT_EQ(r.status, 0) << r.output;
    }
    // The shell's failure path: the stages up to the failing one, then the
    // shutdown, and status 1.
    ChildResult BootUntilFailure()
    {
        // A local copy lets the lambda capture the path by value instead of reaching into the
        // fixture.
        std::string folder = dir;
        return RunInChild([folder] {
            PlayerPreInitialize();
            // The && chain stops at the first stage that fails, so later stages never run on a
            // half-started engine. Both clean-up calls follow either way and must cope with
            // whatever was reached.
            bool ok = PlayerInitEngineNoGraphics(folder.c_str(), folder.c_str()) && PlayerInitEngineGraphics() &&
                      LoadFirstScene();
            PlayerCleanup();
            PlayerPostCleanup();
            return ok ? 0 : 1;
        });
    }
    std::optional<ScratchFolder> m_Scratch;
    std::string dir;
};
} // namespace

TEST_F(PlayerStartupTest, FailingStagesPrintTheirLineAndExitWithOne)
{
    struct Case
    {
        const char* what;
        bool writeSample;
        SampleDataOptions options;
        const char* line;
    };
    // Each of these samples leaves out one thing, so that one particular stage meets the gap: the
    // build settings are needed by the first stage, the assets file by the graphics stage.
    SampleDataOptions noBuild;
    noBuild.buildSettings = false;
    SampleDataOptions noAssets;
    noAssets.globalManagerAssets = false;
    // The expected texts are compared byte for byte, including the "\r\n" inside the build
    // settings message and the plain "\n" that ends it.
    const Case cases[] = {
        {"no globalgamemanagers", false, {}, "No GlobalGameManagers file was found, quitting player!\n"},
        {"no build settings", true, noBuild,
         "PlayerInitEngineNoGraphics settings: Failed to load BuildSettings (internal index #10).\r\nMost likely "
         "data file is corrupted, or built with mismatching\r\neditor and platform support versions.\n"},
        {"no globalgamemanagers.assets", true, noAssets,
         "PlayerInitEngineGraphics: PreloadData is missing. It should always be there.\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new scratch folder for each case, so no files of the previous sample are left to
        // satisfy a stage that should fail. googletest's own SetUp and TearDown calls enclose the
        // whole loop.
        TearDown();
        SetUp();
        if (c.writeSample)
            WriteSample(c.options);
        ChildResult r = BootUntilFailure();
        EXPECT_EQ(r.status, 1) << r.output;
        // The line may stand anywhere in the output, since earlier stages can print as well.
        EXPECT_NE(r.output.find(c.line), std::string::npos) << r.output;
    }
}

// The narrowest failure: with an empty folder the first stage must give up before a slot is
// filled, and shutdown must still work from that state. The output is compared as a whole, so a
// single extra line from start-up, shutdown or the leak check fails the test.
TEST_F(PlayerStartupTest, MissingManagersFileFailsBeforeAnyManagerLoads)
{
    std::string folder = dir;
    ChildResult r = RunInChild([folder] {
        PlayerPreInitialize();
        // The failure is the expected result here, so the child carries on to look at the slots
        // and ends with status 0.
        CHILD_CHECK(!PlayerInitEngineNoGraphics(folder.c_str(), folder.c_str()));
        for (int slot = 0; slot < kManagerCount; ++slot)
            CHILD_CHECK(GetManagerIfExists(slot) == nullptr);
        PlayerCleanup();
        PlayerPostCleanup();
        return ChildLeakCheck();
    });
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, "No GlobalGameManagers file was found, quitting player!\n");
}

// Follows one healthy run through its stages in order: managers, graphics, first scene, fifty
// frames, shutdown. The child checks the state after each stage, because it is gone once the
// process ends; the parent can look only at the exit status and the printed text.
TEST_F(PlayerStartupTest, SampleFolderBootsRunsFramesAndShutsDownClean)
{
    WriteSample();
    std::string folder = dir;
    ChildResult r = RunInChild([folder] {
        PlayerPreInitialize();
        CHILD_CHECK(IsEngineInitialized());
        CHILD_CHECK(PlayerInitEngineNoGraphics(folder.c_str(), folder.c_str()));
        // The six first managers that exist in this build.
        CHILD_CHECK(GetManagerIfExists(kManagerPlayerSettings) != nullptr);
        CHILD_CHECK(GetManagerIfExists(kManagerBuildSettings) != nullptr);
        CHILD_CHECK(GetBuildSettings().GetSceneCount() == 1);
        CHILD_CHECK(GetBuildSettings().GetLevelFileName(0) == CoreString("level0"));
        CHILD_CHECK(GetBuildSettings().GetVersion() == CoreString("5.5.1p4"));
        // The tag manager comes with the second group of managers: its slot is still empty after
        // the first stage and filled after the graphics stage.
        CHILD_CHECK(GetManagerIfExists(kManagerTagManager) == nullptr);
        CHILD_CHECK(PlayerInitEngineGraphics());
        CHILD_CHECK(IsEngineGraphicsInitialized());
        CHILD_CHECK(GetManagerIfExists(kManagerTagManager) != nullptr);
        CHILD_CHECK(GetTimeManagerPtr() != nullptr);

        CHILD_CHECK(LoadFirstScene());
        dynamic_array<int32_t> ids(kMemTempAlloc);
        CollectSceneGameObjects(ids);
        // Each part of the sample contributes its own count, so an object added to one part
        // without raising that part's constant fails here.
        CHILD_CHECK(int(ids.size()) ==
                    kSampleSceneObjectCount + kSampleHumanoidGameObjectCount + kSamplePhysics2DGameObjectCount + kSampleCanvasGameObjectCount +
                        kSampleNavigationGameObjectCount + kSampleTerrainGameObjectCount + kSampleTextGameObjectCount +
                        kSampleNetworkGameObjectCount + kSampleUICheckGameObjectCount + kSampleEventSystemGameObjectCount);
        int roots = 0;
        for (int32_t id : ids)
        {
            GameObject* go = static_cast<GameObject*>(instance_id_map_detail::FindLive(id));
            // Every id must lead to a live object with a transform, and the transform must lead
            // back to the same object; the steps below follow both pointers.
            CHILD_CHECK(go != nullptr && go->GetTransform() != nullptr);
            Transform* t = go->GetTransform();
            CHILD_CHECK(&t->GetGameObject() == go);
            // A transform without a parent is a root. The sample has a single one, named first in
            // kSampleSceneObjectNames, and its child count is the ten objects listed below plus
            // those each further part hangs directly under it.
            if (t->GetParent() == nullptr)
            {
                ++roots;
                CHILD_CHECK(std::string(go->GetName()) == kSampleSceneObjectNames[0]);
                // Ground, Player, the crate, the animated cube, the
                // particle emitter, the older emitter, the Animator's cube,
                // the humanoid, the canvases "Hud" and "Board", the 2D
                // sample's, navigation, terrain and text objects.
                CHILD_CHECK(t->GetChildCount() == 10 + kSamplePhysics2DGameObjectCount + kSampleNavigationGameObjectCount +
                                            kSampleTerrainGameObjectCount + kSampleTextGameObjectCount +
                                            kSampleNetworkGameObjectCount + 1 /* UICheck */ + kSampleEventSystemGameObjectCount);
            }
            else
            {
                // Parent links are stored in both directions. The child names its parent, so the
                // parent must also list the child; a load that restored one side only would be
                // caught here.
                bool listed = false;
                for (int i = 0; i < t->GetParent()->GetChildCount(); ++i)
                    listed |= t->GetParent()->GetChild(i) == t;
                CHILD_CHECK(listed);
            }
        }
        CHILD_CHECK(roots == 1);
        // The scene keeps its own count of roots, which has to agree with the one found by walking
        // the objects.
        ZazavScene* scene = GetRuntimeSceneManager()->GetActiveScene();
        CHILD_CHECK(scene != nullptr && scene->GetRootCount() == 1);
        // level0's navigation data is in the mesh; of its four walkers all
        // are registered and all but "Stray" are crowd members.
        NavMeshManager* navigation = GetNavMeshManagerPtr();
        CHILD_CHECK(navigation != nullptr && navigation->GetSurfaceCount() == 1);
        // The project's areas came with the global managers.
        NavMeshProjectSettings* areas = GetNavMeshProjectSettings();
        CHILD_CHECK(areas != nullptr && areas->m_Areas[0].name == "Walkable" && areas->GetAreaCost(2) == 2.0f);
        // A handle of 0 or more marks a crowd member. Of the four agents "Stray" gets none, which
        // leaves 3.
        int members = 0;
        for (NavMeshAgent* agent : navigation->GetAgents())
            members += agent->GetCrowdHandle() >= 0 ? 1 : 0;
        CHILD_CHECK(navigation->GetAgents().size() == size_t(kSampleNavigationAgentCount) && members == 3);
        // "Pillar" and "NavLink" are registered; the link joined the mesh as it loaded.
        CHILD_CHECK(navigation->GetObstacles().size() == 1 && navigation->GetOffMeshLinks().size() == 1);
        // A connection reference other than 0 shows that the link is part of the mesh and not
        // merely registered.
        CHILD_CHECK(navigation->GetOffMeshLinks()[0]->GetConnectionRef() != 0);

        // The difference is compared because loading may already have moved the frame count; fifty
        // steps must add exactly fifty.
        int before = GetTimeManager().GetFrameCount();
        for (int i = 0; i < 50; ++i)
            PlayerFrameStep();
        CHILD_CHECK(GetTimeManager().GetFrameCount() == before + 50);

        PlayerCleanup();
        // Shutdown leaves the player in pause state 2, the same value the application's own pause
        // sets.
        CHILD_CHECK(GetPlayerPauseState() == 2);
        // Objects and manager slots must be gone after PlayerCleanup already, while the engine
        // itself counts as initialised until PlayerPostCleanup.
        CHILD_CHECK(CountLiveObjects() == 0);
        for (int slot = 0; slot < kManagerCount; ++slot)
            CHILD_CHECK(GetManagerIfExists(slot) == nullptr);
        PlayerPostCleanup();
        CHILD_CHECK(!IsEngineInitialized());
        PlayerPostCleanup(); // a second call does nothing
        return ChildLeakCheck();
    });
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("Initialize engine version: 5.5.1p4 (f10174ef3e2d)\n"), std::string::npos) << r.output;
    // "rror" matches "Error" as well as "error", so a message with either spelling fails the run.
    EXPECT_EQ(r.output.find("rror"), std::string::npos) << r.output;
    const std::string stray = "Failed to create agent because it is not close enough to the NavMesh";
    const size_t at = r.output.find(stray);
    EXPECT_NE(at, std::string::npos) << r.output;
    // Searching again from just behind the first hit proves that the message came exactly once,
    // for the one agent placed off the mesh. If the first search found nothing, at + 1 wraps round
    // to 0 and this search covers the whole output.
    EXPECT_EQ(r.output.find(stray, at + 1), std::string::npos) << r.output;
    // This other message would mean that an agent was created before the navigation mesh was
    // there.
    EXPECT_EQ(r.output.find("Failed to create agent because there is no valid NavMesh"), std::string::npos);
}

// What start-up wires and shutdown takes back: the module start-up, the
// engine's final classes, the conversion table, the built-in resources with
// their persistence hooks, the field renames, pause and focus, the
// asynchronous first scene with its after-load clean-up, the quit flags, and
// a shutdown that clears the player's loop hooks but not a module's.
TEST_F(PlayerStartupTest, StartUpWiresWhatShutdownTakesBack)
{
    WriteSample();
    std::string folder = dir;
    ChildResult r = RunInChild([folder] {
        PlayerPreInitialize();
        // The conversion table exists from pre-initialisation until PlayerPostCleanup, which is
        // checked again at the end. It therefore outlives the managers and objects that
        // PlayerCleanup removes.
        CHILD_CHECK(ConversionTableExists());
        CHILD_CHECK(PlayerInitEngineNoGraphics(folder.c_str(), folder.c_str()));
        CHILD_CHECK(ModuleCallbackRegistry::Get().done);
        CHILD_CHECK(PlayerLoopHooks[4] != nullptr); // the VR module's frame step
        CHILD_CHECK(PlayerLoopHooks[0] != nullptr);
        CHILD_CHECK(GetFieldRenameTable().Count() > 0);
        CHILD_CHECK(GetConversionCount() > 0);
        // Walks all type records by index. A final class that is not listed prints its name and
        // ends the child with 20, so the parent's failure message shows which class it was.
        int finals = 0;
        for (uint32_t i = 0; i < TypeRegistry::GetTypeCount(); ++i)
        {
            const TypeRecord* type = GetTypeRecordByTypeIndex(i);
            // An index may have no record, so null is skipped before the flag is read.
            if (type == nullptr || !type->finalClass)
                continue;
            ++finals;
            if (!IsListedFinal(type->className))
            {
                std::printf("final but not listed: %s\n", type->className);
                return 20;
            }
        }
        CHILD_CHECK(finals >= 1); // TagManager
        // The opposite check: these classes must be registered, and deriving from them must stay
        // allowed.
        for (const char* name : {"PlayerSettings", "InputManager", "TimeManager", "BuildSettings", "ResourceManager",
                                 "RuntimeInitializeOnLoadManager"})
            CHILD_CHECK(TypeRegistry::FindTypeByName(name) != nullptr && !TypeRegistry::FindTypeByName(name)->finalClass);

        // Loads hold streamed textures back until their uploads finished,
        // and each load step and frame runs the queue with the quality
        // level's slice and ring size.
        PreloadServices& preload = GetPreloadServices();
        CHILD_CHECK(preload.pendingUpload == &PendingUpload && preload.isUploadFinished == &IsUploadFinished);
        CHILD_CHECK(preload.applyUploadSettings != nullptr);
        // Starting from -1 makes a getter that writes nothing show up as a mismatch with the
        // quality level's values.
        int slice = -1, ring = -1;
        CHILD_CHECK(GetPlayerFrameServices().getAsyncUploadSettings != nullptr);
        GetPlayerFrameServices().getAsyncUploadSettings(&slice, &ring);
        const QualitySetting& quality = GetQualitySettings().GetCurrent();
        CHILD_CHECK(slice == quality.asyncUploadTimeSlice && ring == quality.asyncUploadBufferSize);
        // The video textures' frame update and pause, until an audio module
        // forwards them.
        CHILD_CHECK(PlayerLoopHooks[77] != nullptr && GetPlayerPauseServices().audioSetPaused != nullptr);

        // The built-in resources belong to the graphics stage, so they must not be ready yet; the
        // same question is asked again right after it.
        CHILD_CHECK(!GetBuiltinResourceManager().AreResourcesReady());
        CHILD_CHECK(PlayerInitEngineGraphics());
        CHILD_CHECK(IsVRModuleInitialized());
        BuiltinResourceManager& builtin = GetBuiltinResourceManager();
        CHILD_CHECK(builtin.AreResourcesReady());
        CHILD_CHECK(builtin.GetEntries().size() > 50);
        // The persistence hooks gave every entry an id in the built-in file.
        for (const BuiltinResource& e : builtin.GetEntries())
            CHILD_CHECK(e.instanceID != 0);

        // Pause: the application's pause is not overridden by the VR state.
        GetGlobalCallbacks().playerPaused.Register([](bool paused) {
            // Counting the calls and keeping the last value tells a repeated notification from a
            // missing one, which the pause state alone could not show.
            ++g_PauseCalls;
            g_LastPaused = paused;
        });
        SetPlayerPause(2, true);
        CHILD_CHECK(GetPlayerPauseState() == 2 && g_PauseCalls == 1 && g_LastPaused);
        // State 1 does not replace state 2, and because nothing changed the callback stays silent:
        // the count remains 1.
        SetPlayerPause(1, true);
        CHILD_CHECK(GetPlayerPauseState() == 2 && g_PauseCalls == 1);
        // The second argument decides whether the callback is told. With false the state falls to
        // 0 but the count is still 1.
        SetPlayerPause(0, false);
        CHILD_CHECK(GetPlayerPauseState() == 0 && g_PauseCalls == 1);
        // Pausing again makes the second call, and resuming with notification makes the third,
        // this time with false. That is why 3 calls and an unpaused last value are expected.
        SetPlayerPause(2, true);
        SetPlayerPause(0, true);
        CHILD_CHECK(g_PauseCalls == 3 && !g_LastPaused);
        CHILD_CHECK(IsRunInBackground() == GetPlayerSettingsIfExists()->runInBackground);
        SendApplicationFocus(true);

        // The first scene, asynchronously: the frames finish it.
        GetGlobalCallbacks().afterSceneLoad.Register([] { ++g_AfterLoadCalls; });
        bool started = false;
        // The caller gets a reference to the operation and has to release it, which happens below
        // once the result has been read.
        LoadSceneOperation* op = LoadFirstScene(true, &started);
        CHILD_CHECK(started && op != nullptr);
        // At most 1000 rounds with 5 ms of sleep each, so a load that never finishes fails the
        // check below after some five seconds instead of hanging the child. The frames are needed
        // because the main thread does part of the loading.
        for (int i = 0; i < 1000 && !op->IsDone(); ++i)
        {
            PlayerFrameStep();
            usleep(5000); // the loading thread reads meanwhile
        }
        CHILD_CHECK(op->IsDone() && !op->HasFailed());
        // The outcome has been read, so the reference can go; op must not be used from here on.
        op->Release();
        dynamic_array<int32_t> ids(kMemTempAlloc);
        CollectSceneGameObjects(ids);
        CHILD_CHECK(int(ids.size()) ==
                    kSampleSceneObjectCount + kSampleHumanoidGameObjectCount + kSamplePhysics2DGameObjectCount + kSampleCanvasGameObjectCount +
                        kSampleNavigationGameObjectCount + kSampleTerrainGameObjectCount + kSampleTextGameObjectCount +
                        kSampleNetworkGameObjectCount + kSampleUICheckGameObjectCount + kSampleEventSystemGameObjectCount);
        // One load makes one call, however many frames it took.
        CHILD_CHECK(g_AfterLoadCalls == 1);
        // The bundles' side of scene loads: no bundle scene is known, and a
        // preload list comes back in file order whatever order it came in.
        CoreString scenePath, sceneFile;
        CHILD_CHECK(preload.findSceneInBundles != nullptr && preload.collectPreloadObjects != nullptr);
        CHILD_CHECK(!preload.findSceneInBundles("level0", scenePath, sceneFile));
        dynamic_array<int32_t> forward(kMemTempAlloc), backward(kMemTempAlloc);
        for (size_t i = 0; i < ids.size(); ++i)
        {
            forward.push_back(ids[i]);
            backward.push_back(ids[ids.size() - 1 - i]);
        }
        // Both lists hold the same ids in opposite orders. If they are equal afterwards, the order
        // depends on the objects and not on the input. More than one id is required for that to
        // mean anything, and the unchanged size shows that no id was dropped or added.
        preload.collectPreloadObjects({}, forward);
        preload.collectPreloadObjects({}, backward);
        CHILD_CHECK(ids.size() > 1 && forward.size() == ids.size());
        CHILD_CHECK(std::equal(forward.begin(), forward.end(), backward.begin()));

        // A module's slot outlives the player's own hooks.
        PlayerLoopHooks[60] = &FakeModuleSlot;
        GetGlobalCallbacks().playerQuit.Register([] {
            // The flags are read inside the quit callback because the input manager does not
            // survive the shutdown. The null test keeps a missing manager from crashing the child;
            // it shows as a failed check instead.
            InputManager* input = GetInputManagerIfExists();
            g_QuitFlagsAtQuit = input != nullptr && input->GetShouldQuit() && input->GetShouldQuitRequested();
        });
        PlayerCleanup();
        CHILD_CHECK(g_QuitFlagsAtQuit);
        CHILD_CHECK(PlayerLoopHooks[60] == &FakeModuleSlot);
        CHILD_CHECK(PlayerLoopHooks[0] == nullptr && PlayerLoopHooks[98] == nullptr);
        CHILD_CHECK(PlayerLoopHooks[4] == nullptr); // the VR module's clean-up
        // The references taken before shutdown are still usable, so the test can see that the
        // hooks in them were cleared. A hook left behind would point into a module that has
        // already shut down.
        CHILD_CHECK(preload.pendingUpload == nullptr && preload.applyUploadSettings == nullptr);
        CHILD_CHECK(preload.findSceneInBundles == nullptr && preload.collectPreloadObjects == nullptr);
        CHILD_CHECK(PlayerLoopHooks[77] == nullptr && GetPlayerPauseServices().audioSetPaused == nullptr);
        CHILD_CHECK(builtin.GetEntries().empty());
        CHILD_CHECK(GetFieldRenameTable().Count() == 0);
        // Shutdown leaves this slot alone, so the test has to empty it itself.
        PlayerLoopHooks[60] = nullptr;
        PlayerPostCleanup();
        CHILD_CHECK(!ConversionTableExists());
        return ChildLeakCheck();
    });
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("rror"), std::string::npos) << r.output;
}

// A GPU the shaders cannot use stops graphics start-up with its line.
// What lower modules reach through hooks comes from the modules above once
// the engine starts, and goes with the shutdown: the player settings'
// colour space, the animation module's table of bindings (the light's is
// made as its class initialises) and the meshes, colliders and material of
// a primitive.
TEST_F(PlayerStartupTest, StartUpInstallsTheServicesBehindTheLowerModulesHooks)
{
    // The built-in resources are found as "Data/..." of the application.
    const std::string app = dir;
    // The data folder lies one level below the application folder. The sample is written to the
    // inner folder directly, since WriteSample would put it into dir itself.
    const std::string folder = app + "/Data";
    ChildResult written = WriteSampleInChild(folder);
    ASSERT_EQ(written.status, 0) << written.output;
    ChildResult r = RunInChild([folder, app] {
        PlayerPreInitialize();
        // -1 is the answer while no player settings stand behind the hook: before the first stage
        // here, and again after shutdown below.
        CHILD_CHECK(GetActiveColorSpace() == -1);
        CHILD_CHECK(PlayerInitEngineNoGraphics(folder.c_str(), app.c_str()));
        CHILD_CHECK(GetActiveColorSpace() == 0);
        // The value is changed in the settings and read through the hook at once, which shows that
        // the hook reads the live setting and keeps no copy. It goes back to 0 before graphics
        // start.
        GetPlayerSettings().m_ActiveColorSpace = 1;
        CHILD_CHECK(GetActiveColorSpace() == 1);
        GetPlayerSettings().m_ActiveColorSpace = 0;
        CHILD_CHECK(GetLightPropertyBinding() != nullptr);
        // The look-up by kind must give the very binding the light module made, not an equal
        // second one.
        CHILD_CHECK(FindAnimationBinding(kLightBindingKind) == GetLightPropertyBinding());
        CHILD_CHECK(PlayerInitEngineGraphics());

        // Primitives take their mesh and material from the built-in resources, so they can be made
        // only after the graphics stage.
        GameObject* capsule = CreatePrimitive(kPrimitiveCapsule);
        CHILD_CHECK(capsule != nullptr);
        MeshFilter* filter = capsule->QueryComponent<MeshFilter>();
        CHILD_CHECK(filter != nullptr && filter->GetSharedMesh() != nullptr);
        // Comparing instance ids proves that the filter refers to the built-in capsule itself and
        // not to a copy of its mesh.
        CHILD_CHECK(filter->GetMeshPPtr().GetInstanceID() ==
                    GetBuiltinResourceManager().GetResourceInstanceID(TypeOf<Mesh>(), "New-Capsule.fbx"));
        CapsuleCollider* collider = capsule->QueryComponent<CapsuleCollider>();
        CHILD_CHECK(collider != nullptr && collider->GetHeight() == 2.0f);
        MeshRenderer* renderer = capsule->QueryComponent<MeshRenderer>();
        Material* material = Material::GetDefaultMaterial();
        CHILD_CHECK(renderer != nullptr && material != nullptr && renderer->GetMaterialCount() == 1);
        CHILD_CHECK(renderer->GetMaterial(0) == material->GetInstanceID());
        // A second shape shows that the collider follows the primitive's type: a box here, a
        // capsule above.
        GameObject* cube = CreatePrimitive(kPrimitiveCube);
        CHILD_CHECK(cube != nullptr && cube->QueryComponent<BoxCollider>() != nullptr);

        // The two primitives are not destroyed by the test; they are still alive when shutdown
        // begins.
        PlayerCleanup();
        CHILD_CHECK(GetActiveColorSpace() == -1);
        CHILD_CHECK(FindAnimationBinding(kLightBindingKind) == nullptr);
        CHILD_CHECK(GetAnimationBindingRegistrar() == nullptr);
        PlayerPostCleanup();
        return 0;
    });
    EXPECT_EQ(r.status, 0) << r.output;
}

TEST_F(PlayerStartupTest, UnsupportedGPUFailsGraphicsStartUp)
{
    WriteSample();
    std::string folder = dir;
    ChildResult r = RunInChild([folder] {
        // Set before the engine starts, so that the check is in place when the graphics stage
        // asks. The text it returns becomes the second half of the expected line.
        SetGPUSupportCheck([] { return CoreString("OpenGL ES 3.0 is required. Your GPU (llvmpipe) or OpenGL ES drivers "
                                                  "only supports OpenGL 2.0"); });
        PlayerPreInitialize();
        CHILD_CHECK(PlayerInitEngineNoGraphics(folder.c_str(), folder.c_str()));
        bool ok = PlayerInitEngineGraphics();
        // The first stage succeeded and the second did not, so shutdown has to take down a running
        // engine without graphics.
        PlayerCleanup();
        PlayerPostCleanup();
        SetGPUSupportCheck(nullptr);
        return ok ? 0 : 1;
    });
    EXPECT_EQ(r.status, 1) << r.output;
    // Status 1 alone could have another cause; the printed line ties it to the GPU check.
    EXPECT_NE(r.output.find("PlayerInitEngineGraphics: GPU not supported; OpenGL ES 3.0 is required. Your GPU "
                            "(llvmpipe) or OpenGL ES drivers only supports OpenGL 2.0\n"),
              std::string::npos)
        << r.output;
}

// Queues far more reads than can be expected to finish and shuts down at once. Shutdown has to
// settle every command and remove the read manager, without a frame or a wait from the test.
TEST_F(PlayerStartupTest, ShutdownDoesNotWaitForQueuedReads)
{
    WriteSample();
    std::string folder = dir;
    ChildResult r = RunInChild([folder] {
        PlayerPreInitialize();
        CHILD_CHECK(PlayerInitEngineNoGraphics(folder.c_str(), folder.c_str()));
        CHILD_CHECK(PlayerInitEngineGraphics());
        CHILD_CHECK(GetAsyncReadManager() != nullptr);
        // Reads queued behind each other, never waited for.
        const int kCount = 64;
        // Buffers and commands are static because the reads run while the lambda goes on: the
        // memory must stay valid until each command has settled.
        static char buffers[kCount][512];
        static AsyncReadCommand commands[kCount];
        for (int i = 0; i < kCount; ++i)
        {
            commands[i].path = folder + "/level0";
            commands[i].buffer = buffers[i];
            commands[i].length = sizeof(buffers[i]);
            // The manager works with the address of the command, so path, buffer and length have
            // to be set before this call.
            GetAsyncReadManager()->Request(&commands[i]);
        }
        PlayerCleanup();
        CHILD_CHECK(GetAsyncReadManager() == nullptr);
        // How many reads complete depends on timing, so done and failed are both accepted. A
        // command in any other state would still be waiting for a manager that no longer exists.
        for (int i = 0; i < kCount; ++i)
            CHILD_CHECK(commands[i].GetStatus() == kAsyncReadDone || commands[i].GetStatus() == kAsyncReadFailed);
        PlayerPostCleanup();
        // The static commands outlive the lambda, so their path strings are emptied by hand before
        // the leak check.
        for (int i = 0; i < kCount; ++i)
            commands[i].path = std::string();
        return ChildLeakCheck();
    });
    EXPECT_EQ(r.status, 0) << r.output;
}

// Follows the background workers and the job queue through a run: absent after the first stage,
// present after the graphics stage, gone after shutdown. In between it tries a callback to the
// main thread, a load that fails and a load cut off by the shutdown.
TEST_F(PlayerStartupTest, BundleWorkersRunFromGraphicsStartUpToShutdown)
{
    WriteSample();
    std::string folder = dir;
    ChildResult r = RunInChild([folder] {
        PlayerPreInitialize();
        CHILD_CHECK(PlayerInitEngineNoGraphics(folder.c_str(), folder.c_str()));
        // Registered once, with the core classes.
        CHILD_CHECK(TypeRegistry::FindTypeByName("AssetBundle") != nullptr);
        CHILD_CHECK(TypeRegistry::FindTypeByName("AssetBundleManifest") != nullptr);
        CHILD_CHECK(TypeRegistry::FindTypeByName("PreloadData") != nullptr);
        CHILD_CHECK(!BackgroundWorkers::Get().IsRunning());
        CHILD_CHECK(GetJobQueue() == nullptr);
        CHILD_CHECK(PlayerInitEngineGraphics());
        CHILD_CHECK(BackgroundWorkers::Get().IsRunning());
        CHILD_CHECK(GetJobQueue() != nullptr);
        CHILD_CHECK(LoadFirstScene());

        // One frame runs what the workers left for the main thread.
        static int calls = 0;
        // Queued once, so the first frame must raise the count to 1. The second frame must leave
        // it there, which shows that the callback was taken off the queue when it ran.
        BackgroundWorkers::Get().QueueMainThreadCallback([](void*) { ++calls; }, nullptr);
        PlayerFrameStep();
        CHILD_CHECK(calls == 1);
        PlayerFrameStep();
        CHILD_CHECK(calls == 1);

        // A failed load integrates (and logs) through the frames.
        static const char junk[64] = {7};
        AssetBundleLoadFromMemoryAsyncOperation* failed = LoadAssetBundleFromMemoryAsync(junk, sizeof junk);
        // At most 200 frames, so a load that gets stuck fails the next check instead of looping
        // for ever. The short sleep gives the workers time between frames.
        for (int i = 0; i < 200 && failed->GetStatus() != kPreloadDone; ++i)
        {
            PlayerFrameStep();
            ThreadSleep(0.001);
        }
        // Done means finished, not successful: the bytes are no bundle, so the operation reaches
        // the done state with an error code.
        CHILD_CHECK(failed->GetStatus() == kPreloadDone);
        CHILD_CHECK(failed->GetErrorCode() != 0);
        failed->Release();

        // Loads still on their way at shutdown end done, and nothing leaks.
        AssetBundleLoadFromMemoryAsyncOperation* late = LoadAssetBundleFromMemoryAsync(junk, sizeof junk);
        // No frame runs between the request and the shutdown, so the load cannot finish in the
        // usual way and PlayerCleanup has to bring it to an end.
        PlayerCleanup();
        CHILD_CHECK(!BackgroundWorkers::Get().IsRunning());
        CHILD_CHECK(GetJobQueue() == nullptr);
        CHILD_CHECK(late->IsDone());
        // Just the test's own reference may be left. A higher count would mean that the engine
        // still holds the operation, and the release below would not free it.
        CHILD_CHECK(late->GetRefCount() == 1);
        late->Release();
        PlayerPostCleanup();
        return ChildLeakCheck();
    });
    EXPECT_EQ(r.status, 0) << r.output;
    // Printed by the failing load; the message names the bundle 'Memory' because it came from a
    // buffer and has no file.
    EXPECT_NE(r.output.find("Failed to decompress data for the AssetBundle 'Memory'."), std::string::npos) << r.output;
}

namespace
{
// Stands in for counting the dispatch itself: one read of the position means one run.
int g_MouseReads = 0;
// The mouse dispatch reads the position once per run.
void CountingMousePosition(ManagedVector3* out)
{
    ++g_MouseReads;
    *out = ManagedVector3{-1, -1, 0};
}
} // namespace

// Hook 47 runs the managed mouse dispatch once per frame while the build
// uses mouse events, and not at all otherwise.
TEST_F(PlayerStartupTest, MouseEventsRunOncePerFrameWhileTheBuildUsesThem)
{
    WriteSample();
    std::string folder = dir;
    ChildResult r = RunInChild([folder] {
        // As the application shell does before the engine starts.
        engine_api::AddEngineApiImageRegistrar();
        // A single empty argument, to match the count of 1 passed to the scripting runtime.
        const char* argv[] = {""};
        CHILD_CHECK(InitializeScriptingRuntime(folder.c_str(), folder.c_str(), 1, argv));
        PlayerPreInitialize();
        CHILD_CHECK(PlayerInitEngineNoGraphics(folder.c_str(), folder.c_str()));
        CHILD_CHECK(PlayerInitEngineGraphics());
        CHILD_CHECK(LoadFirstScene());
        // From here a managed read of the mouse position ends in the counting function. It is
        // added after the scene has loaded and before the first counted frame, so three frames
        // must give exactly three reads.
        script::AddInternalCall("ZazavEngine.Input::INTERNAL_get_mousePosition", &CountingMousePosition);
        CHILD_CHECK(GetBuildSettings().GetUsesOnMouseEvents());
        CHILD_CHECK(GetPlayerFrameServices().sendMouseEvents != nullptr);
        for (int i = 0; i < 3; ++i)
            PlayerFrameStep();
        CHILD_CHECK(GetCommonScriptingClasses().doSendMouseEvents != nullptr);
        CHILD_CHECK(g_MouseReads == 3);
        // The build's answer is replaced while the dispatch hook stays installed. The count
        // staying at 3 shows that the frame asks anew each time and skips the managed call when
        // the answer is false.
        GetPlayerFrameServices().usesOnMouseEvents = [] { return false; };
        PlayerFrameStep();
        CHILD_CHECK(g_MouseReads == 3);
        PlayerCleanup();
        // The hook leads into managed code, so it has to be gone once the engine has shut down.
        CHILD_CHECK(GetPlayerFrameServices().sendMouseEvents == nullptr);
        PlayerPostCleanup();
        return 0;
    });
    EXPECT_EQ(r.status, 0) << r.output;
}
