// The quality and graphics settings come from "globalgamemanagers" when the
// player boots the sample folder, each scene has its lightmap settings, and
// all go with the other managers at shutdown.

#include <gtest/gtest.h>

#include <string>

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Player/Startup/PlayerStartup.h"
#include "Runtime/Renderers/GraphicsSettings.h"
#include "Runtime/Renderers/LightmapSettings.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "tests/support/player/ChildProcess.h"
#include "tests/support/scratch/ScratchFolder.h"

TEST(RenderSettingsStartup, SampleFolderLoadsQualityAndGraphicsSettings)
{
    ScratchFolder scratch("zz_rsettings");
    std::string folder = scratch.Path();
    ChildResult written = WriteSampleInChild(folder);
    ASSERT_EQ(written.status, 0) << written.output;
    ChildResult r = RunInChild([folder] {
        PlayerPreInitialize();
        CHILD_CHECK(PlayerInitEngineNoGraphics(folder.c_str(), folder.c_str()));
        CHILD_CHECK(PlayerInitEngineGraphics());
        QualitySettings* quality = GetQualitySettingsPtr();
        CHILD_CHECK(quality != nullptr);
        CHILD_CHECK(quality->GetLevelCount() == 6);
        CHILD_CHECK(quality->GetCurrentIndex() == 5);
        CHILD_CHECK(quality->GetCurrent().name == "Fantastic");
        GraphicsSettings* graphics = GetGraphicsSettingsPtr();
        CHILD_CHECK(graphics != nullptr);
        CHILD_CHECK(graphics->GetBuiltinShaderSettings(kBuiltinShaderDepthNormals).IsEnabled());
        // Every scene has its lightmap settings, made when its data has none.
        CHILD_CHECK(LoadFirstScene());
        LightmapSettings* lightmaps = GetLightmapSettingsPtr();
        CHILD_CHECK(lightmaps != nullptr);
        CHILD_CHECK(lightmaps->GetRuntimeCPUUsage() == 25 && lightmaps->GetLightmapsMode() == 1);
        PlayerCleanup();
        CHILD_CHECK(GetQualitySettingsPtr() == nullptr && GetGraphicsSettingsPtr() == nullptr);
        CHILD_CHECK(GetLightmapSettingsPtr() == nullptr);
        PlayerPostCleanup();
        return 0;
    });
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("rror"), std::string::npos) << r.output;
}
