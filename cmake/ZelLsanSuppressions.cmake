# One list of LeakSanitizer suppressions (tests/lsan.supp) for everything that runs under
# AddressSanitizer. Tests get it through CTest's environment (see tests/CMakeLists.txt);
# programs started by hand (the demo, benchmarks) compile it in with
# zel_embed_lsan_suppressions(), so that they need no environment.
set(ZEL_LSAN_SUPPRESSIONS ${PROJECT_SOURCE_DIR}/tests/lsan.supp)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                                                         ${ZEL_LSAN_SUPPRESSIONS})

function(zel_embed_lsan_suppressions target)
    if(NOT ZEL_SANITIZE)
        return()
    endif()
    set(generated ${CMAKE_BINARY_DIR}/generated/zel_lsan_suppressions.cpp)
    if(NOT TARGET zel_lsan_suppressions)
        file(READ ${ZEL_LSAN_SUPPRESSIONS} ZEL_LSAN_SUPPRESSIONS_TEXT)
        file(WRITE ${generated}.in
             "// Generated from tests/lsan.supp by cmake/ZelLsanSuppressions.cmake.\n"
             "extern \"C\" const char* __lsan_default_suppressions() {\n"
             "    return R\"zelsupp(@ZEL_LSAN_SUPPRESSIONS_TEXT@)zelsupp\";\n"
             "}\n")
        configure_file(${generated}.in ${generated} @ONLY)
        add_library(zel_lsan_suppressions OBJECT ${generated})
    endif()
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:zel_lsan_suppressions>)
endfunction()
