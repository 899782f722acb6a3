/*
 * Holds one installed platform pointer and hands out a static default object whenever that pointer
 * is null.
 */
#include "Runtime/Input/InputPlatform.h"

namespace
{
InputPlatform g_NullPlatform;
InputPlatform* g_Platform = nullptr;
} // namespace

InputPlatform& GetInputPlatform()
{
    return g_Platform != nullptr ? *g_Platform : g_NullPlatform;
}

void SetInputPlatform(InputPlatform* platform)
{
    g_Platform = platform;
}

void ResetInputAxesStub() {}
