/*
 * Holds the one table of platform callbacks, replaced whole by each install.
 */
#include "Runtime/Player/ScriptingPlatformServices.h"

namespace
{
ScriptingPlatformServices& Services()
{
    // Built on first use, so static initialisers may install too.
    static ScriptingPlatformServices services;
    return services;
}
} // namespace

void InstallScriptingPlatformServices(const ScriptingPlatformServices& services)
{
    Services() = services;
}

const ScriptingPlatformServices& GetScriptingPlatformServices()
{
    return Services();
}
