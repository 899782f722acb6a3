#pragma once

// The ratio of two pieces of work measured side by side: each round runs
// both once (the order swapped every round, so neither always runs on a
// warm cache or a quiet moment), and the result is the median of the
// rounds' time ratios. On a shared, noisy machine this is steadier than
// dividing two benchmarks' separate medians.

#include <algorithm>
#include <chrono>
#include <vector>

template <class Measured, class Baseline>
double PairedRatio(Measured&& measured, Baseline&& baseline, int rounds)
{
    using Clock = std::chrono::steady_clock;
    auto time = [](auto& work) {
        const Clock::time_point start = Clock::now();
        work();
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    std::vector<double> ratios;
    ratios.reserve(size_t(rounds));
    for (int r = 0; r < rounds; ++r)
    {
        double a, b;
        if (r % 2 == 0)
            a = time(measured), b = time(baseline);
        else
            b = time(baseline), a = time(measured);
        if (b > 0)
            ratios.push_back(a / b);
    }
    if (ratios.empty())
        return 0;
    std::nth_element(ratios.begin(), ratios.begin() + long(ratios.size() / 2), ratios.end());
    return ratios[ratios.size() / 2];
}
