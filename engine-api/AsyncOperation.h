#pragma once

// ZazavEngine.AsyncOperation: a handle on an engine operation that a
// coroutine can wait for, so a yield instruction. The engine creates the
// object and writes the operation's address into its only field (the base
// has none, so it is the first); the object holds one reference, which
// InternalDestroy gives back (also from the finalizer of an object collected
// before its operation finished).

#include "engine-api/HandleObject.h"
#include "engine-api/InternalCallSlots.h"
#include "engine-api/MonoBehaviour.h"

namespace script
{
class ImageBuilder;
}

namespace ZazavEngine
{
class AsyncOperation;
#define ZZ_ASYNCOPERATION_INTERNAL_CALLS(ICALL)                                                                        \
    ICALL(s_InternalDestroy, "ZazavEngine.AsyncOperation::InternalDestroy()", void(AsyncOperation*))                   \
    ICALL(s_get_isDone, "ZazavEngine.AsyncOperation::get_isDone()", int32_t(AsyncOperation*))                          \
    ICALL(s_get_progress, "ZazavEngine.AsyncOperation::get_progress()", float(AsyncOperation*))                        \
    ICALL(s_get_priority, "ZazavEngine.AsyncOperation::get_priority()", int32_t(AsyncOperation*))                      \
    ICALL(s_set_priority, "ZazavEngine.AsyncOperation::set_priority(System.Int32)", void(AsyncOperation*, int32_t))    \
    ICALL(s_get_allowSceneActivation, "ZazavEngine.AsyncOperation::get_allowSceneActivation()",                        \
          int32_t(AsyncOperation*))                                                                                    \
    ICALL(s_set_allowSceneActivation, "ZazavEngine.AsyncOperation::set_allowSceneActivation(System.Boolean)",          \
          void(AsyncOperation*, int32_t))

class AsyncOperation : public YieldInstruction
{
public:
    ZZ_INTERNAL_CALLS(ZZ_ASYNCOPERATION_INTERNAL_CALLS)
    ~AsyncOperation() override { engine_api::FinalizeFromCollector(*this); }

    void* m_Ptr = nullptr; // the engine's operation (System.IntPtr)
    // What HandleObject gives the handle classes, for the collector's finalizer.
    void SuppressFinalize() { m_FinalizerSuppressed = true; }
    bool IsFinalizerSuppressed() const { return m_FinalizerSuppressed; }

    void InternalDestroy() { s_InternalDestroy(this); }
    bool get_isDone() { return s_get_isDone(this) != 0; }
    float get_progress() { return s_get_progress(this); }
    int32_t get_priority() { return s_get_priority(this); }
    void set_priority(int32_t value) { s_set_priority(this, value); }
    bool get_allowSceneActivation() { return s_get_allowSceneActivation(this) != 0; }
    void set_allowSceneActivation(bool value) { s_set_allowSceneActivation(this, value ? 1 : 0); }

    void Finalize()
    {
        engine_api::RunHandleFinalizer([&] { s_InternalDestroy(this); }, [] {});
    }

private:
    bool m_FinalizerSuppressed = false; // no managed reference: need not be registered
};
static_assert(sizeof(YieldInstruction) == sizeof(script::Object), "the operation's address stays the first field");

class Object;

// ZazavEngine.ResourceRequest: Resources.LoadAsync's request; the engine
// writes the path as passed and the requested type next to the operation.
class ResourceRequest : public AsyncOperation
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)
    script::String* m_Path = nullptr;
    script::Object* m_Type = nullptr;

    // Resources.Load(m_Path, m_Type) on every read (in Resources.cpp).
    ZazavEngine::Object* get_asset();
};

void RegisterAsyncOperation(script::ImageBuilder& image);
void RegisterResourceRequest(script::ImageBuilder& image);
} // namespace ZazavEngine
