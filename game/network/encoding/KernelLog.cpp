/*
 * Routes kernel warnings through one replaceable function pointer that is never null, so logging
 * calls it unchecked.
 */
#include "game/network/encoding/KernelLog.h"

#include <cstdio>

namespace zz::game {
namespace {

void StandardErrorSink(TextView message) {
    std::string narrow;
    narrow.reserve(message.size());
    // Each UTF-16 unit outside ASCII becomes one '?', so a surrogate pair prints as two.
    for (char16_t c : message) narrow.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    std::fprintf(stderr, "warning: %s\n", narrow.c_str());
}

WarningSink g_sink = &StandardErrorSink;

} // namespace

WarningSink SetWarningSink(WarningSink sink) {
    WarningSink previous = g_sink;
    g_sink = sink ? sink : &StandardErrorSink;
    return previous;
}

void LogKernelWarning(TextView message) { g_sink(message); }

} // namespace zz::game
