#include "Runtime/Utilities/CommandLine.h"

#include "platform/process/ProcessArguments.h"

bool HasCommandLineArgument(const char* name)
{
    return name != nullptr && HasProcessSwitch(name);
}

const char* GetCommandLineArgumentValue(const char* name)
{
    return name != nullptr ? GetProcessSwitchValue(name) : nullptr;
}
