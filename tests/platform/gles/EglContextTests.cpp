// Contexts on surfaceless Mesa: both API versions, object sharing, and
// current-ness per thread. Mesa is the real peer here: a GL call answers
// through the context made current. No GPU is needed (LIBGL_ALWAYS_SOFTWARE);
// a missing display fails the suite rather than skipping it.

#include <gtest/gtest.h>

#include <GLES2/gl2.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/gles/EglContext.h"

namespace
{
class EglContextTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0); }
    void SetUp() override { ASSERT_TRUE(EglDisplayAvailable()) << "no surfaceless EGL display (Mesa missing?)"; }
    void TearDown() override { EglContext::ClearCurrent(); }
};
} // namespace

TEST_F(EglContextTest, BothVersionsRenderThroughMesa)
{
    for (int major : {2, 3})
    {
        auto context = EglContext::Create(major, nullptr);
        ASSERT_NE(context, nullptr) << "OpenGL ES " << major;
        EXPECT_EQ(context->MajorVersion(), major);
        ASSERT_TRUE(context->MakeCurrent());
        EXPECT_EQ(EglContext::Current(), context.get());
        const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        ASSERT_NE(version, nullptr);
        // Mesa may give a newer, compatible version than asked for; the layer
        // reports the one asked for.
        int got = 0;
        ASSERT_EQ(std::sscanf(version, "OpenGL ES %d", &got), 1) << version;
        EXPECT_GE(got, major) << version;
        ASSERT_NE(EglCurrentRenderer(), nullptr);
    }
    EXPECT_EQ(EglContext::Create(1, nullptr), nullptr);
    EXPECT_EQ(EglContext::Create(4, nullptr), nullptr);
}

TEST_F(EglContextTest, SharedContextsSeeEachOthersObjects)
{
    auto first = EglContext::Create(2, nullptr);
    auto second = EglContext::Create(2, first.get());
    auto alone = EglContext::Create(2, nullptr);
    ASSERT_TRUE(first && second && alone);
    ASSERT_TRUE(first->MakeCurrent());
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glFinish();
    ASSERT_TRUE(second->MakeCurrent());
    EXPECT_TRUE(glIsTexture(texture));
    ASSERT_TRUE(alone->MakeCurrent());
    EXPECT_FALSE(glIsTexture(texture));
}

TEST_F(EglContextTest, CurrentIsPerThreadAndClearedWithTheContext)
{
    auto context = EglContext::Create(2, nullptr);
    ASSERT_TRUE(context && context->MakeCurrent());
    EglContext* seen = context.get();
    std::thread([&] { seen = EglContext::Current(); }).join();
    EXPECT_EQ(seen, nullptr);
    context.reset();
    EXPECT_EQ(EglContext::Current(), nullptr);
}
