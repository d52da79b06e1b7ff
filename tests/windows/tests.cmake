# The tests of the Windows build (cross-compiled; included by
# tests/CMakeLists.txt when the build is for Windows): GoogleTest from
# Debian's sources, and the unit tests that need no POSIX.
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(TNV_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources (Debian: googletest)")
add_subdirectory(${TNV_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

set(TNV_WINDOWS_TEST_SOURCES
  bounded_text_test.cpp colour_editor_test.cpp command_line_test.cpp commands_test.cpp
  console_test.cpp cp437_test.cpp delay_pages_test.cpp entry_editor_test.cpp
  fast_write_test.cpp main_menu_test.cpp menu_data_test.cpp number_test.cpp
  options_menu_test.cpp presenter_test.cpp random_session_test.cpp read_field_test.cpp
  utf8_test.cpp vga_test.cpp pc_keys_test.cpp dos_names_test.cpp termination_test.cpp
  start_undos_test.cpp recovery_copy_test.cpp
  fakes.cpp support/random_session.cpp support/data_files.cpp
  e2e/screens_and_files.cpp)
# Every windows/*_test.cpp runs on Windows (wine_e2e.cpp runs wine from Linux).
file(GLOB TNV_WINDOWS_OWN_TESTS CONFIGURE_DEPENDS windows/*_test.cpp)
add_executable(tnvedit_tests ${TNV_WINDOWS_TEST_SOURCES} ${TNV_WINDOWS_OWN_TESTS})
target_link_libraries(tnvedit_tests PRIVATE tnv_entry gtest gtest_main)
target_compile_definitions(tnvedit_tests PRIVATE TNVEDIT_BINARY="$<TARGET_FILE:tnvedit>")
add_dependencies(tnvedit_tests tnvedit)
