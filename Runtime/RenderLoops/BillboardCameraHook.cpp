/*
 * Keeps the installed function in one file-local pointer, null until the setter runs.
 */
#include "Runtime/RenderLoops/BillboardCameraHook.h"

namespace
{
BillboardCameraSetupFunction g_Setup = nullptr;
}

void SetBillboardCameraSetup(BillboardCameraSetupFunction setup)
{
    g_Setup = setup;
}

BillboardCameraSetupFunction GetBillboardCameraSetup()
{
    return g_Setup;
}
