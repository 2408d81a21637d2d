# What `cmake --install` puts where, in two components:
#   game  the game v3900 as a Debian game: executable in games/, desktop
#         entry, hicolor icons, AppStream metainfo, man page, docs
#   dev   the runtime for program authors: the static library, its public
#         headers, the entry object and the CMake package PcScreenRuntime
# Paths are GNUInstallDirs' relative ones, so that an install --prefix and
# CPack's /usr both hold.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The one identity the desktop entry, the icons and the metainfo share.
set(V3900_APP_ID org.pcscreen.v3900)
set(V3900_HOMEPAGE https://pcscreen.org/v3900)
set(RUNTIME_DEV_PACKAGE libpcscreen-runtime-dev)
# Debian keeps games apart from bin/.
set(CMAKE_INSTALL_GAMESDIR games CACHE PATH "Games (games)")
set(game_docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/v3900)
set(dev_docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/${RUNTIME_DEV_PACKAGE})
set(dev_libdir ${CMAKE_INSTALL_LIBDIR})
set(dev_includedir ${CMAKE_INSTALL_INCLUDEDIR}/pcscreen)
set(dev_cmakedir ${CMAKE_INSTALL_LIBDIR}/cmake/PcScreenRuntime)
set(packaging ${CMAKE_SOURCE_DIR}/packaging)
set(staged ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${staged})

# Debian's documents are compressed the way dh_compress does: gzip -9n, no
# name or time stamp inside, so the package is the same on every build.
function(gzip_file source output)
  add_custom_command(
    OUTPUT ${output}
    COMMAND gzip -9nc ${source} > ${output}
    DEPENDS ${source}
    VERBATIM)
endfunction()

# The Debian copyright file of both packages: the project's own, then the
# full text of the glyph tables' licence, taken from the copyright file of
# the fonts-pc package they are generated from.
set(fonts_pc_copyright /usr/share/doc/fonts-pc/copyright)
file(READ ${packaging}/copyright copyright_text)
file(READ ${fonts_pc_copyright} fonts_pc_text)
string(FIND "${fonts_pc_text}" "License: CC-BY-SA-4.0-Int\n" licence_start)
if(licence_start LESS 0)
  message(FATAL_ERROR "${fonts_pc_copyright} holds no CC-BY-SA-4.0 licence text")
endif()
string(SUBSTRING "${fonts_pc_text}" ${licence_start} -1 licence_text)
string(FIND "${licence_text}" "\n\n" licence_end)
string(SUBSTRING "${licence_text}" 0 ${licence_end} licence_text)
string(REPLACE "License: CC-BY-SA-4.0-Int\n" "" licence_text "${licence_text}")
file(CONFIGURE OUTPUT ${staged}/copyright CONTENT "${copyright_text}${licence_text}\n" @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${packaging}/copyright ${fonts_pc_copyright})

gzip_file(${packaging}/changelog ${staged}/changelog.gz)
add_custom_target(package_docs ALL DEPENDS ${staged}/changelog.gz)

# ---- game ----------------------------------------------------------------------
if(TARGET v3900)
  install(TARGETS v3900 RUNTIME DESTINATION ${CMAKE_INSTALL_GAMESDIR} COMPONENT game)

  # The icons: the game's own ship drawn by its own drawing code, scaled by
  # whole factors (tools/icongen).
  set(icon_sizes 16 32 48 64 128 256)
  add_executable(icongen ${CMAKE_SOURCE_DIR}/tools/icongen/icongen.cpp
                         ${CMAKE_SOURCE_DIR}/tests/support/no_program.cpp)
  find_package(PNG REQUIRED)
  target_link_libraries(icongen PRIVATE v3900_game PNG::PNG)
  set(icon_files)
  foreach(size ${icon_sizes})
    list(APPEND icon_files ${staged}/icons/${size}.png)
  endforeach()
  add_custom_command(
    OUTPUT ${icon_files}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${staged}/icons
    COMMAND icongen ${staged}/icons ${icon_sizes}
    DEPENDS icongen
    COMMENT "Drawing the game's icons from its ship"
    VERBATIM)

  gzip_file(${packaging}/v3900.6 ${staged}/v3900.6.gz)
  configure_file(${packaging}/v3900.metainfo.xml.in ${staged}/${V3900_APP_ID}.metainfo.xml @ONLY)
  add_custom_target(game_install_files ALL DEPENDS ${icon_files} ${staged}/v3900.6.gz)

  foreach(size ${icon_sizes})
    install(FILES ${staged}/icons/${size}.png
      DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${size}x${size}/apps
      RENAME ${V3900_APP_ID}.png COMPONENT game)
  endforeach()
  install(FILES ${staged}/${V3900_APP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo COMPONENT game)
  install(FILES ${staged}/v3900.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT game)
  install(FILES ${CMAKE_SOURCE_DIR}/README.md ${staged}/copyright ${staged}/changelog.gz
    DESTINATION ${game_docdir} COMPONENT game)

  # The desktop entry's Exec line names the installed executable by its full
  # path: the prefix is known only when installing (CPack's /usr, or an
  # install --prefix), so the entry is written then.
  install(CODE "
    set(V3900_EXEC \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_GAMESDIR}/v3900\")
    set(V3900_APP_ID ${V3900_APP_ID})
    configure_file(${packaging}/v3900.desktop.in ${staged}/${V3900_APP_ID}.desktop @ONLY)
    file(INSTALL ${staged}/${V3900_APP_ID}.desktop
      DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATAROOTDIR}/applications\")
  " COMPONENT game)
endif()

# ---- dev -----------------------------------------------------------------------
# The library under a name of its own: plain libruntime.a would be too
# general a name in a shared library folder.
install(FILES $<TARGET_FILE:runtime> DESTINATION ${dev_libdir} RENAME libpcscreen-runtime.a COMPONENT dev)
# The entry (main, which calls runtime_main) as an object that the imported
# target adds to each program's own objects: a main inside an archive would
# be picked only by chance of link order.
install(FILES $<TARGET_OBJECTS:runtime_entry> DESTINATION ${dev_libdir}/pcscreen-runtime
  RENAME main.o COMPONENT dev)
# Every header of the runtime's folders, whichever folders there are; a
# program includes them as "runtime/<folder>/<name>.h", as the game does.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/runtime DESTINATION ${dev_includedir} COMPONENT dev
  FILES_MATCHING PATTERN "*.h")

configure_package_config_file(${packaging}/PcScreenRuntimeConfig.cmake.in
  ${staged}/PcScreenRuntimeConfig.cmake
  INSTALL_DESTINATION ${dev_cmakedir}
  PATH_VARS dev_libdir dev_includedir)
write_basic_package_version_file(${staged}/PcScreenRuntimeConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${staged}/PcScreenRuntimeConfig.cmake ${staged}/PcScreenRuntimeConfigVersion.cmake
  DESTINATION ${dev_cmakedir} COMPONENT dev)

install(FILES ${staged}/copyright ${staged}/changelog.gz ${CMAKE_SOURCE_DIR}/docs/writing-programs.md
  DESTINATION ${dev_docdir} COMPONENT dev)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/hello DESTINATION ${dev_docdir}/examples COMPONENT dev)
