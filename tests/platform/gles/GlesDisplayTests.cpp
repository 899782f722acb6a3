// The main display's framebuffer on surfaceless Mesa: a complete back
// buffer (framebuffer 0 is not), read-back presents top row first, the
// multisampled variant resolving, and PNG frames that outside readers
// (Python's zlib, ImageMagick) decode to the same pixels.

#include <gtest/gtest.h>

#include <GLES3/gl3.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <png.h>
#include <unistd.h>

#include "platform/gles/EglContext.h"
#include "platform/gles/GlesDisplay.h"
#include "platform/gles/GlesShell.h"

namespace
{
// libpng's simplified reader, as a peer of the writer.
bool ReadPNGAsRGBA8(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgba)
{
    // libpng requires a zeroed image with the version filled in before reading begins.
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    // Asking for RGBA makes libpng convert whatever the file stores to 8 bits per channel. It has
    // to be set before PNG_IMAGE_SIZE, which depends on the format: 4 by 4 pixels give 64 bytes.
    image.format = PNG_FORMAT_RGBA;
    rgba.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows, top row first, which is the layout LastFrame is
    // compared in.
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr))
    {
        png_image_free(&image);
        return false;
    }
    width = int(image.width);
    height = int(image.height);
    return true;
}

class GlesDisplayTest : public ::testing::Test
{
protected:
    // The last argument 0 keeps a value already set in the environment. It is set before SetUp
    // asks for a display, so that Mesa sees it in time.
    static void SetUpTestSuite() { setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0); }
    void SetUp() override { ASSERT_TRUE(EglDisplayAvailable()) << "no surfaceless EGL display (Mesa missing?)"; }
    void TearDown() override { EglContext::ClearCurrent(); }

    // Top half red, bottom half blue, drawn with scissored clears.
    static void PaintHalves(const GlesDisplay& display)
    {
        // The framebuffer stays bound on return.
        glBindFramebuffer(GL_FRAMEBUFFER, display.Framebuffer());
        glViewport(0, 0, display.Width(), display.Height());
        glEnable(GL_SCISSOR_TEST);
        // OpenGL counts y from the bottom, so the rows from 0 up are the lower half. The upper
        // half takes the odd row: a height of 5 gives 2 blue rows and 3 red ones. The scissor box
        // is needed because glClear ignores the viewport.
        glScissor(0, 0, display.Width(), display.Height() / 2);
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glScissor(0, display.Height() / 2, display.Width(), display.Height() - display.Height() / 2);
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // Left on, the scissor test would also clip later clears and framebuffer blits.
        glDisable(GL_SCISSOR_TEST);
    }
};
} // namespace

TEST_F(GlesDisplayTest, DefaultFramebufferIsUnusableSoTheBackBufferIsAnObject)
{
    auto display = GlesDisplay::Create(3, 8, 6, 1);
    ASSERT_NE(display, nullptr);
    // A surfaceless context has no default framebuffer, so binding 0 is legal but reports itself
    // undefined and cannot be drawn to.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_UNDEFINED));
    glBindFramebuffer(GL_FRAMEBUFFER, display->Framebuffer());
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    GLint depthBits = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE,
                                          &depthBits);
    EXPECT_EQ(depthBits, 24);
    // A width of zero must give null and not an empty display.
    EXPECT_EQ(GlesDisplay::Create(3, 0, 6, 1), nullptr);
}

TEST_F(GlesDisplayTest, PresentReadsBackTopRowFirstAlsoWhenMultisampled)
{
    for (int samples : {1, 4})
    {
        auto display = GlesDisplay::Create(3, 4, 4, samples);
        ASSERT_NE(display, nullptr) << samples;
        EXPECT_EQ(display->Samples(), samples);
        PaintHalves(*display);
        ASSERT_TRUE(display->Present());
        const std::vector<uint8_t>& frame = display->LastFrame();
        // 4 by 4 pixels of 4 bytes. Pixel 15 is the last one of the bottom row, so its blue byte
        // is at 15 * 4 + 2 = 62.
        ASSERT_EQ(frame.size(), 64u);
        // glReadPixels delivers the bottom row first, so without a flip blue would come first
        // here.
        EXPECT_EQ(frame[0], 255) << "top row is red";
        EXPECT_EQ(frame[2], 0);
        EXPECT_EQ(frame[15 * 4 + 2], 255) << "bottom row is blue";
        EXPECT_EQ(display->PresentCount(), 1);
        // Multisampled pixels must be resolved into another framebuffer before they can be read,
        // so this checks that the caller's draw binding is back afterwards.
        GLint bound = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
        EXPECT_EQ(GLuint(bound), display->Framebuffer()) << "present keeps the binding";
    }
}

TEST_F(GlesDisplayTest, PresentedPNGsDecodeToTheFrameInOutsideReaders)
{
    // mkdtemp replaces the six X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char dir[] = "/tmp/zz-pngXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/frame.png";
    auto display = GlesDisplay::Create(3, 4, 4, 1);
    ASSERT_NE(display, nullptr);
    // Set before Present, which is the call that writes the file.
    display->SetPNGPath(path);
    PaintHalves(*display);
    ASSERT_TRUE(display->Present());

    int width = 0, height = 0;
    std::vector<uint8_t> back;
    ASSERT_TRUE(ReadPNGAsRGBA8(path, width, height, back));
    EXPECT_EQ(width, 4);
    EXPECT_EQ(back, display->LastFrame());

    // Python's standard library: inflate the IDAT stream, undo the row
    // filters and read the first pixel of the first and last rows.
    const std::string script = std::string(dir) + "/read.py";
    // The script starts at byte 8, past the PNG signature, and moves 12 bytes plus the data length
    // per chunk for length, type and CRC. It joins the IDAT data before inflating, since one zlib
    // stream may span several chunks. Each row is one filter byte and w * 4 bytes, so it only
    // handles 8-bit RGBA without interlacing.
    std::ofstream(script) << "import struct,sys,zlib\n"
                             "d=open(sys.argv[1],'rb').read();p=8;idat=b''\n"
                             "while p<len(d):\n"
                             " n,t=struct.unpack('>I4s',d[p:p+8]);c=d[p+8:p+8+n];p+=12+n\n"
                             " if t==b'IHDR': w,h=struct.unpack('>II',c[:8])\n"
                             " if t==b'IDAT': idat+=c\n"
                             "r=zlib.decompress(idat);s=w*4;rows=[];prev=bytearray(s)\n"
                             "for y in range(h):\n"
                             " f=r[y*(s+1)];a=bytearray(r[y*(s+1)+1:(y+1)*(s+1)])\n"
                             " for i in range(s):\n"
                             "  l=a[i-4] if i>=4 else 0;u=prev[i];ul=prev[i-4] if i>=4 else 0\n"
                             "  if f==1: a[i]=(a[i]+l)&255\n"
                             "  elif f==2: a[i]=(a[i]+u)&255\n"
                             "  elif f==3: a[i]=(a[i]+(l+u)//2)&255\n"
                             "  elif f==4:\n"
                             "   q=l+u-ul;pa,pb,pc=abs(q-l),abs(q-u),abs(q-ul)\n"
                             "   a[i]=(a[i]+(l if pa<=pb and pa<=pc else u if pb<=pc else ul))&255\n"
                             " rows.append(a);prev=a\n"
                             "print(w,h,tuple(rows[0][0:4]),tuple(rows[h-1][0:4]))\n";
    const std::string command = "python3 " + script + " " + path + " > " + dir + "/py.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream py(std::string(dir) + "/py.txt");
    std::string line;
    std::getline(py, line);
    // One line covers the size, the red first row and the blue last row, so a flipped image fails
    // too.
    EXPECT_EQ(line, "4 4 (255, 0, 0, 255) (0, 0, 255, 255)");

    // ImageMagick is optional and its check is passed over when convert is not installed; python3
    // is required by the assertion above.
    if (std::system("command -v convert > /dev/null 2>&1") == 0)
    {
        // Crops the single pixel at x 0, y 3, which is in the bottom row and therefore blue.
        const std::string magick = "convert " + path + " -crop 1x1+0+3 txt:- > " + dir + "/im.txt";
        ASSERT_EQ(std::system(magick.c_str()), 0);
        std::ifstream im(std::string(dir) + "/im.txt");
        std::string text((std::istreambuf_iterator<char>(im)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find("#0000FF"), std::string::npos) << text;
    }
    std::system((std::string("rm -rf ") + dir).c_str());
}

TEST_F(GlesDisplayTest, TheMainDisplayCanDrawWithAnotherOwnersContext)
{
    auto context = EglContext::Create(3, nullptr);
    ASSERT_NE(context, nullptr);
    // Size and context are settings for the next InitMainGlesDisplay, so both come before it.
    SetMainGlesDisplayConfig(16, 8, 1);
    SetMainGlesDisplayContext(context.get());
    ASSERT_TRUE(InitMainGlesDisplay(3));
    GlesDisplay* main = GetMainGlesDisplay();
    ASSERT_NE(main, nullptr);
    // Compares addresses: the display must use the given context itself, not another one that
    // shares with it.
    EXPECT_EQ(&main->Context(), context.get());
    EXPECT_EQ(EglContext::Current(), context.get());
    EXPECT_EQ(main->Width(), 16);
    // A second call succeeds but must keep the existing display.
    ASSERT_TRUE(InitMainGlesDisplay(3));
    EXPECT_EQ(GetMainGlesDisplay(), main) << "made once";
    // The display goes first, while the context it draws with is still alive. The settings are
    // then reset because they would carry over to the next main display made in this process.
    DestroyMainGlesDisplay();
    SetMainGlesDisplayContext(nullptr);
    SetMainGlesDisplayConfig(0, 0, 1);
}

TEST_F(GlesDisplayTest, ShellEntryPointsFollowTheMainDisplay)
{
    EglContext::ClearCurrent();
    EXPECT_EQ(GetCurrentEAGLContext(), nullptr);
    ASSERT_TRUE(InitMainDisplayRenderingGLES(3));
    GlesDisplay* main = GetMainGlesDisplay();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(GetCurrentEAGLContext(), main->Context().NativeHandle());
    // Only detaches the context from this thread. The main display keeps it, so
    // MakeMainContextCurrentGLES brings back the same native handle.
    ClearCurrentContextGLES();
    EXPECT_EQ(GetCurrentEAGLContext(), nullptr);
    EXPECT_TRUE(MakeMainContextCurrentGLES());
    EXPECT_EQ(GetCurrentEAGLContext(), main->Context().NativeHandle());
    // Starts as true, so the check below passes only if the query really writes false.
    bool lost = true;
    EXPECT_TRUE(QueryDeviceLostGLES(&lost));
    EXPECT_FALSE(lost);
    // Taken just before the call, so the check does not depend on how often the display was
    // presented earlier.
    const int before = main->PresentCount();
    PresentMainDisplayGLES();
    EXPECT_EQ(main->PresentCount(), before + 1);
    // The main display is global, so it would otherwise still exist for later tests.
    DestroyMainGlesDisplay();
}
