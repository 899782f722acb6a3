/*
 * Gathers link events in two counters and turns them, about once a second, into totals, averages
 * and lines of text. OnEvent adds to the running count, and Tick rolls both counters and appends
 * to the text once a second has passed on the environment's clock. Reset puts all of it back to
 * the start.
 */
#include "game/network/socket/LinkStats.h"

#include <cstdio>

#include "game/network/socket/SocketEnvironment.h"

namespace zz::game {

void LinkCounter::OnEvent(double now) {
    ++count;
    ++total;
    // Zero means no event yet, so the first one adds an interval of 0 ms instead of the whole
    // clock value.
    if (lastEventTime == 0) lastEventTime = now;
    intervalWindow.Add(static_cast<int64_t>((now - lastEventTime) * 1000.0));
    lastEventTime = now;
}

// The interval window is kept across rolls, so the average covers up to the last 60 events, not
// just this second's.
void LinkCounter::Roll() {
    lastCount = count;
    countWindow.Add(count);
    windowSum = countWindow.Sum();
    count = 0;
    intervalAverage = intervalWindow.Average();
    averageWindow.Add(intervalAverage);
    averageOfAverages = averageWindow.Average();
}

void LinkCounter::Clear() { *this = LinkCounter(); }

LinkStats::LinkStats(SocketEnvironment* environment) : environment_(environment) { Reset(); }

double LinkStats::Now() const { return (environment_ ? *environment_ : SocketEnvironment::Current()).RealTime(); }

void LinkStats::Reset() {
    text = std::string();
    text.reserve(kTextCapacity);
    sentTick.Clear();
    receivedTick.Clear();
    lastRoll = Now();
    sendCounter.Clear();
    receiveCounter.Clear();
    minimums.ClearAll();
}

void LinkStats::Tick() {
    double now = Now();
    if (now - lastRoll < 1.0) return;
    sendCounter.Roll();
    receiveCounter.Roll();
    minimums.AddZero();
    AppendText();
    // Counting restarts from now: after a gap of 3.5 s there is one roll holding every event since
    // the last, not three.
    lastRoll = now;
}

void LinkStats::AppendText() {
    char line[256];
    const LinkCounter& r = receiveCounter;
    const LinkCounter& s = sendCounter;
    std::snprintf(line, sizeof line, "recv %d %lld %d send %d %lld %d\n", r.lastCount,
                  static_cast<long long>(r.windowSum), r.total, s.lastCount, static_cast<long long>(s.windowSum),
                  s.total);
    text += line;
    std::snprintf(line, sizeof line, "recv ms %lld %lld %d send ms %lld %lld %d\n",
                  static_cast<long long>(r.intervalAverage), static_cast<long long>(r.averageOfAverages), 0,
                  static_cast<long long>(s.intervalAverage), static_cast<long long>(s.averageOfAverages), 0);
    text += line;
}

} // namespace zz::game
