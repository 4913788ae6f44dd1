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
