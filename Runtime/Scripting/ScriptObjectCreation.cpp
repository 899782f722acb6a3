/*
 * Builds the engine-side MonoBehaviour that backs a managed ScriptableObject, and translates
 * between managed classes, engine types and instance ids. The three creation paths share one
 * order: allocate a behaviour, bind it to a class, a script or an existing managed object, then
 * run ResetAndAwake, which one of them makes optional. The two paths that return a wrapper note
 * the instance id before binding and find the object again by that id at the end.
 */
#include "Runtime/Scripting/ScriptObjectCreation.h"

#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Scripting/MonoScriptCache.h"
#include "Runtime/Scripting/ScriptingAccess.h"

namespace
{
MonoBehaviour* NewScriptObject()
{
    Object* object = Object::CreateByType(TypeOf<MonoBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault);
    return static_cast<MonoBehaviour*>(object);
}

const char* NameOr(const char* text)
{
    return text != nullptr ? text : "";
}
} // namespace

ScriptingObjectPtr CreateScriptableObjectFromType(ScriptingObjectPtr systemType, bool runAwake)
{
    ScriptingClassPtr klass = systemType != nullptr ? ScriptingClassFromSystemType(systemType) : nullptr;
    if (klass == nullptr)
        return nullptr;
    MonoBehaviour* behaviour = NewScriptObject();
    if (behaviour == nullptr)
        return nullptr;
    int32_t id = behaviour->GetInstanceID();
    behaviour->CreateInstanceFromClass(klass);
    if (runAwake)
        behaviour->ResetAndAwake(true);
    // The behaviour pointer is not used again here: if the object was destroyed during
    // CreateInstanceFromClass or ResetAndAwake, the lookup by id gives null and the caller gets
    // null instead of a read through a stale pointer.
    Object* live = instance_id_map_detail::FindLive(id);
    return live != nullptr ? static_cast<ScriptingObjectPtr>(live->GetManagedWrapper()) : nullptr;
}

ScriptingObjectPtr CreateScriptableObjectWithName(const char* className)
{
    const char* name = NameOr(className);
    // The ids are copied out first so that the search loop does not iterate m_Scripts while
    // DereferenceInstanceID runs, which can load objects.
    dynamic_array<int32_t> ids(kMemTempAlloc);
    if (MonoManager* manager = GetMonoManagerIfExists())
        for (const ScriptReference& r : manager->m_Scripts)
            ids.push_back(r.instanceID);
    MonoScript* script = nullptr;
    for (int32_t id : ids)
    {
        Object* object = DereferenceInstanceID(id);
        // Only the class name is compared, not the namespace, so with two scripts of the same
        // class name the first in m_Scripts order wins. Ids that give no object, or one that is no
        // MonoScript, are passed over.
        if (object != nullptr && object->Is(TypeOf<MonoScript>()) &&
            std::strcmp(static_cast<MonoScript*>(object)->GetClassName().c_str(), name) == 0)
        {
            script = static_cast<MonoScript*>(object);
            break;
        }
    }
    if (script == nullptr)
    {
        LogFormatted(kLogError, 0, "Instance of %s couldn't be created because there is no script with that name.",
                     name);
        return nullptr;
    }
    // The kind of script is tested before its class, so a script of another kind gets this message
    // even when it has no class either.
    if (script->GetScriptType() != kScriptTypeScriptableObjectDerived)
    {
        LogFormatted(kLogError, 0,
                     "Instance of %s couldn't be created. The the script class needs to derive from ScriptableObject.",
                     name);
        return nullptr;
    }
    if (script->GetScriptClass() == nullptr)
    {
        LogFormatted(kLogError, 0,
                     "Instance of %s couldn't be created. All script needs to successfully compile first!", name);
        return nullptr;
    }
    MonoBehaviour* behaviour = NewScriptObject();
    if (behaviour == nullptr)
        return nullptr;
    int32_t id = behaviour->GetInstanceID();
    // Binds through the script's instance id rather than a bare class, so the behaviour is tied to
    // the MonoScript that was found.
    behaviour->SetScript(script->GetInstanceID());
    behaviour->ResetAndAwake(true);
    Object* live = instance_id_map_detail::FindLive(id);
    return live != nullptr ? static_cast<ScriptingObjectPtr>(live->GetManagedWrapper()) : nullptr;
}

void ValidateScriptableObjectConstructor(ScriptingObjectPtr managed)
{
    // A non-zero id means the managed object already has its engine object; going on would create
    // a second behaviour for the same instance.
    if (managed == nullptr || GetInstanceIDFromScriptingWrapper(managed) != 0)
        return;
    ScriptingClassPtr klass = ScriptingObjectGetClass(managed);
    const char* ns = NameOr(ScriptingClassGetNamespace(klass));
    const char* name = NameOr(ScriptingClassGetName(klass));
    // The dot is printed only for a non-empty namespace: class Foo in Game reads "Game.Foo must be
    // instantiated ... instead of new Foo.", without a namespace just "Foo must be ...".
    LogFormatted(kLogWarning, 0,
                 "%s%s%s must be instantiated using the ScriptableObject.CreateInstance method instead of new %s.", ns,
                 *ns != 0 ? "." : "", name, name);
    MonoBehaviour* behaviour = NewScriptObject();
    if (behaviour == nullptr)
        return;
    behaviour->CreateInstanceFromClass(klass, managed);
    behaviour->ResetAndAwake(true);
}

const TypeRecord* GetEngineTypeForManagedClass(ScriptingClassPtr klass)
{
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    if (common.engineObject == nullptr)
        return nullptr;
    // Each pass tries one class name against the engine types, and continue moves on to the
    // parent. A user class whose name matches no engine type therefore resolves through its
    // nearest base that does.
    for (; klass != nullptr && ScriptingClassIsSubclassOf(klass, common.engineObject);
         klass = ScriptingClassGetParent(klass))
    {
        const char* name = NameOr(ScriptingClassGetName(klass));
        // Scriptable objects are held by MonoBehaviour on the engine side, so the ScriptableObject
        // base class is looked up under that name.
        if (klass == common.scriptableObject &&
            std::strcmp(NameOr(ScriptingClassGetNamespace(klass)), "ZazavEngine") == 0)
            name = "MonoBehaviour";
        const TypeRecord* type = TypeRegistry::FindTypeByName(name);
        if (type == nullptr)
            continue;
        bool scriptClass =
            (common.monoBehaviour != nullptr && ScriptingClassIsSubclassOf(klass, common.monoBehaviour)) ||
            (common.scriptableObject != nullptr && ScriptingClassIsSubclassOf(klass, common.scriptableObject));
        bool behaviourType = IsDerivedFrom(type, TypeOf<MonoBehaviour>());
        // Guards against a chance match of names: a script class called Transform would find an
        // engine type not derived from MonoBehaviour, so true meets false and the walk continues
        // to the base class.
        if (scriptClass == behaviourType)
            return type;
    }
    return nullptr;
}

ScriptingClassPtr ScriptingClassForEngineTypeExact(const TypeRecord* type)
{
    MonoManager* manager = GetMonoManagerIfExists();
    return manager != nullptr && type != nullptr ? manager->GetScriptingClassForTypeIndex(type->typeIndex) : nullptr;
}

ScriptingObjectPtr ScriptingWrapperForInstanceID(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    Object* object = DereferenceInstanceID(instanceID);
    if (object == nullptr)
        return nullptr;
    if (object->Is(TypeOf<MonoBehaviour>()))
        return static_cast<MonoBehaviour*>(object)->GetInstance();
    return ScriptingWrapperFor(object);
}

ScriptingObjectPtr ScriptingObjectNewIfClass(ScriptingClassPtr klass)
{
    return klass != nullptr ? ScriptingObjectNew(klass) : nullptr;
}
