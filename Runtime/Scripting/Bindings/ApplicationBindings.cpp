// Native side of ZazavEngine.Application, ZazavEngine.SystemInfo (without
// the graphics capabilities, which lie with the rendering bindings),
// ZazavEngine.Cursor and ZazavEngine.Display. Constants of the iPhone player
// answer without touching the engine; folders and device facts come from
// the file system and the platform layer; what only the iOS layer above
// knows comes through ScriptingPlatformServices.
//
// The log forwarder hands every logged message to the managed
// Application.CallLogCallback once a script has added a log handler. A
// message logged while this thread is inside the forwarder (the logged
// exception of a raising handler, a handler's own log call) is not forwarded
// again, so a raising handler cannot recurse.

#include <string>

#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/LocalFileSystem.h"
#include "Runtime/Files/PathNameUtility.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Player/PlayerFrameHooks.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/ScriptingPlatformServices.h"
#include "Runtime/Scripting/BindingFrame.h"
#include "Runtime/Scripting/BindingTable.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Textures/ScreenManager.h"
#include "platform/ios/DeviceInfo.h"

namespace
{
// Serves managed calls with free functions that the table at the end pairs with managed method
// names. A getter fetches a native value and converts it to a managed string, integer or boolean;
// a setter converts its argument and passes it on. The platform services are optional function
// pointers, tested at each use, so a missing one gives a fixed default or does nothing. The log
// forwarder runs the other way, from engine to script: SetLogCallbackDefined connects it, and a
// per-thread flag keeps it from entering itself.
const ScriptingPlatformServices& g_Services = GetScriptingPlatformServices();

constexpr const char kZazavVersion[] = "5.5.1p4";
// Scripts receive this as a bare integer, so the managed side must give the value 8 the same
// meaning.
constexpr int32_t kPlatformIPhonePlayer = 8;
constexpr int32_t kDeviceTypeHandheld = 1;

ScriptingStringPtr NewString(const std::string& text)
{
    // The length goes along with the data, so the empty string returned for a missing service is
    // simply a length of 0.
    return ScriptingStringNewLength(text.data(), text.size());
}

// Overload resolution sends C strings here and std::string values to the version above. Null
// becomes an empty managed string, so the script gets a string object either way.
ScriptingStringPtr NewString(const char* text)
{
    return ScriptingStringNew(text != nullptr ? text : "");
}

// The player's local file system, or before it exists the iOS one's answers.
LocalFileSystemHandler& LocalFiles()
{
    FileSystem* files = GetFileSystem();
    // Both steps can be null while the player starts. The test is repeated on each call, so
    // callers move from the fallback to the player's own handler as soon as that exists.
    if (files != nullptr && files->GetLocalFileSystem() != nullptr)
        return *files->GetLocalFileSystem();
    // Built on the first call that gets this far and kept until the process ends, so the returned
    // reference stays valid.
    static LocalFileSystemiPhone fallback;
    return fallback;
}

// Shared by dataPath and streamingAssetsPath, so both take the folder from the same handler.
std::string DataFolder()
{
    return LocalFiles().GetDataFolder();
}

// ---------------------------------------------------------------------------
// Log forwarder

thread_local bool t_InLogForwarder = false;

// Runs on whichever thread logged the message. The early returns drop the message silently, since
// reporting a failure here would itself be logging.
void ForwardLogMessage(const char* message, const char* stackTrace, int logType, bool isMainThread)
{
    // If a handler for message A logs message B, B arrives with the flag set and is dropped, while
    // the delivery of A goes on. The flag is per thread, so messages logged meanwhile by other
    // threads still pass.
    if (t_InLogForwarder)
        return;
    // Messages can be logged while there is no managed runtime to call into; these are not kept
    // for later.
    if (GetMonoManagerIfExists() == nullptr || ScriptingDomainGet() == nullptr)
        return;
    ScriptingMethodPtr method = GetCommonScriptingClasses().callLogCallback;
    if (method == nullptr)
        return;
    // Set only after the last early return. A return added between here and the reset would leave
    // the flag on and stop forwarding for this thread for good.
    t_InLogForwarder = true;
    ScriptingInvocation invocation(method);
    // The arguments are positional: their order and types must match the parameters of the managed
    // callback. Null texts are replaced by empty ones.
    invocation.AddString(message != nullptr ? message : "");
    invocation.AddString(stackTrace != nullptr ? stackTrace : "");
    invocation.AddInt(logType);
    invocation.AddBoolean(isMainThread);
    invocation.Invoke(); // a raised exception is caught and logged there
    // Reset only after Invoke has finished logging a handler's exception, so that this log line
    // still meets the guard.
    t_InLogForwarder = false;
}

// ---------------------------------------------------------------------------
// Application

void Application_Quit()
{
    // The frame step after this pass of the player loop carries it out;
    // without an input manager there is no player loop to quit.
    if (InputManager* input = GetInputManagerIfExists())
        input->QuitApplication();
}

ScriptingBool Application_get_isPlaying()
{
    return ScriptingBoolFromNative(GetPlayModeFlag());
}

// Constant, because this code serves the player and not an editor.
ScriptingBool Application_get_isEditor()
{
    return ScriptingBoolFromNative(false);
}

int32_t Application_get_platform()
{
    return kPlatformIPhonePlayer;
}

ScriptingStringPtr Application_get_dataPath()
{
    return NewString(DataFolder());
}

ScriptingStringPtr Application_get_streamingAssetsPath()
{
    // Derived from the data folder, so it follows that folder when LocalFiles changes from the
    // fallback to the player's handler.
    return NewString(AppendPathName(DataFolder(), "Raw"));
}

ScriptingStringPtr Application_get_persistentDataPath()
{
    // Asks for the documents folder directly, not through LocalFiles, so unlike the data and
    // caches folders it does not depend on which handler is active.
    return NewString(GetDocumentsPath());
}

ScriptingStringPtr Application_get_temporaryCachePath()
{
    return NewString(LocalFiles().GetCachesFolder());
}

ScriptingStringPtr Application_get_zazavVersion()
{
    return ScriptingStringNew(kZazavVersion);
}

ScriptingStringPtr Application_get_cloudProjectId()
{
    return ScriptingStringFromEngine(GetPlayerSettings().cloudProjectId);
}

void Application_OpenURL(ScriptingStringPtr url)
{
    ManagedStringArg text(url);
    // The UTF-8 text is a temporary that lives until the end of this statement. The service may
    // use the pointer during the call, but must copy the text to keep it. Without a service the
    // request is dropped silently.
    if (g_Services.openURL != nullptr)
        g_Services.openURL(text.ToUTF8().c_str());
}

void Application_set_targetFrameRate(int32_t fps)
{
    // No range check here: zero and negative rates reach SetTargetFrameRate as the script gave
    // them.
    SetTargetFrameRate(fps);
}

int32_t Application_get_systemLanguage()
{
    // Without a service the answer is 42, not the 0 that the reachability getter falls back to.
    return g_Services.systemLanguage != nullptr ? g_Services.systemLanguage() : 42;
}

void Application_SetLogCallbackDefined(ScriptingBool defined)
{
    // Both branches name the same function, so the removal matches the registration. Forwarding is
    // all or nothing: the native side keeps no count of script handlers, and the managed side must
    // report when the last one is gone.
    if (ScriptingBoolToNative(defined))
        RegisterLogMessageCallback(ForwardLogMessage); // refuses a second registration
    else
        UnregisterLogMessageCallback(ForwardLogMessage);
}

int32_t Application_get_internetReachability()
{
    return g_Services.internetReachability != nullptr ? g_Services.internetReachability() : 0;
}

// ---------------------------------------------------------------------------
// SystemInfo

ScriptingStringPtr SystemInfo_get_operatingSystem()
{
    // The empty std::string fixes the type of the whole expression, so the overload that takes a
    // length is chosen and a missing service gives an empty string.
    return NewString(g_Services.operatingSystem != nullptr ? g_Services.operatingSystem() : std::string());
}

int32_t SystemInfo_get_operatingSystemFamily()
{
    // Fixed, and independent of the text that operatingSystem returns.
    return 0;
}

int32_t SystemInfo_get_processorFrequency()
{
    // No device query is made; scripts must not take the 0 for a measured frequency.
    return 0;
}

int32_t SystemInfo_get_processorCount()
{
    return GetProcessorCount();
}

int32_t SystemInfo_get_systemMemorySize()
{
    return GetSystemMemorySizeMB();
}

ScriptingStringPtr SystemInfo_get_deviceUniqueIdentifier()
{
    return NewString(GetVendorIdentifier());
}

ScriptingStringPtr SystemInfo_get_deviceName()
{
    return NewString(GetDeviceName());
}

ScriptingStringPtr SystemInfo_get_deviceModel()
{
    return NewString(GetDeviceModel());
}

int32_t SystemInfo_get_deviceType()
{
    return kDeviceTypeHandheld;
}

// ---------------------------------------------------------------------------
// Cursor and Display

int32_t Cursor_get_lockState()
{
    ScreenManager* screen = GetScreenManagerPtr();
    // A missing screen manager reads as lock state 0, so a script may ask at any time.
    return screen != nullptr ? screen->GetCursorLockState() : 0;
}

// The display pointer is opaque here and is handed to the service unread. Both outputs are zeroed
// first, so without a service the script sees a size of 0 by 0 and not uninitialised values.
void Display_GetSystemExtImpl(void* display, int32_t* width, int32_t* height)
{
    *width = *height = 0;
    if (g_Services.displaySystemSize != nullptr)
        g_Services.displaySystemSize(display, width, height);
}

void Display_GetRenderingExtImpl(void* display, int32_t* width, int32_t* height)
{
    *width = *height = 0;
    // Tested apart from displaySystemSize: a platform may supply one size and not the other.
    if (g_Services.displayRenderingSize != nullptr)
        g_Services.displayRenderingSize(display, width, height);
}

// The position is ignored: whatever x and y are, both outputs and the result are 0.
int32_t Display_RelativeMouseAtImpl(int32_t /*x*/, int32_t /*y*/, int32_t* rx, int32_t* ry)
{
    *rx = *ry = 0;
    return 0;
}
} // namespace

// Each row ties a managed method name to its native function. The name is plain text, so the
// compiler cannot notice a misspelling or a managed method that was renamed, and the native
// parameters must agree with the managed declaration. A new binding needs a row here as well as
// its function.
#define ZZ_APPLICATION_BINDINGS(ROW)                                                                                   \
    ROW("ZazavEngine.Application::Quit", Application_Quit)                                                             \
    ROW("ZazavEngine.Application::get_isPlaying", Application_get_isPlaying)                                           \
    ROW("ZazavEngine.Application::get_isEditor", Application_get_isEditor)                                             \
    ROW("ZazavEngine.Application::get_platform", Application_get_platform)                                             \
    ROW("ZazavEngine.Application::get_dataPath", Application_get_dataPath)                                             \
    ROW("ZazavEngine.Application::get_streamingAssetsPath", Application_get_streamingAssetsPath)                       \
    ROW("ZazavEngine.Application::get_persistentDataPath", Application_get_persistentDataPath)                         \
    ROW("ZazavEngine.Application::get_temporaryCachePath", Application_get_temporaryCachePath)                         \
    ROW("ZazavEngine.Application::get_zazavVersion", Application_get_zazavVersion)                                     \
    ROW("ZazavEngine.Application::get_cloudProjectId", Application_get_cloudProjectId)                                 \
    ROW("ZazavEngine.Application::OpenURL", Application_OpenURL)                                                       \
    ROW("ZazavEngine.Application::set_targetFrameRate", Application_set_targetFrameRate)                               \
    ROW("ZazavEngine.Application::get_systemLanguage", Application_get_systemLanguage)                                 \
    ROW("ZazavEngine.Application::SetLogCallbackDefined", Application_SetLogCallbackDefined)                           \
    ROW("ZazavEngine.Application::get_internetReachability", Application_get_internetReachability)                     \
    ROW("ZazavEngine.Cursor::get_lockState", Cursor_get_lockState)                                                     \
    ROW("ZazavEngine.Display::GetSystemExtImpl", Display_GetSystemExtImpl)                                             \
    ROW("ZazavEngine.Display::GetRenderingExtImpl", Display_GetRenderingExtImpl)                                       \
    ROW("ZazavEngine.Display::RelativeMouseAtImpl", Display_RelativeMouseAtImpl)                                       \
    ROW("ZazavEngine.SystemInfo::get_operatingSystem", SystemInfo_get_operatingSystem)                                 \
    ROW("ZazavEngine.SystemInfo::get_operatingSystemFamily", SystemInfo_get_operatingSystemFamily)                     \
    ROW("ZazavEngine.SystemInfo::get_processorFrequency", SystemInfo_get_processorFrequency)                           \
    ROW("ZazavEngine.SystemInfo::get_processorCount", SystemInfo_get_processorCount)                                   \
    ROW("ZazavEngine.SystemInfo::get_systemMemorySize", SystemInfo_get_systemMemorySize)                               \
    ROW("ZazavEngine.SystemInfo::get_deviceUniqueIdentifier", SystemInfo_get_deviceUniqueIdentifier)                   \
    ROW("ZazavEngine.SystemInfo::get_deviceName", SystemInfo_get_deviceName)                                           \
    ROW("ZazavEngine.SystemInfo::get_deviceModel", SystemInfo_get_deviceModel)                                         \
    ROW("ZazavEngine.SystemInfo::get_deviceType", SystemInfo_get_deviceType)

// The functions above have internal linkage, so other code reaches them through this table.
ZZ_DEFINE_BINDING_TABLE(GetApplicationBindings, ZZ_APPLICATION_BINDINGS)
