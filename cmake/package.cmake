# The Debian packages, made by CPack from the install components of
# cmake/install.cmake (tools/package.sh runs it):
#   v3900                     the game (component game)
#   libpcscreen-runtime-dev   the runtime for program authors (component dev)
# Descriptions: the first line is the synopsis; CPack indents the rest and
# turns an empty line into a paragraph break.
# The game's dependencies come from dpkg-shlibdeps, so they name exactly the
# shared libraries it links; what it loads with dlopen is added by hand.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pcscreen-runtime)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The PC screen runtime developers")
set(CPACK_PACKAGE_CONTACT "The PC screen runtime developers <maintainers@pcscreen.org>")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${V3900_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL game dev)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_GAME_PACKAGE_NAME v3900)
set(CPACK_DEBIAN_GAME_PACKAGE_SECTION games)
set(CPACK_DEBIAN_GAME_PACKAGE_SHLIBDEPS ON)
# Loaded with dlopen: SDL by the dialog process (runtime/platform/dialogs.cpp),
# and the X server's core fonts that SDL's X11 message box draws with.
set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS "libsdl2-2.0-0")
set(CPACK_DEBIAN_GAME_PACKAGE_RECOMMENDS "xfonts-base")
set(CPACK_COMPONENT_GAME_DESCRIPTION
  "shooter on an emulated old PC graphics screen
Fly the V-3900 ship near the right edge of a 640 x 350, 16-colour screen,
shown in a window. A hostile ship at the left edge follows your height and
fires back, drifters cross the screen, and shooting a drifter may leave a
material drop that sets your ship's hull and the damage of its shots.

The keys are 8 and 2 to move, 4 to fire, Pause to hold the game and
Alt+Enter for full screen.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME ${RUNTIME_DEV_PACKAGE})
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_SHLIBDEPS OFF)
# The -dev packages of every library the imported target links, and SDL,
# which the dialogs of every program built on the runtime load.
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS
  "g++, pkg-config, freeglut3-dev, libglew-dev, libgl-dev, libglu1-mesa-dev, libx11-dev, libxi-dev, libxtst-dev, libxrandr-dev, libinih-dev, libpng-dev, libsdl2-2.0-0")
set(CPACK_DEBIAN_DEV_PACKAGE_SUGGESTS "cmake")
set(CPACK_COMPONENT_DEV_DESCRIPTION
  "runtime emulating an old PC's display and keyboard - development files
A C++ runtime that emulates an old PC's text and graphics screens and its
keyboard inside an OpenGL window on X11. Programs run statement by
statement on their own thread; errors they do not handle are shown in a
dialog that asks whether to go on.

This package holds the static library, its headers and the CMake package
PcScreenRuntime (find_package(PcScreenRuntime CONFIG), target
PcScreenRuntime::runtime), with a guide to writing programs and an example.")

include(CPack)
