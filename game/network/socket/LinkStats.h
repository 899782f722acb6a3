#pragma once
// Small statistics of the link: a fixed ring of int64 samples with its sum
// and integer average, the (maximum, total) and (minimum, total) float
// pairs, the per-second event counter and the link statistics that the
// developer overlay shows.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "game/shared/RunningStat.h"

namespace zz::game {

class SocketEnvironment;

class RollingWindow {
public:
    explicit RollingWindow(int32_t capacity) : samples_(static_cast<size_t>(capacity > 0 ? capacity : 1), 0) {}
    void Add(int64_t value) {
        samples_[static_cast<size_t>(writeIndex_)] = value;
        writeIndex_ = (writeIndex_ + 1) % static_cast<int32_t>(samples_.size());
        if (filled_ < static_cast<int32_t>(samples_.size())) ++filled_;
    }
    int64_t Sum() const {
        int64_t sum = 0;
        for (int32_t i = 0; i < filled_; ++i) sum += samples_[static_cast<size_t>(i)];
        return sum;
    }
    int64_t Average() const { return filled_ == 0 ? 0 : Sum() / filled_; }
    int32_t Count() const { return filled_; }
    int32_t Capacity() const { return static_cast<int32_t>(samples_.size()); }
    void Clear() {
        std::fill(samples_.begin(), samples_.end(), 0);
        writeIndex_ = filled_ = 0;
    }

private:
    std::vector<int64_t> samples_;
    int32_t writeIndex_ = 0;
    int32_t filled_ = 0;
};


struct RunningMinStat {
    float minimum = 0;
    float total = 0;
    void Add(float x) {
        if (x < minimum) minimum = x;
        total += x;
    }
    void Clear() { minimum = total = 0; }
};

// Three minimum trackers with their clears; kept for the overlay's tools.
struct MinStatTriple {
    RunningMinStat first, second, third;
    void ClearAll() { first.Clear(), second.Clear(), third.Clear(); }
    void ClearFirst() { first.Clear(); }
    void ClearSecond() { second.Clear(); }
    void AddZero() { first.Add(0), second.Add(0), third.Add(0); }
};

// A 60-sample and a 5-sample window of one value.
struct ValueStats {
    RollingWindow recent{60};
    RollingWindow averages{5};
};

class LinkCounter {
public:
    void OnEvent(double now);
    void Roll();
    void Clear();

    RollingWindow countWindow{5};
    int32_t count = 0;
    int32_t lastCount = 0;
    int64_t windowSum = 0;
    int32_t total = 0;
    double lastEventTime = 0;
    RollingWindow intervalWindow{60};
    RollingWindow averageWindow{5};
    int64_t intervalAverage = 0;
    int64_t averageOfAverages = 0;
};

class LinkStats {
public:
    static constexpr size_t kTextCapacity = 8192;

    explicit LinkStats(SocketEnvironment* environment = nullptr);
    void Reset();
    // Rolls the counters once per real second however often it is called.
    void Tick();
    void AppendText();
    const std::string& Text() const { return text; }
    double Now() const;

    std::string text;
    RunningStat sentTick;
    RunningStat receivedTick;
    double lastRoll = 0;
    LinkCounter sendCounter;
    LinkCounter receiveCounter;
    MinStatTriple minimums;

private:
    SocketEnvironment* environment_;
};

} // namespace zz::game
