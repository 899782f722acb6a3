#pragma once

// Small engine values the JSON transfers read and write that have no native
// type of their own elsewhere yet: a rectangle, a layer mask's bit field and
// an object reference. The GUI rectangle offset and style records are the
// script-field serializer's (one definition for every backend). Members are
// in serialized order.

#include <cstdint>

#include "Runtime/Scripting/ScriptFieldGUIStyle.h"

struct Rectf
{
    float x = 0, y = 0, width = 0, height = 0;
};

struct BitField
{
    uint32_t m_Bits = 0;
};

// An object reference by instance id (0: none).
struct JSONObjectReference
{
    int32_t instanceID = 0;
};
