#pragma once

// One window on the desktop (SDL2) that shows frames: a frame's RGBA8
// pixels (top row first) go into a streaming texture of the frame's size,
// which SDL's software renderer draws scaled to the window. Main thread
// only, as SDL's video calls are.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

union SDL_Event;
struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

// True when the environment names a display to open a window on (DISPLAY
// or WAYLAND_DISPLAY set and not empty).
bool HasDesktopDisplay();

class DesktopWindow
{
public:
    ~DesktopWindow();
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    // A shown window of width x height window pixels; null with the reason
    // in `error` when SDL cannot open one.
    static std::unique_ptr<DesktopWindow> Open(const std::string& title, int width, int height, std::string& error);

    void SetTitle(const std::string& title);
    std::string Title() const;
    int Width() const { return m_Width; }
    int Height() const { return m_Height; }
    uint32_t WindowID() const;

    // Copies a frame into the texture (made again when the frame's size
    // changes); false, with nothing changed, on empty or absurd sizes.
    bool UploadFrame(const uint8_t* rgba, int width, int height);
    // Draws the last uploaded frame over the whole window and shows it
    // (black before the first frame).
    void Show();
    int FramesShown() const { return m_Shown; }
    int FrameWidth() const { return m_TextureWidth; }
    int FrameHeight() const { return m_TextureHeight; }

    // What the renderer last drew, RGBA8 top row first, window-sized
    // (SDL's own read of the window surface).
    bool ReadWindowPixels(std::vector<uint8_t>& rgba, int& width, int& height);

    // The next pending event, waiting at most `milliseconds` (0: no wait).
    static bool NextEvent(SDL_Event& event, int milliseconds);

private:
    DesktopWindow() = default;
    SDL_Window* m_Window = nullptr;
    SDL_Renderer* m_Renderer = nullptr;
    SDL_Texture* m_Texture = nullptr;
    int m_Width = 0, m_Height = 0;
    int m_TextureWidth = 0, m_TextureHeight = 0;
    int m_Shown = 0;
};
