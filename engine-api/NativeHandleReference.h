#pragma once

// ZazavEngine.NativeHandleReference: the base of managed objects standing for
// a native object that is not an engine object. It counts as null once its
// handle is 0; two references with the same handle are equal.

#include "engine-api/InternalCallSlots.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace ZazavEngine
{
class NativeHandleReference : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)

    void* m_Ptr = nullptr; // the native handle; 0 when gone or never made

    static bool op_Equality(NativeHandleReference* x, NativeHandleReference* y)
    {
        if (x == nullptr && y == nullptr)
            return true;
        if (y == nullptr)
            return x->m_Ptr == nullptr;
        if (x == nullptr)
            return y->m_Ptr == nullptr;
        return x->m_Ptr == y->m_Ptr;
    }
    static bool op_Inequality(NativeHandleReference* x, NativeHandleReference* y) { return !op_Equality(x, y); }
    bool Equals(script::Object* other) override;
    int32_t GetHashCode() override { return static_cast<int32_t>(reinterpret_cast<intptr_t>(m_Ptr)); }
};

void RegisterNativeHandleReference(script::ImageBuilder& image);
} // namespace ZazavEngine
