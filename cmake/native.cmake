# Native build: the portable core's tests, under AddressSanitizer and UBSan.
find_package(GTest REQUIRED)

set(sanitizers -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
target_compile_options(pitwright_core PRIVATE ${sanitizers})

add_executable(core_tests ${core_test_sources})
target_compile_options(core_tests PRIVATE ${sanitizers})
target_link_options(core_tests PRIVATE ${sanitizers})
target_link_libraries(core_tests PRIVATE pitwright_core pitwright_warnings GTest::gtest_main)
# GoogleTest's header is a good part of each test file's compile: compiled once.
target_precompile_headers(core_tests PRIVATE <gtest/gtest.h>)
add_test(NAME core_tests COMMAND core_tests)
