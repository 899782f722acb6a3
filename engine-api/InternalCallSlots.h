#pragma once

// Internal-call slots of the managed API. A class lists its
// slots in one X-list; ZZ_INTERNAL_CALLS in its body turns each row into a
// binding slot under the call's full name (namespace and class, "::", the
// method, the full parameter type names in parentheses) and lists
// the slot with its class:
//
//   #define ZZ_ANIMATION_CALLS(ICALL)       (lines joined by backslashes)
//       ICALL(s_get_clip, "ZazavEngine.Animation::get_clip()", AnimationClip*(Animation*))
//       ICALL(s_INTERNAL_CALL_Stop, "ZazavEngine.Animation::INTERNAL_CALL_Stop(ZazavEngine.Animation)",
//       void(Animation*))
//   class Animation : public Behaviour {
//   public:
//       ZZ_INTERNAL_CALLS(ZZ_ANIMATION_CALLS)
//       AnimationClip* get_clip() { return s_get_clip(this); }
//   };
//
// A slot resolves on its first call (the full name, then the name cut at the
// first "(") and keeps the function; an unregistered name raises
// System.MissingMethodException with the full name on every call. A managed
// bool crosses as int32_t (any non-zero value true).

#include <cstddef>

#include "platform/scriptruntime/ScriptInternalCall.h"

namespace engine_api
{
struct InternalCallSlotInfo
{
    const char* fullName;
    // The code the runtime checks when the slot resolves (ScriptSignature.h):
    // a binding of another signature is refused.
    const char* signature;
    bool (*isResolved)();
};

struct InternalCallSlotList
{
    const InternalCallSlotInfo* slots;
    size_t count;
};
} // namespace engine_api

#define ZZ_INTERNAL_CALL_SLOT(name, fullName, ...)                                                                     \
    static inline constinit ::script::InternalCall<__VA_ARGS__> name{fullName};
#define ZZ_INTERNAL_CALL_INFO(name, fullName, ...)                                                                     \
    ::engine_api::InternalCallSlotInfo{fullName, ::script::InternalCallSignature<__VA_ARGS__>(),                       \
                                       [] { return name.IsResolved(); }},

// The slots of LIST as static members, and `InternalCalls()`, their list.
#define ZZ_INTERNAL_CALLS(LIST)                                                                                        \
    LIST(ZZ_INTERNAL_CALL_SLOT)                                                                                        \
    static ::engine_api::InternalCallSlotList InternalCalls()                                                          \
    {                                                                                                                  \
        static const ::engine_api::InternalCallSlotInfo slots[] = {                                                    \
            LIST(ZZ_INTERNAL_CALL_INFO){nullptr, nullptr, nullptr}};                                                   \
        return {slots, sizeof slots / sizeof slots[0] - 1};                                                            \
    }

// A class without internal calls of its own still lists (none).
#define ZZ_NO_INTERNAL_CALLS(ICALL)
