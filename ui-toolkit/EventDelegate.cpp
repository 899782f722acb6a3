/*
 * Keeps a callback either as a component and method name or as a raw delegate, and runs it alone
 * or within a list. Get turns the name into a delegate and stores it in mCachedCallback; both
 * forms of Execute go through it. mRawDelegate tells whether that field is the callback itself or
 * only a binding that can be rebuilt from mTarget and mMethodName. The target and name setters
 * drop the cached binding and the mUnbound mark, so the next Get looks the method up again.
 * Register has to run before callbacks are created, bound or compared by class, because it fills
 * s_CallbackClass.
 */
#include "ui-toolkit/EventDelegate.h"

#include <cstdlib>
#include <string>

#include "engine-api/Debug.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptServices.h"

namespace zz::ui
{
namespace
{
using ZazavEngine::MonoBehaviour;

constexpr const char* kTextSeparator = "/";
constexpr const char* kNoMethodSuffix = "/[delegate]";
constexpr const char* kRawMarker = "[delegate]";

bool Alive(ZazavEngine::Object* o)
{
    return ZazavEngine::Object::op_Implicit(o);
}

bool SameName(script::String* a, script::String* b)
{
    if (a == b)
        return true;
    // Null and empty count as the same name, and settling both here means Equals is called only on
    // two non-empty strings.
    const bool emptyA = a == nullptr || a->Length() == 0;
    const bool emptyB = b == nullptr || b->Length() == 0;
    if (emptyA || emptyB)
        return emptyA && emptyB;
    return a->Equals(b);
}

bool NameIs(script::String* a, const char* utf8)
{
    // MethodName gives null for a delegate without a method; that matches an entry without a name.
    if (utf8 == nullptr)
        return a == nullptr || a->Length() == 0;
    return SameName(a, script::StringNew(utf8));
}

std::string Utf8(script::String* s)
{
    char* text = script::StringToCString(s);
    std::string out = text != nullptr ? text : "";
    std::free(text);
    return out;
}

// The callback's target when that is a script component, else null.
MonoBehaviour* ComponentTarget(script::Delegate* d)
{
    if (d == nullptr || d->m_Target == nullptr)
        return nullptr;
    // The instance check is what makes the cast valid. Other targets give null, and Set then keeps
    // the whole callback as a raw one.
    return script::ObjectIsInstance(d->m_Target, script::ClassOf<MonoBehaviour>())
               ? static_cast<MonoBehaviour*>(d->m_Target)
               : nullptr;
}

const char* MethodName(script::Delegate* d)
{
    return d != nullptr && d->m_Method != nullptr ? script::MethodGetName(d->m_Method) : nullptr;
}

bool DelegatesEqual(script::Delegate* a, script::Delegate* b)
{
    if (a == b)
        return true;
    // Delegates with an invocation list are equal only when they are the same object; their lists
    // are not compared.
    if (a == nullptr || b == nullptr || a->m_InvocationList != nullptr || b->m_InvocationList != nullptr)
        return false;
    // For native callbacks the function pointer alone decides. A native and a managed delegate
    // differ here, since one of the two pointers is null.
    if (a->m_NativeFunction != nullptr || b->m_NativeFunction != nullptr)
        return a->m_NativeFunction == b->m_NativeFunction;
    return a->m_Target == b->m_Target && a->m_Method == b->m_Method;
}

// The parameterless instance method of that name on the class or a parent.
script::Method* FindMethod(script::Class* klass, script::String* name)
{
    const std::string text = Utf8(name);
    // The search starts at the object's own class, so a method declared there wins over one of the
    // same name in a parent.
    for (script::Class* k = klass; k != nullptr; k = script::ClassGetParent(k))
        if (script::Method* m = script::ClassGetMethodFromName(k, text.c_str(), 0))
            return m;
    return nullptr;
}

void Warn(const std::string& text, ZazavEngine::Object* context)
{
    ZazavEngine::Debug::LogWarning(script::StringNew(text.c_str()), context);
}
} // namespace

script::Delegate* EventDelegate::NewCallback(void (*function)())
{
    return script::DelegateFromFunctionPointer(s_CallbackClass, reinterpret_cast<const void*>(function));
}

script::Delegate* EventDelegate::NewCallback(script::Object* target, const char* methodName)
{
    // A null target or an unknown name gives a null delegate, which New and Set turn into an empty
    // entry.
    script::Method* m = target != nullptr ? FindMethod(script::ObjectGetClass(target), script::StringNew(methodName))
                                          : nullptr;
    return m != nullptr ? script::DelegateCreate(s_CallbackClass, target, m) : nullptr;
}

EventDelegate* EventDelegate::New(script::Delegate* callback)
{
    EventDelegate* d = script::New<EventDelegate>();
    d->Set(callback);
    return d;
}

EventDelegate* EventDelegate::New(MonoBehaviour* target, script::String* methodName)
{
    EventDelegate* d = script::New<EventDelegate>();
    d->Set(target, methodName);
    return d;
}

bool EventDelegate::HasMethodName() const
{
    return mMethodName != nullptr && mMethodName->Length() > 0;
}

void EventDelegate::Set(script::Delegate* callback)
{
    // Clearing first means that a null or empty callback leaves an empty entry, not the previous
    // one. The oneShot flag survives, as Clear does not touch it.
    Clear();
    // A delegate can hold its code as a method, a native function or an invocation list; with none
    // of the three there is nothing to call.
    if (callback == nullptr || (callback->m_Method == nullptr && callback->m_NativeFunction == nullptr &&
                                callback->m_InvocationList == nullptr))
        return;
    mTarget = ComponentTarget(callback);
    // Without a component there is no target and name to save. The delegate itself is kept, in
    // fields registered as not serialized, so it does not survive saving.
    if (mTarget == nullptr)
    {
        mRawDelegate = true;
        mCachedCallback = callback;
        mMethodName = nullptr;
        return;
    }
    mMethodName = script::StringNew(MethodName(callback));
    // Keeping the delegate spares the first Get a lookup, because its target and method name
    // already match the fields.
    mCachedCallback = callback;
    mRawDelegate = false;
}

void EventDelegate::Set(MonoBehaviour* target, script::String* methodName)
{
    // The name is only stored here. Whether the target has such a method shows at the first Get,
    // and until then get_isValid can answer true.
    Clear();
    mTarget = target;
    mMethodName = methodName;
}

void EventDelegate::set_target(MonoBehaviour* value)
{
    mTarget = value;
    // The old binding belongs to the previous target. Dropping the raw flag makes the entry work
    // by target and name again, and dropping mUnbound allows a new lookup with its own warning.
    mCachedCallback = nullptr;
    mRawDelegate = false;
    mUnbound = false;
}

void EventDelegate::set_methodName(script::String* value)
{
    mMethodName = value;
    // A cached delegate would still call the method of the old name, and a raw callback gives way
    // to the name.
    mCachedCallback = nullptr;
    mRawDelegate = false;
    mUnbound = false;
}

bool EventDelegate::get_isValid()
{
    if (mRawDelegate && mCachedCallback != nullptr)
        return true;
    return Alive(mTarget) && HasMethodName() && !mUnbound;
}

bool EventDelegate::get_isEnabled()
{
    // A raw callback has no component whose enabled state could be asked, so it counts as enabled.
    if (mRawDelegate && mCachedCallback != nullptr)
        return true;
    if (!Alive(mTarget))
        return false;
    // Only the component is asked: an entry with a missing or unknown method name can be enabled
    // and yet not valid.
    return mTarget->get_enabled();
}

script::Delegate* EventDelegate::Get()
{
    if (mRawDelegate)
        return mCachedCallback;
    // The cache is compared with the fields at each call, since mTarget and mMethodName are public
    // and can change without the setters. A mismatch falls through to a new binding.
    if (mCachedCallback != nullptr && mCachedCallback->m_Target == mTarget &&
        NameIs(mMethodName, MethodName(mCachedCallback)))
        return mCachedCallback;
    // The mUnbound test keeps a failed lookup from being repeated, with its warning, each time the
    // list fires.
    if (!Alive(mTarget) || !HasMethodName() || mUnbound)
        return nullptr;
    script::Method* method = FindMethod(script::ObjectGetClass(mTarget), mMethodName);
    script::Delegate* bound = nullptr;
    if (method != nullptr)
    {
        try
        {
            bound = script::DelegateCreate(s_CallbackClass, mTarget, method);
        }
        catch (const script::ManagedException&)
        {
            bound = nullptr; // the method takes arguments or returns a value
        }
    }
    if (bound == nullptr)
    {
        // A bundle naming a method the target lacks: one warning, then the
        // entry stays invalid so its list runs on without it.
        mUnbound = true;
        Warn("EventDelegate: " + std::string(script::ClassGetName(script::ObjectGetClass(mTarget))) +
                 " has no parameterless method '" + Utf8(mMethodName) + "'; the callback is skipped",
             mTarget);
        return nullptr;
    }
    mCachedCallback = bound;
    return bound;
}

bool EventDelegate::Execute()
{
    script::Delegate* callback = Get();
    if (callback == nullptr)
        return false;
    script::Object* exception = nullptr;
    // The callback's exception comes back through the last argument, where it can be logged.
    script::DelegateInvoke(callback, nullptr, &exception);
    // A failing callback is reported and does not stop the list it is in.
    if (exception != nullptr)
        ZazavEngine::Debug::LogException(static_cast<script::Exception*>(exception), mTarget);
    // True means that a callback was called, even if it threw.
    return true;
}

void EventDelegate::Clear()
{
    mTarget = nullptr;
    mMethodName = nullptr;
    mCachedCallback = nullptr;
    mRawDelegate = false;
    mUnbound = false;
}

bool EventDelegate::Equals(script::Object* other)
{
    // Null equals an entry that is not valid. Adding a null callback to a list that already holds
    // an empty entry therefore adds nothing.
    if (other == nullptr)
        return !get_isValid();
    if (script::ObjectIsInstance(other, s_CallbackClass))
    {
        auto* callback = static_cast<script::Delegate*>(other);
        // The cached delegate is compared first, which is how raw entries match. Entries not bound
        // yet, such as freshly loaded ones, are matched by target and name below.
        if (DelegatesEqual(callback, mCachedCallback))
            return true;
        MonoBehaviour* target = ComponentTarget(callback);
        return target != nullptr && target == mTarget && NameIs(mMethodName, MethodName(callback));
    }
    if (script::ObjectIsInstance(other, script::ClassOf<EventDelegate>()))
    {
        auto* entry = static_cast<EventDelegate*>(other);
        // Two raw entries have neither target nor name: their callbacks decide.
        if (entry->mRawDelegate && mRawDelegate)
            return DelegatesEqual(entry->mCachedCallback, mCachedCallback);
        return entry->mTarget == mTarget && SameName(entry->mMethodName, mMethodName);
    }
    return false;
}

int32_t EventDelegate::GetHashCode()
{
    // One value for every entry: equal entries may differ in what they cache.
    static const int32_t hash = script::StringNew(kHashSeed)->GetHashCode();
    // Entries that are equal must share a hash, and a constant ensures that at the price of
    // putting them all in one bucket of a hash table.
    return hash;
}

script::String* EventDelegate::ToString()
{
    if (mTarget != nullptr)
    {
        std::string type = script::ClassGetName(script::ObjectGetClass(mTarget));
        // Only the part after the last dot is kept: Game.Menu with method Open reads Menu/Open,
        // and without a method name Menu/[delegate].
        const size_t dot = type.rfind('.');
        if (dot != std::string::npos)
            type = type.substr(dot + 1);
        // Appended piece by piece: GCC 12 warns falsely on a literal + string here.
        if (HasMethodName())
            type.append(kTextSeparator).append(Utf8(mMethodName));
        else
            type.append(kNoMethodSuffix);
        return script::StringNew(type.c_str());
    }
    return script::StringNew(mRawDelegate ? kRawMarker : "");
}

void EventDelegate::Execute(DelegateList* list)
{
    if (list == nullptr)
        return;
    // The length is read anew each step: a callback may add or remove entries.
    for (int32_t i = 0; i < list->get_Count();)
    {
        EventDelegate* entry = list->get_Item(i);
        if (entry == nullptr)
        {
            // Null entries are stepped over and stay in the list.
            ++i;
            continue;
        }
        entry->Execute();
        // A callback may have emptied the list or moved this entry.
        if (entry->oneShot && i < list->get_Count() && list->get_Item(i) == entry)
        {
            // The next entry slides into position i, so i must not advance: with a one-shot A
            // before B, A runs at 0 and is removed, then B runs at 0. The entry goes even when its
            // callback threw or could not be bound.
            list->RemoveAt(i);
            continue;
        }
        ++i;
    }
}

bool EventDelegate::IsValid(DelegateList* list)
{
    if (list == nullptr)
        return false;
    for (int32_t i = 0; i < list->get_Count(); ++i)
    {
        EventDelegate* entry = list->get_Item(i);
        // One valid entry is enough. No method is looked up here, so an entry whose name has not
        // been tried yet counts as valid.
        if (entry != nullptr && entry->get_isValid())
            return true;
    }
    return false;
}

void EventDelegate::Set(DelegateList* list, script::Delegate* callback)
{
    if (list == nullptr)
        return;
    list->Clear();
    // A null callback leaves the list with one empty entry, not with none.
    list->Add(New(callback));
}

void EventDelegate::Add(DelegateList* list, script::Delegate* callback, bool oneShotValue)
{
    if (list == nullptr)
    {
        Warn(kMissingListWarning, nullptr);
        return;
    }
    for (int32_t i = 0; i < list->get_Count(); ++i)
    {
        EventDelegate* entry = list->get_Item(i);
        // The entry already present wins and keeps its own oneShot value; the one passed in is
        // dropped.
        if (entry != nullptr && entry->Equals(callback))
            return;
    }
    EventDelegate* added = New(callback);
    added->oneShot = oneShotValue;
    list->Add(added);
}

void EventDelegate::Add(DelegateList* list, EventDelegate* source, bool oneShotValue)
{
    if (list == nullptr)
    {
        Warn(kMissingListWarning, nullptr);
        return;
    }
    for (int32_t i = 0; i < list->get_Count(); ++i)
    {
        EventDelegate* entry = list->get_Item(i);
        if (entry != nullptr && entry->Equals(source))
            return;
    }
    // The list gets an entry of its own, so setting oneShot below does not change the source.
    EventDelegate* added = source != nullptr ? New(source->mTarget, source->mMethodName) : New(nullptr);
    added->oneShot = oneShotValue;
    list->Add(added);
}

bool EventDelegate::Remove(DelegateList* list, script::Delegate* callback)
{
    if (list == nullptr)
        return false;
    for (int32_t i = 0; i < list->get_Count(); ++i)
    {
        EventDelegate* entry = list->get_Item(i);
        if (entry != nullptr && entry->Equals(callback))
        {
            // Only the first match goes. Returning at once also means the shifted positions behind
            // it do not matter.
            list->RemoveAt(i);
            return true;
        }
    }
    return false;
}

void EventDelegate::Register(script::ImageBuilder& image)
{
    using E = EventDelegate;
    script::ClassBuilder b = image.Class<EventDelegate>("", "EventDelegate").Serializable();
    s_CallbackClass = image.Delegate<void()>("", "EventDelegate/Callback").Get();
    // The cache and both state flags are not serialized, so a loaded entry starts from target and
    // name and binds at its first Get. Overloaded methods need the casts below to pick one.
    b.Field("mTarget", &E::mTarget, script::kFieldPrivate)
        .Field("mMethodName", &E::mMethodName, script::kFieldPrivate)
        .Field("oneShot", &E::oneShot)
        .Field("mCachedCallback", &E::mCachedCallback, script::kFieldPrivate | script::kFieldNotSerialized)
        .Field("mRawDelegate", &E::mRawDelegate, script::kFieldPrivate | script::kFieldNotSerialized)
        .Field("mUnbound", &E::mUnbound, script::kFieldPrivate | script::kFieldNotSerialized)
        .Property("target", &E::get_target, &E::set_target)
        .Property("methodName", &E::get_methodName, &E::set_methodName)
        .Property("isValid", &E::get_isValid)
        .Property("isEnabled", &E::get_isEnabled)
        .Method("Get", &E::Get)
        .Method("Execute", static_cast<bool (E::*)()>(&E::Execute))
        .Method("Clear", &E::Clear)
        .Method("Execute", static_cast<void (*)(DelegateList*)>(&E::Execute))
        .Method("IsValid", static_cast<bool (*)(DelegateList*)>(&E::IsValid));
}
} // namespace zz::ui
