#pragma once

// What the load operations ask of the persistent manager: reading a file's
// objects on the loading thread without registering them, integrating them
// on the main thread one at a time, its two mutexes and unloading files. The
// persistent manager's binding implements this and installs it with
// SetPreloadPersistence; tests install a fake.
//
// Lock order, always: the load mutex (Lock/Unlock), the integration mutex,
// then the object mutex.

#include <cstddef>
#include <cstdint>

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Strings/CoreString.h"

class Object;
class AwakeQueue;
struct TypeRecord;

// Progress of one LoadObjects or LoadFileCompletely call: `target` (when set)
// receives done * scale / total after every object (1 when total is 0); every
// object read is handed to the callback.
struct PreloadProgress
{
    typedef void (*ObjectCallback)(Object* object, void* userData);

    float* target = nullptr;
    float scale = 1.0f;
    float total = 0.0f;
    float done = 0.0f;
    ObjectCallback objectCallback = nullptr;
    void* userData = nullptr;

    void Step()
    {
        done = done + 1.0f < total ? done + 1.0f : total;
        if (target != nullptr)
            *target = total == 0.0f ? 1.0f : done * scale / total;
    }
};

class IPreloadPersistence
{
public:
    virtual ~IPreloadPersistence() = default;

    // The load mutex, for callers that combine several calls.
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    // Main thread: takes the integration mutex when it is free at once.
    virtual bool TryLockIntegration() = 0;
    // Main thread, integration mutex held (TryLockIntegration): when the id's
    // object was read and not integrated yet, enters it into the live
    // registry; releases the integration mutex, then wakes the object
    // (AfterLoad, mode 3). An id with nothing to integrate only releases.
    virtual void TakeReadObject(int32_t instanceID) = 0;

    virtual int32_t InstanceIDForPathAndLocalID(const char* path, int64_t localID) = 0;
    // Reads one object now (loading thread); null when it cannot.
    virtual Object* ReadObject(int32_t instanceID) = 0;
    // Local ids of a file with their stored classes; false when the file
    // cannot be opened.
    virtual bool LocalIDsInFile(const char* path, dynamic_array<int64_t>& localIDs,
                                dynamic_array<const TypeRecord*>& types) = 0;
    // "" when the file opened, else the text for its failure.
    virtual CoreString LoadErrorMessage(const char* path) = 0;
    // Reads the objects of the ids, unregistered.
    virtual void LoadObjects(const int32_t* ids, size_t count, PreloadProgress& progress) = 0;
    // Reads the listed local ids of a file (count -1: every object of the
    // file), unregistered; with preallocate the ids are a fresh contiguous
    // range. Answers true when the file cannot be opened.
    virtual bool LoadFileCompletely(const char* path, dynamic_array<int32_t>* outIDs, const int64_t* localIDs,
                                    int count, bool preallocate, PreloadProgress& progress) = 0;
    // Ids of every object read and not integrated yet (integration mutex).
    virtual void CollectLoadingIDs(dynamic_array<int32_t>& out) = 0;
    // The read, not yet integrated object of an id; null when there is none.
    virtual Object* LoadingObjectForID(int32_t instanceID) = 0;
    // Moves the listed ids' objects from the loading table into the queue.
    virtual void QueueLoadingObjects(const int32_t* ids, size_t count, AwakeQueue& queue) = 0;
    virtual bool IsExternalStream(const char* path) = 0;
    virtual void UnloadStream(const char* path) = 0;
    virtual void UnloadUnusedStreams() = 0;
};

void SetPreloadPersistence(IPreloadPersistence* persistence);
IPreloadPersistence* GetPreloadPersistence();
