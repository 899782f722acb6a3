// ZazavException's result code and the unhandled-exception catcher: every
// exception of the chain logged, outermost first, then the native handler.

#include <vector>

#include "Runtime/Scripting/ScriptingTypes.h"
#include "engine-api/UnhandledExceptionHandler.h"
#include "engine-api/ZazavException.h"
#include "platform/scriptruntime/ScriptServices.h"
#include "tests/engine-api/EngineApiFixture.h"

using namespace engine_api_test;
using ZazavEngine::ZazavException;

namespace
{
// The engine log's exception entries and the native handler's calls, in order.
std::vector<std::string> g_Events;

void NativeUnhandledExceptionHandler()
{
    for (const EngineLogEntry& e : g_EngineLog)
        g_Events.push_back("log " + e.text);
    g_EngineLog.clear();
    g_Events.push_back("native");
}

class ExceptionHandlingTest : public EngineApiTest
{
protected:
    void SetUp() override
    {
        EngineApiTest::SetUp();
        // After start-up, which registers the real binding under the name.
        script::AddInternalCall("ZazavEngine.UnhandledExceptionHandler::NativeUnhandledExceptionHandler",
                                &NativeUnhandledExceptionHandler);
        g_Events.clear();
    }
    script::Exception* Chain()
    {
        auto* innermost = ZazavException::New("innermost");
        auto* inner = script::ExceptionFromName(script::GetCorlib(), "System", "InvalidOperationException", "inner");
        inner->m_InnerException = innermost;
        return ZazavException::New("outer", inner);
    }
};
} // namespace

TEST_F(ExceptionHandlingTest, ZazavExceptionCarriesItsResultCode)
{
    script::Class* k = script::ClassOf<ZazavException>();
    const int32_t kResult = -2147467261;
    // The three ordinary constructors, through the runtime.
    script::Object* exception = nullptr;
    script::Object* plain = script::ObjectNew(k);
    script::ObjectRunConstructor(plain, &exception);
    ASSERT_EQ(exception, nullptr);
    EXPECT_EQ(static_cast<script::Exception*>(plain)->get_HResult(), kResult);
    EXPECT_EQ(MessageOf(plain), ZazavException::kDefaultMessage);

    script::Method* withMessage = nullptr;
    script::Method* withInner = nullptr;
    for (int i = 0; i < script::ClassGetMethodCount(k); ++i)
    {
        script::Method* m = script::ClassGetMethod(k, i);
        if (std::string(script::MethodGetName(m)) == ".ctor" && script::MethodGetArgumentCount(m) == 1)
            withMessage = m;
        if (std::string(script::MethodGetName(m)) == ".ctor" && script::MethodGetArgumentCount(m) == 2)
            withInner = m;
    }
    ASSERT_NE(withMessage, nullptr);
    ASSERT_NE(withInner, nullptr);
    script::Object* m = script::ObjectNew(k);
    void* args1[] = {script::StringNew("m")};
    script::MethodInvoke(withMessage, m, args1, &exception);
    EXPECT_EQ(MessageOf(m), "m");
    EXPECT_EQ(static_cast<script::Exception*>(m)->get_HResult(), kResult);
    script::Object* chained = script::ObjectNew(k);
    void* args2[] = {script::StringNew("outer"), m};
    script::MethodInvoke(withInner, chained, args2, &exception);
    EXPECT_EQ(static_cast<script::Exception*>(chained)->get_InnerException(), m);
    EXPECT_EQ(static_cast<script::Exception*>(chained)->get_HResult(), kResult);

    // So do the ones the bindings make, and the HResult property reads the field.
    script::Exception* byName = script::ExceptionFromName(engine, "ZazavEngine", "ZazavException", "from a binding");
    EXPECT_EQ(byName->get_HResult(), kResult);
    script::Property* hresult = script::ClassGetPropertyFromName(k, "HResult");
    ASSERT_NE(hresult, nullptr);
    script::Object* boxed = script::MethodInvoke(script::PropertyGetGetMethod(hresult), byName, nullptr, &exception);
    EXPECT_EQ(*static_cast<int32_t*>(script::Unbox(boxed)), kResult);
    // Other exceptions keep the base class's code.
    EXPECT_EQ(script::ExceptionFromName(script::GetCorlib(), "System", "Exception", "x")->get_HResult(),
              script::Exception::kDefaultHResult);
}

TEST_F(ExceptionHandlingTest, AnUnhandledChainIsLoggedOutermostFirstThenTheNativeHandlerRuns)
{
    script::Object* handlerException = nullptr;
    // Before registration nobody listens.
    EXPECT_FALSE(script::DomainRaiseUnhandledException(Chain(), true, &handlerException));
    EXPECT_TRUE(g_Events.empty());

    // The engine finds the catcher by name and calls it once at start-up.
    script::Method* registerCatcher =
        script::ClassGetMethodFromName(EngineClass("ZazavEngine", "UnhandledExceptionHandler"), "RegisterUECatcher", 0);
    ASSERT_NE(registerCatcher, nullptr);
    script::MethodInvoke(registerCatcher, nullptr, nullptr, &handlerException);
    ASSERT_EQ(handlerException, nullptr);
    EXPECT_NE(ZazavEngine::UnhandledExceptionHandler::s_Handler, nullptr);

    EXPECT_TRUE(script::DomainRaiseUnhandledException(Chain(), true, &handlerException));
    EXPECT_EQ(handlerException, nullptr);
    EXPECT_EQ(g_Events, (std::vector<std::string>{"log outer", "log inner", "log innermost", "native"}));

    // A thrown object that is no exception is not logged, but the native
    // handler still decides.
    g_Events.clear();
    EXPECT_TRUE(script::DomainRaiseUnhandledException(script::StringNew("not an exception"), false, &handlerException));
    EXPECT_EQ(g_Events, (std::vector<std::string>{"native"}));

    // Null event arguments raise the runtime's null-reference error.
    EXPECT_EQ(
        ClassNameOf(Raised([] { ZazavEngine::UnhandledExceptionHandler::HandleUnhandledException(nullptr, nullptr); })),
        "System.NullReferenceException");
}
