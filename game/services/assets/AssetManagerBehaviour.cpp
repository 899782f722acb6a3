/*
 * Hosts the asset manager on an engine object, passing the engine's update and quit messages on to
 * it. RegisterAssetClasses describes the component to the script runtime and hands MakeHost and
 * DestroyHost to AssetManager as hooks. Both hooks and OnDestroy share s_Instance, which marks the
 * current host.
 */
#include <string>

#include "engine-api/Application.h"
#include "engine-api/GameObject.h"
#include "engine-api/MonoBehaviour.h"
#include "game/services/assets/AssetImage.h"
#include "game/services/assets/AssetManager.h"
#include "game/services/assets/EngineAssetEnvironment.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::game
{
namespace
{

// The root object's component: the engine's update drives the manager.
class AssetManagerBehaviour : public ZazavEngine::MonoBehaviour
{
public:
    void Update()
    {
        if (AssetManager* m = AssetManager::Instance())
            m->Tick();
    }
    void OnApplicationQuit()
    {
        // Shutting down runs UnloadAll, which destroys the manager, so m must not be used after
        // this call.
        if (AssetManager* m = AssetManager::Instance())
            m->OnShutdown();
    }
    // Clears the static only for the current host, so an old component destroyed late cannot wipe
    // out its successor.
    void OnDestroy()
    {
        if (s_Instance == this)
            s_Instance = nullptr;
    }
    static inline AssetManagerBehaviour* s_Instance = nullptr; // a registered static
};

void MakeHost()
{
    if (AssetManagerBehaviour::s_Instance != nullptr || !ZazavEngine::Application::get_isPlaying())
        return;
    ZazavEngine::GameObject* go = ZazavEngine::GameObject::Find(script::StringNew(AssetManager::kLookupName));
    // An object already bearing the name is reused and only gains the component; the static flag
    // and scene survival are set just on a new one.
    if (!ZazavEngine::Object::op_Implicit(go))
    {
        go = ZazavEngine::GameObject::New(script::StringNew(AssetManager::kCreatedName));
        go->set_isStatic(true);
        ZazavEngine::Object::DontDestroyOnLoad(go);
    }
    go->set_hideFlags(ZazavEngine::HideFlags(0));
    AssetManagerBehaviour::s_Instance = static_cast<AssetManagerBehaviour*>(
        go->AddComponent(script::ClassGetSystemType(script::ClassOf<AssetManagerBehaviour>())));
}

void DestroyHost()
{
    if (AssetManagerBehaviour* host = AssetManagerBehaviour::s_Instance)
    {
        // Cleared before Destroy, so a new host can be made at once.
        AssetManagerBehaviour::s_Instance = nullptr;
        if (ZazavEngine::Object::op_Implicit(host))
            ZazavEngine::Object::Destroy(host->get_gameObject());
    }
}

} // namespace

void RegisterAssetClasses(script::ImageBuilder& image)
{
    using H = AssetManagerBehaviour;
    image.Class<H>("", "AssetManager")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Static("instance", &H::s_Instance, script::kFieldPrivate | script::kFieldStatic)
        .Method(ZZ_MEMBER(H, Update))
        .Method(ZZ_MEMBER(H, OnApplicationQuit))
        .Method(ZZ_MEMBER(H, OnDestroy));
    UseEngineAssetEnvironment();
    AssetManager::SetHostHooks(&MakeHost, &DestroyHost);
}

} // namespace zz::game
