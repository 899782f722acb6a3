#pragma once

// The system copy buffer the engine's immediate-mode GUI keeps, reached
// through its two calls ("ZazavEngine.GUIUtility::get_systemCopyBuffer" and
// "::set_systemCopyBuffer"). Text editors paste from it and copy into it.

#include "engine-api/InternalCallSlots.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace ZazavEngine
{
#define ZZ_SYSTEM_COPY_BUFFER_CALLS(ICALL)                                                                             \
    ICALL(s_get_systemCopyBuffer, "ZazavEngine.GUIUtility::get_systemCopyBuffer()", script::String*())                 \
    ICALL(s_set_systemCopyBuffer, "ZazavEngine.GUIUtility::set_systemCopyBuffer(System.String)", void(script::String*))

struct SystemCopyBuffer
{
    ZZ_INTERNAL_CALLS(ZZ_SYSTEM_COPY_BUFFER_CALLS)

    static script::String* get() { return s_get_systemCopyBuffer(); }
    static void set(script::String* text) { s_set_systemCopyBuffer(text); }
};
} // namespace ZazavEngine
