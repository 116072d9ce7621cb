#pragma once

// Measurements taken in pairs, Pitwright's and its baseline's side by side, so that what the
// shared machine does meanwhile weighs on both alike.
#include <vector>

namespace side_by_side {

// Seconds on a monotonic clock.
double Now();

// Seconds that one call takes.
template <typename Call> double Time(Call&& call) {
    const double start = Now();
    call();
    return Now() - start;
}

struct Pairs {
    std::vector<double> pitwright;
    std::vector<double> baseline;

    void Add(double pitwrightValue, double baselineValue) {
        pitwright.push_back(pitwrightValue);
        baseline.push_back(baselineValue);
    }
};

// Medians, and the ratio of each pair: its median and the lowest and highest.
struct Summary {
    double pitwright;
    double baseline;
    double ratio;
    double lowestRatio;
    double highestRatio;
};
Summary Summarise(const Pairs& pairs);

// Adds one pair: the mean time of a call of each over `calls` calls, made in turns, each going
// first every other time.
template <typename Pitwright, typename Baseline>
void TimeCalls(Pairs& pairs, int calls, Pitwright&& pitwright, Baseline&& baseline) {
    double pitwrightTime = 0.0;
    double baselineTime = 0.0;
    for (int call = 0; call < calls; ++call) {
        if (call % 2) baselineTime += Time(baseline);
        pitwrightTime += Time(pitwright);
        if (call % 2 == 0) baselineTime += Time(baseline);
    }
    pairs.Add(pitwrightTime / calls, baselineTime / calls);
}

} // namespace side_by_side
