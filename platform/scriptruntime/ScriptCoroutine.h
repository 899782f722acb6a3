// Coroutine methods and local roots.
//
// A method declared as returning script::IEnumerator is a C++20 coroutine run
// by a managed enumerator: nothing in its body runs before the first MoveNext,
// `co_yield x` sets Current, `co_yield OtherCoroutine()` makes that enumerator
// Current. Managed references held across a co_yield live in Rooted<T> locals
// or in reference parameters (both traced while the enumerator is reachable).
#pragma once

#include "platform/scriptruntime/ScriptRuntime.h"

#include <coroutine>
#include <cstddef>
#include <exception>
#include <type_traits>

namespace script {

namespace detail {

// Node of a circular list of local roots.
struct RootNode {
    RootNode* prev;
    RootNode* next;
    Object* object;
};

// The list new Rooted<T> locals join: the running coroutine's, else the thread's.
inline thread_local RootNode* tls_RootScope = nullptr;
RootNode* InitThreadRoots();
RootNode* ThreadRootList();

inline RootNode* CurrentRootScope() {
    RootNode* s = tls_RootScope;
    return s ? s : InitThreadRoots();
}

struct CoroutineState;
// The coroutine being stepped on this thread, or null.
inline thread_local CoroutineState* tls_RunningCoroutine = nullptr;

// The list a Rooted at `node` joins: the running coroutine's only when the
// node lies in that coroutine's frame (the frame's lifetime is the node's);
// a node elsewhere (a helper's stack, the heap, a static) made during a step
// joins the thread's list, which outlives the frame.
RootNode* RootListFor(const void* node);

// Coroutine frames carry their size ahead of them, so the frame's extent is
// known to RootListFor.
void* AllocateFrame(std::size_t size);
void FreeFrame(void* frame) noexcept;
std::size_t FrameSize(const void* frame);

struct ParamSlot {
    void* address;
    Object* (*load)(void*);
};

template <class P>
Object* LoadParam(void* address) {
    return static_cast<Object*>(*static_cast<P*>(address));
}

// What a coroutine frame shares with its enumerator.
struct CoroutineState {
    static constexpr int kMaxParams = kMaxInvokeArguments + 1;
    CoroutineState() { locals.prev = locals.next = &locals; locals.object = nullptr; }
    CoroutineState(const CoroutineState&) = delete;
    Object* current = nullptr;
    Object* self = nullptr;
    ParamSlot params[kMaxParams];
    int paramCount = 0;
    RootNode locals;  // sentinel
    std::exception_ptr error;
    const unsigned char* frame = nullptr;  // the coroutine frame holding this state
    std::size_t frameSize = 0;
};

Object* NewCoroutineEnumerator(std::coroutine_handle<> handle, CoroutineState* state);

}  // namespace detail

// The managed IEnumerator reference, as the return type of coroutine methods.
// Its layout is one reference, so it may also be a registered field.
class IEnumerator {
public:
    struct promise_type;

    IEnumerator() = default;
    explicit IEnumerator(Object* enumerator) : m_Object(enumerator) {}
    Object* Get() const { return m_Object; }
    explicit operator bool() const { return m_Object != nullptr; }

    // Through the runtime interface; a managed exception is raised.
    bool MoveNext();
    Object* Current();

private:
    Object* m_Object = nullptr;
};

struct IEnumerator::promise_type : detail::CoroutineState {
    promise_type() = default;
    // Receives the coroutine's parameters (the object first for a member
    // coroutine): reference parameters are recorded as roots.
    template <class... A>
    explicit promise_type(A&... a) {
        static_assert(sizeof...(A) <= kMaxParams, "too many coroutine parameters");
        (Capture(a), ...);
    }

    static void* operator new(std::size_t size) { return detail::AllocateFrame(size); }
    static void operator delete(void* frame) noexcept { detail::FreeFrame(frame); }

    IEnumerator get_return_object() {
        auto handle = std::coroutine_handle<promise_type>::from_promise(*this);
        frame = static_cast<const unsigned char*>(handle.address());
        frameSize = detail::FrameSize(frame);
        return IEnumerator(detail::NewCoroutineEnumerator(handle, this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void unhandled_exception() { error = std::current_exception(); }
    void return_void() {}

    std::suspend_always yield_value(std::nullptr_t) noexcept {
        current = nullptr;
        return {};
    }
    template <class T>
        requires std::is_base_of_v<Object, T>
    std::suspend_always yield_value(T* value) noexcept {
        current = static_cast<Object*>(value);
        return {};
    }
    std::suspend_always yield_value(IEnumerator nested) noexcept {
        current = nested.Get();
        return {};
    }

private:
    template <class X>
    void Capture(X& x) {
        using U = std::remove_cv_t<X>;
        if constexpr (std::is_base_of_v<Object, U>) {
            self = static_cast<Object*>(const_cast<U*>(&x));
        } else if constexpr (std::is_pointer_v<U> &&
                             std::is_base_of_v<Object, std::remove_cv_t<std::remove_pointer_t<U>>>) {
            params[paramCount++] = {const_cast<U*>(&x), &detail::LoadParam<U>};
        } else if constexpr (std::is_same_v<U, IEnumerator>) {
            params[paramCount++] = {const_cast<U*>(&x), &LoadEnumerator};
        } else if constexpr (requires { static_cast<Array*>(x.Get()); } && sizeof(U) == sizeof(void*)) {
            params[paramCount++] = {const_cast<U*>(&x), &LoadReference<U>};  // ArrayOf<E>
        }
    }
    static Object* LoadEnumerator(void* address) { return static_cast<IEnumerator*>(address)->Get(); }
    template <class R>
    static Object* LoadReference(void* address) { return static_cast<R*>(address)->Get(); }
};

// A managed reference in a C++ local (or a coroutine frame) that the collector
// treats as a root for as long as the local lives.
template <class T>
class Rooted : private detail::RootNode {
public:
    Rooted(T* value = nullptr) { Link(value); }
    Rooted(const Rooted& other) { Link(other.Get()); }
    Rooted& operator=(const Rooted& other) {
        object = other.object;
        return *this;
    }
    Rooted& operator=(T* value) {
        object = static_cast<Object*>(value);
        return *this;
    }
    ~Rooted() {
        prev->next = next;
        next->prev = prev;
    }

    T* Get() const { return static_cast<T*>(object); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    operator T*() const { return Get(); }

private:
    void Link(T* value) {
        object = static_cast<Object*>(value);
        RootNode* head = detail::RootListFor(static_cast<detail::RootNode*>(this));
        next = head->next;
        prev = head;
        head->next->prev = this;
        head->next = this;
    }
};

}  // namespace script
