#pragma once
// The download of one try on the engine's WWW, as the running game makes
// it: post data with or without headers, a form, or a GET. The WWW is held
// by a strong handle, so the collector keeps it while the try runs; its
// texture is the engine's decoding of the bytes.
#include <cstddef>
#include <cstdint>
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
//
// Each also carries its own low-speed time-out for the transport, far past
// the try's own limit: the try's limit counts game time, which can run
// slower than the wall clock (slow frames, a debug or sanitizer build), and
// the transport's default (60 s of wall time) would then end a stalled try
// first, with a transport error in place of the time-out.
std::unique_ptr<WwwDownload> MakeEngineWwwDownload(const WwwRequest& request);
std::unique_ptr<WwwDownload> MakeEngineWwwDownloadLimited(const WwwRequest& request, size_t maxBody);

// The transport's low-speed time-out in seconds for a try limited to
// `timeout` seconds of game time: 20 times the limit, at least the
// transport's own 60 s, at most an hour (a limit that is no number: 60 s).
int32_t TransportLowSpeedSeconds(float timeout);

} // namespace zz::game
