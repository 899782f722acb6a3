// The analytics tracker: parameter building along member paths and the
// send through the analytics service.
#include "engine-api/AnalyticsTracker.h"

#include <string>

#include "engine-api/CommonClasses.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine::Analytics
{
namespace
{
// The access level is a number in the low three bits, not a set of flags, so it is masked out and
// compared for equality.
constexpr uint32_t kAccessMask = 0x7;

// Copies the text and frees the C string, which the caller of StringToCString owns. A null result
// becomes an empty string.
std::string Utf8(script::String* s)
{
    char* c = script::StringToCString(s);
    std::string out(c ? c : "");
    free(c);
    return out;
}

// The public instance property of that name, read; false when there is none
// or reading it failed (the caller then tries the field).
bool TryReadProperty(script::Object* current, const char* name, script::Object*& value)
{
    if (current == nullptr)
        return false;
    script::Property* property = script::ClassGetPropertyFromName(script::ObjectGetClass(current), name);
    script::Method* getter = property ? script::PropertyGetGetMethod(property) : nullptr;
    // Only a public instance getter counts. A property without a getter, or with a private or
    // static one, is treated as absent.
    if (getter == nullptr || (script::MethodGetFlags(getter) & kAccessMask) != script::kMethodPublic ||
        (script::MethodGetFlags(getter) & script::kMethodStatic) != 0)
        return false;
    script::Object* exception = nullptr;
    script::Object* result = script::MethodInvokeOnObject(getter, current, nullptr, &exception);
    // The getter's exception is dropped on purpose of the fallback: the caller goes on to a field
    // of the same name, and ReadField raises if there is none.
    if (exception != nullptr)
        return false;
    // A getter that returns null still succeeds, so the caller does not fall back to a field.
    value = result;
    return true;
}

// The last resort for a path segment, so everything that fails here raises: a null object, an
// unknown name or a field that is not public.
script::Object* ReadField(script::Object* current, const char* name)
{
    if (current == nullptr)
        script::RaiseNullReference(nullptr);
    script::Field* field = script::ClassGetFieldFromName(script::ObjectGetClass(current), name);
    if (field == nullptr || (script::FieldGetFlags(field) & kAccessMask) != script::kFieldPublic)
        script::RaiseNullReference(nullptr);
    script::Class* type = script::ClassFromType(script::FieldGetType(field));
    // A static field has its own storage. An instance field lies at its offset from the start of
    // the object.
    const void* address = (script::FieldGetFlags(field) & script::kFieldStatic) != 0
                              ? script::FieldGetStaticAddress(field)
                              : reinterpret_cast<const char*>(current) + script::FieldGetOffset(field);
    return script::Box(type, address);
}

// ZazavEngine.Analytics.AnalyticsService::SendCustomEvent, looked up on
// every send: the service may be registered after this class.
void SendCustomEvent(script::String* name, ParameterDictionary* parameters)
{
    static constexpr const char* kFullName = "ZazavEngine.Analytics.AnalyticsService::SendCustomEvent";
    // The service is searched for in the image that holds AnalyticsTracker, and the method must
    // take two parameters. A missing class and a missing method raise the same error.
    script::Class* service = script::ClassFromName(script::ClassGetImage(script::ClassOf<AnalyticsTracker>()),
                                                   "ZazavEngine.Analytics", "AnalyticsService");
    script::Method* send = service ? script::ClassGetMethodFromName(service, "SendCustomEvent", 2) : nullptr;
    if (send == nullptr)
        script::RaiseMissingMethod(kFullName);
    void* args[] = {name, parameters};
    script::Object* exception = nullptr;
    // The null target makes this a static call. An exception thrown by the service comes back
    // through the last argument and is raised again below, so the sender sees it.
    script::MethodInvoke(send, nullptr, args, &exception); // the result code is not used
    if (exception != nullptr)
        script::Raise(exception);
}
} // namespace

// Walks the path one segment at a time, each value becoming the object the next segment is read
// from. With "a.b", the first pass reads a from the target, start moves to 2, and the second pass
// finds no further dot, reads b and ends the loop.
script::Object* TrackedField::GetValue()
{
    if (m_UseStaticValue)
        return m_StaticValue;
    if (m_MemberPath == nullptr)
        script::RaiseNullReference(nullptr);
    script::Object* current = m_Target;
    const std::string path = Utf8(m_MemberPath);
    size_t start = 0;
    while (true)
    {
        size_t end = path.find('.', start);
        const std::string segment = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        script::Object* value = nullptr;
        // The property is tried before the field. A null value in the middle of the path raises on
        // the next pass, when ReadField gets a null object; a null at the end is returned to the
        // caller.
        current = TryReadProperty(current, segment.c_str(), value) ? value : ReadField(current, segment.c_str());
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return current;
}

// Depends on the parameter names and their order, not on targets, paths or values. An empty list
// gives 17, and one name whose hash is 5 gives 17 * 23 + 5 = 396.
int32_t TrackedPropertyList::GetHashCode()
{
    if (m_Fields == nullptr)
        script::RaiseNullReference(nullptr);
    // Unsigned arithmetic lets the product wrap; signed overflow would be undefined.
    uint32_t hash = 17;
    const int32_t count = m_Fields->get_Count();
    for (int32_t i = 0; i < count; ++i)
    {
        TrackedField* field = m_Fields->get_Item(i);
        if (field == nullptr || field->m_ParamName == nullptr)
            script::RaiseNullReference(nullptr);
        hash = hash * 23u + uint32_t(field->m_ParamName->GetHashCode());
    }
    return int32_t(hash);
}

// The new property list still has no field list, and hashing it raises until one is set.
void AnalyticsTracker::Construct()
{
    m_Parameters = ParameterDictionary::New();
    m_ParametersHash = 0;
    m_TrackedProperties = script::New<TrackedPropertyList>();
    m_Trigger = TrackerTrigger::External;
}

void AnalyticsTracker::SendOn(TrackerTrigger trigger)
{
    // External never matches a notification, so a tracker set to it sends only through
    // TriggerEvent.
    if (m_Trigger == trigger && trigger != TrackerTrigger::External)
        TriggerEvent();
}

void AnalyticsTracker::TriggerEvent()
{
    // The values are read right before the send. If reading one raises, nothing is sent.
    BuildParameters();
    SendEvent();
}

void AnalyticsTracker::SendEvent()
{
    SendCustomEvent(m_EventName, m_Parameters);
}

// Refreshes the dictionary in place. While the names stay the same, entries are overwritten; when
// the hash changes, the dictionary is emptied first, so that a parameter renamed from "a" to "b"
// does not leave "a" behind.
void AnalyticsTracker::BuildParameters()
{
    if (m_TrackedProperties == nullptr)
        script::RaiseNullReference(nullptr);
    const int32_t hash = m_TrackedProperties->GetHashCode();
    if (hash != m_ParametersHash)
        m_Parameters->Clear();
    m_ParametersHash = hash;
    // GetHashCode has already raised for a null list, a null field or a null name, so none of
    // these is checked again here.
    script::List<TrackedField*>* fields = m_TrackedProperties->m_Fields;
    const int32_t count = fields->get_Count();
    for (int32_t i = 0; i < count; ++i)
    {
        TrackedField* field = fields->get_Item(i);
        // A field with static text needs no target. Any other field whose target tests false is
        // passed over, so one absent object does not stop the event.
        if (!ZazavEngine::Object::op_Implicit(field->m_Target) && !field->m_UseStaticValue)
            continue; // keeps the text of the last build in which it was read
        script::Object* value = field->GetValue();
        if (value == nullptr)
            script::RaiseNullReference(nullptr);
        // Every value goes out as text, whatever type the member has.
        m_Parameters->set_Item(field->m_ParamName, value->ToString());
    }
}

// The numbers repeat those of the C++ enum and must change together with it.
void RegisterTrackerTrigger(script::ImageBuilder& image)
{
    image.Enum<TrackerTrigger>("ZazavEngine.Analytics", "TrackerTrigger")
        .Constant("External", 0)
        .Constant("Awake", 1)
        .Constant("Start", 2)
        .Constant("OnEnable", 3)
        .Constant("OnDisable", 4)
        .Constant("OnApplicationPause", 5)
        .Constant("OnDestroy", 6);
}

void RegisterTrackedField(script::ImageBuilder& image)
{
    using F = TrackedField;
    image.Class<F>("ZazavEngine.Analytics", "TrackedField")
        .Serializable()
        .Field("m_ParamName", &F::m_ParamName, script::kFieldPrivate)
        .Field("m_Target", &F::m_Target, script::kFieldPrivate)
        .Field("m_MemberPath", &F::m_MemberPath, script::kFieldPrivate)
        .Field("m_TypeName", &F::m_TypeName, script::kFieldPrivate)
        .Field("m_UseStaticValue", &F::m_UseStaticValue, script::kFieldPrivate)
        .Field("m_StaticValue", &F::m_StaticValue, script::kFieldPrivate)
        .Property("paramName", &F::get_paramName, &F::set_paramName)
        .Property("target", &F::get_target, &F::set_target)
        .Property("memberPath", &F::get_memberPath, &F::set_memberPath)
        .Property("typeName", &F::get_typeName, &F::set_typeName)
        .Property("useStaticValue", &F::get_useStaticValue, &F::set_useStaticValue)
        .Property("staticValue", &F::get_staticValue, &F::set_staticValue)
        .Method("GetValue", &F::GetValue);
}

void RegisterTrackedPropertyList(script::ImageBuilder& image)
{
    using L = TrackedPropertyList;
    image.Class<L>("ZazavEngine.Analytics", "TrackedPropertyList")
        .Serializable()
        .Field("m_Fields", &L::m_Fields, script::kFieldPrivate)
        .Property("fields", &L::get_fields, &L::set_fields)
        .Method("GetHashCode", &L::GetHashCode, script::kMethodPublic | script::kMethodVirtual);
}

// The dictionary and its hash are marked as not serialized, since they are rebuilt from the
// tracked properties. The notification methods are registered as private, while TriggerEvent stays
// callable from scripts.
void RegisterAnalyticsTracker(script::ImageBuilder& image)
{
    using T = AnalyticsTracker;
    constexpr uint32_t kCtorFlags =
        script::kMethodPublic | script::kMethodHideBySig | script::kMethodSpecialName | script::kMethodRTSpecialName;
    constexpr uint32_t kPrivate = script::kMethodPrivate | script::kMethodHideBySig;
    image.Class<T>("ZazavEngine.Analytics", "AnalyticsTracker")
        .Parent<MonoBehaviour>()
        .Attribute<ComponentMenuAttribute>([]() -> script::Object* {
            auto* menu = script::New<ComponentMenuAttribute>();
            menu->Construct(script::StringNew(AnalyticsTracker::kMenuPath));
            return menu;
        })
        .Field("m_EventName", &T::m_EventName, script::kFieldPrivate)
        .Field("parameters", &T::m_Parameters, script::kFieldPrivate | script::kFieldNotSerialized)
        .Field("parametersHash", &T::m_ParametersHash, script::kFieldPrivate | script::kFieldNotSerialized)
        .Field("m_TrackedProperties", &T::m_TrackedProperties, script::kFieldPrivate)
        .Field("m_Trigger", &T::m_Trigger, script::kFieldPrivate)
        .Method(".ctor", &T::Construct, kCtorFlags)
        .Property("eventName", &T::get_eventName, &T::set_eventName)
        .Property("trackedProperties", &T::get_trackedProperties, &T::set_trackedProperties)
        .Method("Awake", &T::Awake, kPrivate)
        .Method("Start", &T::Start, kPrivate)
        .Method("OnEnable", &T::OnEnable, kPrivate)
        .Method("OnDisable", &T::OnDisable, kPrivate)
        .Method("OnApplicationPause", &T::OnApplicationPause, kPrivate)
        .Method("OnDestroy", &T::OnDestroy, kPrivate)
        .Method("TriggerEvent", &T::TriggerEvent)
        .Method("SendEvent", &T::SendEvent, kPrivate)
        .Method("BuildParameters", &T::BuildParameters, kPrivate);
}
} // namespace ZazavEngine::Analytics
