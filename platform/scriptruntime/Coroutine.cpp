// The managed enumerator that runs a coroutine method.
#include "platform/scriptruntime/ScriptRuntimeInternal.h"

namespace script {

namespace {

class CoroutineEnumerator final : public Object {
public:
    ~CoroutineEnumerator() override {
        if (m_Handle) m_Handle.destroy();
    }

    bool MoveNext() {
        if (!m_Handle) return false;
        if (m_Running) RaiseCorlib("System", "InvalidOperationException", "The enumerator is already running.");
        // Rooted<T> locals of the body join the frame's own list.
        detail::RootNode* saved = detail::tls_RootScope;
        detail::tls_RootScope = &m_State->locals;
        m_Running = true;
        m_Handle.resume();  // the body's exceptions end up in the promise
        m_Running = false;
        detail::tls_RootScope = saved;
        if (!m_Handle.done()) {
            m_Current = m_State->current;
            return true;
        }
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
        for (int i = 0; i < s->paramCount; ++i) visit(s->params[i].load(s->params[i].address), ctx);
        for (detail::RootNode* n = s->locals.next; n != &s->locals; n = n->next) visit(n->object, ctx);
    }

    Object* m_Current = nullptr;
    std::coroutine_handle<> m_Handle;
    detail::CoroutineState* m_State = nullptr;
    bool m_Running = false;
};

}  // namespace

Object* detail::NewCoroutineEnumerator(std::coroutine_handle<> handle, CoroutineState* state) {
    auto* e = static_cast<CoroutineEnumerator*>(ConstructObject(Corlib().iterator));
    e->m_Handle = handle;
    e->m_State = state;
    return e;
}

void RegisterCoroutineClasses(ImageBuilder& b) {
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
    return r && *static_cast<bool*>(Unbox(r));
}

Object* IEnumerator::Current() {
    if (!m_Object) RaiseNullReference("");
    Method* m = FindInChain(m_Object->GetClass(), "get_Current");
    if (!m) RaiseMissingMethod("System.Collections.IEnumerator::get_Current()");
    return detail::InvokeRaising(m, m_Object, nullptr);
}

}  // namespace script
