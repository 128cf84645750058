# Installs the library as a CMake package (ZelPlayer::zelplayer) and a pkg-config module
# (zelplayer), with its public headers and the resources it finds beside itself at run time.
include(CMakePackageConfigHelpers)

# Link order: each library before the ones it uses.
set(zel_installed_libraries zelplayer)
foreach(name zel_platform_av_gst zel_platform_ads zel_platform_cast_sender zel_platform_cast zel_platform_ui zel_platform_av zel_platform_net
             zel_platform_foundation)
    if(TARGET ${name})
        list(APPEND zel_installed_libraries ${name})
    endif()
endforeach()

install(TARGETS ${zel_installed_libraries}
        EXPORT ZelPlayerTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

foreach(headers include platform/foundation/include platform/net/include platform/av/include
                platform/av/gst/include platform/ui/include platform/cast/include
                platform/cast/sender/include
                platform/ads/include)
    if(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${headers})
        install(DIRECTORY ${PROJECT_SOURCE_DIR}/${headers}/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
                FILES_MATCHING PATTERN "*.hpp")
    endif()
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
    string(APPEND zel_pc_libs " -l${name}")
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/cmake/zelplayer.pc.in ${PROJECT_BINARY_DIR}/zelplayer.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/zelplayer.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
