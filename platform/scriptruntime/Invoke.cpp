// Invocation, exceptions, internal calls, delegates and atomics.
#include "platform/scriptruntime/ScriptRuntimeInternal.h"
#include "platform/scriptruntime/ScriptServices.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>

namespace script {

namespace {

// Runs script methods and carries exceptions between script and native code. MethodInvoke and
// MethodInvokeOnObject wrap the raising path in AtBoundary, which turns what was thrown into an
// object handed back to the caller, whereas InvokeUnchecked lets it propagate. Inside,
// ResolveTarget settles the implementation and the target before the method's invoker runs. The
// Raise functions build an exception object and throw it wrapped in ManagedException. Delegates
// use the same path by invoking their class's Invoke method. Internal calls are a separate table
// of native functions by name, guarded by its own mutex.
Exception* FromNativeException(const char* nameSpace, const char* name, const char* message) {
    try {
        return NewCorlibException(nameSpace, name, message);
    } catch (...) {
        return nullptr;
    }
}

bool IsValueInstanceMethod(const Method* m) {
    return (m->klass->rtFlags & kRtValueType) && !(m->flags & kMethodStatic);
}

// The method that runs, and on what. A method of a reference class is called
// on an object; when the implementation found for it belongs to a value type,
// the object is that value boxed and the implementation runs on the value.
Method* ResolveTarget(Method* m, void*& target) {
    // A static method has no target to check; its class's static constructor must have run before
    // the body can use the class's statics.
    if (m->flags & kMethodStatic) {
        ClassInit(m->klass);
        return m;
    }
    if (!target) RaiseNullReference("");
    // Only a method without an invoker, such as an abstract one, is looked up on the object. A
    // virtual method with its own body runs exactly as given, even on a derived object. For a
    // value type's method the target is a bare value with no class to read, so the lookup must be
    // skipped.
    if (!m->invoker && !(m->klass->rtFlags & kRtValueType)) {
        m = ObjectGetVirtualMethod(static_cast<Object*>(target), m);
        if (IsValueInstanceMethod(m)) target = Unbox(static_cast<Object*>(target));
    }
    // The lookup hands back the method it was given when it finds no implementation, so the
    // invoker is tested again.
    if (!m->invoker) RaiseMissingMethod(m->name.c_str());
    return m;
}

// What `call` throws becomes an object in *exception and a null result. A method may also return
// null normally, so the result alone does not tell a caller that it threw. With a null `exception`
// the thrown object is dropped.
template <class F>
Object* AtBoundary(Object** exception, F&& call) {
    if (exception) *exception = nullptr;
    Object* thrown = nullptr;
    try {
        return call();
    } catch (const ManagedException& e) {
        thrown = e.object;
    } catch (const std::bad_alloc&) {
        // std::bad_alloc derives from std::exception, so this handler must stay ahead of the next
        // one, or running out of memory would surface as a plain System.Exception.
        thrown = FromNativeException("System", "OutOfMemoryException", "Out of memory");
    } catch (const std::exception& e) {
        thrown = FromNativeException("System", "Exception", e.what());
    } catch (...) {
        thrown = FromNativeException("System", "Exception", "Unknown native exception");
    }
    if (exception) *exception = thrown;
    return nullptr;
}

}  // namespace

// `target` is the object for a reference class's method and a pointer to the bare value for a
// value type's. Errors leave as ManagedException, so the caller must let C++ exceptions through or
// catch them.
Object* detail::InvokeRaising(Method* method, void* target, void** args) {
    if (!method) RaiseNullReference("");
    Method* m = ResolveTarget(method, target);
    // Null `args` will do only for a method without parameters. The number of arguments can't be
    // checked, because the array carries no length.
    if (!args && !m->params.empty()) RaiseCorlib("System", "ArgumentException", "The method takes arguments.");
    FrameScope frame(m);  // what a stack trace of the call sees
    return m->invoker(m, target, args);
}

// The boxed entry point every instance method of a value type has: it unboxes
// the target and forwards to the same method.
Object* detail::InvokeOnObject(Method* method, Object* target, void** args) {
    if (method && target && IsValueInstanceMethod(method)) {
        // The class must match exactly: the method will read the unboxed bytes as method->klass,
        // and a box of another value type would be misread.
        if (target->GetClass() != method->klass) RaiseInvalidCast(target->GetClass(), method->klass);
        return InvokeRaising(method, Unbox(target), args);
    }
    return InvokeRaising(method, target, args);
}

Object* InvokeUnchecked(Method* method, void* target, void** args) { return detail::InvokeRaising(method, target, args); }

Object* MethodInvoke(Method* method, void* target, void** args, Object** exception) {
    return AtBoundary(exception, [&] { return detail::InvokeRaising(method, target, args); });
}

Object* MethodInvokeOnObject(Method* method, Object* target, void** args, Object** exception) {
    return AtBoundary(exception, [&] { return detail::InvokeOnObject(method, target, args); });
}

// ---------------------------------------------------------------------------
// Exceptions

namespace {

struct StandardMessage {
    const char* name;  // full name
    const char* message;
};
// The texts the core library's exceptions carry when made without a message.
constexpr StandardMessage kStandardMessages[] = {
    {"System.Exception", "Exception of type 'System.Exception' was thrown."},
    {"System.SystemException", "System error."},
    {"System.ArgumentException", "Value does not fall within the expected range."},
    {"System.ArgumentNullException", "Value cannot be null."},
    {"System.ArgumentOutOfRangeException", "Specified argument was out of the range of valid values."},
    {"System.NullReferenceException", "Object reference not set to an instance of an object."},
    {"System.InvalidOperationException", "Operation is not valid due to the current state of the object."},
    {"System.IndexOutOfRangeException", "Index was outside the bounds of the array."},
    {"System.InvalidCastException", "Specified cast is not valid."},
    {"System.ArrayTypeMismatchException", "Attempted to access an element as a type incompatible with the array."},
    {"System.NotSupportedException", "Specified method is not supported."},
    {"System.NotImplementedException", "The method or operation is not implemented."},
    {"System.FormatException", "One of the identified items was in an invalid format."},
    {"System.OutOfMemoryException", "Insufficient memory to continue the execution of the program."},
    {"System.ArithmeticException", "Overflow or underflow in the arithmetic operation."},
    {"System.OverflowException", "Arithmetic operation resulted in an overflow."},
    {"System.DivideByZeroException", "Attempted to divide by zero."},
    {"System.MemberAccessException", "Cannot access member."},
    {"System.MissingMemberException", "Attempted to access a missing member."},
    {"System.MissingMethodException", "Attempted to access a missing method."},
    {"System.MissingFieldException", "Attempted to access a non-existing field."},
    {"System.Collections.Generic.KeyNotFoundException", "The given key was not present in the dictionary."},
    {"System.ObjectDisposedException", "Cannot access a disposed object."},
    {"System.TimeoutException", "The operation has timed out."},
};

}  // namespace

// Gives a text only for classes of the core library's own image, so a game class that happens to
// have a listed name does not match. Null sends InheritedMessage on to the parent.
const char* ExceptionStandardMessage(Class* k) {
    if (!k || k->image != State().corlib) return nullptr;
    std::string full = k->nameSpace.empty() ? k->name : k->nameSpace + "." + k->name;
    for (const StandardMessage& m : kStandardMessages)
        if (full == m.name) return m.message;
    return nullptr;
}

// The nearest standard message up the class chain (a game's exception
// without one of its own reads as its core-library parent's).
static const char* InheritedMessage(Class* k) {
    // A game class deriving from System.ArgumentException has no entry, so the walk moves to its
    // parent and yields "Value does not fall within the expected range." A chain without a match
    // ends in an empty text, not null.
    for (Class* c = k; c; c = c->parent)
        if (const char* m = ExceptionStandardMessage(c)) return m;
    return "";
}

void Exception::Construct() {
    if (!m_Message) m_Message = StringNew(InheritedMessage(GetClass()));
}

// Does not fail on an unknown name: a class that is missing or is not an exception is replaced by
// System.Exception, and a null `message` then takes the replacement's text. An empty message stays
// empty.
Exception* NewCorlibException(const char* nameSpace, const char* name, const char* message) {
    Class* k = ClassFromName(State().corlib, nameSpace, name);
    if (!k || !ClassDerivesFrom(k, Corlib().exception)) k = Corlib().exception;
    auto* e = static_cast<Exception*>(ConstructObject(k));
    e->m_Message = StringNew(message ? message : InheritedMessage(k));
    return e;
}

// Unlike NewCorlibException, returns null for an unknown or unsuitable class, and makes the object
// with ObjectNew, not ConstructObject.
Exception* ExceptionFromName(Image* image, const char* nameSpace, const char* name, const char* message) {
    Class* k = ClassFromName(image, nameSpace, name);
    if (!k || !ClassDerivesFrom(k, Corlib().exception)) return nullptr;
    auto* e = static_cast<Exception*>(ObjectNew(k));
    if (e) e->m_Message = StringNew(message ? message : InheritedMessage(k));
    return e;
}

Exception* ArgumentNullExceptionNew(const char* paramName) {
    auto* e = static_cast<ArgumentException*>(NewCorlibException("System", "ArgumentNullException", "Value cannot be null."));
    e->m_ParamName = StringNew(paramName ? paramName : "");
    return e;
}

String* ExceptionGetMessage(Object* exception) {
    if (!exception || !ClassDerivesFrom(exception->GetClass(), Corlib().exception)) return nullptr;
    return static_cast<Exception*>(exception)->m_Message;
}

void Raise(Object* exception) {
    if (!exception) exception = NewCorlibException("System", "NullReferenceException", "");
    // Where it was first raised: a re-raise (an invocation passing it on) keeps it.
    if (ClassDerivesFrom(exception->GetClass(), Corlib().exception)) {
        auto* e = static_cast<Exception*>(exception);
        if (!e->m_StackTrace) e->m_StackTrace = StackTraceText();
    }
    // The wrapper gives AtBoundary one C++ type to catch, whatever the script class is. An object
    // that is not an exception can be thrown too; it gets no stack trace.
    throw ManagedException{exception};
}

void RaiseCorlib(const char* nameSpace, const char* name, const char* message) {
    Raise(NewCorlibException(nameSpace, name, message));
}
void RaiseNullReference(const char* message) {
    // An empty text counts as none, so RaiseNullReference("") carries the standard "Object
    // reference not set to an instance of an object."
    RaiseCorlib("System", "NullReferenceException", message && *message ? message : nullptr);
}
void RaiseArgument(const char* message, const char* paramName) {
    auto* e = static_cast<ArgumentException*>(NewCorlibException("System", "ArgumentException", message));
    if (paramName) e->m_ParamName = StringNew(paramName);
    Raise(e);
}
void RaiseArgumentNull(const char* paramName) { Raise(ArgumentNullExceptionNew(paramName)); }
void RaiseArgumentOutOfRange(const char* paramName, const char* message) {
    auto* e = static_cast<ArgumentException*>(NewCorlibException("System", "ArgumentOutOfRangeException", message));
    if (paramName) e->m_ParamName = StringNew(paramName);
    Raise(e);
}
void RaiseInvalidOperation(const char* message) { RaiseCorlib("System", "InvalidOperationException", message); }
void RaiseKeyNotFound() { RaiseCorlib("System.Collections.Generic", "KeyNotFoundException", nullptr); }
void RaiseNotSupported(const char* message) { RaiseCorlib("System", "NotSupportedException", message); }
void RaiseFormat(const char* message) { RaiseCorlib("System", "FormatException", message); }
void RaiseOverflow() { RaiseCorlib("System", "OverflowException", nullptr); }
void RaiseCollectionModified() {
    RaiseInvalidOperation("Collection was modified; enumeration operation may not execute.");
}
void RaiseIndexOutOfRange() { RaiseCorlib("System", "IndexOutOfRangeException", "Index was outside the bounds of the array."); }
void RaiseMissingMethod(const char* fullName) { RaiseCorlib("System", "MissingMethodException", fullName); }
void RaiseMarshalDirective(const char* message) {
    RaiseCorlib("System.Runtime.InteropServices", "MarshalDirectiveException", message);
}
void RaiseInvalidCast(Class* from, Class* to) {
    // TypeGetName returns allocated text, so both names are copied into `text` and freed before
    // the raise, which does not come back here.
    char* a = TypeGetName(ClassGetType(from));
    char* b = TypeGetName(ClassGetType(to));
    std::string text = std::string("Unable to cast object of type '") + (a ? a : "") + "' to type '" + (b ? b : "") + "'.";
    std::free(a);
    std::free(b);
    RaiseCorlib("System", "InvalidCastException", text.c_str());
}

// ---------------------------------------------------------------------------
// Internal calls: process lifetime, never unregistered.

namespace {

// Both pointers are stored as given, so the function and its signature text must outlive the
// table.
struct InternalCallEntry {
    const void* function;
    const char* signature;  // static text, or null when not recorded
};
struct InternalCalls {
    std::mutex mutex;
    std::unordered_map<std::string, InternalCallEntry> byName;
    std::atomic<uint64_t> lookups{0};
};
InternalCalls& Calls() {
    static InternalCalls c;
    return c;
}

}  // namespace

// A later registration under the same name replaces the earlier one.
void AddInternalCall(const char* name, const void* function, const char* signature) {
    if (!name) return;
    InternalCalls& c = Calls();
    std::lock_guard<std::mutex> lock(c.mutex);
    c.byName[name] = InternalCallEntry{function, signature};
}

// Returns null both for an unknown name and for a conflicting signature; `mismatch` separates the
// two, being set only for the conflict.
const void* ResolveInternalCall(const char* fullName, const char* signature, bool* mismatch) {
    if (mismatch) *mismatch = false;
    if (!fullName) return nullptr;
    InternalCalls& c = Calls();
    c.lookups.fetch_add(1, std::memory_order_relaxed);
    std::lock_guard<std::mutex> lock(c.mutex);
    std::string name(fullName);
    auto it = c.byName.find(name);
    if (it == c.byName.end()) {
        // The full text is tried first, so one overload can be registered with its parameter list.
        // Failing that the list is cut off: "N.C::Load(int)" has its parenthesis at index 9 and
        // falls back to "N.C::Load".
        size_t paren = name.find('(');
        if (paren == std::string::npos) return nullptr;
        it = c.byName.find(name.substr(0, paren));
        if (it == c.byName.end()) return nullptr;
    }
    const InternalCallEntry& e = it->second;
    // The comparison needs both signatures; if either side gave none, the name alone decides.
    if (signature && e.signature && std::strcmp(signature, e.signature) != 0) {
        if (mismatch) *mismatch = true;
        return nullptr;
    }
    return e.function;
}

const void* ResolveInternalCall(const char* fullName) { return ResolveInternalCall(fullName, nullptr, nullptr); }

uint64_t GetInternalCallLookupCount() { return Calls().lookups.load(std::memory_order_relaxed); }

// ---------------------------------------------------------------------------
// Delegates

namespace {

Method* InvokeMethodOf(Class* k) {
    for (Class* c = k; c; c = c->parent)
        if (Method* m = ClassGetMethodFromName(c, "Invoke", -1)) return m;
    return nullptr;
}

// Neither of the two base classes is accepted, only a class below them. The check comes first
// because the new object is cast to Delegate and the callers write its fields.
Delegate* NewDelegate(Class* k) {
    if (!k || !ClassDerivesFrom(k, Corlib().delegate) || k == Corlib().delegate || k == Corlib().multicastDelegate)
        RaiseCorlib("System", "ArgumentException", "Not a delegate class.");
    return static_cast<Delegate*>(ConstructObject(k));
}

// Compares target, method and native function, not the addresses of the delegate objects, so two
// delegates made separately for the same method match. A combined delegate does not match here;
// DelegateRemove flattens first and compares single members.
bool SameDelegate(Delegate* a, Delegate* b) {
    return a->GetClass() == b->GetClass() && a->m_Target == b->m_Target && a->m_Method == b->m_Method &&
           a->m_NativeFunction == b->m_NativeFunction && !a->m_InvocationList && !b->m_InvocationList;
}

// One level is enough, since the lists FromList stores are themselves built from flattened
// members.
void Flatten(Delegate* d, std::vector<Delegate*>& out) {
    if (!d) return;
    if (!d->m_InvocationList) {
        out.push_back(d);
        return;
    }
    ArrayOf<Delegate*> list(d->m_InvocationList);
    for (int32_t i = 0; i < list.Length(); ++i) out.push_back(list[i]);
}

// No members give null, and a single member is returned itself and not wrapped, so a delegate with
// a list made here has at least two.
Delegate* FromList(Class* k, const std::vector<Delegate*>& members) {
    if (members.empty()) return nullptr;
    if (members.size() == 1) return members[0];
    Delegate* d = NewDelegate(k);
    Array* list = ArrayNew(Corlib().delegate, static_cast<int64_t>(members.size()));
    for (size_t i = 0; i < members.size(); ++i) static_cast<Delegate**>(list->Data())[i] = members[i];
    d->m_InvocationList = list;
    d->m_Target = members.back()->m_Target;
    d->m_Method = members.back()->m_Method;
    return d;
}

}  // namespace

Delegate* DelegateNew(Class* delegateClass, Object* target, Method* method) {
    if (!method) RaiseCorlib("System", "ArgumentNullException", "Value cannot be null.");
    Delegate* d = NewDelegate(delegateClass);
    d->m_Target = target;
    // With a target the method is bound to that object's implementation now, so SameDelegate later
    // compares implementations and not the declarations they were named by.
    d->m_Method = target ? ObjectGetVirtualMethod(target, method) : method;
    return d;
}

// Target and method are not set; the native pointer identifies the delegate, and
// DelegateToFunctionPointer gives the same pointer back.
Delegate* DelegateFromFunctionPointer(Class* delegateClass, const void* function) {
    if (!function) RaiseCorlib("System", "ArgumentNullException", "Value cannot be null.");
    Delegate* d = NewDelegate(delegateClass);
    d->m_NativeFunction = function;
    return d;
}

const void* DelegateToFunctionPointer(Delegate* d) {
    if (!d) return nullptr;
    if (d->m_NativeFunction) return d->m_NativeFunction;
    // A bare function pointer has no room for a target or a list, so apart from native delegates
    // only a single one of a static method with a native entry point qualifies.
    if (!d->m_InvocationList && d->m_Method && (d->m_Method->flags & kMethodStatic) && d->m_Method->nativeFunction)
        return d->m_Method->nativeFunction;
    RaiseCorlib("System", "NotSupportedException", "Only delegates of static methods can be marshalled to a native function pointer.");
}

Object* DelegateInvoke(Delegate* d, void** args, Object** exception) {
    if (!d) {
        if (exception) *exception = NewCorlibException("System", "NullReferenceException", "");
        return nullptr;
    }
    // The delegate itself is the target. If its class has no Invoke, the null method becomes a
    // NullReferenceException inside the boundary.
    return MethodInvoke(InvokeMethodOf(d->GetClass()), d, args, exception);
}

// Neither argument is changed: with both present, their members go into a new delegate, a's first,
// so [A, B] and [C] give [A, B, C].
Delegate* DelegateCombine(Delegate* a, Delegate* b) {
    if (!a) return b;
    if (!b) return a;
    if (a->GetClass() != b->GetClass()) RaiseCorlib("System", "ArgumentException", "Delegates must be of the same type.");
    std::vector<Delegate*> members;
    Flatten(a, members);
    Flatten(b, members);
    return FromList(a->GetClass(), members);
}

// Works on copies of both lists. When no member remains the result is null; when nothing matches,
// or `value` has more members than `from`, it is `from` itself.
Delegate* DelegateRemove(Delegate* from, Delegate* value) {
    if (!from || !value) return from;
    std::vector<Delegate*> members, remove;
    Flatten(from, members);
    Flatten(value, remove);
    // The last occurrence of value's list goes.
    for (size_t start = members.size() >= remove.size() ? members.size() - remove.size() + 1 : 0; start-- > 0;) {
        // The start index runs backwards from the last position where the removed list still fits.
        // With members [A, B, A, C] and [A] to remove it begins at 3, fails on C, matches at 2 and
        // leaves [A, B, C].
        bool match = true;
        for (size_t i = 0; i < remove.size() && match; ++i) match = SameDelegate(members[start + i], remove[i]);
        if (match) {
            members.erase(members.begin() + static_cast<ptrdiff_t>(start),
                          members.begin() + static_cast<ptrdiff_t>(start + remove.size()));
            return FromList(from->GetClass(), members);
        }
    }
    return from;
}

// Runs the delegate at once on the calling thread. What it returned or raised waits in the
// AsyncResult for DelegateEndInvoke, so the callback runs after a failed call too.
Object* DelegateBeginInvoke(Delegate* d, void** args, Delegate* callback, Object* state) {
    if (!d) RaiseNullReference("");
    auto* r = static_cast<AsyncResult*>(ConstructObject(Corlib().asyncResult));
    r->m_Delegate = d;
    r->m_State = state;
    r->m_Result = DelegateInvoke(d, args, &r->m_Exception);
    if (callback) {
        void* callbackArgs[] = {r};
        Object* ignored = nullptr;  // as on a pool thread, a failing callback does not reach the caller
        DelegateInvoke(callback, callbackArgs, &ignored);
    }
    return r;
}

Object* DelegateEndInvoke(Object* asyncResult) {
    if (!asyncResult) Raise(ArgumentNullExceptionNew("result"));
    if (asyncResult->GetClass() != Corlib().asyncResult) RaiseCorlib("System", "InvalidOperationException", "Not an asynchronous call result.");
    auto* r = static_cast<AsyncResult*>(asyncResult);
    if (r->m_Ended) RaiseCorlib("System", "InvalidOperationException", "Cannot call EndInvoke() repeatedly or concurrently on the same AsyncResult!");
    // Marked before the stored exception is raised, so a failed call counts as collected and a
    // second attempt gets the InvalidOperationException.
    r->m_Ended = true;
    if (r->m_Exception) Raise(r->m_Exception);
    return r->m_Result;
}

// Stores `value` if *location equals `comparand` and returns what was there before, so the
// exchange took place when the result equals `comparand`. The builtin takes the expected value
// first, the reverse of the parameters here, and is a full memory barrier.
void* AtomicCompareExchangePointer(void* volatile* location, void* value, void* comparand) {
    return __sync_val_compare_and_swap(location, comparand, value);
}

}  // namespace script
