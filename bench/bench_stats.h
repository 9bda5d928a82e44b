#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

// Timings of one command: alone, and with the repaint that follows it.
struct Figures {
    std::vector<double> alone_ms;
    std::vector<double> settled_ms;
};

// The value at fraction p (0..1) of the sorted timings.
inline double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(p * double(values.size() - 1) + 0.5)];
}
