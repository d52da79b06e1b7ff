# The tests of the browser build (emscripten; included by tests/CMakeLists.txt
# when the build is for the browser): GoogleTest from Debian's sources, and
# the unit tests that need no POSIX, as WebAssembly run by node with the
# machine's files (NODERAWFS). The fakes end a test's run by throwing, so
# this build catches exceptions (the page's build does not need to).
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)

include(${CMAKE_CURRENT_LIST_DIR}/../portable_tests.cmake)
add_executable(tnvedit_wasm_tests ${TNV_PORTABLE_TEST_SOURCES}
               ${CMAKE_SOURCE_DIR}/platform/windows/console_keys.cpp)
target_link_libraries(tnvedit_wasm_tests PRIVATE tnv_entry gtest gtest_main)
target_link_options(tnvedit_wasm_tests PRIVATE -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1
                    -sENVIRONMENT=node -sTOTAL_STACK=1048576
                    -sSINGLE_FILE=1)
