# Much of each source's parse is the standard library (and GoogleTest, in tests); a target with
# many sources parses those once. Only headers from outside this tree go in, so editing our own
# headers rebuilds no more than before. -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON builds without
# them, which shows a source that forgot one of its includes.
set(ZEL_PCH_MIN_SOURCES 5)

# Targets are compiled alike, so each set of headers is precompiled once, by a small target of
# its own without definitions, and reused by every target asking for it (each precompiled
# header is some 100 MB on disk). A target's own definitions do not spoil the reuse as long as
# the headers never test them. Headers that need a library's definitions name it after WITH.
function(zel_precompile_common_headers target)
    cmake_parse_arguments(PARSE_ARGV 1 pch "" "" "WITH")
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    list(LENGTH sources count)
    if(count LESS ZEL_PCH_MIN_SOURCES)
        return()
    endif()
    string(MD5 key "${pch_UNPARSED_ARGUMENTS};${pch_WITH}")
    string(SUBSTRING ${key} 0 8 key)
    set(owner zel_pch_${key})
    if(NOT TARGET ${owner})
        set(source ${PROJECT_BINARY_DIR}/pch/${owner}.cpp)
        file(CONFIGURE OUTPUT ${source} CONTENT "// Only the precompiled header's compilation.\n")
        add_library(${owner} OBJECT ${source})
        target_compile_features(${owner} PRIVATE cxx_std_20)
        if(pch_WITH)
            target_link_libraries(${owner} PRIVATE ${pch_WITH})
        endif()
        target_precompile_headers(${owner} PRIVATE
            <algorithm> <array> <atomic> <chrono> <cmath> <cstddef> <cstdint> <functional>
            <limits> <map> <memory> <mutex> <optional> <stdexcept> <string> <string_view>
            <utility> <vector> ${pch_UNPARSED_ARGUMENTS})
    endif()
    target_precompile_headers(${target} REUSE_FROM ${owner})
endfunction()
