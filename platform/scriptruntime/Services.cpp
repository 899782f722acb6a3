// Stack traces, the unhandled-exception event, checked delegate creation and
// attribute objects (String.Format is in Format.cpp).
#include "platform/scriptruntime/ScriptRuntimeInternal.h"
#include "platform/scriptruntime/ScriptServices.h"

#include <cstdlib>
#include <string>

namespace script {

// ---------------------------------------------------------------------------
// Frames

namespace {

// file is kept as a bare pointer, so its text has to live as long as the frame's scope.
struct FrameRecord {
    Method* method;
    const char* file;
    int32_t line;
};
// Plain records, no managed references: need not be traced.
thread_local std::vector<FrameRecord> t_Frames;

}  // namespace

// Scopes have to end in reverse order on the thread that opened them, because the destructor pops
// whatever is last. The last record is therefore the innermost frame, also while an exception
// unwinds.
FrameScope::FrameScope(Method* method, const char* file, int32_t line) { t_Frames.push_back({method, file, line}); }
FrameScope::~FrameScope() { t_Frames.pop_back(); }
int32_t FrameDepth() { return static_cast<int32_t>(t_Frames.size()); }

// An index out of range gives null rather than an exception.
StackFrame* StackTrace::GetFrame(int32_t index) const {
    if (index < 0 || index >= m_Frames.Length()) return nullptr;
    return m_Frames[index];
}

// Frame 0 of the result is the innermost one left after skipFrames are dropped.
StackTrace* StackTraceNew(int32_t skipFrames, bool needFileInfo) {
    if (skipFrames < 0) RaiseArgumentOutOfRange("skipFrames");
    const std::vector<FrameRecord> frames = t_Frames;  // a copy: allocation below may not run managed code, but stay safe
    // The size is made signed before the subtraction, so skipping more frames than there are gives
    // a negative count, which becomes an empty trace.
    int32_t count = static_cast<int32_t>(frames.size()) - skipFrames;
    if (count < 0) count = 0;
    auto* trace = New<StackTrace>();
    trace->m_Frames = ArrayOf<StackFrame*>::New(count);
    for (int32_t i = 0; i < count; ++i) {
        // The records run from outermost to innermost, so they are read from the back. With 5
        // records and skipFrames 1, i = 0 reads frames[3] and i = 3 reads frames[0].
        const FrameRecord& r = frames[frames.size() - 1 - static_cast<size_t>(skipFrames + i)];
        auto* frame = New<StackFrame>();
        frame->m_Method = r.method;
        if (needFileInfo) {
            frame->m_FileName = r.file ? StringNew(r.file) : nullptr;
            frame->m_Line = r.line;
        }
        trace->m_Frames[i] = frame;
    }
    return trace;
}

// One line per frame, innermost first, in the form Namespace.Class:Method(Arg,Arg). Frames without
// a method or class are left out.
String* StackTraceText() {
    std::string out;
    // The test comes before the decrement, so the body sees size - 1 down to 0 and an empty stack
    // never enters it.
    for (size_t i = t_Frames.size(); i-- > 0;) {
        Method* method = t_Frames[i].method;
        Class* type = method ? MethodGetClass(method) : nullptr;
        if (!type) continue;
        const char* nameSpace = ClassGetNamespace(type);
        if (nameSpace && *nameSpace) out += std::string(nameSpace) + ".";
        out += std::string(ClassGetName(type)) + ":" + MethodGetName(method) + "(";
        for (int p = 0; p < MethodGetArgumentCount(method); ++p) {
            char* full = TypeGetName(MethodGetArgumentType(method, p));
            std::string name = full ? full : "";
            // The caller owns the name's buffer, which is freed once it has been copied.
            std::free(full);
            // The namespace is cut at the last dot before any '[' or '&', so dots inside brackets
            // do not count. "System.Int32[]" has '[' at 12 and its dot at 6, which leaves
            // "Int32[]". With neither character end is npos and the whole name is searched.
            size_t end = name.find_first_of("[&");
            size_t dot = name.rfind('.', end);
            if (p > 0)
                out += ',';
            out += dot == std::string::npos ? name : name.substr(dot + 1);
        }
        out += ")\n";
    }
    return StringNewLength(out.data(), out.size());
}

// ---------------------------------------------------------------------------
// The unhandled-exception event

AppDomain* AppDomain::get_CurrentDomain() {
    // Made on first use; RegisterCorlibServices sets it back to null.
    if (!s_Current) s_Current = New<AppDomain>();
    return s_Current;
}

void AppDomain::add_UnhandledException(Delegate* handler) {
    // The combined delegate is a result, not a change to the old one's variable, so it has to be
    // stored back. The list is static and thus shared by every AppDomain object.
    s_UnhandledException = DelegateCombine(s_UnhandledException, handler);
}
void AppDomain::remove_UnhandledException(Delegate* handler) {
    s_UnhandledException = DelegateRemove(s_UnhandledException, handler);
}

// True means that there were handlers, not that they succeeded; what they threw comes back through
// handlerException, which may be null if the caller does not care. It is cleared first, so it is
// also defined when no handler is registered.
bool DomainRaiseUnhandledException(Object* exceptionObject, bool isTerminating, Object** handlerException) {
    if (handlerException) *handlerException = nullptr;
    // Handlers that add or remove others replace the static; this call goes on with the delegate
    // read here.
    Delegate* handlers = AppDomain::s_UnhandledException;
    if (!handlers) return false;
    Object* thrown = nullptr;
    try {
        auto* args = New<UnhandledExceptionEventArgs>();
        args->m_ExceptionObject = exceptionObject;
        args->m_IsTerminating = isTerminating;
        // Sender first, then the event data, matching the UnhandledExceptionEventHandler signature
        // registered below.
        void* invokeArgs[] = {AppDomain::get_CurrentDomain(), args};
        DelegateInvoke(handlers, invokeArgs, &thrown);
    } catch (const ManagedException& e) {
        // An exception can arrive in two ways: through DelegateInvoke's out parameter, or as a C++
        // throw, for instance while the arguments are being made. Both end up in thrown.
        thrown = e.object;
    }
    if (handlerException) *handlerException = thrown;
    return true;
}

// ---------------------------------------------------------------------------
// Checked delegate creation

namespace {

// Searches from the class towards its bases, so the most derived Invoke wins. Null when the chain
// has none.
Method* InvokeOf(Class* k) {
    for (Class* c = k; c; c = c->parent)
        if (Method* m = ClassGetMethodFromName(c, "Invoke", -1)) return m;
    return nullptr;
}

// A value of type `from` may be passed where `to` is expected.
bool Assignable(Type* from, Type* to) {
    // A missing type matches only another missing type.
    if (!from || !to) return from == to;
    if (from->byRef != to->byRef) return false;
    if (from->klass == to->klass) return true;
    // Only plain references may differ in class. Value types and by-reference parameters need
    // exactly the same class, which the line above has already accepted.
    if (from->byRef || !IsReferenceClass(from->klass) || !IsReferenceClass(to->klass)) return false;
    return ClassIsSubclassOf(from->klass, to->klass, true);
}

// Two pairings pass: a static method without a target, and an instance method with a target that
// is an instance of the method's class.
bool Fits(Method* invoke, Object* target, Method* method) {
    bool isStatic = (method->flags & kMethodStatic) != 0;
    if (isStatic == (target != nullptr)) return false;  // closed statics and open instances are not supported
    if (target && !ObjectIsInstance(target, method->klass)) return false;
    // The counts are compared first because the loop below uses one index for both lists.
    if (invoke->params.size() != method->params.size()) return false;
    // Parameters are contravariant, the result covariant.
    for (size_t i = 0; i < invoke->params.size(); ++i)
        if (!Assignable(invoke->params[i], method->params[i])) return false;
    // The direction is reversed here: arguments flow from Invoke to the method, the result flows
    // back. A delegate that takes a String and returns an Object can thus bind a method that takes
    // an Object and returns a String.
    return Assignable(method->returnType, invoke->returnType);
}

}  // namespace

Delegate* DelegateCreate(Class* delegateClass, Object* target, Method* method) {
    if (!delegateClass) RaiseArgumentNull("type");
    if (!method) RaiseArgumentNull("method");
    // A class outside the delegate hierarchy and one without an Invoke both leave this null and
    // get the same error.
    Method* invoke = ClassDerivesFrom(delegateClass, Corlib().delegate) ? InvokeOf(delegateClass) : nullptr;
    if (!invoke) RaiseArgument("Type must derive from Delegate.", "type");
    if (!Fits(invoke, target, method)) RaiseArgument("Error binding to target method.", nullptr);
    return DelegateNew(delegateClass, target, method);
}

// ---------------------------------------------------------------------------
// Attribute objects

void detail::AddAttributeMaker(Class* klass, int memberKind, void* member, Class* attribute, AttributeMakerFn make) {
    // This has to run before the sizes are read below: index is taken as one past the attribute
    // just added.
    AddAttribute(klass, memberKind, member, attribute);
    // The key must be the same address that the GetAttributeObjects functions pass as owner, or
    // MakeAttributeObject will not find the maker.
    const void* owner = memberKind == 0 || !member ? static_cast<const void*>(klass) : member;
    size_t index = 0;
    switch (memberKind) {
        case 1: index = static_cast<Field*>(member)->attributes.size(); break;
        case 2: index = static_cast<Method*>(member)->attributes.size(); break;
        case 3: index = static_cast<Property*>(member)->attributes.size(); break;
        default: index = klass->attributes.size(); break;
    }
    std::vector<AttributeMakerFn>& makers = State().attributeMakers[owner];
    // Keeps the makers parallel to the attribute list, with empty entries for attributes added
    // without one. If the third attribute is the first to have a maker, index is 3 and the list
    // becomes null, null, make.
    makers.resize(index);
    makers[index - 1] = make;
}

namespace {

// The index-th attribute object of an owner, made anew.
Object* MakeAttributeObject(const void* owner, const std::vector<Class*>& attributes, size_t index) {
    auto it = State().attributeMakers.find(owner);
    detail::AttributeMakerFn make = nullptr;
    // The list of makers may be shorter than that of the attributes, when the last ones were added
    // without a maker. Those fall through to the class's constructor.
    if (it != State().attributeMakers.end() && index < it->second.size()) make = it->second[index];
    if (make) return make();
    Object* a = ObjectNewOrRaise(attributes[index]);
    Object* exception = nullptr;
    ObjectRunConstructor(a, &exception);
    // The constructor's exception comes back as an object and is raised again here for the caller.
    if (exception) Raise(exception);
    return a;
}

Array* AttributeObjects(const void* owner, const std::vector<Class*>& attributes) {
    // The array has one slot per attribute, in the order of the list. If making one of them
    // raises, the caller gets the exception and no partly filled array.
    ArrayOf<Object*> out = ArrayOf<Object*>::New(static_cast<int32_t>(attributes.size()));
    for (size_t i = 0; i < attributes.size(); ++i) out[static_cast<int32_t>(i)] = MakeAttributeObject(owner, attributes, i);
    return out.Get();
}

}  // namespace

// Only the attributes on the class itself, not those of its bases. A null class raises here,
// whereas ClassGetCustomAttributes returns null for it.
Array* ClassGetAttributeObjects(Class* k) {
    if (!k) RaiseArgumentNull("type");
    return AttributeObjects(k, k->attributes);
}
Array* FieldGetAttributeObjects(Field* f) {
    if (!f) RaiseArgumentNull("field");
    return AttributeObjects(f, f->attributes);
}
Array* MethodGetAttributeObjects(Method* m) {
    if (!m) RaiseArgumentNull("method");
    return AttributeObjects(m, m->attributes);
}
Array* PropertyGetAttributeObjects(Property* p) {
    if (!p) RaiseArgumentNull("property");
    return AttributeObjects(p, p->attributes);
}

Array* ClassGetCustomAttributes(Class* klass, Class* attributeClass, bool inherit) {
    if (!klass) return nullptr;
    // The array's element type is the requested attribute class, or System.Attribute when there is
    // no filter.
    Class* element = attributeClass ? attributeClass : ClassFromName(GetCorlib(), "System", "Attribute");
    // Only the matching attributes are made: the others' constructors do not run.
    std::vector<std::pair<Class*, size_t>> matching;
    // Without inherit the loop ends after klass itself. With it, the attributes of the derived
    // class come before those of its bases, and an attribute class found on both is listed twice.
    for (Class* k = klass; k; k = inherit ? ClassGetParent(k) : nullptr)
        for (size_t i = 0; i < k->attributes.size(); ++i)
            if (!attributeClass || ClassDerivesFrom(k->attributes[i], attributeClass)) matching.emplace_back(k, i);
    Array* out = ArrayNew(element, static_cast<int64_t>(matching.size()));
    // Each pair names the class that carries the attribute, since makers are stored per owner and
    // the index counts within that class's list.
    for (size_t j = 0; j < matching.size(); ++j)
        ArraySetReference(out, static_cast<int32_t>(j),
                          MakeAttributeObject(matching[j].first, matching[j].first->attributes, matching[j].second));
    return out;
}

// ---------------------------------------------------------------------------

void RegisterCorlibServices(ImageBuilder& b) {
    b.Class<StackFrame>("System.Diagnostics", "StackFrame")
        .Field("method", &StackFrame::m_Method, kFieldPrivate)
        .Field("fileName", &StackFrame::m_FileName, kFieldPrivate)
        .Field("lineNumber", &StackFrame::m_Line, kFieldPrivate)
        .Method("GetFileName", &StackFrame::GetFileName)
        .Method("GetFileLineNumber", &StackFrame::GetFileLineNumber);
    b.Class<StackTrace>("System.Diagnostics", "StackTrace")
        .Field("frames", &StackTrace::m_Frames, kFieldPrivate)
        .Property("FrameCount", &StackTrace::get_FrameCount)
        .Method("GetFrame", &StackTrace::GetFrame);

    // Registered first because the next class needs it as its parent.
    Class* eventArgs = b.Class("System", "EventArgs").Serializable().Get();
    b.Class<UnhandledExceptionEventArgs>("System", "UnhandledExceptionEventArgs")
        .Parent(eventArgs)
        .Serializable()
        .Field("exception", &UnhandledExceptionEventArgs::m_ExceptionObject, kFieldPrivate)
        .Field("m_isTerminating", &UnhandledExceptionEventArgs::m_IsTerminating, kFieldPrivate)
        .Property("ExceptionObject", &UnhandledExceptionEventArgs::get_ExceptionObject)
        .Property("IsTerminating", &UnhandledExceptionEventArgs::get_IsTerminating);
    b.Delegate<void(Object*, UnhandledExceptionEventArgs*)>("System", "UnhandledExceptionEventHandler");
    // Cleared on each registration, so that no handler or domain object is carried over from an
    // earlier one.
    AppDomain::s_UnhandledException = nullptr;
    AppDomain::s_Current = nullptr;
    b.Class<AppDomain>("System", "AppDomain")
        .Sealed()
        .Static("UnhandledException", &AppDomain::s_UnhandledException, kFieldPrivate | kFieldStatic)
        .Static("current", &AppDomain::s_Current, kFieldPrivate | kFieldStatic)
        .Property("CurrentDomain", &AppDomain::get_CurrentDomain)
        .Method("add_UnhandledException", &AppDomain::add_UnhandledException,
                kMethodPublic | kMethodHideBySig | kMethodSpecialName)
        .Method("remove_UnhandledException", &AppDomain::remove_UnhandledException,
                kMethodPublic | kMethodHideBySig | kMethodSpecialName);
}

}  // namespace script
