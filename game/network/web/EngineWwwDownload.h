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

// Answers past maxBody bytes (4 MiB, as on libcurl) fail the try with
// kBodyTooLarge and are never copied out of the engine.
std::unique_ptr<WwwDownload> MakeEngineWwwDownload(const WwwRequest& request);
std::unique_ptr<WwwDownload> MakeEngineWwwDownloadLimited(const WwwRequest& request, size_t maxBody);

} // namespace zz::game
