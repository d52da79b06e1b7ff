# The Windows build of the program and of its tests, made by the test build
# with mingw-w64 (cmake/mingw-w64-x86_64.cmake) in windows/ of this build
# directory, and run under wine in a wine prefix of this build directory.
include(ExternalProject)
find_program(TNV_MINGW_CXX x86_64-w64-mingw32-g++-posix REQUIRED)
set(TNV_WINDOWS_BUILD ${CMAKE_BINARY_DIR}/windows)
set(TNV_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
cmake_host_system_information(RESULT TNV_CORES QUERY NUMBER_OF_LOGICAL_CORES)
set(TNV_WINDOWS_JOBS ${TNV_CORES} CACHE STRING "Parallel jobs of the Windows build")
ExternalProject_Add(tnvedit_windows
  SOURCE_DIR ${CMAKE_SOURCE_DIR}
  BINARY_DIR ${TNV_WINDOWS_BUILD}
  CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake
             -DCMAKE_BUILD_TYPE=Release -DTNV_TESTS=ON
  BUILD_COMMAND ${TNV_OWN_MAKE} ${CMAKE_COMMAND} --build ${TNV_WINDOWS_BUILD} -j ${TNV_WINDOWS_JOBS}
                --target tnvedit tnvedit_tests
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  USES_TERMINAL_BUILD ON)
add_dependencies(tnvedit_tests tnvedit_windows)

set(TNV_WINE_RUN ${CMAKE_SOURCE_DIR}/tools/wine-run ${TNV_WINE_PREFIX})
# The first start of wine in the prefix: slow, so a test of its own that the
# others wait for.
add_test(NAME windows.wine_prefix COMMAND ${TNV_WINE_RUN} --boot)
set_tests_properties(windows.wine_prefix PROPERTIES FIXTURES_SETUP wine TIMEOUT 300)
add_test(NAME windows.unit_tests
         COMMAND ${TNV_WINE_RUN} ${TNV_WINDOWS_BUILD}/tests/tnvedit_tests.exe --gtest_brief=1)
set_tests_properties(windows.unit_tests PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 600)

# tnvedit.exe under wine in the pseudo-terminal harness of the POSIX
# end-to-end tests, beside the POSIX build.
add_executable(tnvedit_wine_e2e windows/wine_e2e.cpp e2e/e2e_fixture.cpp)
target_link_libraries(tnvedit_wine_e2e PRIVATE tnv_platform tnvpty GTest::gtest GTest::gtest_main)
target_include_directories(tnvedit_wine_e2e PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(tnvedit_wine_e2e PRIVATE
  TNVEDIT_BINARY="$<TARGET_FILE:tnvedit>"
  TNVEDIT_EXE="${TNV_WINDOWS_BUILD}/tnvedit.exe"
  TNV_WINE_RUN="${CMAKE_SOURCE_DIR}/tools/wine-run"
  TNV_WINE_PREFIX="${TNV_WINE_PREFIX}")
add_dependencies(tnvedit_wine_e2e tnvedit tnvedit_windows)
add_dependencies(tnvedit_tests tnvedit_wine_e2e)
gtest_discover_tests(tnvedit_wine_e2e TEST_PREFIX windows.
                     PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 300)
