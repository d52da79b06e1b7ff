# The unit tests that need no POSIX, which every build runs: the Windows
# build under wine, the browser build under node. Relative to tests/. Such a
# build has no GoogleTest of its own: it is built from Debian's sources.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(TNV_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources (Debian: googletest)")
add_subdirectory(${TNV_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

set(TNV_PORTABLE_TEST_SOURCES
  bounded_text_test.cpp color_editor_test.cpp command_line_test.cpp commands_test.cpp
  code_page_test.cpp console_test.cpp cp437_test.cpp delay_pages_test.cpp entry_editor_test.cpp
  fast_write_test.cpp main_menu_test.cpp menu_data_test.cpp number_test.cpp
  options_menu_test.cpp presenter_test.cpp random_session_test.cpp read_field_test.cpp
  utf8_test.cpp vga_test.cpp pc_keys_test.cpp dos_names_test.cpp termination_test.cpp
  start_undos_test.cpp dos_errors_test.cpp file_layer_test.cpp journal_test.cpp disk_image_test.cpp fat_volume_test.cpp browser_keys_test.cpp ${CMAKE_SOURCE_DIR}/platform/web/browser_keys.cpp
  fakes.cpp support/random_session.cpp support/data_files.cpp support/held_files_fake.cpp
  e2e/screens_and_files.cpp)
