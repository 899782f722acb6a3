#pragma once

// A world for the scripting suites: the object model with a few engine
// classes of the suite's own, the runtime started through
// InitializeScriptingRuntime with "ZazavEngine.dll" (engine-api) and the test
// image "ScriptingTest.dll", and a per-type class table standing in for the
// scripting manager's.
//
// Engine classes (persistent id, managed class):
//   ScriptTestThing : EditorExtension            330  ScriptingTest.Thing
//   ScriptTestDerivedThing : ScriptTestThing     331  (none: Thing's)
//   ScriptTestOrphan : EditorExtension           332  (none in its chain)
//   ScriptTestMonoBehaviour "MonoBehaviour" : Component  114  ScriptingTest.Behaviour
//   ScriptTestScript : ScriptTestMonoBehaviour   333  (none: Behaviour's)
// Object itself is given ZazavEngine.Object, which the wrapper walk must not
// consult.

#include <gtest/gtest.h>

#include <string>

#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "engine-api/Object.h"
#include "platform/scriptruntime/ScriptRegistration.h"

class ScriptTestThing : public EditorExtension
{
    DECLARE_OBJECT_CLASS(ScriptTestThing)
public:
    using EditorExtension::EditorExtension;
    int32_t value = 0;
    bool enabled = false;
    Vector3f position = Vector3f(0, 0, 0);
    std::string name;
    int changes = 0; // engine state changes made by bindings
};

class ScriptTestDerivedThing : public ScriptTestThing
{
    DECLARE_OBJECT_CLASS(ScriptTestDerivedThing)
public:
    using ScriptTestThing::ScriptTestThing;
};

class ScriptTestOrphan : public EditorExtension
{
    DECLARE_OBJECT_CLASS(ScriptTestOrphan)
public:
    using EditorExtension::EditorExtension;
};

class ScriptTestMonoBehaviour : public Zazav::Component
{
    DECLARE_OBJECT_CLASS(ScriptTestMonoBehaviour)
public:
    using Zazav::Component::Component;
};

class ScriptTestScript : public ScriptTestMonoBehaviour
{
    DECLARE_OBJECT_CLASS(ScriptTestScript)
public:
    using ScriptTestMonoBehaviour::ScriptTestMonoBehaviour;
};

namespace ScriptingTest
{
struct Vector3
{
    float x, y, z;
};

enum class Mode : int32_t
{
    Off = 0,
    On = 1,
};

// Managed wrappers of the engine classes; the slots of the suite's test
// bindings (BindingFrameTests.cpp registers them).
#define ZZ_THING_INTERNAL_CALLS(ICALL)                                                                                 \
    ICALL(s_get_value, "ScriptingTest.Thing::get_value()", int32_t(Thing*))                                            \
    ICALL(s_set_enabled, "ScriptingTest.Thing::set_enabled(System.Boolean)", void(Thing*, int32_t))                    \
    ICALL(s_get_enabled, "ScriptingTest.Thing::get_enabled()", int32_t(Thing*))                                        \
    ICALL(s_INTERNAL_get_position, "ScriptingTest.Thing::INTERNAL_get_position(ScriptingTest.Vector3&)",               \
          void(Thing*, Vector3*))                                                                                      \
    ICALL(s_SetName, "ScriptingTest.Thing::SetName(System.String)", void(Thing*, script::String*))                     \
    ICALL(s_get_name, "ScriptingTest.Thing::get_name()", script::String*(Thing*))                                      \
    ICALL(s_Follow, "ScriptingTest.Thing::Follow(ScriptingTest.Thing)", void(Thing*, Thing*))                          \
    ICALL(s_GetSelf, "ScriptingTest.Thing::GetSelf()", Thing*(Thing*))

class Thing : public ZazavEngine::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_THING_INTERNAL_CALLS)
};

class Behaviour : public ZazavEngine::Object
{
};

// Its constructor raises.
class Throwing : public script::Object
{
public:
    void Construct();
    int32_t constructed = 0;
};

class Settings : public script::Object
{
public:
    Mode mode = Mode::Off;
    int32_t count = 0;
};
} // namespace ScriptingTest

// The suite's fixture: world and runtime per test.
class ScriptingTest_World : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The managed class of the test image.
    script::Class* TestClass(const char* name);
    script::Class* EngineClass(const char* name);

    script::Image* engineImage = nullptr;
    script::Image* testImage = nullptr;
};
using ScriptingWorld = ScriptingTest_World;

// The message and class of a managed exception; "<none>" when null.
std::string ExceptionMessage(script::Object* exception);
std::string ExceptionClass(script::Object* exception);

// Runs f and returns the managed exception it raised (null when none).
template <class F> script::Object* RaisedBy(F&& f)
{
    try
    {
        f();
    }
    catch (const script::ManagedException& e)
    {
        return e.object;
    }
    return nullptr;
}

template <class T> T* NewEngineObject()
{
    return static_cast<T*>(Object::CreateByType(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}

// Registers the suite's test bindings (BindingFrameTests.cpp).
void RegisterScriptingTestBindings();
