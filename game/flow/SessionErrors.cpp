/*
 * Passes a session error to the handler unchanged; with none set, logs only the message, without
 * flags or detail.
 */
#include "game/flow/SessionErrors.h"

#include "game/flow/GameDebug.h"

namespace zz::game
{

void SessionErrors::Report(bool first, bool showPopup, const std::string& message, const std::string* detail)
{
    if (handler == nullptr)
    {
        GameDebug::LogWarning(message.c_str());
        return;
    }
    handler(first, showPopup, message, detail);
}

} // namespace zz::game
