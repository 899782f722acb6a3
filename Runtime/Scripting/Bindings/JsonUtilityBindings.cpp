// Native side of ZazavEngine.JsonUtility: a new instance of a plain managed
// class (no engine object, not abstract) from JSON text, through the
// engine's JSON serialization of script fields. A reader error reaches
// managed code as ArgumentException with the reader's text.

#include <atomic>
#include <cstring>

#include "Runtime/Scripting/BindingFrame.h"
#include "Runtime/Scripting/BindingTable.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Strings/CoreString.h"

// The reader behind "ZazavEngine.JsonUtility::FromJson", installed by the
// JSON serialization module (above the scripting module) at its start-up.
using JsonUtilityReader = ScriptingObjectPtr (*)(char* text, ScriptingClassPtr klass, CoreString& error,
                                                 uint32_t backendFlags);
void SetJsonUtilityReader(JsonUtilityReader reader);

namespace
{
std::atomic<JsonUtilityReader> g_Reader{nullptr};

ScriptingObjectPtr JsonUtility_FromJson(ScriptingStringPtr json, ScriptingObjectPtr type)
{
    ManagedStringArg text(json);
    if (text.IsNull() || text.Length() == 0)
        return nullptr;
    if (type == nullptr)
        RaiseArgumentNullException("type");
    ScriptingClassPtr klass = ScriptingClassFromSystemType(type);
    ScriptingClassPtr engineObject = GetCommonScriptingClasses().engineObject;
    if (klass == nullptr || ScriptingClassIsAbstract(klass) ||
        (engineObject != nullptr && ScriptingClassIsSubclassOf(klass, engineObject)))
        RaiseArgumentException("Cannot deserialize JSON to new instances of type '%s.'",
                               klass != nullptr ? ScriptingClassGetName(klass) : "");
    JsonUtilityReader reader = g_Reader.load(std::memory_order_acquire);
    if (reader == nullptr)
        RaiseArgumentException("%s", "JSON serialization is not available.");

    char errorCopy[kScriptingExceptionMessageBufferSize];
    errorCopy[0] = '\0';
    ScriptingObjectPtr result = nullptr;
    {
        TempString utf8;
        CoreString converted = text.ToUTF8();
        utf8.assign(converted.c_str(), converted.size());
        CoreString error;
        result = reader(&utf8[0], klass, error, 0);
        if (!error.empty())
        {
            size_t n = error.size() < sizeof errorCopy - 1 ? error.size() : sizeof errorCopy - 1;
            std::memcpy(errorCopy, error.c_str(), n);
            errorCopy[n] = '\0';
        }
    } // both engine strings released before raising
    if (errorCopy[0] != '\0')
        RaiseArgumentException("%s", errorCopy);
    return result;
}
} // namespace

void SetJsonUtilityReader(JsonUtilityReader reader)
{
    g_Reader.store(reader, std::memory_order_release);
}

#define ZZ_JSONUTILITY_BINDINGS(ROW) ROW("ZazavEngine.JsonUtility::FromJson", JsonUtility_FromJson)

ZZ_DEFINE_BINDING_TABLE(GetJsonUtilityBindings, ZZ_JSONUTILITY_BINDINGS)
