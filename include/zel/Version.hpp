#pragma once

namespace zel {

/// The library's version text, "major.minor.patch".
const char* version();

} // namespace zel
