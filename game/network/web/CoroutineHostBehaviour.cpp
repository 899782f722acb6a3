#include "game/network/web/CoroutineHostBehaviour.h"

#include "engine-api/Application.h"
#include "engine-api/GameObject.h"
#include "engine-api/TimeScreen.h"
#include "game/network/web/EngineWwwDownload.h"
#include "game/network/web/WebImage.h"
#include "game/network/web/WwwRequest.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::game {

void CoroutineHostBehaviour::Update() { CoroutineHost::Instance().Update(); }

void CoroutineHostBehaviour::EnsureHostObject()
{
    if (!s_EngineAvailable || s_Instance != nullptr || !ZazavEngine::Application::get_isPlaying())
        return;
    ZazavEngine::GameObject* go = ZazavEngine::GameObject::New(script::StringNew(kObjectName));
    auto* host = static_cast<CoroutineHostBehaviour*>(
        go->AddComponent(script::ClassGetSystemType(script::ClassOf<CoroutineHostBehaviour>())));
    ZazavEngine::Object::DontDestroyOnLoad(go);
    s_Instance = host;
    CoroutineHost& requests = CoroutineHost::Instance();
    if (!requests.HasDownloadFactory())
        requests.SetDownloadFactory(&MakeEngineWwwDownload);
    // Time-outs count the engine's scaled game time.
    if (!requests.HasClock())
        requests.SetClock([] { return static_cast<double>(ZazavEngine::Time::get_time()); });
}

void RegisterWebClasses(script::ImageBuilder& image)
{
    using H = CoroutineHostBehaviour;
    image.Class<H>("", "CoroutineHost")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Static("instance", &H::s_Instance, script::kFieldPrivate | script::kFieldStatic)
        .Method(ZZ_MEMBER(H, Update));
    CoroutineHostBehaviour::s_EngineAvailable = true;
}

} // namespace zz::game
