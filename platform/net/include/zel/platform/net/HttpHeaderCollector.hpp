#pragma once

#include "zel/platform/net/HttpLoader.hpp"

#include <cstddef>
#include <string_view>

namespace zel::platform {

/// Reads a reply's header block as it arrives, one raw line at a time (line end included):
/// a status line starts the block afresh (so an informational 1xx block does not count),
/// folded lines continue the previous value, lines without a colon are skipped. Stops taking
/// lines once all lines together pass `maxHeaderBytes`, so a server cannot grow it without end.
class HttpHeaderCollector {
public:
    /// False once the limit is passed; the line is then not taken.
    bool addLine(std::string_view line);
    bool tooLarge() const { return tooLarge_; }
    const HttpHeaders& headers() const { return headers_; }
    HttpHeaders take() { return std::move(headers_); }

private:
    HttpHeaders headers_;
    std::size_t bytes_ = 0;
    bool tooLarge_ = false;
};

} // namespace zel::platform
