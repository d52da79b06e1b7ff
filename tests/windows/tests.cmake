# The tests of the Windows build (cross-compiled; included by
# tests/CMakeLists.txt when the build is for Windows): GoogleTest from
# Debian's sources, and the unit tests that need no POSIX
# (tests/portable_tests.cmake).
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)

include(${CMAKE_CURRENT_LIST_DIR}/../portable_tests.cmake)
# Every windows/*_test.cpp runs on Windows (wine_e2e.cpp runs wine from Linux).
file(GLOB TNV_WINDOWS_OWN_TESTS CONFIGURE_DEPENDS windows/*_test.cpp)
# The recovery copy's rules need the host's digest (bcrypt here), which the
# browser build has no way to compute at once.
add_executable(tnvedit_tests ${TNV_PORTABLE_TEST_SOURCES} ${TNV_WINDOWS_OWN_TESTS}
               recovery_copy_test.cpp)
target_link_libraries(tnvedit_tests PRIVATE tnv_entry gtest gtest_main)
target_compile_definitions(tnvedit_tests PRIVATE TNVEDIT_BINARY="$<TARGET_FILE:tnvedit>")
add_dependencies(tnvedit_tests tnvedit)
