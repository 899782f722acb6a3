// The player brings the renderer scene up: the scene, the LOD group manager
// and the occlusion module exist after start-up, the renderer classes are
// registered, the per-frame hook moves enabled renderers into the scene,
// and clean-up takes it all down again.

#include <gtest/gtest.h>

#include <string>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Player/ComponentRequirement.h"
#include "Runtime/Player/PlayerFrameHooks.h"
#include "Runtime/Player/Startup/PlayerStartup.h"
#include "Runtime/Renderers/LODGroupManager.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/RendererScene.h"
#include "Runtime/Renderers/UmbraModule.h"
#include "tests/support/player/ChildProcess.h"
#include "tests/support/scratch/ScratchFolder.h"

// The player is booted in a child process, so its global state never enters the test process. A
// failed check reaches the parent through the child's status and output.
TEST(RendererSceneStartup, PlayerBringsTheSceneUpAndTheFrameHookAddsRenderers)
{
    ScratchFolder scratch("zz_rscene");
    std::string folder = scratch.Path();
    ChildResult written = WriteSampleInChild(folder);
    ASSERT_EQ(written.status, 0) << written.output;
    ChildResult r = RunInChild([folder] {
        PlayerPreInitialize();
        CHILD_CHECK(PlayerInitEngineNoGraphics(folder.c_str(), folder.c_str()));
        CHILD_CHECK(PlayerInitEngineGraphics());
        CHILD_CHECK(GetRendererScene() != nullptr);
        CHILD_CHECK(GetLODGroupManager() != nullptr && GetLODGroupManager()->GetRegistryIndex() == 0);
        CHILD_CHECK(GetIUmbra() != nullptr);
        // The component names form a variable argument list that ends at the null pointer.
        GameObject* go = CreateGameObjectWithComponents("Drawn", true, 0, "Transform", "MeshFilter", "MeshRenderer",
                                                        nullptr);
        CHILD_CHECK(go != nullptr);
        MeshRenderer* renderer = go->QueryComponent<MeshRenderer>();
        // A new renderer is only queued. The frame hook called below takes it from pending into
        // the scene, and the node count of 1 shows that it is the only one there.
        CHILD_CHECK(renderer != nullptr && renderer->IsPending());
        PlayerFrameServices& services = GetPlayerFrameServices();
        CHILD_CHECK(services.particlesAndPendingRenderers != nullptr);
        services.particlesAndPendingRenderers();
        CHILD_CHECK(renderer->IsInScene());
        CHILD_CHECK(GetRendererScene()->GetNodeCount() == 1);
        CHILD_CHECK(services.updateChangedRenderers != nullptr);
        services.updateChangedRenderers();
        PlayerCleanup();
        PlayerPostCleanup();
        // Read after both clean-up steps, so the accessors must answer null instead of a stale
        // pointer.
        CHILD_CHECK(GetRendererScene() == nullptr && GetIUmbra() == nullptr && GetLODGroupManager() == nullptr);
        return 0;
    });
    EXPECT_EQ(r.status, 0) << r.output;
    // Leaving out the first letter lets the search match both "Error" and "error", so a run that
    // logs an error fails even with status 0.
    EXPECT_EQ(r.output.find("rror"), std::string::npos) << r.output;
}
