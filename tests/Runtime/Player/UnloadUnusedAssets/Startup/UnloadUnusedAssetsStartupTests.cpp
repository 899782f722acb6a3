// The player's unload operation runs the collection: the first scene's load
// queues it and a frame's load-operation step runs it. The stages run once
// per process, so the boot runs in a forked child whose output is read.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "Runtime/Objects/Object.h"
#include "Runtime/Player/AsyncOperation.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/Startup/PlayerStartup.h"
#include "Runtime/Scenes/PreloadManager.h"
#include "tests/support/player/ChildProcess.h"
#include "tests/support/scratch/ScratchFolder.h"
#include "tools/sample-data/SampleData.h"
#include "tools/sample-data/SampleHumanoid.h"
#include "tools/sample-data/SamplePhysics2D.h"
#include "tools/sample-data/SampleTerrain.h"
#include "tools/sample-data/SampleNavMesh.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "tools/sample-data/SampleCanvas.h"
#include "tools/sample-data/SampleEventSystem.h"
#include "tools/sample-data/SampleUICheck.h"
#include "tools/sample-data/SampleText.h"
#include "tools/sample-data/SampleNetwork.h"

namespace
{
TEST(UnloadUnusedAssetsStartup, SceneLoadsAndScriptRequestsRunTheCollection)
{
    ScratchFolder scratch("zz_unload");
    const std::string folder = scratch.Path();
    ChildResult written = WriteSampleInChild(folder);
    ASSERT_EQ(written.status, 0) << written.output;

    ChildResult r = RunInChild([folder] {
        PlayerPreInitialize();
        if (!PlayerInitEngineNoGraphics(folder.c_str(), folder.c_str()) || !PlayerInitEngineGraphics() ||
            !LoadFirstScene())
            return 2;
        std::printf("[scene loaded]\n");
        for (int i = 0; i < 20; ++i)
            PlayerFrameStep();
        dynamic_array<int32_t> ids(kMemTempAlloc);
        CollectSceneGameObjects(ids);
        std::printf("[scene objects %d]\n", int(ids.size()));
        // As the script request starts it. The loading thread takes it up
        // when it gets to it: frames until it is done, at most 2 s of them.
        AsyncOperation* op = UnloadUnusedAssetsAsync(1);
        for (int i = 0; i < 2000 && !op->IsDone(); ++i)
        {
            PlayerFrameStep();
            if (!op->IsDone())
                usleep(1000);
        }
        const bool done = op->IsDone();
        op->Release();
        if (!done)
            return 3;
        // The collection keeps the navigation data the mesh is made of.
        NavMeshManager* navigation = GetNavMeshManagerPtr();
        if (navigation == nullptr || navigation->GetSurfaceCount() != 1)
            return 4;
        PlayerFrameStep();
        PlayerCleanup();
        PlayerPostCleanup();
        return 0;
    });

    ASSERT_EQ(r.status, 0) << r.output;
    const size_t loaded = r.output.find("[scene loaded]\n");
    ASSERT_NE(loaded, std::string::npos) << r.output;
    // The first scene loads synchronously, and its queued collection runs
    // with it; the one started by hand runs in a later frame.
    const std::string boot = r.output.substr(0, loaded);
    const std::string frames = r.output.substr(loaded);
    const char kLine[] = " unused Assets to reduce memory usage. Loaded Objects now: ";
    EXPECT_EQ(CountOccurrences(boot, kLine), 1u) << r.output;
    EXPECT_EQ(CountOccurrences(frames, kLine), 1u) << r.output;
    EXPECT_EQ(CountOccurrences(r.output, "Total: "), 2u) << r.output;
    char objects[64];
    std::snprintf(objects, sizeof(objects), "[scene objects %d]\n",
                  kSampleSceneObjectCount + kSampleHumanoidGameObjectCount + kSamplePhysics2DGameObjectCount + kSampleCanvasGameObjectCount +
                        kSampleNavigationGameObjectCount + kSampleTerrainGameObjectCount + kSampleTextGameObjectCount +
                        kSampleNetworkGameObjectCount + kSampleUICheckGameObjectCount + kSampleEventSystemGameObjectCount);
    EXPECT_NE(frames.find(objects), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("rror"), std::string::npos) << r.output;
}
} // namespace
