// The player boots the sample folder with the script runtime running: the
// scripting manager loads with the global managers and opens the engine's
// assembly, the attribute manager lives from the engine's start to its
// clean-up, and nothing is left behind.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Runtime/Files/PathNameUtility.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Player/Startup/PlayerStartup.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Scripting/ScriptFieldReport.h"
#include "Runtime/Scripting/ScriptMethodCache.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "engine-api/EngineApi.h"
#include "engine-api/UnhandledExceptionHandler.h"
#include "platform/scriptruntime/ScriptServices.h"
#include "tests/support/player/ChildProcess.h"
#include "game/sample/SampleGame.h"
#include "tests/support/scratch/ScratchFolder.h"

TEST(ScriptingPlayer, ManagersLoadWithTheAssembliesAndGoAtCleanUp)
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
            CHILD_CHECK(GetManagedAttributeManager() == nullptr);
            CHILD_CHECK(PlayerInitEngineNoGraphics(folder.c_str(), folder.c_str()));
            CHILD_CHECK(GetManagedAttributeManager() != nullptr);
            CHILD_CHECK(TypeRegistry::FindTypeByName("TextAsset") != nullptr);
            // Script assets and components come with the module classes; the
            // method lookup cache with the script component class.
            CHILD_CHECK(TypeRegistry::FindTypeByPersistentID(115) == TypeOf<MonoScript>());
            CHILD_CHECK(TypeRegistry::FindTypeByPersistentID(114) == TypeOf<MonoBehaviour>());
            CHILD_CHECK(GetScriptMethodCacheStats().bucketCount == 32);
            CHILD_CHECK(PlayerInitEngineGraphics());

            MonoManager* manager = GetMonoManagerIfExists();
            CHILD_CHECK(manager != nullptr);
            // The engine API, the UI library and the sample's scripts.
            CHILD_CHECK(manager->GetAssemblyCount() == 3);
            CHILD_CHECK(manager->GetAssemblyImage(0) != nullptr);
            CHILD_CHECK(manager->GetAssemblyImage(1) != nullptr);
            CHILD_CHECK(manager->GetAssemblyImage(2) != nullptr);
            CHILD_CHECK(manager->GetScriptingClassForTypeIndex(TypeOf<GameObject>()->typeIndex) ==
                        GetScriptingClassByName("ZazavEngine.dll", "ZazavEngine", "GameObject"));
            CHILD_CHECK(GetCommonScriptingClasses().monoBehaviour != nullptr);
            CHILD_CHECK(ZazavEngine::UnhandledExceptionHandler::s_Handler != nullptr);
            CHILD_CHECK(script::AppDomain::s_UnhandledException == ZazavEngine::UnhandledExceptionHandler::s_Handler);

            CHILD_CHECK(LoadFirstScene());
            // The sample's script component woke with the fields level0 stores.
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
            std::string fields =
                DescribeScriptFields(hero->GetInstance(), hero->ScriptCacheClass(), hero->GetScriptCache());
            CHILD_CHECK(fields.find("  health = 120\n  speed = 3.5\n  title = \"Sample hero\"\n") == 0);
            CHILD_CHECK(fields.find("  tags = [2: \"player\", \"hero\"]\n  stats:\n    level = 7\n") !=
                        std::string::npos);
            // References into the scene, stored after the component and before it.
            CHILD_CHECK(fields.find("  view = Camera (ZazavEngine.Camera)\n  children = [2: Camera "
                                    "(ZazavEngine.Transform), Weapon (ZazavEngine.Transform)]\n") != std::string::npos);
            PlayerCleanup();
            CHILD_CHECK(GetScriptMethodCacheStats().bucketCount == 0);
            CHILD_CHECK(GetManagedAttributeManager() == nullptr);
            CHILD_CHECK(GetMonoManagerIfExists() == nullptr);
            CleanupScriptingRuntime();
            PlayerPostCleanup();
            return ChildLeakCheck();
        });
    EXPECT_EQ(r.status, 0) << r.output;
    // The engine API's classes are found, the networking ones too.
    EXPECT_EQ(r.output.find("Unable to find type [ZazavEngine.dll]ZazavEngine.BitStream"), std::string::npos)
        << r.output;
    EXPECT_EQ(r.output.find("Unable to find type [ZazavEngine.dll]ZazavEngine.AnimationCurve"), std::string::npos)
        << r.output;
    // The sample's script woke (after its fields were read) and went at clean-up.
    size_t awake = r.output.find("SampleHero.Awake (health 120)");
    EXPECT_NE(awake, std::string::npos) << r.output;
    EXPECT_NE(r.output.find("SampleHero.OnEnable", awake), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("SampleHero.OnDestroy", awake), std::string::npos) << r.output;
}
