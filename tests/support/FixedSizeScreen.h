#pragma once

// A screen of a fixed size (the display's), for suites and benchmarks that draw to a display.

#include "Runtime/Textures/ScreenManager.h"

class FixedSizeScreen final : public ScreenManager
{
public:
    FixedSizeScreen(int w, int h) : m_W(w), m_H(h) {}
    int GetWidth() const override { return m_W; }
    int GetHeight() const override { return m_H; }

private:
    int m_W, m_H;
};
