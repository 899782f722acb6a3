#pragma once

// The managed methods the audio system calls by name, looked up once in
// "ZazavEngine.dll" (silently: a missing one is null and its call is
// skipped). Built on the first call of the getter and again whenever the
// managed classes are resolved anew. Main thread only.

#include "Runtime/Scripting/ScriptingTypes.h"

struct AudioScriptingClasses
{
    ScriptingMethodPtr invokePCMReaderCallback = nullptr;
    ScriptingMethodPtr invokePCMSetPositionCallback = nullptr;
    ScriptingMethodPtr invokeOnAudioConfigurationChanged = nullptr;
};

const AudioScriptingClasses& GetAudioScriptingClasses();
