#pragma once

// The world of the script-component suites: the object model with the real
// MonoBehaviour, MonoScript and TextAsset classes, a time manager on a
// virtual clock and the delayed-call manager, the runtime with
// "ZazavEngine.dll" (engine-api, plus stand-ins for the yield instructions
// not built yet) and "ScriptCacheTest.dll" (the script classes
// below), and a MonoManager that ran its after-load.
//
// Script classes of ScriptCacheTest (all derive from ZazavEngine.MonoBehaviour
// unless said):
//   Runner            no messages
//   PlainStart        void Start()
//   CoStart           IEnumerator Start()
//   CoUpdate          IEnumerator Update()
//   ParamAwake        void Awake(int)
//   BaseAwake         void Awake();   DerivedAwake : BaseAwake  void Awake()
//   StaticAwake       static void Awake()
//   RenderImageOne    void OnRenderImage(RenderTexture)
//   RenderImageTwo    void OnRenderImage(RenderTexture, RenderTexture)
//   AnyMessage        void OnCollisionEnter(object), void OnTriggerEnter(string)
//   LevelLoaded       void OnLevelWasLoaded()
//   Abstract (abstract), Generic`1 (generic), NotDerived : System.Object
//   Scriptable : ScriptableObject, Shared : StateMachineBehaviour [SharedBetweenAnimators]

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Runtime/Input/TimeManager.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "platform/clock/Clock.h"
#include "tests/support/LogCapture.h"

class MonoManager;
class MonoScript;
class MonoBehaviour;
class GameObject;

class ScriptComponentWorld : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Classes a suite adds to the world's (before the world is finished).
    virtual void RegisterExtraClasses() {}

    ScriptingClassPtr TestClass(const char* name);
    ScriptingClassPtr EngineClass(const char* name);
    MonoScript* NewScript(const char* className);
    // A behaviour on a new game object, running a Runner script.
    MonoBehaviour* NewRunner();

    // A game object named `name` with a Transform, active, under `parent`.
    GameObject* NewGameObject(const char* name, GameObject* parent = nullptr);
    // A behaviour of the class on the game object as a scene load leaves it:
    // listed, script set, not yet woken (Wake runs the load's after-load).
    MonoBehaviour* AddBehaviour(GameObject* go, const char* className, bool enabled = true);
    void Wake(MonoBehaviour* behaviour);
    // One player frame: time, the early delayed calls (Start), each due fixed
    // step (FixedUpdate, fixed delayed calls), Update, the frame's delayed
    // calls (coroutines), LateUpdate.
    void PlayerFrame(double dt = 1.0 / 60.0);

    // One frame: the clock moves, the time manager updates; then the passes
    // the coroutine tests care about, in the loop's order.
    void Frame(double dt = 1.0 / 60.0);
    void FixedPass();
    void FramePass();
    void EndOfFramePass();

    MonoManager* manager = nullptr;
    std::vector<int32_t> roots;
    VirtualClock clock;
    std::optional<TimeManager> timeStorage;
    TimeManager* time = nullptr;
};

// Managed yield instructions and their native records.
ScriptingObjectPtr NewWaitForSeconds(float seconds);
ScriptingObjectPtr NewWaitForFixedUpdate();
ScriptingObjectPtr NewWaitForEndOfFrame();
ScriptingObjectPtr NewManagedAsyncOperation(void* operation);
ScriptingObjectPtr NewManagedDownload(void* download);
ScriptingObjectPtr NewPlainObject();
