#pragma once
// The download of one try on the engine's WWW, as the running game makes
// it: post data with or without headers, a form, or a GET. The WWW is held
// by a strong handle, so the collector keeps it while the try runs; its
// texture is the engine's decoding of the bytes.
#include <cstddef>
#include <memory>

#include "game/network/web/WwwRequest.h"

namespace zz::game {

// The web client's answer limit on every download path, and its error.
constexpr size_t kMaxAnswerBytes = 4u << 20;
constexpr const char* kBodyTooLarge = "body too large";

// Each engine request carries maxBody bytes (4 MiB, as on libcurl) as its
// own body limit: the engine cuts a body past it as it arrives, with or
// without a length, and its error names the limit. An announced length past
// it fails the try with kBodyTooLarge at once; no body past it is ever
// copied out of the engine.
std::unique_ptr<WwwDownload> MakeEngineWwwDownload(const WwwRequest& request);
std::unique_ptr<WwwDownload> MakeEngineWwwDownloadLimited(const WwwRequest& request, size_t maxBody);

} // namespace zz::game
