#pragma once

// Managed handle objects: managed classes that are no engine
// objects but own a native record (AnimationCurve, the analytics event
// classes, ...). The first instance field is the native handle, written by
// the creating internal call (from the constructor) and read by the bindings.
//
// A handle class's finalizer is its C++ destructor (the runtime's collector
// runs it). It goes through RunHandleFinalizer:
//
//   void Finalize() { engine_api::RunHandleFinalizer([&] { s_Cleanup(this); }, [] {}); }
//   ~AnimationCurve() override { engine_api::FinalizeFromCollector(*this); }
//   void Dispose() { s_Cleanup(this); SuppressFinalize(); }

#include "platform/scriptruntime/ScriptRuntime.h"

namespace ZazavEngine
{
class HandleObject : public script::Object
{
public:
    void* m_Ptr = nullptr; // the native handle (System.IntPtr): the first field

    // Dispose's "do not run the finalizer" (GC.SuppressFinalize).
    void SuppressFinalize() { m_FinalizerSuppressed = true; }
    bool IsFinalizerSuppressed() const { return m_FinalizerSuppressed; }

private:
    bool m_FinalizerSuppressed = false; // no managed reference: need not be registered
};
} // namespace ZazavEngine

namespace engine_api
{
// The destroying call, then the base finalizer, the latter also when the
// former raised; that exception is raised again afterwards.
template <class Destroy, class BaseFinalize> void RunHandleFinalizer(Destroy&& destroy, BaseFinalize&& baseFinalize)
{
    try
    {
        destroy();
    }
    catch (...)
    {
        baseFinalize();
        throw;
    }
    baseFinalize();
}

// From a handle class's destructor: its Finalize() unless Dispose suppressed
// it or there is no record left. A destructor must not throw, and no managed
// caller is there to receive the exception, so it ends here.
template <class T> void FinalizeFromCollector(T& object) noexcept
{
    if (object.IsFinalizerSuppressed() || object.m_Ptr == nullptr)
        return;
    try
    {
        object.Finalize();
    }
    catch (...)
    {
    }
}
} // namespace engine_api
