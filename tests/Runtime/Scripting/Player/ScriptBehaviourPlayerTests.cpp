// A script component in "level0" through the player: the scene load wakes
// it, the player's frames call Start (a coroutine here) and its updates, and
// the clean-up destroys it.

#include <gtest/gtest.h>

#include <string>

#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/PathNameUtility.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Player/CoreClasses.h"
#include "Runtime/Player/Startup/PlayerStartup.h"
#include "Runtime/Scenes/PreloadData.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Transform/Transform.h"
#include "engine-api/CommonClasses.h"
#include "engine-api/EngineApi.h"
#include "platform/scriptruntime/ScriptCoroutine.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "tests/support/player/ChildProcess.h"
#include "tests/support/scratch/ScratchFolder.h"
#include "tools/datawriter/SerializedFileWriter.h"

namespace
{
// The sample script; each callback prints a line.
class Hero : public ZazavEngine::MonoBehaviour
{
public:
    void Awake() { PrintConsole("Hero.Awake\n"); }
    void OnEnable() { PrintConsole("Hero.OnEnable\n"); }
    // Each yield of null hands control back to the player, so the three steps print in different
    // frames.
    script::IEnumerator Start()
    {
        for (int step = 0; step < 3; ++step)
        {
            PrintConsole("Hero.Start step %d\n", step);
            co_yield nullptr;
        }
    }
    void Update()
    {
        // Output stops after the third update while the counter goes on, so the text to compare
        // does not grow with the number of frames.
        if (updates < 3)
            PrintConsole("Hero.Update %d\n", updates);
        ++updates;
    }
    void OnDisable() { PrintConsole("Hero.OnDisable\n"); }
    void OnDestroy() { PrintConsole("Hero.OnDestroy\n"); }
    int32_t updates = 0;
};

void RegisterHero(script::ImageBuilder& b)
{
    // Namespace, class name and method names are what ties this class to the stored script asset
    // and to the player's callbacks. A callback left out of this list would have no managed method
    // to be found by name.
    b.Class<Hero>("SampleGame", "Hero")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Field("updates", &Hero::updates)
        .Method(ZZ_MEMBER(Hero, Awake))
        .Method(ZZ_MEMBER(Hero, OnEnable))
        .Method(ZZ_MEMBER(Hero, Start))
        .Method(ZZ_MEMBER(Hero, Update))
        .Method(ZZ_MEMBER(Hero, OnDisable))
        .Method(ZZ_MEMBER(Hero, OnDestroy));
}

// "level0": the game object "Hero" with its Transform and a script
// component, and the script asset naming SampleGame.Hero.
int WriteScene(const std::string& path)
{
    // Types are registered before the registry is initialised, and messages are set up only after
    // that, since they are resolved against the finished types. The script runtime is not started
    // here: the scene refers to Hero only by name.
    CreateFileSystem();
    InitializeObjectSystem();
    RegisterCoreClasses();
    PreloadData::RegisterClass();
    RegisterScriptingEngineClasses();
    RegisterScriptComponentClasses();
    TypeRegistry::Initialize();
    MessageList::StaticInitialize();
    GetMessageHandler().Initialize(TypeOf<Object>());
    GetMessageHandler().ResolveCallbacks();
    ClearManagerContext();
    FillManagerContext();
    TypeRegistry::CallInitializeClass();

    auto make = [](const TypeRecord* type)
    { return Object::CreateByType(type, 0, kMemBaseObject, kCreateObjectDefault); };
    auto* go = static_cast<GameObject*>(make(TypeOf<GameObject>()));
    go->SetName("Hero");
    go->SetSelfActiveFlagInternal(true);
    auto* t = static_cast<Transform*>(make(TypeOf<Transform>()));
    t->Reset();
    go->AddComponentNoNotify(t);
    auto* script = static_cast<MonoScript*>(make(TypeOf<MonoScript>()));
    // These strings must equal the namespace, class and assembly that the player's child process
    // registers; otherwise the component has no class to run.
    script->Init(CoreString(), "Hero", "SampleGame", "ZazavEngine.dll", false);
    script->SetName("Hero");
    auto* b = static_cast<MonoBehaviour*>(make(TypeOf<MonoBehaviour>()));
    go->AddComponentNoNotify(b);
    // The component refers to its script by instance id, so the asset must already exist, and it
    // has to be written to the same file below.
    b->SetScript(script->GetInstanceID());

    SerializedFileWriterOptions options;
    options.typeTrees = false;
    SerializedFileWriter w(options);
    // Each object gets its own id within the file, and all four are written because they refer to
    // one another.
    w.AddObject(1, *go);
    w.AddObject(2, *t);
    w.AddObject(3, *script);
    w.AddObject(4, *b);
    // The result becomes the child's exit status, so success has to be 0.
    return w.WriteToFile(path) ? 0 : 1;
}
} // namespace

TEST(ScriptBehaviourPlayer, ASceneScriptAwakesStartsAsACoroutineAndUpdatesEachFrame)
{
    ScratchFolder scratch;
    std::string folder = scratch.Path();
    // Each stage runs in its own child process, because each sets up process-wide state such as
    // the type registry. The scene is written after the sample, so the level0 in the folder is
    // this one.
    ChildResult written = WriteSampleInChild(folder);
    ASSERT_EQ(written.status, 0) << written.output;
    ChildResult scene = RunInChild([folder] { return WriteScene(AppendPathName(folder, "level0")); });
    ASSERT_EQ(scene.status, 0) << scene.output;

    ChildResult r = RunInChild(
        [folder]
        {
            // Both registrars are added before the runtime starts. Hero goes under the engine's
            // assembly name, the one stored in the script asset.
            engine_api::AddEngineApiImageRegistrar();
            script::AddImageRegistrar("ZazavEngine.dll", &RegisterHero);
            std::string managed = AppendPathName(folder, "Managed");
            const char* argv[] = {""};
            CHILD_CHECK(InitializeScriptingRuntime(managed.c_str(), managed.c_str(), 1, argv));
            PlayerPreInitialize();
            CHILD_CHECK(PlayerInitEngineNoGraphics(folder.c_str(), folder.c_str()));
            CHILD_CHECK(PlayerInitEngineGraphics());
            CHILD_CHECK(LoadFirstScene());
            // Four frames leave room for the three printed updates and the three coroutine steps.
            for (int frame = 0; frame < 4; ++frame)
                PlayerFrameStep();
            // The player is cleaned up before the script runtime, because OnDisable and OnDestroy
            // still run script code at that point.
            PlayerCleanup();
            CleanupScriptingRuntime();
            PlayerPostCleanup();
            return ChildLeakCheck();
        });
    EXPECT_EQ(r.status, 0) << r.output;
    // A coroutine waiting on null resumes after the next frame's updates.
    const char* const order[] = {"Hero.Awake",     "Hero.OnEnable",     "Hero.Start step 0", "Hero.Update 0",
                                 "Hero.Update 1",  "Hero.Start step 1", "Hero.Update 2",     "Hero.Start step 2",
                                 "Hero.OnDisable", "Hero.OnDestroy"};
    // The search position moves only when a line is found, so one missing line is reported without
    // hiding the result for the later ones.
    size_t at = 0;
    for (const char* line : order)
    {
        size_t found = r.output.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << " (in order) missing from:\n" << r.output;
        if (found != std::string::npos)
            at = found;
    }
    // The ordered search would not notice a second wake-up, hence the separate count.
    EXPECT_EQ(CountOccurrences(r.output, "Hero.Awake"), 1u);
}
