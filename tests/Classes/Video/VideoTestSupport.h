#pragma once

// Shared set-up of the video suites: a main display on Mesa (or Metal
// selected), clips made by the ffmpeg program, and GL read-back.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ScratchFolder;
class UIWindow;
class ZazavView;
class GfxDevice;

// A clip of ffmpeg's test pattern ("testsrc") in H.264, yuv420p.
std::string MakeClip(const ScratchFolder& folder, const std::string& name, int width, int height, int fps,
                     double seconds);
// The ffmpeg program's own BGRA decode of `clip`, frame after frame.
std::vector<uint8_t> DecodeWithFfmpeg(const std::string& clip);

// Reads a GL texture of the main display's context back as BGRA rows.
std::vector<uint8_t> ReadTextureBGRA(uint32_t texture, int width, int height);

// Python's HTTP server over a folder, on a free port of 127.0.0.1.
class HttpServer
{
public:
    explicit HttpServer(const std::string& folder);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;
    bool Connectable() const;
    int port = 0;

private:
    int m_Pid = -1;
};

class VideoDisplayTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite();
    // Brings up the main display for `api` (2, 3 or 4).
    void Start(int api);
    void TearDown() override;

    static std::vector<std::string>& Assertions();

    std::shared_ptr<ZazavView> m_View;
    std::shared_ptr<UIWindow> m_Window;
    GfxDevice* m_Device = nullptr;
};
