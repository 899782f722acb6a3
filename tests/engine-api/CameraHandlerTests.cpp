// The managed Camera's three entry points: each runs its handler chain with
// the camera, in the order of addition, and stops at a handler that raises.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine-api/Camera.h"
#include "tests/engine-api/EngineApiFixture.h"

namespace
{
using ZazavEngine::Camera;

std::vector<std::string> g_Calls;
// A null camera leaves a different text, so the comparisons below also prove that the camera was
// passed on.
void First(Camera* c)
{
    g_Calls.push_back(c != nullptr ? "first" : "first(null)");
}
void Second(Camera*)
{
    g_Calls.push_back("second");
}
void Raising(Camera*)
{
    // Recorded before raising, so the log shows that this handler was reached.
    g_Calls.push_back("raising");
    script::RaiseInvalidOperation("handler failed");
}

class CameraHandlerTest : public engine_api_test::EngineApiTest
{
protected:
    void SetUp() override
    {
        EngineApiTest::SetUp();
        g_Calls.clear();
        Clear();
    }
    void TearDown() override
    {
        // The handler lists are static and outlive the test, while their delegates belong to the
        // runtime. They are dropped before the base TearDown shuts that runtime down.
        Clear();
        EngineApiTest::TearDown();
    }
    static void Clear()
    {
        Camera::preCullHandlers = nullptr;
        Camera::preRenderHandlers = nullptr;
        Camera::postRenderHandlers = nullptr;
    }
    script::Delegate* Handler(void (*fn)(Camera*))
    {
        // The slash names a class nested in Camera.
        script::Class* klass = EngineClass("ZazavEngine", "Camera/CameraEventHandler");
        EXPECT_NE(klass, nullptr);
        return script::DelegateFromFunctionPointer(klass, reinterpret_cast<const void*>(fn));
    }
};

TEST_F(CameraHandlerTest, EachEntryPointRunsItsOwnChainInOrder)
{
    auto* camera = NewObject<Camera>();
    // Nothing listening: nothing happens.
    Camera::FireOnPreCull(camera);
    Camera::FireOnPreRender(camera);
    Camera::FireOnPostRender(camera);
    EXPECT_TRUE(g_Calls.empty());

    struct Case
    {
        // Pairs the address of a static handler list with the entry point that should run it, so
        // one loop body checks the three pairs.
        script::Delegate** list;
        void (*fire)(Camera*);
    };
    for (Case c : {Case{&Camera::preCullHandlers, &Camera::FireOnPreCull},
                   Case{&Camera::preRenderHandlers, &Camera::FireOnPreRender},
                   Case{&Camera::postRenderHandlers, &Camera::FireOnPostRender}})
    {
        Clear();
        g_Calls.clear();
        *c.list = script::DelegateCombine(Handler(&First), Handler(&Second));
        c.fire(camera);
        EXPECT_EQ(g_Calls, (std::vector<std::string>{"first", "second"}));
        // The other two lists are empty, so only this one ran.
        Camera::FireOnPreCull(camera);
        Camera::FireOnPreRender(camera);
        Camera::FireOnPostRender(camera);
        // The call through c.fire logged two entries, and firing the three entry points adds two
        // more from the single filled list, which makes 4. An entry point reading another's list
        // would change the sum.
        EXPECT_EQ(g_Calls.size(), 4u);
    }
}

TEST_F(CameraHandlerTest, ARaisingHandlerEndsTheInvocationAndReachesTheCaller)
{
    auto* camera = NewObject<Camera>();
    Camera::preRenderHandlers = script::DelegateCombine(Handler(&Raising), Handler(&Second));
    script::Object* raised = engine_api_test::Raised([&] { Camera::FireOnPreRender(camera); });
    EXPECT_EQ(engine_api_test::MessageOf(raised), "handler failed");
    // Second is missing because the exception left the chain before reaching it.
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"raising"}));
    // The next event runs the chain again.
    Camera::preRenderHandlers = Handler(&First);
    Camera::FireOnPreRender(camera);
    EXPECT_EQ(g_Calls.back(), "first");
}
} // namespace
