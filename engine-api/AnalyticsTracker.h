#pragma once

// ZazavEngine.Analytics.AnalyticsTracker: a script component that sends one
// configured analytics custom event, on one of six notifications or on
// request, with parameters that are fixed texts or values read along a
// dotted member path of an engine object at send time.
//
// The event goes out through ZazavEngine.Analytics.AnalyticsService's
// SendCustomEvent(String, IDictionary<String, Object>), found by name in the
// engine image when a send happens.

#include <cstdint>

#include "engine-api/MonoBehaviour.h"
#include "platform/scriptruntime/ScriptDictionary.h"
#include "platform/scriptruntime/ScriptList.h"

namespace script
{
class ImageBuilder;
}

namespace ZazavEngine::Analytics
{
// When the event is sent: only by TriggerEvent, or on one notification.
enum class TrackerTrigger : int32_t
{
    External = 0,
    Awake = 1,
    Start = 2,
    OnEnable = 3,
    OnDisable = 4,
    OnApplicationPause = 5,
    OnDestroy = 6,
};

class TrackedField : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)
    // The static value, or the value at the end of memberPath from target.
    // NullReferenceException for a segment that is neither a readable
    // public property nor a public field, or a null value inside the path.
    script::Object* GetValue();

    script::String* get_paramName() { return m_ParamName; }
    void set_paramName(script::String* v) { m_ParamName = v; }
    ZazavEngine::Object* get_target() { return m_Target; }
    void set_target(ZazavEngine::Object* v) { m_Target = v; }
    script::String* get_memberPath() { return m_MemberPath; }
    void set_memberPath(script::String* v) { m_MemberPath = v; }
    script::String* get_typeName() { return m_TypeName; }
    void set_typeName(script::String* v) { m_TypeName = v; }
    bool get_useStaticValue() { return m_UseStaticValue; }
    void set_useStaticValue(bool v) { m_UseStaticValue = v; }
    script::String* get_staticValue() { return m_StaticValue; }
    void set_staticValue(script::String* v) { m_StaticValue = v; }

    script::String* m_ParamName = nullptr;
    ZazavEngine::Object* m_Target = nullptr;
    script::String* m_MemberPath = nullptr;
    script::String* m_TypeName = nullptr;
    bool m_UseStaticValue = false;
    script::String* m_StaticValue = nullptr;
};

class TrackedPropertyList : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)
    script::List<TrackedField*>* get_fields() { return m_Fields; }
    void set_fields(script::List<TrackedField*>* v) { m_Fields = v; }
    // 17, then times 23 plus each name's hash, in list order (wrapping).
    int32_t GetHashCode() override;

    script::List<TrackedField*>* m_Fields = nullptr; // supplied by the serialized data
};

using ParameterDictionary = script::Dictionary<script::String*, script::Object*>;

class AnalyticsTracker : public MonoBehaviour
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)
    static constexpr const char* kMenuPath = "Analytics/AnalyticsTracker";

    void Construct();

    void Awake() { SendOn(TrackerTrigger::Awake); }
    void Start() { SendOn(TrackerTrigger::Start); }
    void OnEnable() { SendOn(TrackerTrigger::OnEnable); }
    void OnDisable() { SendOn(TrackerTrigger::OnDisable); }
    void OnApplicationPause(bool) { SendOn(TrackerTrigger::OnApplicationPause); }
    void OnDestroy() { SendOn(TrackerTrigger::OnDestroy); }

    void TriggerEvent();
    void SendEvent();
    void BuildParameters();

    script::String* get_eventName() { return m_EventName; }
    void set_eventName(script::String* v) { m_EventName = v; }
    TrackedPropertyList* get_trackedProperties() { return m_TrackedProperties; }
    void set_trackedProperties(TrackedPropertyList* v) { m_TrackedProperties = v; }

    script::String* m_EventName = nullptr;
    ParameterDictionary* m_Parameters = nullptr;
    int32_t m_ParametersHash = 0;
    TrackedPropertyList* m_TrackedProperties = nullptr;
    TrackerTrigger m_Trigger = TrackerTrigger::External;

private:
    void SendOn(TrackerTrigger trigger);
};

void RegisterTrackerTrigger(script::ImageBuilder& image);
void RegisterTrackedField(script::ImageBuilder& image);
void RegisterTrackedPropertyList(script::ImageBuilder& image);
void RegisterAnalyticsTracker(script::ImageBuilder& image);
} // namespace ZazavEngine::Analytics
