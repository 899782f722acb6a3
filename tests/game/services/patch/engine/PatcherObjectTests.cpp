// The patch downloader's replies on the running engine: the one
// "PlatformPatcher" object, messages queued the way the plug-in queues
// them reaching the patcher of the last request through the player loop,
// older requests' replies ignored, and nobody reached once it is gone.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/iOSPlatform/ScriptMessageQueue.h"
#include "engine-api/EngineApi.h"
#include "engine-api/GameObject.h"
#include "engine-api/Resources.h"
#include "game/image/GameImage.h"
#include "game/sample/SampleGame.h"
#include "game/services/PlatformPatcher.h"
#include "game/services/patch/PatchImage.h"
#include "game/services/patch/PatchStart.h"
#include "game/services/patch/ScreenHelpers.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptRuntime.h"
#include "tests/Classes/ShellTestSupport.h"
#include "ui-toolkit/UIGrid.h"
#include "tests/support/player/ChildProcess.h"
#include "tools/sample-data/SampleData.h"

using namespace zz::game;

namespace
{
// Runs the patch code inside a booted player. Each test does its work in a child process, and the
// parent checks only the returned status and prints the output on failure. Inside the child the
// image registrars are added first, then the shell boots on the sample data SetUp wrote, and the
// game's image is opened before its classes are used. Effects that need the player loop, such as
// queued messages and destroyed objects, are checked after Ticks. Counting live objects by name
// shows what was created and what is gone.
int ObjectsNamed(const std::string& name)
{
    int n = 0;
    auto all = ZazavEngine::Resources::FindObjectsOfTypeAll<ZazavEngine::GameObject>();
    for (int32_t i = 0; i < all.Length(); ++i)
    {
        // The search can return entries that no longer stand for a live object. They are passed
        // over before their name is asked for, so a destroyed object does not count.
        if (!ZazavEngine::Object::op_Implicit(all[i]))
            continue;
        // The C string is a copy this loop owns and frees on each round. A null result counts as
        // no match, and free accepts it.
        char* c = script::StringToCString(all[i]->get_name());
        n += c != nullptr && name == c ? 1 : 0;
        std::free(c);
    }
    return n;
}

// Accepts each start and never answers, so the only replies a patcher gets are those the test
// queues.
struct StartedBackend final : IPatchBackend
{
    bool Start(PlatformPatcher&, const std::string&, const std::string&, int32_t, int32_t) override { return true; }
    void Cancel(int32_t) override {}
    void Release() override {}
};

class PatcherObject : public testing::Test
{
protected:
    void SetUp() override
    {
        // The bundle folder has to exist before the sample data is written into it.
        ASSERT_EQ(std::system(("mkdir -p '" + m_Sandbox.File("Zazav.app") + "'").c_str()), 0);
        // The action set puts a class of the game's image among the data's scripts.
        SampleDataOptions options;
        options.actionSet = true;
        ChildResult written = WriteSampleInChild(m_Sandbox.File("Zazav.app/Data"), options);
        // A fatal failure in SetUp keeps the test body from running, so nothing boots on
        // incomplete data.
        ASSERT_EQ(written.status, 0) << written.output;
    }
    ScratchFolder m_Sandbox{"zz-patcher-object"};
};
} // namespace

TEST_F(PatcherObject, PluginRepliesReachTheLastRequestsPatcherThroughThePlayerLoop)
{
    ChildResult r = RunInChild(
        [&]
        {
            engine_api::AddEngineApiImageRegistrar();
            AddSampleGameImageRegistrar();
            AddGameImageRegistrar();
            BootShellInChild(m_Sandbox.Path(), 2);
            // Opening the game's image registers its classes, as the game's first scene does.
            CHILD_CHECK(script::ClassFromName(script::AssemblyOpen(script::DomainGet(), kGameImageFileName), "",
                                              PlatformPatcher::kObjectName) != nullptr);
            EnsurePlatformPatcherObject();
            // The second call must find the object the first one made. Two objects of this name
            // would leave it open which one a queued message reaches.
            EnsurePlatformPatcherObject();
            CHILD_CHECK(ObjectsNamed(PlatformPatcher::kObjectName) == 1);

            // Both patchers stay alive together, so the test shows that the latest StartDownload,
            // not the lifetime of the objects, decides which one is active.
            auto first = std::make_unique<PlatformPatcher>(std::make_unique<StartedBackend>());
            first->StartDownload("http://127.0.0.1/a.zip", "/tmp/a", 0);
            const std::string oldId = std::to_string(first->requestId);
            auto second = std::make_unique<PlatformPatcher>(std::make_unique<StartedBackend>());
            second->StartDownload("http://127.0.0.1/b.zip", "/tmp/b", 0);
            // Kept as text because the id is needed once more after the patcher has been
            // destroyed.
            const std::string id = std::to_string(second->requestId);
            CHILD_CHECK(PlatformPatcher::Active() == second.get());

            // A message names its target object and method as strings and is only queued here; the
            // call happens during the ticks below. Both messages go to the same object, and the id
            // inside the text is what tells the two requests apart.
            QueueScriptMessage(PlatformPatcher::kObjectName, "CallbackProgress", (id + ":0.5").c_str());
            QueueScriptMessage(PlatformPatcher::kObjectName, "CallbackFinished", oldId.c_str());
            Ticks(2);
            CHILD_CHECK(second->progress == 0.5f);
            // An older request's reply is ignored.
            CHILD_CHECK(!second->isDone);
            // Split as id, code 4, path /tmp/b and message "disk full".
            QueueScriptMessage(PlatformPatcher::kObjectName, "CallbackError", (id + ":4:/tmp/b:disk full").c_str());
            Ticks(2);
            CHILD_CHECK(second->errorCode == 4);
            CHILD_CHECK(second->errorPath == "/tmp/b");

            // A reply after the patcher is gone reaches nobody.
            first.reset();
            // Destroying a patcher that is not the active one must leave the active one
            // registered.
            CHILD_CHECK(PlatformPatcher::Active() == second.get());
            second.reset();
            CHILD_CHECK(PlatformPatcher::Active() == nullptr);
            // The object outlives the patchers, so the message is still delivered and its handler
            // has to cope with there being no active patcher.
            QueueScriptMessage(PlatformPatcher::kObjectName, "CallbackFinished", id.c_str());
            Ticks(2);
            CHILD_CHECK(ObjectsNamed(PlatformPatcher::kObjectName) == 1);
            return 0;
        });
    EXPECT_EQ(r.status, 0) << r.output;
}

TEST_F(PatcherObject, TheStartRoadsPatchRunsOnItsRunnerObjectAndThenGoesOn)
{
    ChildResult r = RunInChild(
        [&]
        {
            engine_api::AddEngineApiImageRegistrar();
            AddSampleGameImageRegistrar();
            AddGameImageRegistrar();
            BootShellInChild(m_Sandbox.Path(), 2);
            CHILD_CHECK(script::AssemblyOpen(script::DomainGet(), kGameImageFileName) != nullptr);
            // Turns the step on through the flag; without it Run would call the continuation at
            // once and the checks for a held start would fail.
            PatchStartStep::enabled = true;
            int next = 0;
            // No launch addresses in this bundle: the flow loads the built-in data.
            PatchStartStep::Run([&] { ++next; });
            // Run has returned but the start is still held: the continuation comes only from a
            // later frame.
            CHILD_CHECK(next == 0);
            CHILD_CHECK(ObjectsNamed(PatchStartStep::kRunnerObjectName) == 1);
            CHILD_CHECK(ObjectsNamed(PatchFlow::kObjectName) == 1);
            // Allows up to 20 frames and stops at the first one in which the start goes on. The
            // limit turns a flow that never ends into a failed check instead of a hang.
            for (int i = 0; i < 20 && next == 0; ++i)
                Ticks(1);
            CHILD_CHECK(next == 1);
            CHILD_CHECK(PatchStartStep::Current() == nullptr);
            // The runner and flow objects are looked for only after two more frames, which gives
            // their destruction time to take effect.
            Ticks(2);
            CHILD_CHECK(ObjectsNamed(PatchStartStep::kRunnerObjectName) == 0);
            CHILD_CHECK(ObjectsNamed(PatchFlow::kObjectName) == 0);
            return 0;
        });
    EXPECT_EQ(r.status, 0) << r.output;
}

TEST_F(PatcherObject, TheScreensTwoRowLayoutAndTheShaderLibrarySpawner)
{
    ChildResult r = RunInChild(
        [&]
        {
            engine_api::AddEngineApiImageRegistrar();
            AddSampleGameImageRegistrar();
            AddGameImageRegistrar();
            BootShellInChild(m_Sandbox.Path(), 2);
            script::Image* image = script::AssemblyOpen(script::DomainGet(), kGameImageFileName);
            // Without a parent the new object stays at the top level; otherwise it is placed under
            // the given transform.
            auto make = [](const char* name, ZazavEngine::Transform* parent)
            {
                ZazavEngine::GameObject* go = ZazavEngine::GameObject::New(script::StringNew(name));
                if (parent != nullptr)
                    go->get_transform()->set_parent(parent);
                return go;
            };

            // The layout finds the grids of its two rows under the root.
            ZazavEngine::GameObject* screen = make("Screen", nullptr);
            ZazavEngine::Transform* root = screen->get_transform();
            ZazavEngine::GameObject* row1 = make(TwoRowLayout::kFirstRowName, root);
            ZazavEngine::GameObject* row2 = make(TwoRowLayout::kSecondRowName, root);
            // The grids are added before the layout is built, because its constructor looks them
            // up by row name and keeps the pointers.
            auto* grid1 = row1->AddComponent<zz::ui::UIGrid>();
            auto* grid2 = row2->AddComponent<zz::ui::UIGrid>();
            ZazavEngine::GameObject* item = make("Item", nullptr);
            TwoRowLayout layout(root, item);
            CHILD_CHECK(grid1 != nullptr && layout.firstRow == grid1 && layout.secondRow == grid2);
            CHILD_CHECK(layout.itemTemplate == item && layout.maxItems == 12);

            // Clearing: every child detached at once and gone after the frame.
            for (const char* name : {"ItemA", "ItemB", "ItemC"})
                make(name, row1->get_transform());
            TwoRowLayout::ClearChildren(row1->get_transform());
            // Checked before any tick: the children must have left the row already, although the
            // objects themselves go only later.
            CHILD_CHECK(row1->get_transform()->get_childCount() == 0);
            TwoRowLayout::ClearChildren(row1->get_transform()); // none left: nothing
            TwoRowLayout::ClearChildren(nullptr);
            Ticks(2);
            CHILD_CHECK(ObjectsNamed("ItemA") + ObjectsNamed("ItemB") + ObjectsNamed("ItemC") == 0);
            // The other row is still there, so clearing touched only the children of the row it
            // was given.
            CHILD_CHECK(ObjectsNamed(TwoRowLayout::kSecondRowName) == 1);

            // The spawner: the copy at its position, the library's refresh of
            // the spawner's object, the copy destroyed with the spawner.
            static ZazavEngine::GameObject* s_Refreshed = nullptr;
            // Accepts any object as a library, since the bare test prefab carries no library of
            // its own.
            ShaderLibraryHooks::isLibrary = [](ZazavEngine::GameObject*) { return true; };
            ShaderLibraryHooks::refreshInChildren = [](ZazavEngine::GameObject*, ZazavEngine::GameObject* o)
            { s_Refreshed = o; };
            ZazavEngine::GameObject* prefab = make("Library", nullptr);
            ZazavEngine::GameObject* holder = make("Spawner", nullptr);
            holder->get_transform()->set_position({1.0f, 2.0f, 3.0f});
            // The class is looked up by name in the game's image and added by its script type.
            // AddComponent then returns a general type, hence the two casts down to the spawner.
            auto* spawner = static_cast<ShaderLibrarySpawner*>(static_cast<ZazavEngine::Component*>(holder->AddComponent(
                script::ClassGetSystemType(script::ClassFromName(image, "", "ShaderLibrarySpawner")))));
            // Set after the component is added but before the first tick, so the spawner has its
            // prefab by the time the player loop runs it.
            spawner->prefab = prefab;
            Ticks(2);
            CHILD_CHECK(ZazavEngine::Object::op_Implicit(spawner->spawned));
            const ZazavEngine::Vector3 at = spawner->spawned->get_transform()->get_position();
            // Exact comparison works because 1, 2 and 3 have exact float values and the copy
            // should take the position over unchanged.
            CHILD_CHECK(at.x == 1.0f && at.y == 2.0f && at.z == 3.0f);
            CHILD_CHECK(s_Refreshed == holder);
            // The engine appends (Clone) to the name of a copy, which tells it apart from the
            // prefab, itself a live object named Library.
            CHILD_CHECK(ObjectsNamed("Library(Clone)") == 1);
            // Only the holder is destroyed here, so the copy can vanish only if the spawner
            // removes it as it goes.
            ZazavEngine::Object::Destroy(holder);
            Ticks(2);
            CHILD_CHECK(ObjectsNamed("Library(Clone)") == 0);
            // The hooks are global, so they are cleared before the child ends.
            ShaderLibraryHooks::isLibrary = nullptr;
            ShaderLibraryHooks::refreshInChildren = nullptr;
            return 0;
        });
    EXPECT_EQ(r.status, 0) << r.output;
}
