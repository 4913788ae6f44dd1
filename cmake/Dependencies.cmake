# Third-party packages, all from Debian (see tools/ensure-deps).
find_package(Threads REQUIRED)
if(KLB_TESTS)
  find_package(GTest REQUIRED)
endif()
if(KLB_BENCH)
  find_package(benchmark REQUIRED)
endif()
