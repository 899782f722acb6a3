#pragma once
// The download of one try on the engine's WWW, as the running game makes
// it: post data with or without headers, a form, or a GET. The WWW is held
// by a strong handle, so the collector keeps it while the try runs; its
// texture is the engine's decoding of the bytes.
#include <memory>

#include "game/network/web/WwwRequest.h"

namespace zz::game {

std::unique_ptr<WwwDownload> MakeEngineWwwDownload(const WwwRequest& request);

} // namespace zz::game
