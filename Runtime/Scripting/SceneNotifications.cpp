#include "Runtime/Scripting/SceneNotifications.h"

#include "Runtime/Scenes/PreloadServices.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

// The scene manager's notifications reach the managed SceneManager's
// listeners. The methods are looked up with the common classes, so before
// the engine assembly is loaded (and after the runtime is gone) each
// notification does nothing. A listener's exception is logged.
namespace
{
void SceneLoaded(int sceneHandle, int loadMode)
{
    ScriptingMethodPtr method = GetCommonScriptingClasses().internalSceneLoaded;
    if (method == nullptr)
        return;
    int32_t scene = sceneHandle;
    ScriptingInvocation call(method);
    call.AddStruct(&scene);
    call.AddEnum(loadMode);
    call.Invoke();
}

void SceneUnloaded(int sceneHandle)
{
    ScriptingMethodPtr method = GetCommonScriptingClasses().internalSceneUnloaded;
    if (method == nullptr)
        return;
    int32_t scene = sceneHandle;
    ScriptingInvocation call(method);
    call.AddStruct(&scene);
    call.Invoke();
}

void ActiveSceneChanged(int previousHandle, int newHandle)
{
    ScriptingMethodPtr method = GetCommonScriptingClasses().internalActiveSceneChanged;
    if (method == nullptr)
        return;
    int32_t previous = previousHandle;
    int32_t current = newHandle;
    ScriptingInvocation call(method);
    call.AddStruct(&previous);
    call.AddStruct(&current);
    call.Invoke();
}
} // namespace

void InstallSceneNotifications()
{
    PreloadServices& services = GetPreloadServices();
    services.sceneLoaded = &SceneLoaded;
    services.sceneUnloaded = &SceneUnloaded;
    services.activeSceneChanged = &ActiveSceneChanged;
}
