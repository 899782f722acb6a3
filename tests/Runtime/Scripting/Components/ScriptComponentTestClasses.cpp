/*
 * Script callbacks that do little but append a line to one shared trace, so that a suite can
 * compare which callbacks ran, in what order and with what argument. The life-cycle and message
 * scripts write through Note, the free coroutines push to Trace directly, and both end in the same
 * list. The list outlives a single test, so Reset has to run before each one. A few methods go
 * further after recording: they raise, or destroy game objects through the native object behind
 * the script.
 */
#include "tests/Runtime/Scripting/Components/ScriptComponentTestClasses.h"

#include <cstdlib>
#include <cstring>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Player/GameObjectDestruction.h"
#include "Runtime/Transform/Transform.h"
#include "platform/scriptruntime/ScriptCorlib.h"

namespace sc_test
{
namespace
{
std::string Text(script::String* s)
{
    // A null string gets its own text, so the trace tells it apart from an empty one.
    if (s == nullptr)
        return "<null>";
    char* c = script::StringToCString(s);
    std::string out = c != nullptr ? c : "";
    std::free(c);
    return out;
}
void Note(const std::string& text)
{
    Trace().push_back(text);
}
Object* NativeOf(script::Object* wrapper)
{
    void* native = nullptr;
    // The native pointer is read from 16 bytes into the managed object, so a change of that layout
    // must be matched here.
    std::memcpy(&native, reinterpret_cast<char*>(wrapper) + 16, sizeof native);
    return static_cast<Object*>(native);
}
} // namespace

void LifeLogger::InternalAwake()
{
    Note("__internalAwake");
}
void LifeLogger::Awake()
{
    Note("Awake");
}
void LifeLogger::OnEnable()
{
    Note("OnEnable");
}
void LifeLogger::Start()
{
    Note("Start");
}
void LifeLogger::Update()
{
    Note("Update");
}
void LifeLogger::LateUpdate()
{
    Note("LateUpdate");
}
void LifeLogger::FixedUpdate()
{
    Note("FixedUpdate");
}
void LifeLogger::OnDisable()
{
    Note("OnDisable");
}
void LifeLogger::OnDisableINTERNAL()
{
    Note("OnDisableINTERNAL");
}
void LifeLogger::OnDestroy()
{
    Note("OnDestroy");
}

void RaisingAwake::Awake()
{
    Note("Awake");
    // Raised after the note, so the trace shows that Awake was entered even though it failed.
    script::RaiseInvalidOperation("awake failed");
}
void RaisingAwake::OnEnable()
{
    Note("OnEnable");
}
void RaisingAwake::Update()
{
    Note("Update");
}

script::IEnumerator CoStartLogger::Start()
{
    // The two null yields split the body, so the three notes fall in three separate steps.
    Note("s0");
    co_yield nullptr;
    Note("s1");
    co_yield nullptr;
    Note("s2");
}
void CoStartLogger::Update()
{
    Note("Update");
}

void ScriptableLogger::Awake()
{
    Note("Awake");
}
void ScriptableLogger::OnEnable()
{
    Note("OnEnable");
}
void ScriptableLogger::OnDisable()
{
    Note("OnDisable");
}
void ScriptableLogger::OnDestroy()
{
    Note("OnDestroy");
}

void Receiver::NoArgs()
{
    Note("NoArgs");
}
void Receiver::TakeInt(int32_t value)
{
    Note("TakeInt " + std::to_string(value));
}
void Receiver::TakeDouble(double value)
{
    // std::to_string prints six decimals: 1.5 is recorded as "TakeDouble 1.500000".
    Note("TakeDouble " + std::to_string(value));
}
void Receiver::TakeFloat(float value)
{
    Note("TakeFloat " + std::to_string(value));
}
void Receiver::TakeString(script::String* value)
{
    Note("TakeString " + Text(value));
}
void Receiver::TakeVector(ZazavEngine::Vector3 value)
{
    Note("TakeVector " + std::to_string(value.x));
}
void Receiver::TakeComponent(ZazavEngine::Component* value)
{
    Note(value != nullptr ? "TakeComponent" : "TakeComponent null");
}
void Receiver::TakeObject(script::Object* value)
{
    Note(value != nullptr ? "TakeObject" : "TakeObject null");
}
void Receiver::TwoArgs(int32_t, int32_t)
{
    Note("TwoArgs");
}
void Receiver::Raises()
{
    Note("Raises");
    script::RaiseInvalidOperation("receiver failed");
}
void Receiver::DestroySelf()
{
    Note("DestroySelf");
    auto* self = static_cast<Zazav::Component*>(NativeOf(this));
    // Comes last, so the body uses nothing of the script once its game object is destroyed.
    DestroyObjectChecked(self->GetGameObjectPtr(), false);
}
void Receiver::DestroyChild()
{
    Note("DestroyChild");
    auto* self = static_cast<Zazav::Component*>(NativeOf(this));
    Transform* t = self->GetGameObject().GetTransform();
    // Without a Transform or a child, only the note is left behind.
    if (t != nullptr && t->GetChildCount() > 0)
        DestroyObjectChecked(t->GetChild(0)->GetGameObjectPtr(), false);
}
script::IEnumerator Receiver::Routine()
{
    Note("r0");
    co_yield nullptr;
    Note("r1");
}
script::IEnumerator Receiver::Instant()
{
    Note("i0");
    co_return;
}
script::Object* Receiver::RoutineAsObject()
{
    // The signature promises a plain object while the value is Routine's iterator.
    return Routine().Get();
}
void Receiver2::NoArgs()
{
    Note("NoArgs2");
}
void EngineMessages::OnControllerColliderHit(ZazavEngine::Component* hit)
{
    Note(hit != nullptr ? "OnControllerColliderHit" : "OnControllerColliderHit null");
}
void EngineMessages::OnWillRenderObject()
{
    Note("OnWillRenderObject");
}
void EngineMessages::OnApplicationPause(bool paused)
{
    Note(paused ? "paused" : "resumed");
}
void EngineMessages::OnJointBreak(float force)
{
    Note("OnJointBreak " + std::to_string(force));
}

std::vector<std::string>& Trace()
{
    static std::vector<std::string> trace;
    return trace;
}

void Reset()
{
    Trace().clear();
}

// The tag is taken by value because the coroutine keeps its own copy across yields; a reference
// could dangle by the second step.
script::IEnumerator YieldOnce(std::string tag, script::Object* value)
{
    Trace().push_back(tag + "0");
    co_yield value;
    Trace().push_back(tag + "1");
}

script::IEnumerator YieldNull(std::string tag, int count)
{
    // With tag "c" and count 2 this records "c0" and "c1", each followed by a yield, and ends in
    // the third step. A count of 0 records nothing.
    for (int i = 0; i < count; ++i)
    {
        Trace().push_back(tag + std::to_string(i));
        co_yield nullptr;
    }
}

script::IEnumerator YieldNested(std::string tag, script::IEnumerator nested)
{
    Trace().push_back(tag + "0");
    // The nested iterator is handed over, not run here; whoever steps this coroutine decides when
    // it runs.
    co_yield nested;
    Trace().push_back(tag + "1");
}

script::IEnumerator RaiseAtOnce()
{
    // The co_return below makes the function a coroutine; without it the raise would happen in a
    // plain call.
    script::RaiseInvalidOperation("step failed");
    co_return;
}
} // namespace sc_test
