/*
 * Logs the full-array error outside the template, whose header then needs no logging include.
 */
#include "Runtime/Objects/CallbackArray.h"

#include "Runtime/Logging/LogAssert.h"

void callback_detail::LogRegistrationFailed()
{
    WriteLogMessage("Callback registration failed. Increase kMaxCallback.", 0, "", 0, 17);
}
