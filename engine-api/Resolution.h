#pragma once

// ZazavEngine.Resolution: a screen resolution (the screen's own members come
// with the screen API).

#include <cstdint>

#include "platform/scriptruntime/ScriptRuntime.h"

namespace ZazavEngine
{
struct Resolution
{
    static constexpr const char* kTextFormat = "{0} x {1} @ {2}Hz";

    int32_t m_Width;
    int32_t m_Height;
    int32_t m_RefreshRate;

    int32_t get_width() const { return m_Width; }
    void set_width(int32_t value) { m_Width = value; }
    int32_t get_height() const { return m_Height; }
    void set_height(int32_t value) { m_Height = value; }
    int32_t get_refreshRate() const { return m_RefreshRate; }
    void set_refreshRate(int32_t value) { m_RefreshRate = value; }
    // The three numbers, boxed in order, through ZazavString::Format; the
    // boxed record shows the same.
    script::String* ToString() const;
};

void RegisterResolution(script::ImageBuilder& image);
} // namespace ZazavEngine
