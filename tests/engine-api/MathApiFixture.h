#pragma once

// The runtime with the engine image open and the fake maths bindings
// installed, for the suites of the maths value types.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "Runtime/Scripting/ScriptingRuntime.h"
#include "engine-api/EngineApi.h"
#include "engine-api/MathTypes.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "tests/engine-api/ManagedTestText.h"
#include "tests/support/mathbindings/FakeMathBindings.h"

namespace math_api_test
{
using engine_api_test::MessageOf;
using engine_api_test::Utf8;

inline uint32_t BitsOf(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}
inline float FloatOf(uint32_t b)
{
    float f;
    std::memcpy(&f, &b, 4);
    return f;
}
inline std::string ClassName(script::Object* o)
{
    char* text = script::TypeGetName(script::ClassGetType(script::ObjectGetClass(o)));
    std::string s = text != nullptr ? text : "<null>";
    std::free(text);
    return s;
}
// The exception a call raised, or null.
template <class F> script::Object* RaisedBy(F&& f)
{
    try
    {
        f();
    }
    catch (const script::ManagedException& e)
    {
        return e.object;
    }
    return nullptr;
}

class MathApiTest : public testing::Test
{
protected:
    void SetUp() override
    {
        static std::once_flag once;
        std::call_once(once, [] { engine_api::AddEngineApiImageRegistrar(); });
        const char* argv[] = {""};
        ASSERT_TRUE(InitializeScriptingRuntime("/tmp/Managed", "/tmp/Managed", 1, argv));
        engine = script::AssemblyOpen(script::DomainGet(), "ZazavEngine.dll");
        ASSERT_NE(engine, nullptr);
        // After start-up, so that the fakes stand in whatever it registered.
        test_support::InstallFakeMathBindings();
        test_support::ResetFakeMath();
    }
    void TearDown() override { CleanupScriptingRuntime(); }

    template <class V> script::Object* Boxed(const V& v) { return script::Box(script::ClassOf<V>(), &v); }

    script::Image* engine = nullptr;
};
} // namespace math_api_test
