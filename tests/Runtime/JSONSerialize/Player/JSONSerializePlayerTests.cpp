// The player starts the JSON module with the engine and stops it at
// clean-up: while it runs, the sample's script class has its JSON lists and
// a script object reads from JSON text.

#include <gtest/gtest.h>

#include <string>

#include "Runtime/Files/PathNameUtility.h"
#include "Runtime/JSONSerialize/JSONRead.h"
#include "Runtime/JSONSerialize/JSONScriptFields.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Player/Startup/PlayerStartup.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptFieldReport.h"
#include "Runtime/Scripting/ScriptFieldSerialization.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "engine-api/EngineApi.h"
#include "game/sample/SampleGame.h"
#include "tests/support/player/ChildProcess.h"
#include "tests/support/scratch/ScratchFolder.h"

TEST(JSONSerializePlayer, ModuleRunsFromEngineStartToCleanUp)
{
    ScratchFolder scratch;
    std::string folder = scratch.Path();
    ChildResult written = WriteSampleInChild(folder);
    ASSERT_EQ(written.status, 0) << written.output;

    ChildResult r = RunInChild(
        [folder]
        {
            engine_api::AddEngineApiImageRegistrar();
            AddSampleGameImageRegistrar();
            std::string managed = AppendPathName(folder, "Managed");
            const char* argv[] = {""};
            CHILD_CHECK(InitializeScriptingRuntime(managed.c_str(), managed.c_str(), 1, argv));
            PlayerPreInitialize();
            CHILD_CHECK(!IsJSONSerializeModuleInitialized());
            CHILD_CHECK(PlayerInitEngineNoGraphics(folder.c_str(), folder.c_str()));
            CHILD_CHECK(IsJSONSerializeModuleInitialized());
            CHILD_CHECK(PlayerInitEngineGraphics());
            CHILD_CHECK(LoadFirstScene());

            dynamic_array<Object*> behaviours(kMemTempAlloc);
            Object::FindAllDerivedObjects(TypeOf<MonoBehaviour>(), behaviours, false);
            // The hero on "Player", the 2D sample's box script, its joints' "HangingBox", the UI check's swatch,
            // its canvas scaler, its row's group and the row's three swatches with their layout elements, and
            // the event system with the camera's raycaster, and the masking check's two squares (a masked
            // swatch with its mask, a rect mask) with their two children.
            CHILD_CHECK(behaviours.size() == 19);
            MonoBehaviour* hero = nullptr;
            for (Object* b : behaviours)
                if (std::string(static_cast<MonoBehaviour*>(b)->GetGameObject().GetName()) == "Player")
                    hero = static_cast<MonoBehaviour*>(b);
            CHILD_CHECK(hero != nullptr);
            uint8_t warned = 0;
            CHILD_CHECK(GetSerializationCommands(hero->GetScriptCache(), kBackendJSONRead, warned) != nullptr);
            CHILD_CHECK(GetSerializationCommands(hero->GetScriptCache(), kBackendJSONWrite, warned) != nullptr);
            std::string text = "{\"health\":5,\"title\":\"from json\"}";
            CoreString error;
            JSONReadTransfer* reader = CreateJSONReaderForObject(&text[0], error, 0);
            CHILD_CHECK(reader != nullptr);
            ReadScriptObjectFromJSON(*reader, hero->GetInstance(), hero->ScriptCacheClass(), hero->GetScriptCache());
            DestroyJSONReader(reader);
            std::string fields =
                DescribeScriptFields(hero->GetInstance(), hero->ScriptCacheClass(), hero->GetScriptCache());
            CHILD_CHECK(fields.find("  health = 5\n") == 0);
            CHILD_CHECK(fields.find("  title = \"from json\"\n") != std::string::npos);

            PlayerCleanup();
            CHILD_CHECK(!IsJSONSerializeModuleInitialized());
            CleanupScriptingRuntime();
            PlayerPostCleanup();
            return ChildLeakCheck();
        });
    EXPECT_EQ(r.status, 0) << r.output;
}
