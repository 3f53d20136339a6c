# `cmake --install`: the libraries, the public headers, the CMake package (Vellica::vellica and
# vellica_add_assets) and a pkg-config file. A program then needs nothing of this source tree.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The public header and every header it reaches, in their folders under include/vellica. They
# include each other by relative paths, so the installed tree needs no other include directory.
set(VELLICA_PUBLIC_HEADERS
    canvas/canvas.h canvas/fill.h
    host/config.h host/program.h host/stopwatch.h host/timers.h
    input/input.h input/key_codes.h
    platform/failure.h platform/memory.h platform/random.h platform/resources.h
    raster/blend.h raster/disc.h raster/target.h
    sprites/font.h sprites/object_pool.h sprites/sprite.h sprites/transform.h)
install(FILES include/vellica/vellica.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vellica)
foreach(header IN LISTS VELLICA_PUBLIC_HEADERS)
    get_filename_component(folder "${header}" DIRECTORY)
    install(FILES ${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vellica/${folder})
endforeach()

set(VELLICA_INSTALLED_TARGETS vellica vellica_main)
set(VELLICA_HAS_X11 OFF)
if(TARGET vellica_x11)
    list(APPEND VELLICA_INSTALLED_TARGETS vellica_x11)
    set_target_properties(vellica_x11 PROPERTIES EXPORT_NAME x11)
    set(VELLICA_HAS_X11 ON)
endif()
install(TARGETS ${VELLICA_INSTALLED_TARGETS} EXPORT VellicaTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Vellica)
install(EXPORT VellicaTargets NAMESPACE Vellica:: DESTINATION ${package_dir})
configure_package_config_file(cmake/VellicaConfig.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/VellicaConfig.cmake INSTALL_DESTINATION ${package_dir}
    PATH_VARS CMAKE_INSTALL_DATADIR)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/VellicaConfigVersion.cmake
    COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/VellicaConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/VellicaConfigVersion.cmake
              cmake/VellicaAssets.cmake
        DESTINATION ${package_dir})
if(WIN32)
    # The manifest every program carries (the package's Vellica::vellica compiles it in).
    install(FILES platform/win32/manifest.rc platform/win32/program.manifest
            DESTINATION ${CMAKE_INSTALL_DATADIR}/vellica)
    # The cross toolchain the package was built with: programs are configured with the same one.
    if(CMAKE_TOOLCHAIN_FILE)
        install(FILES ${CMAKE_TOOLCHAIN_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/vellica
                RENAME toolchain.cmake)
    endif()
endif()
# The framework's bitmap font, for programs that want text without drawing a font of their own.
install(FILES assets/FONT_EN.gif DESTINATION ${CMAKE_INSTALL_DATADIR}/vellica)

if(NOT WIN32)
    # pkg-config: static libraries only, so their dependencies are in Libs and Requires. The
    # prefix is found from the file's own place, so the installed tree may move.
    set(VELLICA_PC_REQUIRES "libpng libjpeg pixman-1")
    set(VELLICA_PC_LIBS "-lvellica_main -lvellica")
    if(VELLICA_HAS_X11)
        string(APPEND VELLICA_PC_REQUIRES " x11 xext xfixes")
        set(VELLICA_PC_LIBS "-lvellica_main -lvellica_x11 -lvellica")
    endif()
    configure_file(cmake/vellica.pc.in ${CMAKE_CURRENT_BINARY_DIR}/vellica.pc @ONLY)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/vellica.pc
            DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endif()
