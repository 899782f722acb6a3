/*
 * Brings up a small GLES display for a test, takes it down again, and supplies what a video test
 * compares. MakeClip writes a clip, DecodeWithFfmpeg turns it into reference frames, and
 * ReadTextureBGRA reads a texture back in the same byte layout, so the two can be compared byte
 * for byte. Start and TearDown work on process-wide state: entry points, display hooks, the
 * current devices and the host screens. The chosen API and the shell's context sit in file-level
 * variables, because the installed callbacks read them without access to the fixture.
 */
#include "tests/Classes/Video/VideoTestSupport.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "Classes/Zazav/DisplayManager.h"
#include "Classes/Zazav/GlesHelper.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/OpenGLES/GfxDeviceGLES.h"
#include "Runtime/iOSPlatform/DisplaySurfaceHooks.h"
#include "Runtime/iOSPlatform/ScreenManagerIPhone.h"
#include "Runtime/iOSPlatform/ShellEntryPoints.h"
#include "platform/gles/EglContext.h"
#include "platform/gles/GlesShell.h"
#include "platform/ios/EAGLContext.h"
#include "platform/ios/HostApplication.h"
#include "tests/support/scratch/ScratchFolder.h"

namespace
{
int g_Api = 3;
std::shared_ptr<EAGLContext> g_ShellContext;

int SelectedAPI()
{
    return g_Api;
}

} // namespace

HttpServer::HttpServer(const std::string& folder)
{
    // Binding with port 0 lets the kernel choose a free port, and getsockname reads the choice
    // back. The probe closes before python binds that number.
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    close(probe);
    m_Pid = fork();
    if (m_Pid == 0)
    {
        const std::string text = std::to_string(port);
        execlp("python3", "python3", "-m", "http.server", text.c_str(), "--bind", "127.0.0.1", "--directory",
               folder.c_str(), static_cast<char*>(nullptr));
        // Reached when python3 could not be started. _exit leaves the forked child without running
        // the exit handlers and stdio flushes it copied from the test process.
        _exit(127);
    }
    // Python may take seconds to start on a loaded machine: wait up to 60 s.
    for (int i = 0; i < 3000 && !Connectable(); ++i)
        usleep(20000);
}

HttpServer::~HttpServer()
{
    // A failed fork leaves -1 here, and kill with -1 would signal all processes it may reach. The
    // wait reaps the child and makes sure the server has ended.
    if (m_Pid > 0)
    {
        kill(m_Pid, SIGTERM);
        waitpid(m_Pid, nullptr, 0);
    }
}

// Makes a real connection and drops it. The constructor polls with it and returns even if the
// server never answered, so tests ask once more before using the port.
bool HttpServer::Connectable() const
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(s);
    return ok;
}

std::vector<std::string>& VideoDisplayTest::Assertions()
{
    // Static because the assertion handler captures nothing. The list outlives a test, hence the
    // clear in TearDown.
    static std::vector<std::string> list;
    return list;
}

std::string MakeClip(const ScratchFolder& folder, const std::string& name, int width, int height, int fps,
                     double seconds)
{
    // The clip holds fps * seconds frames, 30 for 10 and 3.0. Width and height must be even for
    // H.264 in yuv420p. A failed ffmpeg run gives an empty string.
    const std::string path = folder.File(name);
    char command[1024];
    std::snprintf(command, sizeof command,
                  "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=%dx%d:rate=%d -t %g -c:v libx264 "
                  "-pix_fmt yuv420p '%s'",
                  width, height, fps, seconds, path.c_str());
    if (std::system(command) != 0)
        return std::string();
    return path;
}

std::vector<uint8_t> DecodeWithFfmpeg(const std::string& clip)
{
    // The raw file has no headers or gaps: frame k starts at k * width * height * 4.
    const std::string raw = clip + ".bgra";
    const std::string command =
        "ffmpeg -nostdin -v error -y -i '" + clip + "' -f rawvideo -pix_fmt bgra '" + raw + "'";
    if (std::system(command.c_str()) != 0)
        return {};
    std::ifstream in(raw, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> ReadTextureBGRA(uint32_t texture, int width, int height)
{
    // The texture name is valid in the main display's context, so that one is made current for the
    // read and the caller's is put back afterwards.
    const std::shared_ptr<EAGLContext> previous = EAGLContext::currentContext();
    EAGLContext::setCurrentContext(MainDisplayContextGLES());
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    // Zeroed, so an incomplete framebuffer yields a blank picture that fails the comparison
    // instead of stray memory.
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    EAGLContext::setCurrentContext(previous);
    // GL reads rows bottom-up from the first uploaded row, i.e. in upload
    // order; only the channel order differs.
    for (size_t i = 0; i < rgba.size(); i += 4)
        std::swap(rgba[i], rgba[i + 2]);
    return rgba;
}

void VideoDisplayTest::SetUpTestSuite()
{
    // Makes Mesa render in software, so pixels do not depend on the machine's GPU. It has to be
    // set before the first EGL display is opened.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
}

void VideoDisplayTest::Start(int api)
{
    g_Api = api;
    ShellEntryPoints entries;
    entries.selectedRenderingAPI = &SelectedAPI;
    InstallShellEntryPoints(entries);
    SetAssertionHandler([](const char* text, const char*, int) { Assertions().push_back(text); });
    // Metal needs just the entry points and the handler here; view, window and device stay null,
    // which TearDown allows for.
    if (api == apiMetal)
        return;
    ASSERT_TRUE(EglDisplayAvailable()) << "no surfaceless EGL display (Mesa missing?)";
    ResetHostScreens();
    HostScreen::mainScreen()->bounds = CGSize{160, 120};
    HostScreen::mainScreen()->scale = 1.0;
    HostScreen::mainScreen()->nativeScale = NSNumber::numberWithDouble(1.0);
    ZazavRenderingView::InitializeForAPI(api);
    DisplayManager::Initialize();
    m_View = ZazavView::initFromMainScreen();
    m_Window = std::make_shared<UIWindow>();
    DisplayManager::Instance().mainDisplay()->createWithWindow(m_Window, m_View);
    g_ShellContext = EAGLContext::initWithAPI(api);
    ASSERT_TRUE(g_ShellContext);
    DisplayShellCallbacks callbacks;
    callbacks.initMainDisplayRendering = &InitMainDisplayRendering;
    callbacks.mainDisplayContext = &MainDisplayContext;
    callbacks.shellMainContext = [] { return g_ShellContext; };
    InstallDisplaySurfaceHooks(callbacks);
    m_Device = CreateGfxDeviceGLESAtLevel(api == apiOpenGLES2 ? 2 : 3);
    ASSERT_NE(m_Device, nullptr);
    // Both pointers name the same device, so TearDown deletes it once.
    SetRealGfxDevice(m_Device);
    SetGfxDevice(m_Device);
    InitRenderingGLES();
    DisplayManager::Instance().mainDisplay()->recreateSurface(RenderingSurfaceParams());
    ASSERT_TRUE(MainDisplayContextGLES());
}

void VideoDisplayTest::TearDown()
{
    if (DisplayManager::Exists())
        DisplayManager::Destroy();
    if (m_Device != nullptr)
    {
        // Deleting the device releases GL objects, which needs a current context.
        MakeShellContextCurrent();
        delete m_Device;
        m_Device = nullptr;
    }
    SetGfxDevice(nullptr);
    SetRealGfxDevice(nullptr);
    InstallGlesShellHooks(GlesShellHooks());
    InstallShellEntryPoints(ShellEntryPoints());
    InstallDisplaySurfaceHooks(DisplayShellCallbacks());
    SetAssertionHandler(nullptr);
    supportsDiscard = supportsMSAA = supportsPackedDepthStencil = false;
    g_ShellContext.reset();
    ResetIOSScreenState();
    ResetHostScreens();
    HostRunLoop::main().Reset();
    Assertions().clear();
}
