// Internal-call registration, the runtime's start
// and the layout the binding issues build on.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Scripting/BindingTable.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "platform/scriptruntime/ScriptInternalCall.h"
#include "tests/Runtime/Scripting/ScriptingTestWorld.h"

// From the suite's generated paths source (zz_test_paths).
extern const char* const ZZ_SOURCE_ROOT;

namespace
{
using InternalCallRegistrationTest = ScriptingWorld;

// Running total over the whole test program. It is not reset between tests, so a test reads it
// first and compares against that value plus its own calls.
int g_DestroyCalls = 0;
void Object_Destroy(ScriptingObjectPtr, float)
{
    ++g_DestroyCalls;
}
float MainModule_GetDuration(ScriptingObjectPtr)
{
    return 5.0f;
}

// The slot's name carries the argument list, while the test registers the bare name
// "ZazavEngine.Object::Destroy". The call goes through only if the lookup cuts the name at "(".
constinit script::InternalCall<void(script::Object*, float)> s_Destroy{
    "ZazavEngine.Object::Destroy(ZazavEngine.Object,System.Single)"};
constinit script::InternalCall<float(script::Object*)> s_GetDuration{
    "ZazavEngine.ParticleSystem/MainModule::GetDuration()"};

// Two test tables whose classes differ in case and interleave across tables.
void Zeta_A() {}
void Zeta_B() {}
void Alpha_A() {}
void Beta_A() {}
void Beta_B() {}
void AlphaBeta_A() {}

// The rows run zeta, Beta, Alpha on purpose, so a sequence that merely copied the table would fail
// the order test.
#define ZZ_FIRST_TEST_TABLE(ROW)                                                                                       \
    ROW("ZazavEngine.zeta::A", Zeta_A)                                                                                 \
    ROW("ZazavEngine.Beta::B", Beta_B)                                                                                 \
    ROW("ZazavEngine.Alpha::A", Alpha_A)
// The classes beta and ZETA differ from the first table's Beta and zeta only in case. AlphaBeta
// starts with the whole of Alpha, which checks that the shorter class name goes first.
#define ZZ_SECOND_TEST_TABLE(ROW)                                                                                      \
    ROW("ZazavEngine.beta::A", Beta_A)                                                                                 \
    ROW("ZazavEngine.ZETA::B", Zeta_B)                                                                                 \
    ROW("ZazavEngine.AlphaBeta::A", AlphaBeta_A)
ZZ_DEFINE_BINDING_TABLE(GetFirstTestTable, ZZ_FIRST_TEST_TABLE)
ZZ_DEFINE_BINDING_TABLE(GetSecondTestTable, ZZ_SECOND_TEST_TABLE)

// A row whose function a slot of another signature must not call.
float Typed_Scale(ScriptingObjectPtr, float v)
{
    return 2.0f * v;
}
#define ZZ_TYPED_TEST_TABLE(ROW) ROW("ZazavEngine.Typed::Scale", Typed_Scale)
ZZ_DEFINE_BINDING_TABLE(GetTypedTestTable, ZZ_TYPED_TEST_TABLE)
constinit script::InternalCall<float(script::Object*, float)> s_Scale{"ZazavEngine.Typed::Scale(System.Single)"};
// Cut at "(", this name equals the one of s_Scale, so both slots find the same row. That row holds
// a float function, and only the recorded signature keeps this slot from calling it as an integer
// one.
constinit script::InternalCall<int32_t(script::Object*, int32_t)> s_ScaleAsInt{
    "ZazavEngine.Typed::Scale(System.Int32)"};

// What the runtime's start-up looked like from inside Initialize (an extra
// core-library registrar runs there).
struct StartView
{
    // The observer stays registered once added, so this flag limits what it stores to the one
    // start that the test is watching.
    bool recording = false;
    bool seen = false;
    // Starts at a value the test does not expect, so a policy of 0 can only come from the
    // observer.
    int policy = -1;
    std::vector<std::string> commandLine;
    std::string config, data;
    std::vector<std::string> unresolved; // names of the tables not yet registered
};
StartView g_Start;
// Runs while the runtime builds its core library image. What it stores therefore shows which
// settings and internal calls were in place before that point of the start, not after it.
void ObserveStart(script::ImageBuilder&)
{
    if (!g_Start.recording)
        return;
    g_Start.seen = true;
    g_Start.policy = script::GetUnhandledExceptionPolicy();
    for (int i = 0; i < script::GetCommandLineCount(); ++i)
        g_Start.commandLine.push_back(script::GetCommandLineArgument(i));
    g_Start.config = script::GetConfigDirectory();
    g_Start.data = script::GetDataDirectory();
    // Walks the rows of the real binding tables and compares function pointers. A name that is
    // missing and a name bound to a different function both end up in the unresolved list.
    size_t count = 0;
    const BindingTable* const* tables = GetBindingTables(&count);
    for (size_t p = 0; p < count; ++p)
        for (size_t r = 0; r < tables[p]->count; ++r)
            if (script::ResolveInternalCall(tables[p]->rows[r].name) != tables[p]->rows[r].function)
                g_Start.unresolved.push_back(tables[p]->rows[r].name);
}

// A file that cannot be opened gives an empty string and no error, so a caller that needs the
// content has to check for that.
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every #include line of the sources under root/folder.
std::vector<std::pair<std::string, std::string>> Includes(const char* folder)
{
    std::vector<std::pair<std::string, std::string>> out;
    std::filesystem::path base = std::filesystem::path(ZZ_SOURCE_ROOT) / folder;
    // The directory iterator would throw on a folder that does not exist; here such a folder
    // simply contributes no lines.
    if (!std::filesystem::exists(base))
        return out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(base))
    {
        std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp" && ext != ".mm" && ext != ".c"))
            continue;
        std::istringstream lines(ReadFile(entry.path()));
        std::string line;
        // Searching backwards from position 0 can match only at the start of the line, so this is
        // a prefix test. An indented directive is not collected. Paths are stored relative to the
        // source root, which lets callers test for prefixes such as "Runtime/Scripting/".
        while (std::getline(lines, line))
            if (line.rfind("#include", 0) == 0)
                out.emplace_back(std::filesystem::relative(entry.path(), ZZ_SOURCE_ROOT).string(), line);
    }
    return out;
}
} // namespace

TEST_F(InternalCallRegistrationTest, AFullNameFindsTheNameCutAtItsArgumentList)
{
    ScriptingAddInternalCall("ZazavEngine.Object::Destroy", &Object_Destroy);
    ScriptingAddInternalCall("ZazavEngine.ParticleSystem/MainModule::GetDuration", &MainModule_GetDuration);
    EXPECT_EQ(script::ResolveInternalCall("ZazavEngine.Object::Destroy(ZazavEngine.Object,System.Single)"),
              reinterpret_cast<const void*>(&Object_Destroy));
    // The slot resolves its function through the registration made above. The count going up by
    // one shows that the call reached Object_Destroy itself.
    int before = g_DestroyCalls;
    s_Destroy(nullptr, 1.0f);
    EXPECT_EQ(g_DestroyCalls, before + 1);
    // Nested classes join the enclosing one with "/".
    EXPECT_EQ(s_GetDuration(nullptr), 5.0f);
    // With "." in place of "/" the name is a different one, and the lookup answers null instead of
    // trying the nested form.
    EXPECT_EQ(script::ResolveInternalCall("ZazavEngine.ParticleSystem.MainModule::GetDuration()"), nullptr);
}

TEST_F(InternalCallRegistrationTest, TheSequenceOrdersClassesCaseInsensitivelyWithTheirRowsTogether)
{
    const BindingTable* tables[] = {&GetFirstTestTable(), &GetSecondTestTable()};
    dynamic_array<const InternalCallBinding*> sequence(kMemTempAlloc);
    BuildInternalCallSequence(tables, 2, sequence);
    std::vector<std::string> names;
    for (const InternalCallBinding* row : sequence)
        names.push_back(row->name);
    // Class names are compared without case, and classes that are equal that way keep the order of
    // their tables. So Beta::B from the first table stays ahead of beta::A from the second,
    // although A sorts before B. A comparison with case would have put ZETA ahead of beta.
    EXPECT_EQ(names,
              (std::vector<std::string>{"ZazavEngine.Alpha::A", "ZazavEngine.AlphaBeta::A", "ZazavEngine.Beta::B",
                                        "ZazavEngine.beta::A", "ZazavEngine.zeta::A", "ZazavEngine.ZETA::B"}));
    // The length covers what stands before "::", including the enclosing class and the "/".
    EXPECT_EQ(InternalCallClassNameLength("ZazavEngine.ParticleSystem/MainModule::GetDuration"),
              std::strlen("ZazavEngine.ParticleSystem/MainModule"));

    // Each registrar makes exactly its own registration.
    RunInternalCallSequence(tables, 2);
    // Checks the function and not just that something was found, so two rows swapped during
    // registration would show up here.
    for (const BindingTable* table : tables)
        for (size_t r = 0; r < table->count; ++r)
            EXPECT_EQ(script::ResolveInternalCall(table->rows[r].name), table->rows[r].function) << table->rows[r].name;
    EXPECT_EQ(script::ResolveInternalCall("ZazavEngine.Beta::A"), nullptr); // names keep their case
}

// Follows one row through three cases: a slot with the matching signature, one with another
// signature, and the same function registered again without a signature.
TEST_F(InternalCallRegistrationTest, TableRowsRecordTheirSignature)
{
    const BindingTable* tables[] = {&GetTypedTestTable()};
    RunInternalCallSequence(tables, 1);
    EXPECT_EQ(s_Scale(nullptr, 1.5f), 3.0f);
    // Both an unknown name and a wrong signature give a null function. This flag tells them apart,
    // and it must be true here because the name does exist.
    bool mismatch = false;
    EXPECT_EQ(script::ResolveInternalCall("ZazavEngine.Typed::Scale", script::InternalCallSignature<int32_t(int32_t)>(),
                                          &mismatch),
              nullptr);
    EXPECT_TRUE(mismatch);
    std::string raised;
    // A slot that cannot resolve raises a managed exception on the call. The C++ exception only
    // carries the managed object, so the class name has to be read from that object.
    try
    {
        s_ScaleAsInt(nullptr, 3);
    }
    catch (const script::ManagedException& e)
    {
        raised = ScriptingClassGetName(ScriptingObjectGetClass(reinterpret_cast<ScriptingObjectPtr>(e.object)));
    }
    EXPECT_EQ(raised, "MissingMethodException");
    // The failed call must not leave a function behind in the slot, or the next call would run it
    // with the wrong signature.
    EXPECT_FALSE(s_ScaleAsInt.IsResolved());

    // Registered untyped, any slot takes it.
    ScriptingAddInternalCall("ZazavEngine.Typed::Scale", reinterpret_cast<const void*>(&Typed_Scale));
    // The cast to const void* drops the function's type, so this registration has no signature to
    // compare. It takes the place of the typed row under the same name, and the lookup that failed
    // above now succeeds. The mismatch pointer may be null.
    EXPECT_EQ(script::ResolveInternalCall("ZazavEngine.Typed::Scale", script::InternalCallSignature<int32_t(int32_t)>(),
                                          nullptr),
              reinterpret_cast<const void*>(&Typed_Scale));
}

TEST_F(InternalCallRegistrationTest, CountsPerPartAndNoNameRepeats)
{
    size_t count = 0;
    const BindingTable* const* tables = GetBindingTables(&count);
    std::set<std::string> names;
    std::set<std::string> classes;
    size_t rows = 0;
    for (size_t p = 0; p < count; ++p)
    {
        std::set<std::string> tableClasses;
        for (size_t r = 0; r < tables[p]->count; ++r)
        {
            const char* name = tables[p]->rows[r].name;
            // The set is shared by the tables, so a name that appears in two different files is
            // caught as well as one repeated within a file.
            EXPECT_TRUE(names.insert(name).second) << "repeated: " << name;
            EXPECT_EQ(std::strchr(name, '('), nullptr) << "registered with its arguments: " << name;
            EXPECT_NE(std::strstr(name, "::"), nullptr) << name;
            std::string klass(name, InternalCallClassNameLength(name));
            tableClasses.insert(klass);
            classes.insert(klass);
        }
        // A table keeps each class's rows together, classes in the sequence's order.
        dynamic_array<const InternalCallBinding*> ordered(kMemTempAlloc);
        // Orders this table on its own and expects the result to match the table row by row.
        // Addresses are compared, so the rows must already be in sequence order in the source.
        BuildInternalCallSequence(&tables[p], 1, ordered);
        for (size_t r = 0; r < tables[p]->count; ++r)
            EXPECT_EQ(ordered[r], &tables[p]->rows[r])
                << "out of order in " << tables[p]->file << ": " << tables[p]->rows[r].name;
        rows += tables[p]->count;
        std::printf("[ bindings ] %s: %zu internal calls over %zu classes\n",
                    std::filesystem::path(tables[p]->file).filename().c_str(), tables[p]->count, tableClasses.size());
    }
    std::printf("[ bindings ] %zu files built: %zu of 988 internal calls over %zu of 116 classes\n", count, rows,
                classes.size());
    // These are upper limits, so a build with only some of the binding files passes too. Once the
    // rows reach 988, the class count must be exactly 116.
    EXPECT_LE(rows, 988u);
    EXPECT_LE(classes.size(), 116u);
    if (rows == 988)
    {
        EXPECT_EQ(classes.size(), 116u);
    }
}

TEST_F(InternalCallRegistrationTest, InitializeRegistersFirstThenStartsInThePartsOrder)
{
    // The static flag keeps the observer to one registration per process, even when the test is
    // run repeatedly.
    static bool added = false;
    if (!added)
    {
        script::AddImageRegistrar("mscorlib.dll", &ObserveStart);
        added = true;
    }
    // The observer is called only while a start is under way, so the runtime has to be stopped
    // before it can be watched starting.
    CleanupScriptingRuntime();
    EXPECT_FALSE(script::IsInitialized());
    // Set to something other than the expected 0 beforehand, so the check below proves that the
    // start itself put the policy back before the images were built.
    script::SetUnhandledExceptionPolicy(3);
    g_Start = StartView();
    g_Start.recording = true;
    const char* argv[] = {""};
    EXPECT_TRUE(InitializeScriptingRuntime("/bundle/Data/Managed", "/bundle/Data/Managed", 1, argv));
    g_Start.recording = false;
    // Stops here if the observer did not run, since the checks below would then only be reading
    // the defaults of StartView.
    ASSERT_TRUE(g_Start.seen);
    EXPECT_EQ(g_Start.policy, 0);
    EXPECT_EQ(g_Start.commandLine, std::vector<std::string>{""});
    EXPECT_EQ(g_Start.config, "/bundle/Data/Managed");
    EXPECT_EQ(g_Start.data, "/bundle/Data/Managed");
    // The message is evaluated only when the check fails. The list then has at least one entry, so
    // front() is valid.
    EXPECT_TRUE(g_Start.unresolved.empty()) << g_Start.unresolved.front();
    EXPECT_STREQ(script::DomainGetName(script::DomainGet()), "AOT Root Domain");
    // The images belong to the runtime that was started, so the fixture's pointers are filled
    // again from the new domain.
    engineImage = script::AssemblyOpen(script::DomainGet(), "ZazavEngine.dll");
    testImage = script::AssemblyOpen(script::DomainGet(), "ScriptingTest.dll");
}

// The managed side (engine-api, the UI toolkit, the game's scripts) is
// written against the runtime; of the native side only the scripting layer
// talks to it.
TEST(ScriptingLayout, OnlyRuntimeScriptingIncludesTheScriptRuntime)
{
    for (const char* folder : {"Runtime", "Classes", "tools", "Libraries"})
    {
        for (const auto& [file, line] : Includes(folder))
        {
            bool scripting = file.rfind("Runtime/Scripting/", 0) == 0;
            if (!scripting)
            {
                EXPECT_EQ(line.find("platform/scriptruntime"), std::string::npos) << file << ": " << line;
            }
        }
    }
}

TEST(ScriptingLayout, TheEngineNeverIncludesTheEngineApiNorTheApiTheEngine)
{
    for (const char* folder : {"Runtime", "platform"})
    {
        // The search text has no opening quote, so the folder is found anywhere in the directive,
        // also behind "../" or in angle brackets.
        for (const auto& [file, line] : Includes(folder))
        {
            EXPECT_EQ(line.find("engine-api/"), std::string::npos) << file << ": " << line;
        }
    }
    for (const auto& [file, line] : Includes("engine-api"))
    {
        // Here the opening quote is part of the search text, so only paths that begin with the
        // folder count. A header with "Runtime/" further inside its path is allowed.
        EXPECT_EQ(line.find("\"Runtime/"), std::string::npos) << file << ": " << line;
        EXPECT_EQ(line.find("\"Classes/"), std::string::npos) << file << ": " << line;
    }
}

TEST(ScriptingLayout, EveryBindingFileIsOnePartListedOnce)
{
    std::filesystem::path folder = std::filesystem::path(ZZ_SOURCE_ROOT) / "Runtime/Scripting/Bindings";
    std::string list = ReadFile(folder / "BindingTables.h");
    // A missing list reads as empty. Stopping here gives one clear failure instead of one for each
    // bindings file.
    ASSERT_FALSE(list.empty());
    for (const auto& entry : std::filesystem::directory_iterator(folder))
    {
        std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".cpp")
        {
            EXPECT_EQ(name, "BindingTables.h") << "only bindings files and their list live here";
            continue;
        }
        // "TransformBindings.cpp" holds one table and is listed as "TABLE(GetTransformBindings)".
        ASSERT_GT(name.size(), std::strlen("Bindings.cpp"));
        EXPECT_EQ(name.substr(name.size() - std::strlen("Bindings.cpp")), "Bindings.cpp") << name;
        // Drops the four characters of ".cpp", so "TransformBindings.cpp" becomes
        // "TransformBindings", the part that follows "TABLE(Get" in the list.
        std::string stem = name.substr(0, name.size() - 4);
        EXPECT_NE(list.find("TABLE(Get" + stem + ")"), std::string::npos) << name << " is not in BindingTables.h";
        std::string source = ReadFile(entry.path());
        // The second search starts one character after the first match, so any hit is a second
        // table. With no match at all, npos + 1 wraps to 0 and the second search finds nothing
        // either, leaving only the first check to fail.
        size_t first = source.find("ZZ_DEFINE_BINDING_TABLE(");
        EXPECT_NE(first, std::string::npos) << name;
        EXPECT_EQ(source.find("ZZ_DEFINE_BINDING_TABLE(", first + 1), std::string::npos) << name << ": one table";
    }
}
