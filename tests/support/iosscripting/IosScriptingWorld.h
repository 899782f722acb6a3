#pragma once

// A world for the suites of the iOS layer's script-facing parts
// (notifications, Game Center): the object model with the texture classes,
// the script runtime started with "ZazavEngine.dll" (the engine API plus the
// stand-in classes below, each added only when the engine API has none of
// that name), a scripting-manager table that maps Texture2D to its script
// class, the host's notification and game-service stand-ins reset, and the
// Game Center and notification state of the engine forgotten.
//
// Stand-in script classes (until the managed bindings land):
//   ZazavEngine.Texture2D                         wrapper of textures
//   ZazavEngine.iOS.LocalNotification, RemoteNotification   first field: the native record
//   ZazavEngine.SocialPlatforms.GameCenter.GameCenterPlatform   static callbacks, recorded
//   ZazavEngine.SocialPlatforms.GameCenter.GcLeaderboard        first field: the native partner;
//                                                               SetScores/SetLocalScore/SetMaxRange/SetTitle recorded
//   GcUserProfileData, GcAchievementDescriptionData, GcAchievementData, GcScoreData (value types)
//   ZazavTest.Callback                            a plain callback object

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
    int count = -1;       // elements of an array argument
    std::vector<int64_t> values; // per call: fields worth checking (see the fixture's helpers)
    std::vector<std::string> texts;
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

    // A new plain script object to pass as a callback.
    ScriptingObjectPtr NewCallback();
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
