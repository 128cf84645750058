# Much of each source's parse is the standard library (and GoogleTest, in tests); a target with
# many sources parses those once. Only headers from outside this tree go in, so editing our own
# headers rebuilds no more than before. -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON builds without
# them, which shows a source that forgot one of its includes.
set(ZEL_PCH_MIN_SOURCES 5)

function(zel_precompile_common_headers target)
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    list(LENGTH sources count)
    if(count LESS ZEL_PCH_MIN_SOURCES)
        return()
    endif()
    target_precompile_headers(${target} PRIVATE
        <algorithm> <array> <atomic> <chrono> <cmath> <cstddef> <cstdint> <functional> <limits>
        <map> <memory> <mutex> <optional> <stdexcept> <string> <string_view> <utility> <vector>
        ${ARGN})
endfunction()
