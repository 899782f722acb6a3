#pragma once

// Small engine values the JSON transfers read and write that have no native
// type of their own elsewhere yet: a rectangle, a layer mask's bit field and
// a GUI rectangle offset. Their members are in serialized order.

#include <cstdint>

struct Rectf
{
    float x = 0, y = 0, width = 0, height = 0;
};

struct BitField
{
    uint32_t m_Bits = 0;
};

struct RectOffset
{
    int32_t m_Left = 0, m_Right = 0, m_Top = 0, m_Bottom = 0;
};

// An object reference by instance id (0: none).
struct JSONObjectReference
{
    int32_t instanceID = 0;
};
