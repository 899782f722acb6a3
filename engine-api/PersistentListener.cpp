// Persistent listeners: stored data, type resolution by name and the calls
// built from them.

#include "engine-api/PersistentListener.h"

#include <climits>
#include <cstdlib>
#include <string>

#include "engine-api/Object.h"
#include "platform/scriptruntime/ScriptReflection.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine::Events
{
namespace
{
// A null string becomes an empty one, so callers test only for empty. The length is passed
// explicitly, so a zero unit inside the text does not end it.
std::u16string Units(script::String* s)
{
    return s != nullptr ? std::u16string(s->Chars(), static_cast<size_t>(s->Length())) : std::u16string();
}

// The C string belongs to this function, which copies it and then frees it; null gives an empty
// result, and free accepts null.
std::string Utf8(script::String* s)
{
    char* c = script::StringToCString(s);
    std::string out = c != nullptr ? c : "";
    std::free(c);
    return out;
}

script::Class* EngineObjectClass()
{
    return script::ClassOf<ZazavEngine::Object>();
}
} // namespace

// ---------------------------------------------------------------------------
// ListenerArguments

ListenerArguments* ListenerArguments::New()
{
    return script::New<ListenerArguments>();
}

void ListenerArguments::StripAssemblyVersionInfo()
{
    std::u16string name = Units(m_ObjectArgumentAssemblyTypeName);
    if (name.empty())
        return;
    // What follows the assembly's simple name.
    static const char16_t* const kMarkers[] = {u", Version=", u", Culture=", u", PublicKeyToken="};
    // INT_MAX stands for "no marker found". Real cuts are smaller, so the later cast to int32_t
    // cannot overflow.
    size_t cut = INT_MAX;
    for (const char16_t* marker : kMarkers)
    {
        size_t at = name.find(marker);
        if (at != std::u16string::npos && at < cut)
            cut = at;
    }
    if (cut == static_cast<size_t>(INT_MAX))
        return;
    m_ObjectArgumentAssemblyTypeName = script::StringNewUTF16(name.data(), static_cast<int32_t>(cut));
}

// A name without a comma, such as "Game.Foo", is tried with the engine assembly's qualifier first
// and then as it stands. One with a comma, such as "Game.Foo, MyAsm", is looked up unchanged.
script::Class* ListenerArguments::ResolveArgumentType() const
{
    std::string name = Utf8(m_ObjectArgumentAssemblyTypeName);
    if (name.empty())
        return EngineObjectClass();
    // As the engine assembly looks a name up: a bare name means that assembly.
    std::string qualified = name.find(',') == std::string::npos ? name + ", " + kEngineAssemblyQualifier : name;
    if (script::Class* k = script::TypeGetTypeByName(qualified.c_str()))
        return k;
    if (script::Class* k = script::TypeGetTypeByName(name.c_str()))
        return k;
    return EngineObjectClass();
}

// ---------------------------------------------------------------------------
// PersistentListener

PersistentListener* PersistentListener::New()
{
    auto* listener = script::New<PersistentListener>();
    listener->Construct();
    return listener;
}

// The arguments object has to exist because the int, float, string and bool modes read straight
// through m_Arguments.
void PersistentListener::Construct()
{
    m_Mode = ListenerMode::EventArguments;
    m_Arguments = ListenerArguments::New();
    m_CallState = ListenerCallState::RuntimeOnly;
}

bool PersistentListener::IsValid()
{
    // The target is compared through the engine object's own operator, not as a bare pointer.
    return ZazavEngine::Object::op_Inequality(m_Target, nullptr) && m_MethodName != nullptr &&
           m_MethodName->Length() > 0;
}

InvokableCallBase* PersistentListener::CreateRuntimeCall(SerializedEventBase* owner)
{
    // Only Off is filtered out; EditorAndRuntime and RuntimeOnly take the same path from here.
    if (owner == nullptr || m_CallState == ListenerCallState::Off)
        return nullptr;
    script::Method* method = owner->FindMethod(this);
    if (method == nullptr)
        return nullptr;
    using script::detail::CorlibPrimitive;
    switch (m_Mode)
    {
    case ListenerMode::EventArguments:
        return owner->CreateEventDefinedCall(m_Target, method);
    case ListenerMode::NoArgument:
        return InvokableCall::New(m_Target, method);
    case ListenerMode::ObjectArgument:
        return CreateObjectArgumentCall(m_Target, method, m_Arguments);
    case ListenerMode::IntArgument:
    {
        // The same class selects the generic call type and boxes the value, so the two agree.
        script::Class* k = CorlibPrimitive(script::kTypeI4);
        return CachedInvokableCall::New(k, m_Target, method, script::Box(k, &m_Arguments->m_IntArgument));
    }
    case ListenerMode::FloatArgument:
    {
        script::Class* k = CorlibPrimitive(script::kTypeR4);
        return CachedInvokableCall::New(k, m_Target, method, script::Box(k, &m_Arguments->m_FloatArgument));
    }
    // A string is already a reference, so it goes in without boxing, even when null.
    case ListenerMode::StringArgument:
        return CachedInvokableCall::New(CorlibPrimitive(script::kTypeString), m_Target, method,
                                        m_Arguments->m_StringArgument);
    case ListenerMode::BoolArgument:
    {
        script::Class* k = CorlibPrimitive(script::kTypeBoolean);
        return CachedInvokableCall::New(k, m_Target, method, script::Box(k, &m_Arguments->m_BoolArgument));
    }
    }
    // Reached only when m_Mode holds a value that none of the cases name.
    return nullptr;
}

// The argument type is known only at run time, so the generic call class is instantiated for it
// and its constructor is found and invoked through the runtime. Returns null if the class or the
// constructor cannot be had.
InvokableCallBase* PersistentListener::CreateObjectArgumentCall(ZazavEngine::Object* target, script::Method* method,
                                                                ListenerArguments* arguments)
{
    if (arguments == nullptr)
        script::RaiseNullReference("");
    script::Class* type = arguments->ResolveArgumentType();
    script::Class* instance = script::ClassInflate(CachedInvokableCall::Definition(), &type, 1);
    if (instance == nullptr)
        return nullptr;
    // The middle parameter is a native integer that carries the method pointer.
    script::Class* params[] = {EngineObjectClass(), script::detail::CorlibPrimitive(script::kTypeI), type};
    script::Method* ctor = script::ClassGetConstructor(instance, params, 3);
    if (ctor == nullptr)
        return nullptr;
    script::Object* value = arguments->m_ObjectArgument;
    // A live object the parameter does not accept is passed as null; a
    // destroyed one goes on as it is.
    if (ZazavEngine::Object::op_Implicit(arguments->m_ObjectArgument) &&
        !script::ClassIsAssignableFrom(type, script::ObjectGetClass(value)))
        value = nullptr;
    // A reference is passed as itself, but a value type as a pointer to its data; with no value, a
    // new instance of the type supplies that data.
    void* third = value;
    if (script::ClassIsValueType(type))
        third = script::Unbox(value != nullptr ? value : script::ObjectNewOrRaise(type));
    auto* call = script::ObjectNewOrRaise(instance);
    // The native integer is a value, so its address is passed, while target is a reference and
    // goes in directly.
    void* args[] = {target, &method, third};
    script::Object* exception = nullptr;
    script::MethodInvoke(ctor, call, args, &exception);
    if (exception != nullptr)
        script::Raise(exception);
    // The type is checked before the static_cast, which would not notice a mismatch.
    return script::ObjectIsInstance(call, script::ClassOf<InvokableCallBase>()) ? static_cast<InvokableCallBase*>(call)
                                                                                 : nullptr;
}

// ---------------------------------------------------------------------------
// PersistentListenerGroup

PersistentListenerGroup* PersistentListenerGroup::New()
{
    auto* group = script::New<PersistentListenerGroup>();
    group->Construct();
    return group;
}

void PersistentListenerGroup::Construct()
{
    m_Calls = script::List<PersistentListener*>::New();
}

// Adds calls in stored order and does not clear invokableList first. Null or invalid listeners,
// and those that yield no call, are skipped without stopping the rest.
void PersistentListenerGroup::BuildRuntimeCalls(InvokableCallList* invokableList, SerializedEventBase* owner)
{
    if (m_Calls == nullptr)
        return;
    for (PersistentListener* listener : *m_Calls)
    {
        if (listener == nullptr || !listener->IsValid())
            continue;
        if (InvokableCallBase* call = listener->CreateRuntimeCall(owner))
            invokableList->AddPersistentCall(call);
    }
}
} // namespace ZazavEngine::Events
