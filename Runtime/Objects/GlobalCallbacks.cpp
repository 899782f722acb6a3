#include "Runtime/Objects/GlobalCallbacks.h"

namespace
{
// Zero-initialised static storage: usable from static initialisers.
GlobalCallbacks g_GlobalCallbacks;
} // namespace

GlobalCallbacks& GetGlobalCallbacks()
{
    return g_GlobalCallbacks;
}
