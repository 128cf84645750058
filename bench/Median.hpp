#pragma once

// The benchmarks compare the two sides by medians: one slow run on a busy machine must not
// decide a ratio.

#include <algorithm>
#include <vector>

namespace zel::bench {

inline double median(std::vector<double> values) {
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const auto n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace zel::bench
