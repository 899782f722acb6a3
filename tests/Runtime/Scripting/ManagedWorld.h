#pragma once

// A world for the suites of the scripting manager, invocations, exception
// logging, the common class table, attribute queries and text assets: the
// object model with the scripting classes, the runtime started through
// InitializeScriptingRuntime with "ZazavEngine.dll" (the engine API) and
// "ManagedTest.dll", and a MonoManager that lists both (plus an empty name
// and an assembly that does not exist) and ran its after-load.
//
// Engine test classes (persistent id, managed class):
//   ManagedTestBehaviour "MonoBehaviour" : Behaviour   114  ZazavEngine.MonoBehaviour
//   ManagedTestScriptChild : ManagedTestBehaviour     341  (none: MonoBehaviour's)

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "tests/support/LogCapture.h"

class MonoManager;

class ManagedTestBehaviour : public Behaviour
{
    DECLARE_OBJECT_CLASS(ManagedTestBehaviour)
public:
    using Behaviour::Behaviour;
};

class ManagedTestScriptChild : public ManagedTestBehaviour
{
    DECLARE_OBJECT_CLASS(ManagedTestScriptChild)
public:
    using ManagedTestBehaviour::ManagedTestBehaviour;
};

namespace managed_test
{
// What the test image's methods saw.
struct Calls
{
    int nothingCalls = 0;
    int recordCalls = 0;
    int32_t lastRecorded = 0;
};
Calls& GetCalls();
} // namespace managed_test

// Whole log records as DispatchLogRecord delivers them.
struct CapturedRecord
{
    std::string message;
    std::string stackTrace;
    std::string consoleStackTrace;
    std::string file;
    int line;
    int mode;
    int instanceID;
    int errorNumber;
};
class RecordCapture
{
public:
    RecordCapture();
    ~RecordCapture();
    std::vector<CapturedRecord> records;
};

class ManagedWorld : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    ScriptingClassPtr TestClass(const char* name);
    ScriptingClassPtr EngineClass(const char* name);
    ScriptingMethodPtr TestMethod(const char* className, const char* method);

    MonoManager* manager = nullptr;
    // Errors the after-load logged (the entries of unbuilt parts of the API).
    std::vector<std::string> afterLoadErrors;
};
