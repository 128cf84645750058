# Installs the library as a CMake package (ZelPlayer::zelplayer) and a pkg-config module
# (zelplayer), with its public headers and the resources it finds beside itself at run time.
include(CMakePackageConfigHelpers)

# The package needs only what the built libraries need: read by ZelPlayerConfig.cmake.in and
# zelplayer.pc.in.
get_property(ZEL_PACKAGE_FIND GLOBAL PROPERTY ZEL_PACKAGE_FIND)
get_property(ZEL_PACKAGE_PKG_CONFIG GLOBAL PROPERTY ZEL_PACKAGE_PKG_CONFIG)

# Every module library that was built (the optional facilities only when switched on), each
# before the ones it uses, and the umbrella target `zelplayer` over the component's modules.
zel_module_targets_in_link_order(zel_installed_libraries)
install(TARGETS zelplayer ${zel_installed_libraries}
        EXPORT ZelPlayerTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# The public headers: the component's whole include/ folder and the platform headers listed in
# ZelInstalledHeaders.cmake whose library was built, each kept at its path below include/.
include(${CMAKE_CURRENT_LIST_DIR}/ZelInstalledHeaders.cmake)
file(GLOB_RECURSE zel_component_headers CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}
     ${PROJECT_SOURCE_DIR}/include/*.hpp)
set(zel_installed_headers ${zel_component_headers})
foreach(header IN LISTS ZEL_INSTALLED_PLATFORM_HEADERS)
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${header})
        message(FATAL_ERROR "cmake/ZelInstalledHeaders.cmake names ${header}, which does not exist")
    endif()
    zel_module_of("${header}" module)
    if(module AND TARGET ${ZEL_MODULE_${module}_TARGET})
        list(APPEND zel_installed_headers ${header})
    endif()
endforeach()
foreach(header IN LISTS zel_installed_headers)
    string(REGEX REPLACE "^(platform/.*/)?include/" "" below "${header}")
    get_filename_component(folder "${below}" DIRECTORY)
    install(FILES ${PROJECT_SOURCE_DIR}/${header}
            DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${folder})
endforeach()

install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/ DESTINATION ${ZEL_INSTALL_RESOURCES_DIR})

set(zel_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/ZelPlayer)
install(EXPORT ZelPlayerTargets NAMESPACE ZelPlayer:: DESTINATION ${zel_cmake_dir})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/ZelPlayerConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/ZelPlayerConfig.cmake
                              INSTALL_DESTINATION ${zel_cmake_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/ZelPlayerConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/ZelPlayerConfig.cmake
              ${PROJECT_BINARY_DIR}/ZelPlayerConfigVersion.cmake
        DESTINATION ${zel_cmake_dir})

set(zel_pc_libs "")
foreach(name ${zel_installed_libraries})
    get_target_property(type ${name} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
        string(APPEND zel_pc_libs " -l${name}")
    endif()
endforeach()
set(zel_pc_requires "")
foreach(entry ${ZEL_PACKAGE_PKG_CONFIG})
    string(REGEX REPLACE "^[^:]*:" "" modules "${entry}")
    string(REPLACE "|" " " modules "${modules}")
    string(APPEND zel_pc_requires " ${modules}")
endforeach()
string(STRIP "${zel_pc_requires}" zel_pc_requires)
# Relocatable: the prefix is found from where the file lies.
file(RELATIVE_PATH zel_pc_prefix_from_pcfiledir "${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig"
     "${CMAKE_INSTALL_PREFIX}")
string(REGEX REPLACE "/$" "" zel_pc_prefix_from_pcfiledir "${zel_pc_prefix_from_pcfiledir}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/zelplayer.pc.in ${PROJECT_BINARY_DIR}/zelplayer.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/zelplayer.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
