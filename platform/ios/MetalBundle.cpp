/*
 * Defines the process-wide Metal bundle pointer, which starts out null.
 */
#include "platform/ios/MetalBundle.h"

void* g_MetalBundle = nullptr;
