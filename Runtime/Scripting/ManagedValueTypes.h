#pragma once

// The managed value types the bindings exchange by value: plain floats in
// the managed layout, shared so every binding file reads them alike.

struct ManagedVector2
{
    float x, y;
};

struct ManagedVector3
{
    float x, y, z;
};

struct ManagedVector4
{
    float x, y, z, w;
};

struct ManagedRect
{
    float x, y, width, height;
};

struct ManagedColor
{
    float r, g, b, a;
};

struct ManagedBounds
{
    float center[3];
    float extents[3];
};
