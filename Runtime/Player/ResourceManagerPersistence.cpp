#include "Runtime/Player/ResourceManagerPersistence.h"

#include <string>

#include "Runtime/Player/ResourceManager.h"
#include "Runtime/Serialize/PersistentManager.h"

namespace
{
int32_t InstanceIDForLocalObject(const char* path, int64_t localFileID)
{
    PersistentManager* manager = GetPersistentManager();
    if (manager == nullptr || path == nullptr)
        return 0;
    return manager->InstanceIDForPathAndLocalID(std::string(path), localFileID);
}

const TypeRecord* StoredTypeOfInstanceID(int32_t instanceID)
{
    PersistentManager* manager = GetPersistentManager();
    return manager != nullptr ? manager->SerializedTypeOfObject(instanceID) : nullptr;
}

const ResourceManagerHooks kHooks = {&InstanceIDForLocalObject, &StoredTypeOfInstanceID};
} // namespace

void InstallResourceManagerPersistenceHooks()
{
    SetResourceManagerHooks(&kHooks);
}
