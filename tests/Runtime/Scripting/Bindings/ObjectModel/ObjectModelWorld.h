#pragma once

// The world of the object-model binding suites: the object model with the
// real script component classes, a tag manager, a time manager on a virtual
// clock, and the runtime with "ZazavEngine.dll" (plus a built-in component
// class of the suite's, ZazavEngine.ObjTestMarkedComponent, which implements
// ObjTest.IMarker) and "ObjectModelTest.dll":
//   ObjTest.IMarker       interface
//   ObjTest.Marked        MonoBehaviour, IMarker
//   ObjTest.Plain         MonoBehaviour;   ObjTest.DerivedPlain : Plain
//   ObjTest.Loose         System.Object (no engine object class)

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "Runtime/Input/TimeManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "platform/clock/Clock.h"
#include "platform/scriptruntime/ScriptRuntime.h"
#include "tests/support/LogCapture.h"

class MonoManager;
class MonoBehaviour;
class Transform;

class ObjTestMarkedComponent : public Zazav::Component
{
    DECLARE_OBJECT_CLASS(ObjTestMarkedComponent)
public:
    using Zazav::Component::Component;
};

class ObjectModelWorld : public testing::Test
{
public:
    void SetUp() override;
    void TearDown() override;

    // A System.Type of a class of either image ("ObjTest.Marked", "ZazavEngine.Transform").
    ScriptingObjectPtr TypeOf(const char* fullName);
    ScriptingClassPtr ClassNamed(const char* fullName);
    // An active game object with a Transform under the parent.
    GameObject* NewGameObject(const char* name, GameObject* parent = nullptr);
    // A script component of the class, awake, with its instance.
    MonoBehaviour* AddScript(GameObject* go, const char* className);
    ObjTestMarkedComponent* AddMarked(GameObject* go);
    ScriptingObjectPtr Wrapper(Object* object);
    Transform* TransformOf(GameObject* go);

    MonoManager* manager = nullptr;
    std::vector<int32_t> roots;
    VirtualClock clock;
    std::optional<TimeManager> timeStorage;
    TimeManager* time = nullptr;
};

// The binding of a registered name, from any table.
template <class F> F Binding(const char* name)
{
    size_t count = 0;
    const BindingTable* const* tables = GetBindingTables(&count);
    for (size_t t = 0; t < count; ++t)
        for (size_t i = 0; i < tables[t]->count; ++i)
            if (std::strcmp(tables[t]->rows[i].name, name) == 0)
                return reinterpret_cast<F>(const_cast<void*>(tables[t]->rows[i].function));
    ADD_FAILURE() << "not registered: " << name;
    return nullptr;
}

// The managed exception f raised (null when none), its class and message.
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
std::string ExceptionText(script::Object* exception); // "Class: message", "<none>"

script::String* Str(const char* text);
std::string Utf8(script::String* text);
