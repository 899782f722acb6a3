/*
 * Keeps one process-wide force-touch capability, which reads 1 until a caller sets it.
 */
#include "platform/ios/UITouch.h"

namespace
{
int g_ForceTouchCapability = 1;
} // namespace

int MainScreenForceTouchCapability()
{
    return g_ForceTouchCapability;
}

void SetMainScreenForceTouchCapability(int capability)
{
    g_ForceTouchCapability = capability;
}
