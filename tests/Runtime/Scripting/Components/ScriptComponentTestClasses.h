#pragma once

// The managed classes of the script-component suites (registered by
// ScriptComponentWorld.cpp) and the coroutine bodies the suites run.

#include <cstdint>
#include <string>
#include <vector>

#include "engine-api/Animation.h"
#include "engine-api/CommonClasses.h"
#include "engine-api/Coroutine.h"
#include "engine-api/ScriptableObject.h"
#include "engine-api/Texture.h"
#include "engine-api/Vector3.h"
#include "platform/scriptruntime/ScriptCoroutine.h"

namespace sc_test
{
using ZazavEngine::ScriptableObject;
using ZazavEngine::SharedBetweenAnimatorsAttribute;
using ZazavEngine::StateMachineBehaviour;

using ZazavEngine::RenderTexture;

// Script classes of "ScriptCacheTest.dll".
class Runner : public ZazavEngine::MonoBehaviour
{
public:
    // Its name's hash equals that of "M64155".
    void M12565() {}
};
class PlainStart : public ZazavEngine::MonoBehaviour
{
public:
    void Start() {}
};
class CoStart : public ZazavEngine::MonoBehaviour
{
public:
    script::IEnumerator Start() { co_return; }
};
class CoUpdate : public ZazavEngine::MonoBehaviour
{
public:
    script::IEnumerator Update() { co_return; }
};
class ParamAwake : public ZazavEngine::MonoBehaviour
{
public:
    void Awake(int32_t) {}
};
class BaseAwake : public ZazavEngine::MonoBehaviour
{
public:
    void Awake() {}
};
class DerivedAwake : public BaseAwake
{
public:
    void Awake() {}
};
class StaticAwake : public ZazavEngine::MonoBehaviour
{
public:
    static void Awake() {}
};
class RenderImageOne : public ZazavEngine::MonoBehaviour
{
public:
    void OnRenderImage(RenderTexture*) {}
};
class RenderImageTwo : public ZazavEngine::MonoBehaviour
{
public:
    // Each call's script, source and destination, in call order.
    struct Call
    {
        RenderImageTwo* self;
        RenderTexture* source;
        RenderTexture* destination;
    };
    static inline std::vector<Call> calls;
    void OnRenderImage(RenderTexture* source, RenderTexture* destination)
    {
        calls.push_back(Call{this, source, destination});
    }
};
class AnyMessage : public ZazavEngine::MonoBehaviour
{
public:
    void OnCollisionEnter(script::Object*) {}
    void OnTriggerEnter(script::String*) {}
};
class LevelLoaded : public ZazavEngine::MonoBehaviour
{
public:
    void OnLevelWasLoaded() {}
};
class AbstractScript : public ZazavEngine::MonoBehaviour
{
};
class GenericScript : public ZazavEngine::MonoBehaviour
{
};
class NotDerived : public script::Object
{
};
class Scriptable : public ScriptableObject
{
};
class Shared : public StateMachineBehaviour
{
};

// Life-cycle scripts: each callback records its own name.
class LifeLogger : public ZazavEngine::MonoBehaviour
{
public:
    void InternalAwake();
    void Awake();
    void OnEnable();
    void Start();
    void Update();
    void LateUpdate();
    void FixedUpdate();
    void OnDisable();
    void OnDisableINTERNAL();
    void OnDestroy();
};
// Awake raises; Update and OnEnable record.
class RaisingAwake : public ZazavEngine::MonoBehaviour
{
public:
    void Awake();
    void OnEnable();
    void Update();
};
// Start is a coroutine: "s0", yield null, "s1", yield null, "s2".
class CoStartLogger : public ZazavEngine::MonoBehaviour
{
public:
    script::IEnumerator Start();
    void Update();
};
class GuiScript : public ZazavEngine::MonoBehaviour
{
public:
    void OnGUI() {}
};
// Engine messages the supported-message bits name.
class CollideStay : public ZazavEngine::MonoBehaviour
{
public:
    void OnCollisionStay() {}
};
class CollideExit : public ZazavEngine::MonoBehaviour
{
public:
    void OnCollisionExit() {}
};
class Animated : public ZazavEngine::MonoBehaviour
{
public:
    void OnWillRenderObject() {}
    void OnAnimatorMove() {}
    void OnAnimatorIK() {}
};
class Physics2D : public ZazavEngine::MonoBehaviour
{
public:
    void OnCollisionStay2D() {}
    void OnTriggerStay() {}
};
// A scriptable object that records Awake, OnEnable, OnDisable, OnDestroy.
class ScriptableLogger : public ScriptableObject
{
public:
    void Awake();
    void OnEnable();
    void OnDisable();
    void OnDestroy();
};
// Named methods for messages, Invoke and coroutines by name.
class Receiver : public ZazavEngine::MonoBehaviour
{
public:
    void NoArgs();
    void TakeInt(int32_t value);
    void TakeDouble(double value);
    void TakeFloat(float value);
    void TakeString(script::String* value);
    void TakeVector(ZazavEngine::Vector3 value);
    void TakeComponent(ZazavEngine::Component* value);
    void TakeObject(script::Object* value);
    void TwoArgs(int32_t a, int32_t b);
    void Raises();
    // Destroys its own game object.
    void DestroySelf();
    // Destroys the game object of its first child.
    void DestroyChild();
    script::IEnumerator Routine(); // "r0", yield null, "r1"
    script::IEnumerator Instant(); // "i0", ends
    script::Object* RoutineAsObject();
};
// Engine messages with typed data.
class EngineMessages : public ZazavEngine::MonoBehaviour
{
public:
    void OnControllerColliderHit(ZazavEngine::Component* hit);
    void OnWillRenderObject();
    void OnApplicationPause(bool paused);
    void OnJointBreak(float force);
};
// A script class named like an engine type.
class TransformNamed : public ZazavEngine::MonoBehaviour
{
};
// A custom yield instruction that waits while its count is above 0,
// counting down once per step.
class CountDown : public ZazavEngine::KeepWaitingInstruction
{
public:
    bool get_keepWaiting() override { return remaining-- > 0; }
    int32_t remaining = 0;
};
// Another receiver of NoArgs, to see a send stop early.
class Receiver2 : public ZazavEngine::MonoBehaviour
{
public:
    void NoArgs();
};

// What the coroutine bodies did, in order ("a1", "a2", ...).
std::vector<std::string>& Trace();
void Reset();

// Records "<tag>0", yields `value`, records "<tag>1", then ends.
script::IEnumerator YieldOnce(std::string tag, script::Object* value);
// Records "<tag><n>" and yields null, `count` times, then ends.
script::IEnumerator YieldNull(std::string tag, int count);
// Records "<tag>0", yields the nested iterator, records "<tag>1".
script::IEnumerator YieldNested(std::string tag, script::IEnumerator nested);
// Raises in its first step.
script::IEnumerator RaiseAtOnce();
} // namespace sc_test
