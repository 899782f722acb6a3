// The immediate-mode GUI's style class as the script-field serializer sees
// it: found through the registered module, and woken after each read.

#include "Runtime/Scripting/ScriptFieldGUIStyle.h"

#include "Runtime/Objects/IMGUIInterface.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingExceptionLog.h"

ScriptingClassPtr GetGUIStyleScriptingClass()
{
    IIMGUI* imgui = GetIIMGUI();
    return imgui != nullptr ? imgui->GetGUIStyleClass() : nullptr;
}

ScriptingMethodPtr FindGUIStyleAfterDeserialize(ScriptingClassPtr styleClass)
{
    // Invoked without arguments: only a parameterless instance method will do.
    return styleClass != nullptr ? FindMethod(styleClass, "InternalOnAfterDeserialize", 0, kSearchInstanceOnly)
                                 : nullptr;
}

void InvokeGUIStyleAfterDeserialize(ScriptingMethodPtr method, ScriptingObjectPtr style)
{
    if (method == nullptr || style == nullptr)
        return;
    ScriptingObjectPtr exception = nullptr;
    ScriptingMethodInvoke(method, style, nullptr, &exception);
    if (exception != nullptr)
        LogScriptingException(exception, 0);
}
