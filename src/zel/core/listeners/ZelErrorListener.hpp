#pragma once

#include "zel/ZelError.hpp"
#include "zel/platform/rx/Observable.hpp"

#include <optional>

namespace zel {

/// Publishes the failures of one playback engine. A subscriber first receives the current
/// value (none until a failure happened), then every published error.
class ZelErrorListener {
public:
    virtual ~ZelErrorListener() = default;
    virtual platform::rx::Observable<std::optional<ZelError>> errorObservable() const = 0;
};

} // namespace zel
