#include "zel/Version.hpp"

namespace zel {

const char* version() {
    return "0.1.0";
}

} // namespace zel
