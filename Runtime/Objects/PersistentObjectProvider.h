#pragma once

// What the object model asks of the persistent manager (objects that live in
// serialized files). The persistent manager implements this interface and
// installs itself with SetPersistentObjectProvider; while none is installed,
// positive ids cannot be loaded and persistent bookkeeping is skipped.

#include <cstdint>

class Object;

// An object in a serialized file: (serialized file index, local id).
struct FileAndLocalID
{
    int32_t fileIndex = 0;
    int64_t localID = 0;
};

class IPersistentObjectProvider
{
public:
    virtual ~IPersistentObjectProvider() = default;

    // Loads the object of a positive id from its file and registers it; null
    // when it cannot (including the refusal while a load is running).
    virtual Object* LoadObject(int32_t instanceID) = 0;
    // An object of the id that a loading thread produced but that is not yet
    // registered; never starts a load.
    virtual Object* FindLoadedUnregisteredObject(int32_t instanceID) = 0;
    // The lookup of the readers while loading: produces the object without
    // reading its data when it is not in memory yet.
    virtual Object* ProduceObjectWhileLoading(int32_t instanceID) = 0;
    // Forgets the id's file mapping and clears the object's persistent flag;
    // mode 1 also marks its local id destroyed in its file.
    virtual void MakeObjectUnpersistent(int32_t instanceID, int mode) = 0;
    // True when a (file, local id) is known for the id and its stored class
    // is not abstract.
    virtual bool IsInstanceIDAvailable(int32_t instanceID) = 0;
    virtual bool InstanceIDToFileAndLocalID(int32_t instanceID, FileAndLocalID& out) = 0;
    virtual int32_t FileAndLocalIDToInstanceID(const FileAndLocalID& fileAndLocal) = 0;
};

void SetPersistentObjectProvider(IPersistentObjectProvider* provider);
IPersistentObjectProvider* GetPersistentObjectProvider();
