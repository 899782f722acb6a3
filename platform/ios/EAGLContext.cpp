#include "platform/ios/EAGLContext.h"

#include "platform/ios/DeviceProfile.h"

namespace
{
std::shared_ptr<EAGLContext>& Current()
{
    static auto* current = new std::shared_ptr<EAGLContext>();
    return *current;
}
} // namespace

std::shared_ptr<EAGLContext> EAGLContext::initWithAPI(int api, const std::shared_ptr<EAGLSharegroup>& sharegroup)
{
    if (api != kEAGLRenderingAPIOpenGLES2 && api != kEAGLRenderingAPIOpenGLES3)
        return nullptr;
    if (api > GetDeviceProfile().maxGLESAPI)
        return nullptr;
    const EglContext* share = nullptr;
    if (sharegroup)
    {
        std::erase_if(sharegroup->m_Members, [](const std::weak_ptr<EAGLContext>& m) { return m.expired(); });
        if (!sharegroup->m_Members.empty())
            share = sharegroup->m_Members.front().lock()->m_Context.get();
    }
    std::unique_ptr<EglContext> egl = EglContext::Create(api, share);
    if (!egl)
        return nullptr;
    auto context = std::make_shared<EAGLContext>();
    context->m_API = api;
    context->m_Context = std::move(egl);
    context->m_Sharegroup = sharegroup ? sharegroup : std::make_shared<EAGLSharegroup>();
    context->m_Sharegroup->m_Members.push_back(context);
    return context;
}

bool EAGLContext::setCurrentContext(const std::shared_ptr<EAGLContext>& context)
{
    if (!context)
    {
        // The EGL binding stays until another context takes over: a frame
        // that restores "no context" would otherwise unbind and rebind every
        // time. GL calls need a current EAGLContext, as on the device.
        Current().reset();
        return true;
    }
    if (!context->m_Context->MakeCurrent())
        return false;
    Current() = context;
    return true;
}

std::shared_ptr<EAGLContext> EAGLContext::currentContext()
{
    return Current();
}
