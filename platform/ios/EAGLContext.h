#pragma once

// EAGLContext on the EGL context layer: an OpenGL ES context of the API
// asked for (2 or 3), optionally in the share group of another context.
// The device profile decides which APIs the device offers (see
// maxGLESAPI). Main thread use, as on the platform.

#include <memory>
#include <vector>

#include "platform/gles/EglContext.h"
#include "platform/ios/HostObjects.h"

enum EAGLRenderingAPI
{
    kEAGLRenderingAPIOpenGLES2 = 2,
    kEAGLRenderingAPIOpenGLES3 = 3,
};

class EAGLContext;

class EAGLSharegroup final : public NSObject
{
public:
    const char* ClassName() const override { return "EAGLSharegroup"; }

private:
    friend class EAGLContext;
    std::vector<std::weak_ptr<EAGLContext>> m_Members;
};

class EAGLContext final : public NSObject
{
public:
    const char* ClassName() const override { return "EAGLContext"; }
    // Null when the device or the EGL layer has no context of that API.
    static std::shared_ptr<EAGLContext> initWithAPI(int api, const std::shared_ptr<EAGLSharegroup>& sharegroup = nullptr);

    int API() const { return m_API; }
    const std::shared_ptr<EAGLSharegroup>& sharegroup() const { return m_Sharegroup; }
    EglContext& Egl() const { return *m_Context; }

    // Null clears the current context; the EGL layer unbinds lazily.
    static bool setCurrentContext(const std::shared_ptr<EAGLContext>& context);
    static std::shared_ptr<EAGLContext> currentContext();

private:
    int m_API = 0;
    std::shared_ptr<EAGLSharegroup> m_Sharegroup;
    std::unique_ptr<EglContext> m_Context;
};
