#pragma once

// Shared pieces of the OpenGL ES suites: a call tracer that sits in every
// filled slot of a wrapper's entry-point table and counts what reaches GL
// (Mesa still does the work), the console capture, and a device fixture on
// surfaceless Mesa (llvmpipe). A missing display fails, never skips.

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/OpenGLES/GLFunctions.h"
#include "Runtime/GfxDevice/OpenGLES/GfxDeviceGLES.h"
#include "Runtime/Logging/LogAssert.h"
#include "platform/gles/EglContext.h"
#include "platform/process/ProcessArguments.h"

namespace glestest
{
enum SlotIndex : int
{
#define GLES_FUNC(name, type) kSlot_##name,
#include "Runtime/GfxDevice/OpenGLES/GLFunctionList.h"
#undef GLES_FUNC
};

inline std::vector<int>& TracedCalls()
{
    static std::vector<int> calls;
    return calls;
}

template <int I, typename F> struct Thunk;
template <int I, typename R, typename... A> struct Thunk<I, R(GL_APIENTRY*)(A...)>
{
    static inline R(GL_APIENTRY* real)(A...) = nullptr;
    static R GL_APIENTRY Call(A... args)
    {
        TracedCalls().push_back(I);
        return real(args...);
    }
};

// Wraps every filled slot; empty slots stay empty so capability tests hold.
inline void InstallTracer(GLFunctionsGLES& gl)
{
#define GLES_FUNC(name, type)                                                                                          \
    if (gl.name != nullptr && gl.name != &Thunk<kSlot_##name, type>::Call)                                             \
    {                                                                                                                  \
        Thunk<kSlot_##name, type>::real = gl.name;                                                                     \
        gl.name = &Thunk<kSlot_##name, type>::Call;                                                                    \
    }
#include "Runtime/GfxDevice/OpenGLES/GLFunctionList.h"
#undef GLES_FUNC
    TracedCalls().clear();
}

inline int CallCount(int slot)
{
    int n = 0;
    for (int s : TracedCalls())
        n += s == slot;
    return n;
}

inline std::string TraceText()
{
    std::string text;
    for (int s : TracedCalls())
        text += std::string(GetGLFunctionSlotName(s)) + " ";
    return text;
}

// Everything printed on the console while it lives.
class ConsoleCapture
{
public:
    ConsoleCapture()
    {
        Text().clear();
        SetConsoleHook(&Hook);
    }
    ~ConsoleCapture() { SetConsoleHook(nullptr); }
    const std::string& text() const { return Text(); }
    static std::string& Text()
    {
        static std::string text;
        return text;
    }

private:
    static bool Hook(int, const char* format, va_list args)
    {
        char buffer[8192];
        va_list copy;
        va_copy(copy, args);
        std::vsnprintf(buffer, sizeof(buffer), format, copy);
        va_end(copy);
        Text() += buffer;
        return false;
    }
};

inline void SetArguments(std::vector<const char*> args)
{
    args.insert(args.begin(), "player");
    SetProcessArguments(int(args.size()), args.data());
}

class GLESDeviceTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1); }
    void SetUp() override
    {
        ASSERT_TRUE(EglDisplayAvailable()) << "no surfaceless EGL display (Mesa missing?)";
        SetArguments({});
    }
    void TearDown() override
    {
        delete device;
        device = nullptr;
        SetArguments({});
    }
    // A device at a level (2: ES 3.0, 4: ES 3.1 AEP).
    GfxDeviceGLES& MakeDevice(int level = 2)
    {
        delete device;
        device = CreateGfxDeviceGLESAtLevel(level);
        EXPECT_NE(device, nullptr);
        return *device;
    }
    GfxDeviceGLES* device = nullptr;
};
} // namespace glestest
