/*
 * Finds the managed audio methods by name on first use and keeps them in one table, which is
 * cleared and refilled through the two callbacks it registers.
 */
#include "Runtime/Audio/AudioScriptingClasses.h"

#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/MonoManager.h"

namespace
{
constexpr const char* kAssembly = "ZazavEngine.dll";
constexpr const char* kNamespace = "ZazavEngine";

AudioScriptingClasses g_Classes;
bool g_Built = false;

void ForgetAudioScriptingClasses()
{
    g_Classes = AudioScriptingClasses{};
    // Lowered together with the table, so the next getter call looks the methods up again instead
    // of returning null pointers.
    g_Built = false;
}

void LookUpAudioScriptingClasses()
{
    RegisterScriptingClassesCallbacks(&LookUpAudioScriptingClasses, &ForgetAudioScriptingClasses);
    g_Classes.invokePCMReaderCallback = GetScriptingMethod(kAssembly, kNamespace, "AudioClip", "InvokePCMReaderCallback_Internal");
    g_Classes.invokePCMSetPositionCallback =
        GetScriptingMethod(kAssembly, kNamespace, "AudioClip", "InvokePCMSetPositionCallback_Internal");
    g_Classes.invokeOnAudioConfigurationChanged =
        GetScriptingMethod(kAssembly, kNamespace, "AudioSettings", "InvokeOnAudioConfigurationChanged");
    g_Built = true;
}
} // namespace

const AudioScriptingClasses& GetAudioScriptingClasses()
{
    if (!g_Built)
        LookUpAudioScriptingClasses();
    return g_Classes;
}
