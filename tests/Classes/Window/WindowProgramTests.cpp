// The program in a desktop window, as a person sees it: the shell with
// -window on the sample data under an X server of the suite's own. The
// window's pixels are read back from the X server (xwd) and compared with
// the present's PNG of the same frame; a click injected through XTest
// (xdotool) on the sample cube turns it red as the scenario's touch does;
// closing the window through the window manager protocol ends the run with
// status 0 and the application's life cycle. Without Xvfb the window cases
// are skipped and say why; the no-display case needs no server.

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <png.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/support/scratch/ScratchFolder.h"

// From the suite's generated paths source (zz_test_paths).
extern const char* const kShellProgram;
// Run by the fixture with the folder to fill, and by the scenario case with a second path, where
// it leaves the scenario file. The extern matters on both sides, since a const at namespace scope
// is otherwise local to its source file.
extern const char* const kSampleDataProgram;

namespace
{
using Clock = std::chrono::steady_clock;
// Software GL under the sanitizers boots slowly.
constexpr auto kPatience = std::chrono::seconds(120);

// Walks the colon-separated folders as a shell would and asks whether an executable of that name
// is there. With "/a:/b" the first step tests /a and moves to index 3, the second finds no colon,
// takes the end (5) and tests /b, and index 6 then ends the loop.
bool OnPath(const char* program)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    size_t at = 0;
    while (at <= dirs.size())
    {
        size_t end = dirs.find(':', at);
        end = end == std::string::npos ? dirs.size() : end;
        const std::string file = dirs.substr(at, end - at) + "/" + program;
        if (access(file.c_str(), X_OK) == 0)
            return true;
        at = end + 1;
    }
    return false;
}

bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Reads byte by byte and yields an empty string when the file cannot be opened, so callers may
// print a log that does not exist yet. ReadWindow also uses it for binary data, which works
// because std::string keeps zero bytes.
std::string ReadText(const std::string& path)
{
    std::string text;
    if (std::FILE* f = std::fopen(path.c_str(), "r"))
    {
        // The character is held in an int so that a 0xFF byte stays distinct from EOF.
        for (int c; (c = std::fgetc(f)) != EOF;)
            text += char(c);
        std::fclose(f);
    }
    return text;
}

// Counts matches that do not overlap. The part must not be empty: the search moves on by its
// length and would otherwise stay in place.
size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// An X server on a display number it picks itself (-displayfd), stopped
// when the object goes.
class XServer
{
public:
    // Forks Xvfb with the writing end of a pipe; the server writes its display number and a
    // newline there once it is ready, so reading that line both names the display and waits for
    // start-up.
    bool Start(std::string& error)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        m_Pid = fork();
        if (m_Pid == 0)
        {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            int null = open("/dev/null", O_WRONLY);
            // Silences the server's output. The pipe's descriptor is untouched and survives the
            // exec, which is how Xvfb can still write to it.
            dup2(null, 1);
            dup2(null, 2);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x1400x24", "-nolisten", "tcp",
                   "-noreset", static_cast<char*>(nullptr));
            // Reached when the exec fails. _exit leaves without running the test process's exit
            // handlers or flushing its copied buffers; the pipe closes with the child, and the
            // parent's read then ends.
            _exit(127);
        }
        // The parent has to drop its own writing end, or the read below would never see
        // end-of-file when the child dies early.
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        const auto until = Clock::now() + std::chrono::seconds(30);
        while (Clock::now() < until && number.find('\n') == std::string::npos)
        {
            // Wakes every 200 ms so that the 30 second limit is checked even when nothing arrives.
            if (poll(&p, 1, 200) <= 0)
                continue;
            char c;
            if (read(fds[0], &c, 1) != 1)
                break;
            number += c;
        }
        close(fds[0]);
        // Without the newline the number may be cut short, such as "1" out of "12", so it is not
        // used.
        if (number.find('\n') == std::string::npos)
        {
            error = "Xvfb named no display";
            return false;
        }
        // "99\n" becomes ":99", the form that XOpenDisplay and the DISPLAY variable take.
        m_Name = ":" + number.substr(0, number.find('\n'));
        m_Display = XOpenDisplay(m_Name.c_str());
        if (m_Display == nullptr)
            error = "cannot open " + m_Name;
        return m_Display != nullptr;
    }
    ~XServer()
    {
        // The connection is closed while the server still runs; Xlib treats a lost server as a
        // fatal error and would end the test process.
        if (m_Display != nullptr)
            XCloseDisplay(m_Display);
        if (m_Pid > 0)
        {
            kill(m_Pid, SIGTERM);
            // Collects the ended child so that it does not stay behind as a zombie.
            waitpid(m_Pid, nullptr, 0);
        }
    }
    const std::string& Name() const { return m_Name; }
    Display* X() const { return m_Display; }

    // The mapped top-level window of process `pid` (0 when none yet).
    Window WindowOf(pid_t pid) const
    {
        const Atom pidAtom = XInternAtom(m_Display, "_NET_WM_PID", False);
        Window root = DefaultRootWindow(m_Display), parent, *children = nullptr;
        unsigned count = 0;
        Window found = 0;
        // The query lists the root's direct children. That is enough here because no window
        // manager is started that would move the program's window into a frame of its own.
        if (XQueryTree(m_Display, root, &root, &parent, &children, &count) == 0)
            return 0;
        for (unsigned i = 0; i < count && found == 0; ++i)
        {
            Atom type;
            int format;
            unsigned long items, after;
            unsigned char* data = nullptr;
            // A window without the property still yields Success, with no items, hence the further
            // checks. Xlib hands out 32-bit items as an array of longs, even where a long has 64
            // bits, so the value is read through unsigned long.
            if (XGetWindowProperty(m_Display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                                   &after, &data) == Success &&
                data != nullptr && items == 1 && format == 32 &&
                pid_t(*reinterpret_cast<unsigned long*>(data)) == pid)
            {
                XWindowAttributes attributes;
                // A window that exists but is not yet mapped does not count, so callers that poll
                // go on waiting until it can be seen.
                if (XGetWindowAttributes(m_Display, children[i], &attributes) && attributes.map_state == IsViewable)
                    found = children[i];
            }
            if (data != nullptr)
                XFree(data);
        }
        if (children != nullptr)
            XFree(children);
        return found;
    }

    // What the window manager's close button sends.
    void AskToClose(Window window) const
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(m_Display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(XInternAtom(m_Display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        // With an empty event mask the server delivers the event to the client that created the
        // window, whatever events that client selected.
        XSendEvent(m_Display, window, False, NoEventMask, &event);
        // XSendEvent just queues the request, and no reply is awaited here that would push it out.
        XFlush(m_Display);
    }

private:
    pid_t m_Pid = -1;
    std::string m_Name;
    Display* m_Display = nullptr;
};

// Rows from the top down, four bytes a pixel, with no padding. In an image 750 wide, At(375, 667)
// is byte (667 * 750 + 375) * 4 = 2002500. At checks no bounds, so the image must be filled and
// the point inside it.
struct Image
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* At(int x, int y) const { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
};

bool ReadPng(const std::string& path, Image& image)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        return false;
    // Set between the two libpng calls so that the pixels are converted to 8-bit RGBA whatever the
    // file holds. PNG_IMAGE_SIZE below depends on it too.
    png.format = PNG_FORMAT_RGBA;
    image.width = int(png.width);
    image.height = int(png.height);
    image.rgba.resize(PNG_IMAGE_SIZE(png));
    // The zero row stride means tightly packed rows, as Image::At expects.
    return png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr) != 0;
}

// Joins four bytes, highest first: 00 00 02 EE gives 750. The cast to uint8_t keeps bytes above
// 127 from being sign-extended into the higher bits. The caller makes sure that four bytes exist
// at the offset.
uint32_t Big32(const std::string& bytes, size_t at)
{
    return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
           uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
}

// Position of the mask's lowest set bit: 0xFF0000 gives 16. A zero mask gives 0, where the loop
// would otherwise not end.
int MaskShift(uint32_t mask)
{
    int shift = 0;
    while (mask != 0 && (mask & 1u) == 0)
    {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// The window's pixels as the X server holds them: xwd's dump (a ZPixmap of
// 32-bit pixels on this server), decoded by its header's masks.
bool ReadWindow(const XServer& server, Window window, const std::string& file, Image& image)
{
    // xwd is a client of its own, so it gets the server's name through its environment and the
    // window by its numeric id.
    const std::string command = "DISPLAY=" + server.Name() + " xwd -silent -id " + std::to_string(window) + " -out '" +
                                file + "'";
    if (std::system(command.c_str()) != 0)
        return false;
    const std::string xwd = ReadText(file);
    // The last header field read below ends at byte 80, so this length covers each Big32 call.
    if (xwd.size() < 100)
        return false;
    const uint32_t headerSize = Big32(xwd, 0), format = Big32(xwd, 8);
    const uint32_t width = Big32(xwd, 16), height = Big32(xwd, 20), byteOrder = Big32(xwd, 28);
    const uint32_t bitsPerPixel = Big32(xwd, 44), bytesPerLine = Big32(xwd, 48);
    const uint32_t red = Big32(xwd, 56), green = Big32(xwd, 60), blue = Big32(xwd, 64), colours = Big32(xwd, 76);
    // The pixels follow the header and the colour table, whose entries take 12 bytes each.
    const size_t data = size_t(headerSize) + size_t(colours) * 12;
    // Format 2 is ZPixmap. The size check covers all rows with their padding, so the loops below
    // stay inside the string; other layouts are refused rather than misread.
    if (format != 2 || bitsPerPixel != 32 || width == 0 || height == 0 ||
        xwd.size() < data + size_t(bytesPerLine) * height)
        return false;
    image.width = int(width);
    image.height = int(height);
    // Filling with 255 makes each pixel opaque, as the loop below writes just the three colour
    // bytes.
    image.rgba.assign(size_t(width) * height * 4, 255);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
        {
            // Rows are stepped by bytesPerLine, not width * 4, because a dump may pad its rows.
            const size_t at = data + size_t(y) * bytesPerLine + size_t(x) * 4;
            const uint32_t b0 = uint8_t(xwd[at]), b1 = uint8_t(xwd[at + 1]), b2 = uint8_t(xwd[at + 2]),
                           b3 = uint8_t(xwd[at + 3]);
            // Byte order 0 means lowest byte first. The bytes 00 80 FF 00 then give 0x00FF8000,
            // and with a red mask of 0xFF0000, green 0xFF00 and blue 0xFF the pixel comes out as
            // 255, 128, 0.
            const uint32_t pixel = byteOrder == 0 ? b0 | b1 << 8 | b2 << 16 | b3 << 24 : b3 | b2 << 8 | b1 << 16 | b0 << 24;
            uint8_t* out = &image.rgba[(size_t(y) * width + x) * 4];
            out[0] = uint8_t((pixel & red) >> MaskShift(red));
            out[1] = uint8_t((pixel & green) >> MaskShift(green));
            out[2] = uint8_t((pixel & blue) >> MaskShift(blue));
        }
    return true;
}

// Worst difference over the colour channels, from 0 to 255. Images of different sizes give 256,
// which is worse than any real difference and so fails every limit. Alpha is skipped because
// ReadWindow makes it up.
int LargestDifference(const Image& a, const Image& b)
{
    if (a.width != b.width || a.height != b.height)
        return 256;
    int worst = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i)
        if (i % 4 != 3)
            worst = std::max(worst, std::abs(int(a.rgba[i]) - int(b.rgba[i])));
    return worst;
}

// Each channel may be off by up to 7: 250, 133, 3 passes for 255, 128, 0.
bool IsColour(const uint8_t* p, int r, int g, int b)
{
    return std::abs(p[0] - r) < 8 && std::abs(p[1] - g) < 8 && std::abs(p[2] - b) < 8;
}

// The shell on the sample data, started in the background with its output
// in a file; killed if still running when the object goes.
class Program
{
public:
    explicit Program(const ScratchFolder& sandbox) : m_Sandbox(sandbox) {}
    ~Program()
    {
        if (m_Pid > 0)
        {
            // A case that fails between its SIGSTOP and SIGCONT leaves the process stopped, so it
            // is continued before it is killed and collected.
            kill(m_Pid, SIGCONT);
            kill(m_Pid, SIGKILL);
            waitpid(m_Pid, nullptr, 0);
        }
    }
    bool Start(const std::string& display, const std::string& arguments, const std::string& env = "")
    {
        // Both exec and env replace the process instead of starting another, so the forked pid
        // becomes the program's own. WindowOf compares against that pid, and the signals go to it.
        // Removing WAYLAND_DISPLAY keeps the program off the desktop's own session, and the env
        // text is placed where env reads NAME=value pairs.
        const std::string command = "exec env -u WAYLAND_DISPLAY DISPLAY='" + display + "' ZZ_SANDBOX_ROOT='" +
                                    m_Sandbox.Path() + "' LIBGL_ALWAYS_SOFTWARE=1 " + env + " '" + kShellProgram +
                                    "' " + arguments + " > '" + Log() + "' 2>&1";
        m_Pid = fork();
        if (m_Pid == 0)
        {
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // True means that the fork worked. A program that could not be run shows up later as an
        // exit status such as 127.
        return m_Pid > 0;
    }
    pid_t Pid() const { return m_Pid; }
    std::string Log() const { return m_Sandbox.File("run.txt"); }
    // The exit status, or -1 when it did not end in time (then killed).
    int Wait()
    {
        const auto until = Clock::now() + kPatience;
        int status = 0;
        while (Clock::now() < until)
        {
            if (waitpid(m_Pid, &status, WNOHANG) == m_Pid)
            {
                // The pid is free for reuse once collected, so it is forgotten here and the
                // destructor will not signal a stranger.
                m_Pid = -1;
                // Death by a signal is told apart from a normal exit as the shell does it: SIGKILL
                // (9) gives 137.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // The pid is kept on a timeout, which leaves the killing to the destructor.
        return -1;
    }
    bool Running() const { return m_Pid > 0 && waitpid(m_Pid, nullptr, WNOHANG) == 0; }

private:
    // Held by reference, so the folder must outlive the program; the fixture owns it and the cases
    // keep Program as a local.
    const ScratchFolder& m_Sandbox;
    pid_t m_Pid = -1;
};

// Tests the condition at once and then every 50 ms until it holds or kPatience runs out. The
// condition may have effects, and the cases use that to keep the last window or image it saw.
bool WaitFor(const std::function<bool()>& ready)
{
    const auto until = Clock::now() + kPatience;
    while (Clock::now() < until)
    {
        if (ready())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

class WindowProgram : public testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running.
        if (!OnPath("Xvfb"))
            GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps installs xvfb): the window is not checked";
        // Once Xvfb is there, missing helper tools are a failure and not a skip, so a
        // half-installed machine does not pass unnoticed.
        ASSERT_TRUE(OnPath("xdotool") && OnPath("xwd")) << "xdotool and xwd (x11-apps) are needed: scripts/install-deps";
        std::string error;
        ASSERT_TRUE(m_Server.Start(error)) << error;
        const std::string data = m_Sandbox.File("Zazav.app/Data");
        // The data goes under the sandbox that Program passes as ZZ_SANDBOX_ROOT, so each case
        // runs on a fresh copy.
        const std::string command = "mkdir -p '" + m_Sandbox.File("Zazav.app") + "' && '" + kSampleDataProgram +
                                    "' '" + data + "' > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    // Starts the program and waits for its window to show.
    Window StartInWindow(Program& program, const std::string& arguments, const std::string& env = "")
    {
        if (!program.Start(m_Server.Name(), arguments, env))
            return 0;
        Window window = 0;
        // Also stops when the program has ended, so a failed start is reported right away instead
        // of after the full patience. The result is then 0, and the callers print the log.
        WaitFor([&] { return (window = m_Server.WindowOf(program.Pid())) != 0 || !program.Running(); });
        return window;
    }

    // Outlives the Program objects, which are locals of the test bodies, so the program is gone
    // before its X server is stopped.
    XServer m_Server;
    ScratchFolder m_Sandbox{"zz-window"};
};
} // namespace

TEST(WindowProgramWithoutDisplay, EndsAtOnceWithOneLineAndStatusTwo)
{
    // Both display variables are removed so that the result does not depend on the desktop the
    // suite runs from. Standard error is merged in, and the exact comparison below therefore fails
    // on any extra line.
    const std::string command = std::string("env -u DISPLAY -u WAYLAND_DISPLAY ZZ_SANDBOX_ROOT=/nonexistent '") +
                                kShellProgram + "' -window 2>&1";
    std::string output;
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, p) != nullptr)
        output += buffer;
    // pclose returns a wait status, not the exit code, hence the macros.
    const int status = pclose(p);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(output, "zazav: -window needs a display (DISPLAY or WAYLAND_DISPLAY); run without -window for the "
                      "headless host\n");
}

TEST_F(WindowProgram, ShowsThePresentedFrameAndAClickOnTheCubeTurnsItRed)
{
    Program program(m_Sandbox);
    // Twice the points: one window pixel per drawable pixel.
    const Window window =
        StartInWindow(program, "-window -window-scale 2", "ZZ_PRESENT_PNG='" + m_Sandbox.File("frame-%d.png") + "'");
    ASSERT_NE(window, 0u) << ReadText(program.Log());
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(m_Server.X(), window, &attributes));
    // The default 375 by 667 points, doubled by -window-scale 2.
    EXPECT_EQ(attributes.width, 750);
    EXPECT_EQ(attributes.height, 1334);
    char* name = nullptr;
    ASSERT_TRUE(XFetchName(m_Server.X(), window, &name));
    EXPECT_STREQ(name, "Zazav");
    XFree(name);

    // The cube turns every frame: with the program stopped the window holds
    // the last present, or the one before when the stop came between its
    // PNG and the window's update.
    ASSERT_TRUE(WaitFor([&] { return Exists(m_Sandbox.File("frame-40.png")); })) << ReadText(program.Log());
    // Stopping the process freezes the window and the numbered PNGs together; the X server is a
    // separate process and can still be asked for the pixels.
    ASSERT_EQ(kill(program.Pid(), SIGSTOP), 0);
    int last = 40;
    // Frame 40 is known to exist, so counting up from it finds the last PNG written before the
    // stop.
    while (Exists(m_Sandbox.File("frame-" + std::to_string(last + 1) + ".png")))
        ++last;
    Image shown;
    ASSERT_TRUE(ReadWindow(m_Server, window, m_Sandbox.File("window.xwd"), shown));
    int best = 256;
    for (int n = last; n >= last - 1; --n)
    {
        Image frame;
        // A PNG that the stop caught half written fails to read and is passed over, leaving the
        // comparison to the frame before it.
        if (ReadPng(m_Sandbox.File("frame-" + std::to_string(n) + ".png"), frame))
            best = std::min(best, LargestDifference(shown, frame));
    }
    EXPECT_LE(best, 2) << "the window matches neither present " << last << " nor the one before";
    // The program has to run again before it can handle the click.
    ASSERT_EQ(kill(program.Pid(), SIGCONT), 0);

    // The orange cube in the middle; a click there is the scenario's touch.
    const int cx = shown.width / 2, cy = shown.height / 2;
    EXPECT_TRUE(IsColour(shown.At(cx, cy), 255, 128, 0));
    // With --window the position is relative to the window's corner, so the image's coordinates
    // can be used as they are.
    const std::string click = "DISPLAY=" + m_Server.Name() + " xdotool mousemove --window " + std::to_string(window) +
                              " " + std::to_string(cx) + " " + std::to_string(cy) + " click 1";
    ASSERT_EQ(std::system(click.c_str()), 0) << click;
    Image after;
    // The click takes effect some frames later, so the window is dumped again on each try until
    // its middle is red.
    EXPECT_TRUE(WaitFor([&] {
        return ReadWindow(m_Server, window, m_Sandbox.File("after.xwd"), after) && IsColour(after.At(cx, cy), 255, 0, 0);
    })) << "the cube did not turn red";

    m_Server.AskToClose(window);
    EXPECT_EQ(program.Wait(), 0) << ReadText(program.Log());
}

TEST_F(WindowProgram, ClosingTheWindowResignsTerminatesAndEndsWithStatusZero)
{
    Program program(m_Sandbox);
    const Window window = StartInWindow(program, "-window");
    ASSERT_NE(window, 0u) << ReadText(program.Log());
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(m_Server.X(), window, &attributes));
    // The default profile's screen in points.
    EXPECT_EQ(attributes.width, 375);
    EXPECT_EQ(attributes.height, 667);
    // Until the first scene has run some frames.
    ASSERT_TRUE(WaitFor([&] { return ReadText(program.Log()).find("SampleHero.Start coroutine done") != std::string::npos; }))
        << ReadText(program.Log());

    m_Server.AskToClose(window);
    EXPECT_EQ(program.Wait(), 0);
    const std::string log = ReadText(program.Log());
    const char* order[] = {"-> applicationDidFinishLaunching()\n", "-> applicationDidBecomeActive()\n",
                           "-> applicationWillResignActive()\n", "-> applicationWillTerminate()\n",
                           "player: shut down cleanly\n"};
    size_t at = 0;
    for (const char* line : order)
    {
        // Each search starts where the previous line was found, so a line that comes too early
        // counts as missing. The count below also rejects a callback that ran twice.
        const size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << " missing or out of order in:\n" << log;
        EXPECT_EQ(Count(log, line), 1u) << line;
        at = found;
    }
    EXPECT_EQ(m_Server.WindowOf(program.Pid()), 0u);
}

TEST_F(WindowProgram, AScenarioPlaysInTheWindowAtItsTicksAndFramesEndTheRun)
{
    // The sample's scenario touches the cube at tick 150; 240 real-time
    // vsyncs later the run resigns and terminates by itself.
    const std::string scenario = m_Sandbox.File("scenario.json");
    // The second argument makes the sample program write the scenario next to the data that SetUp
    // already made.
    const std::string write = "'" + std::string(kSampleDataProgram) + "' '" + m_Sandbox.File("Zazav.app/Data") +
                              "' '" + scenario + "' > /dev/null";
    ASSERT_EQ(std::system(write.c_str()), 0) << write;
    Program program(m_Sandbox);
    // The PNG name has no %d here, so there is a single file to read, and it is read after the run
    // has ended.
    const Window window = StartInWindow(program, "-window -frames 240 -scenario '" + scenario + "'",
                                        "ZZ_PRESENT_PNG='" + m_Sandbox.File("last.png") + "'");
    ASSERT_NE(window, 0u) << ReadText(program.Log());
    // Nothing asks the window to close in this case: a status of 0 shows that -frames ended the
    // run by itself.
    EXPECT_EQ(program.Wait(), 0) << ReadText(program.Log());
    const std::string log = ReadText(program.Log());
    EXPECT_NE(log.find(" of 240, "), std::string::npos) << log;
    EXPECT_EQ(Count(log, "-> applicationWillTerminate()\n"), 1u);
    Image last;
    ASSERT_TRUE(ReadPng(m_Sandbox.File("last.png"), last));
    // The cube turned red at the touch, so the final frame still shows it in the middle.
    EXPECT_TRUE(IsColour(last.At(last.width / 2, last.height / 2), 255, 0, 0)) << "the scenario's touch did not land";
}
