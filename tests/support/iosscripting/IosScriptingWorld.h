#pragma once

// A world for the suites of the iOS layer's script-facing parts
// (notifications, Game Center): the object model with the texture classes,
// the script runtime started with "ZazavEngine.dll" (the engine API plus the
// test's callback class below), a scripting-manager table that maps
// Texture2D to its script class, the host's notification and game-service
// stand-ins reset, and the Game Center and notification state of the engine
// forgotten.
//
// Scripts are the engine API's own classes (Texture2D, the notifications,
// GameCenterPlatform and GcLeaderboard); ZazavTest.Callback is the target of
// the recording delegates, which log what reaches script callbacks
// (ScriptCallLog) through the engine API's callback types.

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Scripting/ScriptingTypes.h"

class Texture2D;

// One call a stand-in script method received.
struct ScriptCall
{
    std::string method;
    std::vector<int64_t> ints;        // int arguments in order (index last)
    std::vector<std::string> strings; // string arguments ("<null>" for null)
    ScriptingObjectPtr callback = nullptr;
    ScriptingObjectPtr object = nullptr; // a texture or array argument
    int width = 0, height = 0;           // of a texture argument
    bool onMainThread = true;
    bool attached = true; // the calling thread was attached to the runtime
    int count = -1;       // elements of an array argument (-1: null)
};

// Every call the stand-in classes received, in order. Any thread.
class ScriptCallLog
{
public:
    void Add(ScriptCall call);
    std::vector<ScriptCall> Calls();
    std::vector<std::string> Names();
    void Clear();

private:
    std::mutex m_Mutex;
    std::vector<ScriptCall> m_Calls;
};
ScriptCallLog& GetScriptCallLog();

class IosScriptingWorld : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Recording delegates of the engine API's callback types: (bool) logs
    // "Bool", (results) "Results", (bool, string) "Authenticated".
    ScriptingObjectPtr NewCallback();
    ScriptingObjectPtr NewResultsCallback();
    ScriptingObjectPtr NewAuthenticateCallback();
    ScriptingObjectPtr NewDelegate(const char* delegateClass, const char* method);
    ScriptingClassPtr EngineClass(const char* nameSpace, const char* name);
    // One player-loop frame's Game Center delivery.
    void Frame();

public:
    // The texture behind a script texture object, or null.
    static Texture2D* TextureOf(ScriptingObjectPtr wrapper);
};

// The managed exception's message that f raised, "<none>" when none.
template <class F>
std::string RaisedMessage(F&& f);
std::string ManagedExceptionMessage(const void* exceptionObject);
std::string ManagedExceptionClass(const void* exceptionObject);
bool CallRaises(void (*call)(void*), void* context, std::string* message, std::string* className);

template <class F>
std::string RaisedMessage(F&& f)
{
    std::string message, className;
    auto thunk = [](void* context) { (*static_cast<F*>(context))(); };
    if (!CallRaises(thunk, &f, &message, &className))
        return "<none>";
    return className + ": " + message;
}
