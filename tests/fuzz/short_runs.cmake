# The fuzzers of make fuzz, built by the test build with clang (libFuzzer) in
# fuzz/ of this build directory, and each run for a few seconds as a test, so
# that what they take for a valid answer keeps up with the program.
include(ExternalProject)
find_program(TNV_CLANG_CXX clang++ REQUIRED)
set(TNV_FUZZ_BUILD ${CMAKE_BINARY_DIR}/fuzz)
set(TNV_FUZZ_TARGETS session data_file terminal_keys fat_image)
set(TNV_FUZZ_SECONDS 5 CACHE STRING "Seconds each fuzzer runs in the test suite")
cmake_host_system_information(RESULT TNV_CORES QUERY NUMBER_OF_LOGICAL_CORES)
ExternalProject_Add(tnvedit_fuzzers
  SOURCE_DIR ${CMAKE_SOURCE_DIR}
  BINARY_DIR ${TNV_FUZZ_BUILD}
  CMAKE_ARGS -DCMAKE_CXX_COMPILER=${TNV_CLANG_CXX} -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTNV_FUZZ=ON
  BUILD_COMMAND ${TNV_OWN_MAKE} ${CMAKE_COMMAND} --build ${TNV_FUZZ_BUILD} -j ${TNV_CORES}
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  USES_TERMINAL_BUILD ON)
add_dependencies(tnvedit_tests tnvedit_fuzzers)
foreach(name IN LISTS TNV_FUZZ_TARGETS)
  file(MAKE_DIRECTORY ${TNV_FUZZ_BUILD}/corpus/${name})
  add_test(NAME fuzz.${name}
           COMMAND ${TNV_FUZZ_BUILD}/tests/fuzz/${name}_fuzz -max_total_time=${TNV_FUZZ_SECONDS}
                   -max_len=4096 -artifact_prefix=${TNV_FUZZ_BUILD}/ ${TNV_FUZZ_BUILD}/corpus/${name})
  set_tests_properties(fuzz.${name} PROPERTIES TIMEOUT 120)
endforeach()
