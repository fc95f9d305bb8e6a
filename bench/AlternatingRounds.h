#pragma once

// Two ways of doing one thing timed in rounds that take one of each in turn, so that both see the same load of a
// shared machine; the medians leave out the rounds another process disturbed.

#include <algorithm>
#include <chrono>
#include <vector>

struct RoundMedians
{
    double first = 0.0;  // seconds
    double second = 0.0; // seconds
};

// The same with an untimed step before each round (refilling what the first one uses up).
template <typename Prepare, typename First, typename Second>
RoundMedians MedianOfPreparedAlternatingRounds(int rounds, Prepare prepare, First first, Second second)
{
    std::vector<double> firsts, seconds;
    for (int round = 0; round < rounds; ++round)
    {
        prepare();
        const auto start = std::chrono::steady_clock::now();
        first();
        const auto middle = std::chrono::steady_clock::now();
        second();
        const auto end = std::chrono::steady_clock::now();
        firsts.push_back(std::chrono::duration<double>(middle - start).count());
        seconds.push_back(std::chrono::duration<double>(end - middle).count());
    }
    auto median = [](std::vector<double>& values) {
        if (values.empty())
            return 0.0;
        std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(values.size() / 2), values.end());
        return values[values.size() / 2];
    };
    return {median(firsts), median(seconds)};
}

template <typename First, typename Second> RoundMedians MedianOfAlternatingRounds(int rounds, First first, Second second)
{
    return MedianOfPreparedAlternatingRounds(rounds, [] {}, first, second);
}
