# Third-party packages, all from Debian (see tools/ensure-deps).
find_package(Threads REQUIRED)
if(KLB_TESTS)
  find_package(GTest REQUIRED)
endif()
if(KLB_BENCH)
  find_package(benchmark REQUIRED)
endif()
# Screens and bank sheets are written as PNG; the bank generator renders the
# bitmap fonts with FreeType.
find_package(PNG REQUIRED)
find_package(Freetype REQUIRED)
find_package(PkgConfig REQUIRED)
# zlib writes the formats and is the reference in tests; libdeflate inflates.
find_package(ZLIB REQUIRED)
pkg_check_modules(LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate)
pkg_check_modules(TINYXML REQUIRED IMPORTED_TARGET tinyxml)
if(KLB_BENCH)
  # Peers the benchmarks measure against; none of them is linked into the system.
  pkg_check_modules(LIBCDB REQUIRED IMPORTED_TARGET libcdb)
  find_package(mimalloc CONFIG REQUIRED)
endif()
# The device screen in a window; without SDL2 only the headless display is built.
find_package(SDL2 QUIET)
# Pelquin's forms on a display: FLTK 1.3 over X11. Found directly, because
# the packaged CMake files ask for fluid, which the build does not need.
find_path(FLTK_INCLUDE_DIR FL/Fl.H)
find_library(FLTK_LIBRARY fltk)
find_package(X11 QUIET)
if(FLTK_INCLUDE_DIR AND FLTK_LIBRARY AND X11_FOUND)
  set(KLB_FLTK_FOUND ON)
  add_library(klb_fltk INTERFACE)
  target_include_directories(klb_fltk INTERFACE ${FLTK_INCLUDE_DIR})
  target_link_libraries(klb_fltk INTERFACE ${FLTK_LIBRARY} ${X11_X11_LIB})
endif()
