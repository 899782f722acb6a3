#pragma once

// The main display of the OpenGL ES shell: surfaceless Mesa has no window
// framebuffer (framebuffer 0 is incomplete), so the back buffer is a
// framebuffer object with an RGBA8 colour and a DEPTH24_STENCIL8
// renderbuffer, optionally 4x multisampled with a single-sampled resolve
// framebuffer. Presenting reads the frame back (and writes a PNG when
// asked). Used on the thread that owns its context.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class EglContext;

class GlesDisplay
{
public:
    ~GlesDisplay();
    GlesDisplay(const GlesDisplay&) = delete;
    GlesDisplay& operator=(const GlesDisplay&) = delete;

    // A display of OpenGL ES `api` (2 or 3) with its own context; null when
    // the context or the framebuffer cannot be made.
    static std::unique_ptr<GlesDisplay> Create(int api, int width, int height, int samples);
    // A display on a context someone else owns (the shell's); it must
    // outlive the display.
    static std::unique_ptr<GlesDisplay> CreateOn(EglContext& context, int width, int height, int samples);

    bool MakeCurrent();
    EglContext& Context() { return *m_Context; }
    const EglContext& Context() const { return *m_Context; }
    int API() const { return m_API; }
    int Width() const { return m_Width; }
    int Height() const { return m_Height; }
    int Samples() const { return m_Samples; }
    // The framebuffer the device renders into and its renderbuffers.
    uint32_t Framebuffer() const { return m_Framebuffer; }
    uint32_t ColorRenderbuffer() const { return m_Color; }
    uint32_t DepthRenderbuffer() const { return m_Depth; }

    // Resolves when multisampled and reads the frame back, top row first.
    bool Present();
    const std::vector<uint8_t>& LastFrame() const { return m_Frame; }
    int PresentCount() const { return m_PresentCount; }
    // Every later present also writes the frame to this PNG file (empty: none).
    void SetPNGPath(const std::string& path) { m_PNGPath = path; }

private:
    GlesDisplay() = default;
    bool CreateFramebuffers(int width, int height, int samples);
    std::unique_ptr<EglContext> m_Owned;
    EglContext* m_Context = nullptr;
    int m_API = 0, m_Width = 0, m_Height = 0, m_Samples = 1;
    uint32_t m_Framebuffer = 0, m_Color = 0, m_Depth = 0;
    uint32_t m_ResolveFramebuffer = 0, m_ResolveColor = 0;
    std::vector<uint8_t> m_Frame;
    int m_PresentCount = 0;
    std::string m_PNGPath;
};

// Writes RGBA8 pixels (top row first) as a PNG; false on failure.
bool WriteRGBA8PNG(const std::string& path, int width, int height, const uint8_t* rgba);

// The process's main display, made by the shell's rendering start-up.
// Size and samples come from SetMainGlesDisplayConfig (default 320x240, 1).
void SetMainGlesDisplayConfig(int width, int height, int samples);
GlesDisplay* GetMainGlesDisplay();
// The context the main display draws with (the shell's); null lets the
// display own a context of its own.
void SetMainGlesDisplayContext(EglContext* context);
// Creates the main display for the API once (a later call with another API
// recreates it); makes it current. False when no context can be made.
// With ZZ_PRESENT_PNG set, every present writes the frame to that file.
bool InitMainGlesDisplay(int api);
void DestroyMainGlesDisplay();
