// The boot's table pass on the running engine: the table tool's files in
// the data folder reach the tables one file a frame, what waits for them
// runs once the pass has ended, and the pass runs once per process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine-api/Application.h"
#include "engine-api/EngineApi.h"
#include "engine-api/GameObject.h"
#include "game/data/tables/DataTables.h"
#include "game/data/tables/EngineTableSources.h"
#include "game/data/tables/TableBoot.h"
#include "game/data/tables/TableFileLoader.h"
#include "game/flow/DataTableManager.h"
#include "game/flow/TableAccess.h"
#include "game/image/GameImage.h"
#include "game/sample/SampleGame.h"
#include "platform/scriptruntime/ScriptRuntime.h"
#include "tests/Classes/ShellTestSupport.h"
#include "tests/support/player/ChildProcess.h"
#include "tools/sample-data/SampleData.h"

// From the suite's generated paths source (zz_test_paths).
extern const char* const ZZ_TABLEGEN;

using namespace zz::game;

namespace
{
// Copies a script string into a std::string, with a null string giving an empty one. The C string
// belongs to the caller, so it is freed here once the copy is made.
std::string Utf8(script::String* s)
{
    char* c = s ? script::StringToCString(s) : nullptr;
    std::string out = c ? c : "";
    std::free(c);
    return out;
}

// Each test gets its own scratch folder with an app's data folder in it and boots the engine in a
// child process. Loader state, tables and the once-per-process pass therefore start fresh every
// time. The test body's outcome comes back as the child's exit status, and its output becomes the
// failure message.
class TableBoot : public testing::Test
{
protected:
    void SetUp() override
    {
        // The single quotes keep a path with spaces together as one argument for the shell.
        ASSERT_EQ(std::system(("mkdir -p '" + m_Sandbox.File("Zazav.app") + "'").c_str()), 0);
        // The action set puts a class of the game's image among the data's scripts.
        SampleDataOptions options;
        options.actionSet = true;
        ChildResult written = WriteSampleInChild(m_Sandbox.File("Zazav.app/Data"), options);
        ASSERT_EQ(written.status, 0) << written.output;
        const std::string command = std::string(ZZ_TABLEGEN) + " '" + m_Sandbox.File("Zazav.app/Data") + "' >/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    ScratchFolder m_Sandbox{"zz-table-boot"};
};

// Bundles answered when the test says so, from the tool's local files.
class LateBundles final : public ITableBundleSource
{
public:
    explicit LateBundles(std::string folder) : folder(std::move(folder)) {}
    // Only notes the request and returns, so the loader is left waiting until AnswerAll is called.
    void LoadBundle(const Text& name, Callback callback, std::vector<Text> args) override
    {
        pending.push_back({name, std::move(callback), std::move(args)});
    }
    // Both arguments are ignored; only the number of calls is kept, to be compared with the number
    // of bundles.
    void UnloadBundle(int32_t, bool) override { ++unloaded; }
    void AnswerAll()
    {
        // The requests are moved out before any is answered. A callback that asks for another
        // bundle then adds to the emptied list without disturbing this loop, and its request waits
        // for the next AnswerAll.
        std::vector<Pending> now = std::move(pending);
        pending.clear();
        for (Pending& p : now)
        {
            std::string path = folder;
            for (char16_t c : p.name)
                path += static_cast<char>(c);
            std::ifstream in(path + ".bytes", std::ios::binary);
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // Entry numbers start at 1. The iterators read from the buffer directly and leave the
            // stream's state alone, so the stream still tells whether the file opened: a missing
            // file is answered with null, an empty one with an empty vector. The bytes live only
            // until the end of this round, so the callback has to take what it needs before it
            // returns.
            p.callback(++entries, in ? &bytes : nullptr, p.args);
        }
    }
    struct Pending
    {
        Text name;
        Callback callback;
        std::vector<Text> args;
    };
    std::string folder;
    std::vector<Pending> pending;
    int32_t entries = 0;
    int32_t unloaded = 0;
};

// Looks the object up by name on every call, so no pointer is held across frames in which it may
// be destroyed. The engine's own conversion to bool then decides whether it counts as alive.
bool BootObjectAlive()
{
    ZazavEngine::GameObject* go = ZazavEngine::GameObject::Find(script::StringNew(TableBootBehaviour::kObjectName));
    return ZazavEngine::Object::op_Implicit(go);
}
} // namespace

TEST_F(TableBoot, TheToolsFilesLoadOneAFrameAndTheWaitingCallRunsAfter)
{
    ChildResult r = RunInChild(
        [&]
        {
            // The images are registered before the shell boots, and every test here keeps that
            // order. The AssemblyOpen check after the boot shows that the game's image can be
            // found.
            engine_api::AddEngineApiImageRegistrar();
            AddSampleGameImageRegistrar();
            AddGameImageRegistrar();
            BootShellInChild(m_Sandbox.Path(), 2);
            CHILD_CHECK(ZazavEngine::Application::get_isPlaying());
            // The game's image holds the boot behaviour (a scene's root opens it).
            CHILD_CHECK(script::AssemblyOpen(script::DomainGet(), kGameImageFileName) != nullptr);
            const std::string data = Utf8(ZazavEngine::Application::get_dataPath());

            CHILD_CHECK(TableBootBehaviour::Begin(data));
            CHILD_CHECK(TableBootBehaviour::Running());
            // A second start while the pass runs starts nothing.
            CHILD_CHECK(!TableBootBehaviour::Begin(data));
            int waited = 0;
            TableBootBehaviour::WhenLoaded([&] { ++waited; });
            CHILD_CHECK(waited == 0);
            CHILD_CHECK(BootObjectAlive());

            // One file a frame; the frame the routine starts in also reaches its
            // first end-of-frame wait. The tables wait for the last file.
            size_t cached = TableFileLoader::Cache().size();
            int frames = 0;
            // Stays true until a frame adds a file, so frames in which nothing arrives do not use
            // up the allowance. That first frame may take the cache from 0 to 2; after it the
            // count may rise by one at most.
            bool first = true;
            // The limit of 200 keeps a pass that never ends from hanging the child; the check
            // after the loop then fails.
            while (TableBootBehaviour::Running() && frames < 200)
            {
                Ticks(1);
                ++frames;
                const size_t now = TableFileLoader::Cache().size();
                CHILD_CHECK(now <= cached + (first ? 2 : 1));
                if (now > cached)
                    first = false;
                cached = now;
                // The frame that ends the pass may also run the waiting call, so the count has to
                // be 0 only while the pass is still running.
                if (TableBootBehaviour::Running())
                    CHILD_CHECK(waited == 0);
            }
            CHILD_CHECK(!TableBootBehaviour::Running());
            // With 21 files the first frame may bring two and the other 19 need a frame each,
            // which makes 20 the lowest count possible.
            CHILD_CHECK(frames >= 20);
            CHILD_CHECK(waited == 1);
            CHILD_CHECK(TableFileLoader::LoadState == 1);
            CHILD_CHECK(TableFileLoader::FailedTables().empty());
            CHILD_CHECK(TableFileLoader::Cache().size() >= 20);
            CHILD_CHECK(CharacterTable::get_Instance()->Get(5) != nullptr);
            CHILD_CHECK(CharacterTable::get_Instance()->Get(5)->get_Key() == u"Monk");
            // The boot object does not have to vanish in the frame that ends the pass, so two more
            // frames go by before it is looked for.
            Ticks(2);
            CHILD_CHECK(!BootObjectAlive());

            // Loaded once per process: later starts pass nothing, later waits run at once.
            CHILD_CHECK(!TableBootBehaviour::Begin(data));
            TableBootBehaviour::WhenLoaded([&] { ++waited; });
            // The count goes from 1 to 2 with no frame in between: the new call ran at once and
            // the earlier one was not repeated.
            CHILD_CHECK(waited == 2);
            return 0;
        });
    EXPECT_EQ(r.status, 0) << r.output;
}

TEST_F(TableBoot, InBundleModeTheWaitingCallRunsOnlyAfterTheLastLateAnswer)
{
    ChildResult r = RunInChild(
        [&]
        {
            engine_api::AddEngineApiImageRegistrar();
            AddSampleGameImageRegistrar();
            AddGameImageRegistrar();
            BootShellInChild(m_Sandbox.Path(), 2);
            CHILD_CHECK(script::AssemblyOpen(script::DomainGet(), kGameImageFileName) != nullptr);
            const std::string data = Utf8(ZazavEngine::Application::get_dataPath());
            TableFileLoader::UseBundles = true;
            CHILD_CHECK(TableBootBehaviour::Begin(data));
            LateBundles bundles(data + "/" + TableBootBehaviour::kFolder + "/");
            // The loader is given the address of a local object, so the source is set back to null
            // before this function returns.
            TableFileLoader::SetBundleSource(&bundles);
            int waited = 0;
            TableBootBehaviour::WhenLoaded([&] { ++waited; });
            // Every request is made; none is answered yet.
            for (int i = 0; i < 60 && bundles.pending.size() < 21; ++i)
                Ticks(1);
            // All the requests are open at the same time, so the pass does not wait for one answer
            // before it asks for the next file.
            CHILD_CHECK(bundles.pending.size() == 21);
            // Three more frames show that time alone does not end the pass while answers are
            // missing.
            Ticks(3);
            CHILD_CHECK(TableFileLoader::LoadState == 0);
            CHILD_CHECK(waited == 0 && TableBootBehaviour::Running());
            // The answers a frame later: one reload, then the waiting call.
            bundles.AnswerAll();
            // No frame passes between the answers and this check: the last answer itself brings
            // about the reload. The waiting call is looked for only after further frames.
            CHILD_CHECK(TableFileLoader::LoadState == 1);
            CHILD_CHECK(bundles.unloaded == 21);
            Ticks(2);
            CHILD_CHECK(waited == 1 && !TableBootBehaviour::Running());
            CHILD_CHECK(CharacterTable::get_Instance()->Get(5) != nullptr);
            CHILD_CHECK(CharacterTable::get_Instance()->Get(5)->get_Key() == u"Monk");
            TableFileLoader::SetBundleSource(nullptr);
            return 0;
        });
    EXPECT_EQ(r.status, 0) << r.output;
}

TEST_F(TableBoot, ABootObjectDestroyedMidPassDropsWhatWaited)
{
    ChildResult r = RunInChild(
        [&]
        {
            engine_api::AddEngineApiImageRegistrar();
            AddSampleGameImageRegistrar();
            AddGameImageRegistrar();
            BootShellInChild(m_Sandbox.Path(), 2);
            CHILD_CHECK(script::AssemblyOpen(script::DomainGet(), kGameImageFileName) != nullptr);
            const std::string data = Utf8(ZazavEngine::Application::get_dataPath());
            CHILD_CHECK(TableBootBehaviour::Begin(data));
            int waited = 0;
            TableBootBehaviour::WhenLoaded([&] { ++waited; });
            // Three frames can cache four files at most, 2 + 1 + 1, so the pass is still far from
            // its 21 files when the object is destroyed.
            Ticks(3);
            ZazavEngine::Object::Destroy(
                ZazavEngine::GameObject::Find(script::StringNew(TableBootBehaviour::kObjectName)));
            Ticks(2);
            CHILD_CHECK(!BootObjectAlive());
            CHILD_CHECK(!TableBootBehaviour::Running());
            CHILD_CHECK(waited == 0);
            // The pass was broken off, so the tables do not count as loaded and a new start is
            // possible.
            CHILD_CHECK(TableFileLoader::LoadState == 0);
            // A later start runs a whole pass.
            CHILD_CHECK(TableBootBehaviour::Begin(data));
            for (int i = 0; i < 200 && TableBootBehaviour::Running(); ++i)
                Ticks(1);
            CHILD_CHECK(TableFileLoader::LoadState == 1);
            // The call registered before the object was destroyed is gone for good; the second
            // pass does not pick it up.
            CHILD_CHECK(waited == 0);
            return 0;
        });
    EXPECT_EQ(r.status, 0) << r.output;
}

namespace
{
// A file that cannot be opened gives an empty vector, so comparing it with an asset that holds
// bytes fails.
std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
} // namespace

// The sample folder with the table files as bundles and built-in text
// assets, the tool's local files taken away: what the tables hold came from
// the engine's bundles and resources.
class TableBootOnBundles : public TableBoot
{
protected:
    void SetUp() override
    {
        // Has to come first: it creates the data folder and runs the tool, whose TableData folder
        // is moved away at the end.
        TableBoot::SetUp();
        SampleDataOptions options;
        options.actionSet = true;
        options.tableFiles = true;
        ChildResult written = WriteSampleInChild(m_Sandbox.File("Zazav.app/Data"), options);
        ASSERT_EQ(written.status, 0) << written.output;
        // The tool's files are kept aside for the comparison.
        const std::string data = m_Sandbox.File("Zazav.app/Data");
        // ToolFiles does not exist yet, so mv renames the folder. The files then lie directly
        // under ToolFiles, where the comparison test looks for them.
        ASSERT_EQ(std::system(("mv '" + data + "/TableData' '" + m_Sandbox.File("ToolFiles") + "'").c_str()), 0);
    }
};

TEST_F(TableBootOnBundles, TheSwitchedBootReadsEveryFileFromItsBundleOneAFrame)
{
    ChildResult r = RunInChild(
        [&]
        {
            engine_api::AddEngineApiImageRegistrar();
            AddSampleGameImageRegistrar();
            AddGameImageRegistrar();
            BootShellInChild(m_Sandbox.Path(), 2);
            CHILD_CHECK(script::AssemblyOpen(script::DomainGet(), kGameImageFileName) != nullptr);
            const std::string data = Utf8(ZazavEngine::Application::get_dataPath());
            // Has to be set before Begin; the check after it shows that the start switched the
            // loader to bundles. The variable changes in the child process only.
            setenv(TableBootBehaviour::kBundleSwitch, "1", 1);
            CHILD_CHECK(TableBootBehaviour::Begin(data));
            CHILD_CHECK(TableFileLoader::UseBundles);
            int waited = 0;
            TableBootBehaviour::WhenLoaded([&] { ++waited; });
            int frames = 0;
            size_t cached = 0;
            while (TableBootBehaviour::Running() && frames < 200)
            {
                Ticks(1);
                ++frames;
                const size_t now = TableFileLoader::Cache().size();
                // This bound alone would let 21 files arrive in 11 frames. The check for at least
                // 20 frames after the loop is what holds the pass to about one file a frame.
                CHILD_CHECK(now <= cached + 2);
                cached = now;
            }
            CHILD_CHECK(!TableBootBehaviour::Running());
            CHILD_CHECK(frames >= 20);
            CHILD_CHECK(waited == 1);
            CHILD_CHECK(TableFileLoader::LoadState == 1);
            CHILD_CHECK(TableFileLoader::FailedFiles().empty());
            CHILD_CHECK(TableFileLoader::FailedTables().empty());
            CHILD_CHECK(TableFileLoader::Cache().size() == 21);
            CHILD_CHECK(CharacterTable::get_Instance()->Get(5) != nullptr);
            CHILD_CHECK(CharacterTable::get_Instance()->Get(5)->get_Key() == u"Monk");
            // The expected 200 differs from the -1 passed in, so the check can pass only if the
            // constant was really read.
            CHILD_CHECK(DataTableManager::get_Instance()->GetIntConstant("ValueJ", -1) == 200);
            return 0;
        });
    EXPECT_EQ(r.status, 0) << r.output;
}

TEST_F(TableBootOnBundles, BuiltInTextAssetsHoldTheToolsBytesAndTheConstantsReadFromThem)
{
    const std::string tool = m_Sandbox.File("ToolFiles") + "/";
    ChildResult r = RunInChild(
        [&]
        {
            engine_api::AddEngineApiImageRegistrar();
            AddSampleGameImageRegistrar();
            AddGameImageRegistrar();
            BootShellInChild(m_Sandbox.Path(), 2);
            CHILD_CHECK(script::AssemblyOpen(script::DomainGet(), kGameImageFileName) != nullptr);
            // Begin is not called in this test, so the engine's sources are installed by hand.
            InstallEngineTableSources();
            EngineTableResources resources;
            TableFileLoader::FillFileList();
            CHILD_CHECK(TableFileLoader::FileNames().size() == 21);
            for (const Text& name : TableFileLoader::FileNames())
            {
                std::string ascii;
                for (char16_t c : name)
                    ascii += static_cast<char>(c);
                std::optional<std::vector<uint8_t>> bytes = resources.LoadTextAsset(name);
                // The value has to be known to exist before the next line dereferences it.
                CHILD_CHECK(bytes.has_value());
                CHILD_CHECK(*bytes == FileBytes(tool + ascii + TableBootBehaviour::kSuffix));
            }
            // The user interface's key/value file is built in too.
            std::optional<std::vector<uint8_t>> keyValue = resources.LoadTextAsset(u"KeyValueData");
            CHILD_CHECK(keyValue.has_value() && *keyValue == FileBytes(tool + "KeyValueData" + TableBootBehaviour::kSuffix));
            // An unknown name has to give no value at all, which is different from an asset with
            // no bytes.
            CHILD_CHECK(!resources.LoadTextAsset(u"NoSuchTable").has_value());
            // A new constants manager reads its built-in copy at once, before any pass.
            DataTableManager::ResetInstance();
            // Shows that no pass has run, so the constants read below cannot come from one.
            CHILD_CHECK(TableFileLoader::LoadState == 0);
            CHILD_CHECK(DataTableManager::get_Instance()->GetIntConstant("ValueJ", -1) == 200);
            CHILD_CHECK(DataTableManager::get_Instance()->get_SettingDefaultA() == 0.65f);
            return 0;
        });
    EXPECT_EQ(r.status, 0) << r.output;
}
