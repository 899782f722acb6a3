#pragma once

// The text module's error log: the message with this file and line.

#include "Runtime/Logging/LogAssert.h"

#define TextError(message) WriteLogMessage((message), 0, __FILE__, __LINE__, kLogError)
