// The managed side of an internal call: a binding slot resolved on first call.
//
//   constinit script::InternalCall<void(Transform*, Vector3*)> s_GetPosition{
//       "ZazavEngine.Transform::INTERNAL_get_position(ZazavEngine.Vector3&)"};
//   s_GetPosition(self, &value);
//
// Resolved, a call is a load, a test and an indirect call. Unresolved, every
// call raises System.MissingMethodException with the full name; so does a
// binding registered with another signature than the slot's.
#pragma once

#include "platform/scriptruntime/ScriptRuntime.h"

#include "platform/threads/PlatformAtomicWord.h"

namespace script {

template <class Sig>
class InternalCall;

template <class R, class... A>
class InternalCall<R(A...)> {
public:
    using Function = R (*)(A...);

    constexpr explicit InternalCall(const char* fullName) : m_FullName(fullName) {}
    InternalCall(const InternalCall&) = delete;

    R operator()(A... args) {
        Function f = m_Function.load(__ATOMIC_RELAXED);
        if (__builtin_expect(f == nullptr, 0)) f = Resolve();
        return f(args...);
    }
    const char* FullName() const { return m_FullName; }
    bool IsResolved() const { return m_Function.load(__ATOMIC_RELAXED) != nullptr; }

private:
    // Two threads resolving at once store the same function: the race is harmless.
    [[gnu::noinline]] Function Resolve() {
        const void* found = ResolveInternalCall(m_FullName, InternalCallSignature<R(A...)>(), nullptr);
        if (found == nullptr) RaiseMissingMethod(m_FullName);
        Function f = reinterpret_cast<Function>(const_cast<void*>(found));
        m_Function.store(f, __ATOMIC_RELAXED);
        return f;
    }

    const char* m_FullName;
    AtomicWord<Function> m_Function{nullptr};
};

}  // namespace script
