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
find_package(ZLIB REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(TINYXML REQUIRED IMPORTED_TARGET tinyxml)
if(KLB_BENCH)
  # Peers the benchmarks measure against; none of them is linked into the system.
  pkg_check_modules(LIBCDB REQUIRED IMPORTED_TARGET libcdb)
  find_package(mimalloc CONFIG REQUIRED)
endif()
# The device screen in a window; without SDL2 only the headless display is built.
find_package(SDL2 QUIET)
