#pragma once

// Small engine values the JSON transfers read and write that have no native
// type of their own elsewhere yet: a rectangle, a layer mask's bit field, a
// GUI rectangle offset and the immediate-mode GUI's style records (their
// serialized members; they move to the GUI module when it lands). Members
// are in serialized order.

#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Strings/CoreString.h"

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

// A style state: its background texture and text colour.
struct GUIStyleState
{
    int32_t backgroundInstanceID = 0;
    ColorRGBAf textColor{0, 0, 0, 1};
};

struct GUIStyle
{
    CoreString m_Name;
    GUIStyleState m_Normal, m_Hover, m_Active, m_Focused, m_OnNormal, m_OnHover, m_OnActive, m_OnFocused;
    RectOffset m_Border, m_Margin, m_Padding, m_Overflow;
    int32_t fontInstanceID = 0;
    int32_t m_FontSize = 0, m_FontStyle = 0, m_Alignment = 0;
    bool m_WordWrap = false, m_RichText = true;
    int32_t m_TextClipping = 0, m_ImagePosition = 0;
    Vector2f m_ContentOffset{0, 0};
    float m_FixedWidth = 0, m_FixedHeight = 0;
    bool m_StretchWidth = true, m_StretchHeight = false;
};
