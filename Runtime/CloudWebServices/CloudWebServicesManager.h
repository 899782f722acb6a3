#pragma once

// CloudWebServicesManager (global game manager, slot 20, persistent type id
// 301): owns the engine's cloud service handlers, one per service kind, and
// updates the initialised ones once a frame from player-loop hook 8.

#include <list>
#include <map>

#include "Runtime/CloudWebServices/CloudServiceHandler.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"

class CloudWebServicesManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(CloudWebServicesManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    typedef ZazavEngine::CloudWebService::CloudServiceHandler Handler;

    explicit CloudWebServicesManager(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~CloudWebServicesManager() override;
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        GlobalGameManager::Transfer(transfer);
    }

    // The kind's handler, made on first use (no reference is added); null
    // for kinds 0 and 3 and past the list.
    Handler* GetOrCreateHandler(int kind);
    Handler* GetServiceHandler(int kind) { return GetOrCreateHandler(kind); }
    // Hook 8: each listed handler's update; one that asks to leave is unlisted.
    void Update();

    void AddToUpdateList(Handler* handler) { updateList.push_back(handler); }
    void RemoveFromUpdateList(Handler* handler) { updateList.remove(handler); }
    // A handler being destroyed leaves the map.
    void ForgetHandler(Handler* handler);
    size_t GetUpdateListSize() const { return updateList.size(); }
    size_t GetHandlerCount() const { return handlers.size(); }

private:
    std::map<int, Handler*> handlers;
    std::list<Handler*> updateList;
};

// Null unless slot 20 holds the manager.
CloudWebServicesManager* GetCloudWebServicesManager();
