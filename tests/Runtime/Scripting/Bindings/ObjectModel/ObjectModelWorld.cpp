/*
 * Builds and dismantles the environment for the object-model binding tests, and supplies helpers
 * for making objects and reading managed results. SetUp works from the bottom up: native classes,
 * then script images, then the runtime, then the managers that need both. TearDown destroys the
 * game objects while the runtime still exists, then the runtime, then the object world. Image
 * registrars outlive a single test, while the rest is rebuilt each time. The root ids gathered by
 * NewGameObject link the two halves, telling TearDown which hierarchies to destroy.
 */
#include "tests/Runtime/Scripting/Bindings/ObjectModel/ObjectModelWorld.h"

#include <cstdlib>
#include <mutex>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/ComponentRequirement.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Scripting/ScriptMethodCache.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Transform/Transform.h"
#include "engine-api/CommonClasses.h"
#include "engine-api/EngineApi.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace ObjTest
{
struct IMarker
{
};
// Script-side counterpart of the native ObjTestMarkedComponent: it is registered under that name
// in the ZazavEngine namespace, and SetUp registers the native class under the same name.
class MarkedComponent : public ZazavEngine::Component
{
};
class Marked : public ZazavEngine::MonoBehaviour
{
};
class Plain : public ZazavEngine::MonoBehaviour
{
};
class DerivedPlain : public Plain
{
};
class Loose : public script::Object
{
};

void RegisterEngineAdditions(script::ImageBuilder& b)
{
    b.Interface<IMarker>("ObjTest", "IMarker");
    b.Class<MarkedComponent>("ZazavEngine", "ObjTestMarkedComponent")
        .Parent<ZazavEngine::Component>()
        .Implements<IMarker>();
}

void RegisterTestImage(script::ImageBuilder& b)
{
    // The classes below take parents and an interface declared in ZazavEngine.dll, so that image
    // is opened before they are built.
    script::AssemblyOpen(script::DomainGet(), "ZazavEngine.dll");
    b.Class<Marked>("ObjTest", "Marked").Parent<ZazavEngine::MonoBehaviour>().Implements<IMarker>();
    b.Class<Plain>("ObjTest", "Plain").Parent<ZazavEngine::MonoBehaviour>();
    b.Class<DerivedPlain>("ObjTest", "DerivedPlain").Parent<Plain>();
    b.Class<Loose>("ObjTest", "Loose");
}
} // namespace ObjTest

void ObjectModelWorld::SetUp()
{
    BeginTestObjectWorld();
    NamedObject::RegisterClass();
    GameManager::RegisterClass();
    Behaviour::RegisterClass();
    Transform::RegisterClass();
    TagManager::RegisterClass();
    BuildSettings::RegisterClass();
    RegisterScriptingEngineClasses();
    RegisterScriptComponentClasses();
    RegisterObjectClass<ObjTestMarkedComponent, Zazav::Component>("ObjTestMarkedComponent", "", 340, false);
    FinishTestObjectWorld();
    ClearManagerContext();
    ComponentRequirementTables::Initialize();

    // SetUp runs once per test, but registrars stay registered for the process; the flag keeps a
    // second test from adding them again.
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       engine_api::AddEngineApiImageRegistrar();
                       script::AddImageRegistrar("ZazavEngine.dll", &ObjTest::RegisterEngineAdditions);
                       script::AddImageRegistrar("ObjectModelTest.dll", &ObjTest::RegisterTestImage);
                   });
    const char* argv[] = {""};
    // A failure here leaves SetUp at once. GoogleTest then skips the test body but still calls
    // TearDown, so TearDown can run with manager and time still null.
    ASSERT_TRUE(InitializeScriptingRuntime("/tmp/Data/Managed", "/tmp/Data/Managed", 1, argv));

    manager = NewTestObject<MonoManager>();
    manager->m_AssemblyNames = {CoreString("ZazavEngine.dll"), CoreString("ObjectModelTest.dll")};
    {
        // The inner scope limits the log capture to loading; messages from the later steps are not
        // held back.
        LogCapture quiet;
        manager->AfterLoad(0);
        GetCommonScriptingClasses(); // built once, its optional misses unlogged
    }
    InitializeScriptMethodCache();

    TagManager* tags = NewTestObject<TagManager>();
    tags->ResetToDefaults();
    SetManagerInSlot(kManagerTagManager, tags);

    // time points into timeStorage, so it is valid only until TearDown resets the optional.
    time = &timeStorage.emplace(&clock, true);
    SetTimeManager(time);
}

void ObjectModelWorld::TearDown()
{
    {
        LogCapture quiet;
        // Roots are kept as ids, not pointers, so one that a test has already destroyed is simply
        // not found and is skipped.
        for (int32_t id : roots)
            if (Object* o = instance_id_map_detail::FindLive(id))
                DestroyTestHierarchy(*static_cast<GameObject*>(o));
        roots.clear();
        DestroyRootHierarchies();
    }
    DestroyAllTestObjects();
    // The global time manager is cleared before the storage it points to is destroyed.
    SetTimeManager(nullptr);
    timeStorage.reset();
    time = nullptr;
    CleanupScriptMethodCache();
    manager = nullptr;
    CleanupScriptingRuntime();
    ComponentRequirementTables::Cleanup();
    EndTestObjectWorld();
}

ScriptingClassPtr ObjectModelWorld::ClassNamed(const char* fullName)
{
    std::string name(fullName);
    // Splits at the last dot: "ObjTest.Marked" becomes "ObjTest" and "Marked". The name must have
    // a namespace, since without a dot both parts would be the whole name.
    size_t dot = name.rfind('.');
    std::string ns = name.substr(0, dot), cls = name.substr(dot + 1);
    // The first image that has the class wins: the test image, then the engine, then mscorlib. A
    // miss in all three fails the test without stopping it, and null is returned.
    ScriptingClassPtr k = GetScriptingClassByName("ObjectModelTest.dll", ns.c_str(), cls.c_str());
    if (k == nullptr)
        k = GetScriptingClassByName("ZazavEngine.dll", ns.c_str(), cls.c_str());
    if (k == nullptr)
        k = GetScriptingClassByName("mscorlib.dll", ns.c_str(), cls.c_str());
    EXPECT_NE(k, nullptr) << fullName;
    return k;
}

ScriptingObjectPtr ObjectModelWorld::TypeOf(const char* fullName)
{
    return ScriptingClassGetSystemType(ClassNamed(fullName));
}

GameObject* ObjectModelWorld::NewGameObject(const char* name, GameObject* parent)
{
    GameObject* go = MakeTestGameObject(name, parent);
    // Only parentless objects are recorded, as children are destroyed with their root. A test that
    // detaches a child therefore has to add its id to roots itself.
    if (parent == nullptr)
        roots.push_back(go->GetInstanceID());
    return go;
}

MonoBehaviour* ObjectModelWorld::AddScript(GameObject* go, const char* className)
{
    MonoScript* script = NewTestObject<MonoScript>();
    // className is the bare name, such as "Plain"; the namespace and image are fixed here, so only
    // classes of the test image can be attached.
    script->Init(CoreString(), className, "ObjTest", "ObjectModelTest.dll", false);
    script->AfterLoad(0);
    MonoBehaviour* b = NewTestObject<MonoBehaviour>();
    go->AddComponentNoNotify(b);
    // The behaviour refers to its script by instance id, and is given it before AfterLoad runs.
    b->SetScript(script->GetInstanceID());
    b->AfterLoad(0);
    return b;
}

ObjTestMarkedComponent* ObjectModelWorld::AddMarked(GameObject* go)
{
    ObjTestMarkedComponent* c = NewTestObject<ObjTestMarkedComponent>();
    go->AddComponentInternal(c);
    return c;
}

ScriptingObjectPtr ObjectModelWorld::Wrapper(Object* object)
{
    // Uses the wrapper from ScriptingWrapperFor when there is one, otherwise the one from
    // GetManagedWrapper. The object must not be null.
    return ScriptingWrapperFor(object) != nullptr ? ScriptingWrapperFor(object)
                                                  : static_cast<ScriptingObjectPtr>(object->GetManagedWrapper());
}

Transform* ObjectModelWorld::TransformOf(GameObject* go)
{
    return go->GetTransform();
}

std::string ExceptionText(script::Object* exception)
{
    if (exception == nullptr)
        return "<none>";
    char* klass = script::TypeGetName(script::ClassGetType(script::ObjectGetClass(exception)));
    char* text = script::StringToCString(script::ExceptionGetMessage(exception));
    // An exception with an empty message gives the class name followed by a colon and a space,
    // which is what tests expecting "System.NullReferenceException: " compare with. A null message
    // reads "<null>" instead.
    std::string s = std::string(klass != nullptr ? klass : "?") + ": " + (text != nullptr ? text : "<null>");
    std::free(klass);
    std::free(text);
    return s;
}

script::String* Str(const char* text)
{
    // Null stays null, so a test can pass a null managed string to a binding.
    return text != nullptr ? script::StringNew(text) : nullptr;
}

std::string Utf8(script::String* text)
{
    if (text == nullptr)
        return "<null>";
    char* c = script::StringToCString(text);
    std::string s = c;
    std::free(c);
    return s;
}
