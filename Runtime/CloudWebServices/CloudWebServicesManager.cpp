#include "Runtime/CloudWebServices/CloudWebServicesManager.h"

#include <algorithm>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

namespace
{
const int kCloudServicesHookSlot = 8;

void CloudServicesHook()
{
    if (CloudWebServicesManager* manager = GetCloudWebServicesManager())
        manager->Update();
}
} // namespace

CloudWebServicesManager::CloudWebServicesManager(MemLabelIdentifier label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
{
    PlayerLoopHooks[kCloudServicesHookSlot] = &CloudServicesHook;
}

CloudWebServicesManager::~CloudWebServicesManager()
{
    // A release that frees a handler erases its entry: walk a copy.
    const std::map<int, Handler*> copy = handlers;
    for (const auto& entry : copy)
        entry.second->Release();
    handlers.clear();
    updateList.clear();
    if (PlayerLoopHooks[kCloudServicesHookSlot] == &CloudServicesHook)
        PlayerLoopHooks[kCloudServicesHookSlot] = nullptr;
}

IMPLEMENT_OBJECT_SERIALIZE(CloudWebServicesManager)

void CloudWebServicesManager::RegisterClass()
{
    RegisterObjectClass<CloudWebServicesManager, GlobalGameManager>("CloudWebServicesManager", "", 301, false);
}

CloudWebServicesManager::Handler* CloudWebServicesManager::GetOrCreateHandler(int kind)
{
    std::map<int, Handler*>::iterator found = handlers.find(kind);
    if (found != handlers.end())
        return found->second;
    if (kind <= ZazavEngine::CloudWebService::kCloudServiceUnknownType ||
        kind >= ZazavEngine::CloudWebService::kCloudServiceKindCount)
        return nullptr;
    Handler* handler = NewWithLabel<Handler>(kMemCloudService);
    handler->kind = kind;
    handler->kindName = ZazavEngine::CloudWebService::CloudServiceKindName(kind);
    handlers[kind] = handler;
    return handler;
}

void CloudWebServicesManager::Update()
{
    // A listener called from an update may release its handler, which then
    // unlists itself: walk a copy (one handler per kind, so a short one).
    Handler* listed[ZazavEngine::CloudWebService::kCloudServiceKindCount * 2];
    size_t count = 0;
    for (Handler* h : updateList)
        if (count < sizeof listed / sizeof listed[0])
            listed[count++] = h;
    for (size_t i = 0; i < count; ++i)
    {
        Handler* h = listed[i];
        if (std::find(updateList.begin(), updateList.end(), h) == updateList.end())
            continue;
        if (h->Update())
            updateList.remove(h);
    }
}

void CloudWebServicesManager::ForgetHandler(Handler* handler)
{
    std::map<int, Handler*>::iterator found = handlers.find(handler->kind);
    if (found != handlers.end() && found->second == handler)
        handlers.erase(found);
    updateList.remove(handler);
}

CloudWebServicesManager* GetCloudWebServicesManager()
{
    GameManager* m = GetManagerIfExists(kManagerCloudWebServicesManager);
    return m != nullptr && m->Is<CloudWebServicesManager>() ? static_cast<CloudWebServicesManager*>(m) : nullptr;
}
