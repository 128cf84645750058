#pragma once

namespace zel {

/// Where the preview places its title.
enum class ZelAlignment { top, centered, bottom };

} // namespace zel
