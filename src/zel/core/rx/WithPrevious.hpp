/*
 * Keeps a sliding window of at most two elements in scan and maps each window to a pair, so every
 * source element gives one pair.
 */
#pragma once

#include "zel/platform/rx/Observable.hpp"

#include <optional>
#include <vector>

namespace zel {

template <class T> struct WithPreviousPair {
    std::optional<T> previous;
    T current;
};

/// Pairs each element with the one before it; the first element has none before it.
template <class T>
platform::rx::Observable<WithPreviousPair<T>>
withPrevious(const platform::rx::Observable<T>& source) {
    return source
        .scan(std::vector<T>{},
              [](std::vector<T> lastTwo, const T& element) {
                  lastTwo.push_back(element);
                  // Dropping the oldest keeps the window at two: 1, 2, 3 gives [1], [1, 2], [2,
                  // 3].
                  if (lastTwo.size() > 2)
                      lastTwo.erase(lastTwo.begin());
                  return lastTwo;
              })
        .map([](const std::vector<T>& lastTwo) {
            // Only the first element leaves a window of one.
            if (lastTwo.size() < 2)
                return WithPreviousPair<T>{std::nullopt, lastTwo.back()};
            return WithPreviousPair<T>{lastTwo.front(), lastTwo.back()};
        });
}

} // namespace zel
