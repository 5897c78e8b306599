# Libraries from Debian's packages (scripts/setup installs them).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(Freetype REQUIRED)
find_package(OpenGL REQUIRED)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
pkg_check_modules(LIBARCHIVE REQUIRED IMPORTED_TARGET libarchive)
pkg_check_modules(LIBMD REQUIRED IMPORTED_TARGET libmd)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
# The crash log's function names and source lines.
pkg_check_modules(LIBDW REQUIRED IMPORTED_TARGET libdw)
find_library(SQUISH_LIBRARY NAMES squish REQUIRED)
find_package(X11 REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)

add_library(vol_deps INTERFACE)
target_include_directories(vol_deps INTERFACE ${CMAKE_SOURCE_DIR})
target_link_libraries(vol_deps INTERFACE
  PkgConfig::MINIZIP PkgConfig::LIBARCHIVE PkgConfig::LIBMD PkgConfig::SDL2 PkgConfig::LIBDW
  PNG::PNG Freetype::Freetype ZLIB::ZLIB OpenGL::GL ${SQUISH_LIBRARY}
  Threads::Threads X11::X11 ${CMAKE_DL_LIBS})
