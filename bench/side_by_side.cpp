/*
 * Reads the performance counter as seconds and condenses paired measurements into medians and a
 * range of ratios.
 */
#include "bench/side_by_side.h"

#include <algorithm>
#include <stdexcept>
#include <windows.h>

namespace side_by_side {

double Now() {
    // The frequency is fixed while the system runs, so one query serves all calls.
    static const double frequency = [] {
        LARGE_INTEGER ticks;
        QueryPerformanceFrequency(&ticks);
        return static_cast<double>(ticks.QuadPart);
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / frequency;
}

namespace {

// Sorts its own copy, as the caller's order pairs the values. Needs at least one value; 4, 1, 3, 2
// give 2.5.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

} // namespace

Summary Summarise(const Pairs& pairs) {
    if (pairs.pitwright.empty()) throw std::logic_error("a row without measurements");
    std::vector<double> ratios;
    // Ratios are formed before the median: 2, 3, 10 against 1, 3, 4 give 2, though both medians
    // are 3.
    for (std::size_t i = 0; i < pairs.pitwright.size(); ++i)
        ratios.push_back(pairs.pitwright[i] / pairs.baseline[i]);
    const auto [lowest, highest] = std::minmax_element(ratios.begin(), ratios.end());
    return {Median(pairs.pitwright), Median(pairs.baseline), Median(ratios), *lowest, *highest};
}

} // namespace side_by_side
