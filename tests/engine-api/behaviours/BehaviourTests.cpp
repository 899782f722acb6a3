// Script components and coroutines: the MonoBehaviour forwarding table,
// SetupCoroutine's two entries, the real-time wait, and the classes the
// engine's scheduler and scripting manager find by name.

#include "engine-api/MonoBehaviour.h"
#include "engine-api/UnhandledExceptionHandler.h"
#include "platform/scriptruntime/ScriptCoroutine.h"
#include "tests/engine-api/behaviours/BehaviourApiFixture.h"
#include "tests/engine-api/behaviours/BehaviourTestClasses.h"

using namespace behaviours_test;
using engine_api_test::ClassNameOf;
using engine_api_test::MessageOf;
using engine_api_test::Raised;
using ZazavEngine::MonoBehaviour;
using ZazavEngine::SetupCoroutine;
using ZazavEngine::WaitForRealtimeSeconds;

namespace
{
// Yields null n times and then finishes, so MoveNext gives true n times and false after that:
// Steps(1) gives true, then false.
script::IEnumerator Steps(int n)
{
    for (int i = 0; i < n; ++i)
        co_yield nullptr;
}

class ScriptComponentTest : public BehaviourApiTest
{
protected:
    void SetUp() override
    {
        BehaviourApiTest::SetUp();
        probe = Wrapper<Probe>();
        // s_Heard is static and outlives a test, so it is emptied here; otherwise a call that
        // never arrived could pass on the text of an earlier test.
        Probe::s_Heard.clear();
    }
    Probe* probe = nullptr;
};
} // namespace

TEST_F(ScriptComponentTest, MonoBehaviourForwardsAsItsTableSays)
{
    MonoBehaviour* b = probe;
    auto* handle = NewObject<ZazavEngine::Coroutine>();
    // A row pairs one call with the whole binding log it must leave: the binding's name, then its
    // arguments. Forms without a name go to bindings of their own (CancelInvoke() to
    // Internal_CancelInvokeAll), while StartCoroutine with a name alone shares the two-argument
    // binding and passes null for the value.
    struct Case
    {
        std::function<void()> call;
        const char* expected;
    } cases[] = {
        {[&] { b->Invoke(Str("Fire"), 1.5f); }, "Invoke Fire 1.5"},
        {[&] { b->InvokeRepeating(Str("Fire"), 1.0f, 0.25f); }, "InvokeRepeating Fire 1 0.25"},
        {[&] { b->CancelInvoke(); }, "Internal_CancelInvokeAll"},
        {[&] { b->CancelInvoke(Str("Fire")); }, "CancelInvoke Fire"},
        {[&] { EXPECT_TRUE(b->IsInvoking()); }, "Internal_IsInvokingAll"},
        {[&] { EXPECT_TRUE(b->IsInvoking(Str("Fire"))); }, "IsInvoking Fire"},
        {[&] { b->StartCoroutine(Steps(1)); }, "StartCoroutine_Auto_Internal System.Object"},
        {[&] { b->StartCoroutine_Auto(Steps(1)); }, "StartCoroutine_Auto_Internal System.Object"},
        {[&] { b->StartCoroutine(Str("Run")); }, "StartCoroutine Run <null>"},
        {[&] { b->StartCoroutine(Str("Run"), b); }, "StartCoroutine Run BehaviourTest.Probe"},
        {[&] { b->StopCoroutine(Str("Run")); }, "StopCoroutine Run"},
        {[&] { b->StopCoroutine(Steps(1)); }, "StopCoroutineViaEnumerator_Auto System.Object"},
        {[&] { b->StopCoroutine(handle); }, "StopCoroutine_Auto ZazavEngine.Coroutine"},
        {[&] { b->StopAllCoroutines(); }, "StopAllCoroutines"},
        {[&] { EXPECT_TRUE(b->get_useGUILayout()); }, "get_useGUILayout"},
        {[&] { b->set_useGUILayout(false); }, "set_useGUILayout 0"},
    };
    for (const Case& c : cases)
    {
        // Emptied for each row, so the joined log holds this row's bindings alone and a second
        // binding call would show up as a mismatch.
        Calls().clear();
        c.call();
        // For the enumerator rows both strings are cut at their last space, so
        // "StartCoroutine_Auto_Internal System.Object" is compared as
        // "StartCoroutine_Auto_Internal".
        std::string got = Join(Calls());
        // The enumerator's class is the runtime's own; only its presence counts.
        if (std::string(c.expected).find("System.Object") != std::string::npos)
            EXPECT_EQ(got.substr(0, got.rfind(' ')), std::string(c.expected).substr(0, std::string(c.expected).rfind(' ')));
        else
            EXPECT_EQ(got, c.expected);
    }
    // print is static and writes to the engine log instead of a binding of the component, so that
    // log is emptied and read here. The size is asserted before the entry is indexed.
    engine_api_test::g_EngineLog.clear();
    MonoBehaviour::print(Str("hello"));
    ASSERT_EQ(engine_api_test::g_EngineLog.size(), 1u);
    EXPECT_EQ(engine_api_test::g_EngineLog[0].type, 3);
    EXPECT_EQ(engine_api_test::g_EngineLog[0].text, "hello");
}

TEST_F(ScriptComponentTest, InvokeMoveNextStoresOneByteAndChecksItsArguments)
{
    script::IEnumerator e = Steps(1);
    // Both bytes start at 7, which is neither 0 nor 1, so a stored result is visible. The second
    // byte would change if the result were written as a wider integer.
    uint8_t flag[2] = {7, 7};
    // Steps(1) has one yield: the first step stops there and stores 1, the second runs off the end
    // of the loop and stores 0.
    SetupCoroutine::InvokeMoveNext(e, &flag[0]);
    EXPECT_EQ(flag[0], 1);
    SetupCoroutine::InvokeMoveNext(e, &flag[0]);
    EXPECT_EQ(flag[0], 0);
    EXPECT_EQ(flag[1], 7); // one byte only

    script::Object* error = Raised([&] { SetupCoroutine::InvokeMoveNext(Steps(1), nullptr); });
    // Asserted, not just expected: the downcast to ArgumentException below is valid only for that
    // class.
    ASSERT_EQ(ClassNameOf(error), "System.ArgumentException");
    EXPECT_EQ(engine_api_test::Utf8(static_cast<script::ArgumentException*>(error)->get_ParamName()),
              "returnValueAddress");
    EXPECT_EQ(ClassNameOf(Raised([&] { SetupCoroutine::InvokeMoveNext(script::IEnumerator(), &flag[0]); })),
              "System.NullReferenceException");
}

// The method is chosen by its name together with the argument's class: a boxed 5 goes to the
// int32_t form of Take, a string to the other one. s_Heard tells which of them ran.
TEST_F(ScriptComponentTest, InvokeMemberReachesPrivateMethodsWithZeroOrOneArgument)
{
    SetupCoroutine::InvokeMember(probe, Str("NoArgs"), nullptr);
    EXPECT_EQ(Probe::s_Heard, "NoArgs");
    int32_t five = 5;
    SetupCoroutine::InvokeMember(probe, Str("Take"), script::Box(script::ClassOf<int32_t>(), &five));
    EXPECT_EQ(Probe::s_Heard, "Take 5");
    SetupCoroutine::InvokeMember(probe, Str("Take"), Str("five"));
    EXPECT_EQ(Probe::s_Heard, "Take text five");
    // Echo returns its argument, which shows that the result of the called method gets back to the
    // caller; s_Heard could not show that.
    EXPECT_EQ(engine_api_test::Utf8(static_cast<script::String*>(SetupCoroutine::InvokeMember(probe, Str("Echo"), Str("back")))),
              "back");

    // A null value means no arguments: a one-parameter method does not fit.
    EXPECT_EQ(ClassNameOf(Raised([&] { SetupCoroutine::InvokeMember(probe, Str("Take"), nullptr); })),
              "System.MissingMethodException");
    EXPECT_EQ(ClassNameOf(Raised([&] { SetupCoroutine::InvokeMember(nullptr, Str("NoArgs"), nullptr); })),
              "System.NullReferenceException");
}

TEST_F(ScriptComponentTest, RealtimeWaitEndsAtTheFirstStepNotBelowItsEnd)
{
    // The clock is a plain value in the fixture, so the test moves time by assigning it and does
    // not sleep.
    Script().realtime = 5.0f;
    // The end time is worked out at creation as the current time plus the wait, here 5 + 0 = 5.
    WaitForRealtimeSeconds* zero = WaitForRealtimeSeconds::New(0.0f);
    EXPECT_EQ(zero->m_EndTime, 5.0f);
    EXPECT_FALSE(zero->MoveNext()); // 5 < 5 is false: done at the first step

    // The end is fixed at 5 + 1 = 6 and does not move when the clock does, so 5.5 still waits.
    WaitForRealtimeSeconds* wait = WaitForRealtimeSeconds::New(1.0f);
    Script().realtime = 5.5f;
    EXPECT_TRUE(wait->MoveNext());
    // The nearest float below 6, so the wait is seen to hold right up to its end; at exactly 6 the
    // comparison is false and it finishes.
    Script().realtime = 5.9999995f;
    EXPECT_TRUE(wait->get_keepWaiting());
    Script().realtime = 6.0f;
    EXPECT_FALSE(wait->MoveNext());

    // This wait is checked only for its conversions: its native form is the bare number of
    // seconds, and converting back overwrites m_Seconds in an object that already exists.
    ZazavEngine::WaitForSeconds* seconds = ZazavEngine::WaitForSeconds::New(0.5f);
    EXPECT_EQ(ZazavEngine::WaitForSecondsToNative(*seconds), 0.5f);
    ZazavEngine::WaitForSecondsFromNative(2.0f, *seconds);
    EXPECT_EQ(seconds->m_Seconds, 2.0f);
}

TEST_F(ScriptComponentTest, TheEngineFindsItsClassesAndEntriesByName)
{
    // The yield classes on their bases: the real-time wait is an enumerator.
    script::Class* yield = EngineClass("ZazavEngine", "YieldInstruction");
    script::Class* keepWaiting = EngineClass("ZazavEngine", "KeepWaitingInstruction");
    for (const char* name : {"WaitForSeconds", "WaitForFixedUpdate", "WaitForEndOfFrame"})
        EXPECT_EQ(script::ClassGetParent(EngineClass("ZazavEngine", name)), yield) << name;
    EXPECT_EQ(script::ClassGetParent(EngineClass("ZazavEngine", "WaitForRealtimeSeconds")), keepWaiting);
    EXPECT_TRUE(script::ClassImplements(EngineClass("ZazavEngine", "WaitForRealtimeSeconds"),
                                        script::ClassFromName(script::GetCorlib(), "System.Collections", "IEnumerator")));

    // (The scripting manager's after-load finding these by name is the
    // scripting suite's missing-entries test.)
    EXPECT_NE(script::ClassGetMethodFromName(EngineClass("ZazavEngine", "SetupCoroutine"), "InvokeMember", 3), nullptr);
    // The last argument is the number of parameters, so an entry with the right name but another
    // parameter count is not found: 3 for InvokeMember, 0 for RegisterUECatcher.
    EXPECT_NE(script::ClassGetMethodFromName(EngineClass("ZazavEngine", "UnhandledExceptionHandler"), "RegisterUECatcher", 0),
              nullptr);

    // The stepping entry as the engine invokes it: enumerator, flag address.
    script::Method* step =
        script::ClassGetMethodFromName(EngineClass("ZazavEngine", "SetupCoroutine"), "InvokeMoveNext", 2);
    // Asserted because the method is invoked below.
    ASSERT_NE(step, nullptr);
    script::IEnumerator e = Steps(1);
    uint8_t flag = 9;
    void* address = &flag;
    // Invocation takes an object argument as the object itself but a value argument by its
    // address. The flag's address is such a value, so the slot holds the address of the variable
    // holding it; passing address directly would have the bytes at flag read as a pointer.
    void* args[] = {e.Get(), &address};
    // An exception raised inside the call is handed back here, so it has to be looked at as well
    // as the flag: a flag still at 9 would mean that nothing was stored.
    script::Object* exception = nullptr;
    script::MethodInvoke(step, nullptr, args, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(flag, 1);
}
