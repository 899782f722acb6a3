#include "Runtime/Player/ResourceScriptLoads.h"

#include <string>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Player/ResourceManager.h"

namespace
{
ResourceScriptingHooks g_Hooks;

bool IsOfClass(ScriptingObject* wrapper, ScriptingClass* type)
{
    if (wrapper == nullptr || g_Hooks.classOf == nullptr || g_Hooks.isSubclassOf == nullptr)
        return false;
    ScriptingClass* klass = g_Hooks.classOf(wrapper);
    return klass != nullptr && g_Hooks.isSubclassOf(klass, type);
}

ScriptingObject* FindAtPath(ResourceManager& manager, const char* path, ScriptingClass* type)
{
    std::string key = path != nullptr ? path : "";
    for (char& c : key)
        if (c == '\\')
            c = '/';
    ResourceManager::Range range = manager.GetPathRange(key.c_str());
    for (auto it = range.first; it != range.second; ++it)
    {
        Object* object = it->second;
        if (object == nullptr)
            continue;
        manager.PreloadDependencies(object->GetInstanceID());
        ScriptingObject* wrapper = g_Hooks.wrapperFor != nullptr ? g_Hooks.wrapperFor(object) : nullptr;
        if (wrapper == nullptr)
            continue;
        if (IsOfClass(wrapper, type))
            return wrapper;
        if (object->Is<GameObject>() && g_Hooks.getComponentOfType != nullptr)
            if (ScriptingObject* component = g_Hooks.getComponentOfType(*static_cast<GameObject*>(object), type))
                return component;
    }
    return nullptr;
}
} // namespace

ResourceScriptingHooks& GetResourceScriptingHooks()
{
    return g_Hooks;
}

ScriptingObject* LoadResourceForScripts(const char* path, ScriptingClass* type)
{
    if (type == nullptr)
    {
        if (g_Hooks.raiseNullReference != nullptr)
            g_Hooks.raiseNullReference("(null)");
        return nullptr;
    }
    ResourceManager* manager = GetResourceManagerIfExists();
    ScriptingObject* result = manager != nullptr ? FindAtPath(*manager, path, type) : nullptr;
    // What was loaded may have queued procedural textures.
    if (g_Hooks.waitForProceduralMaterialQueue != nullptr)
        g_Hooks.waitForProceduralMaterialQueue();
    return result;
}

ScriptingObject* GetBuiltinResourceForScripts(ScriptingClass* type, const char* name)
{
    if (name == nullptr || name[0] == '\0')
    {
        if (g_Hooks.raiseArgument != nullptr)
            g_Hooks.raiseArgument("Invalid path");
        return nullptr;
    }
    const TypeRecord* engineType =
        type != nullptr && g_Hooks.engineTypeForClass != nullptr ? g_Hooks.engineTypeForClass(type) : nullptr;
    Object* object = GetBuiltinResourceManager().GetResource(engineType, name);
    if (object == nullptr)
        return nullptr;
    ScriptingObject* wrapper = g_Hooks.wrapperFor != nullptr ? g_Hooks.wrapperFor(object) : nullptr;
    return IsOfClass(wrapper, type) ? wrapper : nullptr;
}
