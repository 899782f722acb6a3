/*
 * Shows RGBA frames in a fixed-size SDL window drawn by the software renderer. Open sets the
 * hints, starts SDL's video part and creates the window and renderer, and the destructor undoes
 * all of it. A frame takes two steps: UploadFrame copies it into a texture, and Show stretches
 * that texture over the window. Input comes from SDL's event queue through NextEvent.
 */
#include "platform/window/DesktopWindow.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

// Looks at the environment only and opens no connection, so a true result does not promise that
// Open will succeed. A variable set to an empty string counts as unset.
bool HasDesktopDisplay()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = std::getenv(name); value != nullptr && value[0] != '\0')
            return true;
    return false;
}

namespace
{
// Frames come from a phone's drawable; anything beyond this is a fault of
// the caller, not a frame.
constexpr int kMaxFrameSide = 16384;
} // namespace

// Releases in reverse order of creation, since the texture belongs to the renderer and the
// renderer to the window. The null checks serve an object that Open gave up on half-way.
DesktopWindow::~DesktopWindow()
{
    if (m_Texture != nullptr)
        SDL_DestroyTexture(m_Texture);
    if (m_Renderer != nullptr)
        SDL_DestroyRenderer(m_Renderer);
    if (m_Window != nullptr)
        SDL_DestroyWindow(m_Window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::unique_ptr<DesktopWindow> DesktopWindow::Open(const std::string& title, int width, int height,
                                                   std::string& error)
{
    // Checked before SDL is touched, so this return has nothing to undo.
    if (width <= 0 || height <= 0 || width > kMaxFrameSide || height > kMaxFrameSide)
    {
        error = "window size " + std::to_string(width) + "x" + std::to_string(height) + " out of range";
        return nullptr;
    }
    // The software renderer keeps SDL off OpenGL: a GLX context made
    // current on this thread would take the engine's GL calls.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    // The software renderer presents through the window's surface, which SDL could otherwise back
    // with an accelerated, possibly OpenGL, path.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Read when a texture is created, so it must be set before the first upload; it smooths frames
    // whose size differs from the window's.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    // The process's signals stay the shell's.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A click that focuses the window is a touch too.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        error = SDL_GetError();
        return nullptr;
    }
    // Made only after SDL_InitSubSystem succeeded, because the destructor calls the matching quit.
    // From here on each early return cleans up through it.
    std::unique_ptr<DesktopWindow> window(new DesktopWindow());
    window->m_Width = width;
    window->m_Height = height;
    window->m_Window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                        SDL_WINDOW_SHOWN);
    if (window->m_Window == nullptr)
    {
        error = SDL_GetError();
        return nullptr;
    }
    window->m_Renderer = SDL_CreateRenderer(window->m_Window, -1, SDL_RENDERER_SOFTWARE);
    if (window->m_Renderer == nullptr)
    {
        error = SDL_GetError();
        return nullptr;
    }
    // The colour stays set on the renderer, so the clear in Show uses this black as well.
    SDL_SetRenderDrawColor(window->m_Renderer, 0, 0, 0, 255);
    SDL_RenderClear(window->m_Renderer);
    SDL_RenderPresent(window->m_Renderer);
    return window;
}

void DesktopWindow::SetTitle(const std::string& title)
{
    SDL_SetWindowTitle(m_Window, title.c_str());
}

std::string DesktopWindow::Title() const
{
    const char* title = SDL_GetWindowTitle(m_Window);
    return title != nullptr ? title : "";
}

// SDL's window events carry this number, which lets a caller tell which window they are for.
uint32_t DesktopWindow::WindowID() const
{
    return SDL_GetWindowID(m_Window);
}

// Expects tightly packed rows, width * 4 bytes each, and copies them, so the caller's buffer is
// free again on return. Nothing appears on screen until Show.
bool DesktopWindow::UploadFrame(const uint8_t* rgba, int width, int height)
{
    if (rgba == nullptr || width <= 0 || height <= 0 || width > kMaxFrameSide || height > kMaxFrameSide)
        return false;
    // The texture is reused while the frame size stays the same. If creation fails the stored size
    // goes to 0 and the next call tries again.
    if (m_Texture == nullptr || width != m_TextureWidth || height != m_TextureHeight)
    {
        if (m_Texture != nullptr)
            SDL_DestroyTexture(m_Texture);
        // RGBA bytes in memory, whatever the host's byte order.
        m_Texture = SDL_CreateTexture(m_Renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, width, height);
        m_TextureWidth = m_Texture != nullptr ? width : 0;
        m_TextureHeight = m_Texture != nullptr ? height : 0;
        if (m_Texture == nullptr)
            return false;
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(m_Texture, nullptr, &pixels, &pitch) != 0)
        return false;
    const size_t row = size_t(width) * 4;
    // SDL may pad the texture's rows. With width 3 a source row is 12 bytes; if the pitch is 16,
    // rows are read from 0, 12, 24 and written to 0, 16, 32.
    if (size_t(pitch) == row)
        std::memcpy(pixels, rgba, row * size_t(height));
    else
        for (int y = 0; y < height; ++y)
            std::memcpy(static_cast<uint8_t*>(pixels) + size_t(y) * size_t(pitch), rgba + size_t(y) * row, row);
    SDL_UnlockTexture(m_Texture);
    return true;
}

// Before any upload this shows plain black. The null rectangles stretch the frame over the whole
// window without keeping its proportions. The counter goes up on each call, with or without a
// frame.
void DesktopWindow::Show()
{
    SDL_RenderClear(m_Renderer);
    if (m_Texture != nullptr)
        SDL_RenderCopy(m_Renderer, m_Texture, nullptr, nullptr);
    SDL_RenderPresent(m_Renderer);
    ++m_Shown;
}

// Gives tightly packed RGBA rows at the renderer's output size, which need not be the frame's
// size. On a false return the size and buffer may already have been changed.
bool DesktopWindow::ReadWindowPixels(std::vector<uint8_t>& rgba, int& width, int& height)
{
    if (SDL_GetRendererOutputSize(m_Renderer, &width, &height) != 0 || width <= 0 || height <= 0)
        return false;
    rgba.resize(size_t(width) * size_t(height) * 4);
    return SDL_RenderReadPixels(m_Renderer, nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(), width * 4) == 0;
}

// Zero or less polls without waiting; the branch matters for negative values, as
// SDL_WaitEventTimeout would take -1 as a wait without end. The queue is shared by all SDL
// windows, so events for others may come out here.
bool DesktopWindow::NextEvent(SDL_Event& event, int milliseconds)
{
    if (milliseconds <= 0)
        return SDL_PollEvent(&event) != 0;
    return SDL_WaitEventTimeout(&event, milliseconds) != 0;
}
