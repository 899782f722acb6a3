#pragma once
// A fault that ends the current session (a lost or stalled link, a failed
// request, a scene or asset that cannot load) reaches the game's flow here:
// the modules beneath the game main report it, and the game's image points
// the handler at GameMain.HandleSessionError (which restarts the game, at
// once or from its popup). Without a handler (tests, a bare module) a report
// is one warning with the message. Main thread only.
#include <string>

namespace zz::game
{

struct SessionErrors
{
    // first: the session's first error flag; showPopup: the player is asked
    // before the restart; detail may be null.
    using Handler = void (*)(bool first, bool showPopup, const std::string& message, const std::string* detail);
    static inline Handler handler = nullptr;

    static void Report(bool first, bool showPopup, const std::string& message, const std::string* detail = nullptr);
};

} // namespace zz::game
