#include <gtest/gtest.h>

#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderLab.h"
#include "Runtime/Utilities/InitializeAndCleanup.h"

// The start-up steps the player runs (the shader records among them), once
// for the whole suite.
namespace
{
class ShaderGLESEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // Taking the address links the unit whose static initialiser
        // registers the shader records.
        volatile auto keep = &ShaderLab::Initialize;
        (void)keep;
        RunInitializeCallbacks();
        EXPECT_TRUE(FastPropertyName::IsRegistryCreated());
    }
    void TearDown() override { RunCleanupCallbacks(); }
};
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new ShaderGLESEnvironment);
} // namespace
