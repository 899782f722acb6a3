// The managed enumerator that runs a coroutine method.
#include "platform/scriptruntime/ScriptRuntimeInternal.h"

#include <cstddef>
#include <cstdint>
#include <new>

namespace script {

namespace {

// Runs a native coroutine as a managed enumerator: each MoveNext resumes the body once and copies
// the value it yielded into m_Current. While the body runs, two thread-local pointers name its
// root list and its state, and RootListFor uses them to choose the list a rooted local joins.
// Trace reports the objects that the unfinished coroutine's state refers to.
// RegisterCoroutineClasses has to run before NewCoroutineEnumerator, because it fills in the class
// that the latter constructs. The IEnumerator methods at the end work from the other side, calling
// an enumerator object's methods by name.
class CoroutineEnumerator final : public Object {
public:
    ~CoroutineEnumerator() override {
        if (m_Handle) m_Handle.destroy();
    }

    bool MoveNext() {
        // The handle is null once the body has finished or Dispose has run, so further calls
        // return false and leave m_Current at its last value.
        if (!m_Handle) return false;
        if (m_Running) RaiseCorlib("System", "InvalidOperationException", "The enumerator is already running.");
        // Rooted<T> locals of the body join the frame's own list.
        detail::RootNode* saved = detail::tls_RootScope;
        // Saved, not just cleared afterwards: a body may advance another enumerator, and the outer
        // body must get its own scope back when the inner call returns.
        detail::CoroutineState* savedRunning = detail::tls_RunningCoroutine;
        detail::tls_RootScope = &m_State->locals;
        detail::tls_RunningCoroutine = m_State;
        m_Running = true;
        m_Handle.resume();  // the body's exceptions end up in the promise
        // These restores are plain statements, so they depend on resume() returning normally.
        m_Running = false;
        detail::tls_RootScope = saved;
        detail::tls_RunningCoroutine = savedRunning;
        if (!m_Handle.done()) {
            m_Current = m_State->current;
            return true;
        }
        // Copied out first because the state is not read again after the frame is destroyed.
        // Handle and state are cleared before the rethrow, so a later MoveNext returns false
        // instead of resuming a finished coroutine.
        std::exception_ptr error = m_State->error;
        m_Handle.destroy();
        m_Handle = {};
        m_State = nullptr;
        if (error) std::rethrow_exception(error);
        return false;
    }
    Object* get_Current() { return m_Current; }
    void Reset() { RaiseCorlib("System", "NotSupportedException", "Specified method is not supported."); }
    void Dispose() {
        // A coroutine may be destroyed only while suspended, so a body that disposes its own
        // enumerator gets an exception. A second Dispose finds a null handle and does nothing.
        if (m_Running) RaiseCorlib("System", "InvalidOperationException", "The enumerator is running.");
        if (m_Handle) m_Handle.destroy();
        m_Handle = {};
        m_State = nullptr;
    }

    static void Trace(Object* self, void (*visit)(Object*, void*), void* ctx) {
        auto* e = static_cast<CoroutineEnumerator*>(self);
        detail::CoroutineState* s = e->m_State;
        if (!s) return;
        visit(s->current, ctx);
        visit(s->self, ctx);
        // Parameters are read through their load function at each visit, so the visitor gets the
        // value they hold now.
        for (int i = 0; i < s->paramCount; ++i) visit(s->params[i].load(s->params[i].address), ctx);
        // The list is circular with locals as its sentinel; an empty list points back to itself.
        for (detail::RootNode* n = s->locals.next; n != &s->locals; n = n->next) visit(n->object, ctx);
    }

    Object* m_Current = nullptr;
    std::coroutine_handle<> m_Handle;
    detail::CoroutineState* m_State = nullptr;
    bool m_Running = false;
};

}  // namespace

namespace {
// The alignment also rounds the header's size up to a multiple of it, so the frame that starts
// right after the header keeps the strictest fundamental alignment.
struct alignas(alignof(std::max_align_t)) FrameHeader {
    std::size_t size;
    std::uint32_t magic;
};
constexpr std::uint32_t kFrameMagic = 0x7a7a4672u;
}  // namespace

void* detail::AllocateFrame(std::size_t size) {
    auto* header = static_cast<FrameHeader*>(::operator new(sizeof(FrameHeader) + size));
    header->size = size;
    header->magic = kFrameMagic;
    return header + 1;
}

void detail::FreeFrame(void* frame) noexcept {
    if (!frame) return;
    FrameHeader* header = static_cast<FrameHeader*>(frame) - 1;
    header->magic = 0;
    ::operator delete(header);
}

// Reads the bytes in front of the pointer even when the answer is 0, so they must be readable.
std::size_t detail::FrameSize(const void* frame) {
    const FrameHeader* header = static_cast<const FrameHeader*>(frame) - 1;
    return header->magic == kFrameMagic ? header->size : 0;
}

// A node inside the running frame is a local of the body and goes on the frame's list; one outside
// it, such as a local of a function the body calls, goes on the thread's list.
detail::RootNode* detail::RootListFor(const void* node) {
    CoroutineState* running = tls_RunningCoroutine;
    if (!running) return CurrentRootScope();
    const auto* at = static_cast<const unsigned char*>(node);
    // Without a known extent the frame's list is the best guess (as before).
    if (running->frameSize == 0) return &running->locals;
    // Compared as integers: pointers into different objects are unordered.
    const auto begin = reinterpret_cast<std::uintptr_t>(running->frame);
    const auto address = reinterpret_cast<std::uintptr_t>(at);
    // The first test keeps the unsigned subtraction from wrapping. With begin 0x1000 and size
    // 0x100, 0x10FF is inside and 0x1100 is not.
    if (address >= begin && address - begin < running->frameSize) return &running->locals;
    return ThreadRootList();
}

// The enumerator takes over the handle and destroys the frame on completion, on Dispose or in its
// destructor.
Object* detail::NewCoroutineEnumerator(std::coroutine_handle<> handle, CoroutineState* state) {
    auto* e = static_cast<CoroutineEnumerator*>(ConstructObject(Corlib().iterator));
    e->m_Handle = handle;
    e->m_State = state;
    return e;
}

void RegisterCoroutineClasses(ImageBuilder& b) {
    // Reads the ienumerator and idisposable entries, which must therefore be set earlier.
    Corlib().iterator = b.Class<CoroutineEnumerator>("System.Runtime.CompilerServices", "NativeIterator")
                            .Sealed()
                            .Implements(Corlib().ienumerator)
                            .Implements(Corlib().idisposable)
                            .Field("m_Current", &CoroutineEnumerator::m_Current, kFieldPrivate)
                            .Method("MoveNext", &CoroutineEnumerator::MoveNext, kMethodPublic | kMethodVirtual)
                            .Property("Current", &CoroutineEnumerator::get_Current)
                            .Method("Reset", &CoroutineEnumerator::Reset, kMethodPublic | kMethodVirtual)
                            .Method("Dispose", &CoroutineEnumerator::Dispose, kMethodPublic | kMethodVirtual)
                            .Trace(&CoroutineEnumerator::Trace)
                            .Get();
}

// Starts at the object's own class, so the most derived definition wins.
static Method* FindInChain(Class* k, const char* name) {
    for (Class* c = k; c; c = c->parent)
        if (Method* m = ClassGetMethodFromName(c, name, 0)) return m;
    return nullptr;
}

bool IEnumerator::MoveNext() {
    if (!m_Object) RaiseNullReference("");
    Method* m = FindInChain(m_Object->GetClass(), "MoveNext");
    if (!m) RaiseMissingMethod("System.Collections.IEnumerator::MoveNext()");
    Object* r = detail::InvokeRaising(m, m_Object, nullptr);
    // A null result counts as false.
    return r && *static_cast<bool*>(Unbox(r));
}

Object* IEnumerator::Current() {
    if (!m_Object) RaiseNullReference("");
    Method* m = FindInChain(m_Object->GetClass(), "get_Current");
    if (!m) RaiseMissingMethod("System.Collections.IEnumerator::get_Current()");
    return detail::InvokeRaising(m, m_Object, nullptr);
}

}  // namespace script
