#include "game/data/tables/TableBoot.h"

#include <cstdlib>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "engine-api/GameObject.h"
#include "game/data/tables/EngineTableSources.h"
#include "game/data/tables/TableFileLoader.h"
#include "game/flow/GameDebug.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace zz::game
{
namespace
{
bool s_Running = false;
std::vector<std::function<void()>>& Waiting()
{
    static std::vector<std::function<void()>> waiting;
    return waiting;
}
} // namespace

bool TableBootBehaviour::Begin(const std::string& dataFolder)
{
    // Loaded once per process: a second scene keeps the tables it has.
    if (s_Running || TableFileLoader::LoadState == 1)
        return false;
    InstallEngineTableSources();
    TableFileLoader::SetErrorSink([](const std::string& text) { GameDebug::LogWarning(text.c_str()); });
    TableFileLoader::SetLocalFolder(dataFolder + "/" + kFolder + "/", kSuffix);
    if (const char* on = std::getenv(kBundleSwitch); on != nullptr && std::string_view(on) == "1")
        TableFileLoader::UseBundles = true;
    s_Running = true;
    ZazavEngine::GameObject* go = ZazavEngine::GameObject::New(script::StringNew(kObjectName));
    // A scene load during the pass must not end it.
    ZazavEngine::Object::DontDestroyOnLoad(go);
    go->AddComponent<TableBootBehaviour>();
    return true;
}

void TableBootBehaviour::WhenLoaded(std::function<void()> fn)
{
    if (!fn)
        return;
    if (!s_Running)
    {
        fn();
        return;
    }
    Waiting().push_back(std::move(fn));
}

bool TableBootBehaviour::Running()
{
    return s_Running;
}

void TableBootBehaviour::Start()
{
    StartCoroutine(Routine());
}

script::IEnumerator TableBootBehaviour::Routine()
{
    std::unique_ptr<TableFileLoader::DownloadPass> pass = TableFileLoader::StartDownloadPass();
    while (pass->MoveNext())
        co_yield script::New<ZazavEngine::WaitForEndOfFrame>();
    // Bundles may answer after the last request: the last answer reloads.
    for (int32_t i = 0; i < kAnswerFrames && TableFileLoader::LoadState != 1; ++i)
        co_yield nullptr;
    if (TableFileLoader::LoadState != 1)
        GameDebug::LogWarning(kUnfinishedWarning);
    finished = true;
    Finish();
    ZazavEngine::Object::Destroy(get_gameObject());
}

void TableBootBehaviour::OnDestroy()
{
    // Destroyed before its end (the process shutting down): what waited is
    // dropped, not started during the teardown, and a later start may run a pass.
    if (!finished && s_Running)
    {
        s_Running = false;
        Waiting().clear();
    }
}

void TableBootBehaviour::Finish()
{
    if (!s_Running)
        return;
    s_Running = false;
    std::vector<std::function<void()>> waiting = std::move(Waiting());
    Waiting().clear();
    for (std::function<void()>& fn : waiting)
        fn();
}

void RegisterTableClasses(script::ImageBuilder& image)
{
    image.Class<TableBootBehaviour>("", "TableBootBehaviour")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Method("Start", &TableBootBehaviour::Start)
        .Method("OnDestroy", &TableBootBehaviour::OnDestroy);
}

} // namespace zz::game
