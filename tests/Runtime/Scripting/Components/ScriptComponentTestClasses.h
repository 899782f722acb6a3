#pragma once

// The managed classes of the script-component suites (registered by
// ScriptComponentWorld.cpp) and the coroutine bodies the suites run.

#include <cstdint>
#include <string>
#include <vector>

#include "engine-api/Animation.h"
#include "engine-api/CommonClasses.h"
#include "engine-api/ScriptableObject.h"
#include "platform/scriptruntime/ScriptCoroutine.h"

namespace sc_test
{
using ZazavEngine::ScriptableObject;
using ZazavEngine::SharedBetweenAnimatorsAttribute;
using ZazavEngine::StateMachineBehaviour;

// Stand-ins in "ZazavEngine.dll" of classes not built yet.
class RenderTexture : public ZazavEngine::Object
{
};
class Coroutine : public script::Object
{
public:
    int64_t m_Ptr = 0;
};
class WaitForSeconds : public script::Object
{
public:
    float m_Seconds = 0;
};
class WaitForFixedUpdate : public script::Object
{
};
class WaitForEndOfFrame : public script::Object
{
};
class AsyncOperation : public script::Object
{
public:
    int64_t m_Ptr = 0;
};
// Steps a coroutine's iterator for the engine, writing the result byte.
class SetupCoroutine : public script::Object
{
public:
    static void InvokeMoveNext(script::IEnumerator enumerator, void* result);
};
class WWW : public script::Object
{
public:
    int64_t m_Ptr = 0;
};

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
    void OnRenderImage(RenderTexture*, RenderTexture*) {}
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

// What the coroutine bodies did, in order ("a1", "a2", ...).
std::vector<std::string>& Trace();
// Steps made through SetupCoroutine.InvokeMoveNext.
int& MoveNextCalls();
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
