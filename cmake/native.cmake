# Native build: the portable core's tests, under AddressSanitizer and UBSan.
find_package(GTest REQUIRED)

set(sanitizers -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
target_compile_options(pitwright_core PRIVATE ${sanitizers})

add_executable(core_tests
    tests/core/hex_address_test.cpp
    tests/core/game_monitor_test.cpp
    tests/core/value_text_test.cpp
    tests/core/byte_codes_test.cpp
    tests/core/rim_values_test.cpp
    tests/core/car_preset_test.cpp
    tests/core/rim_preset_test.cpp)
target_compile_options(core_tests PRIVATE ${sanitizers})
target_link_options(core_tests PRIVATE ${sanitizers})
target_link_libraries(core_tests PRIVATE pitwright_core pitwright_warnings GTest::gtest_main)
add_test(NAME core_tests COMMAND core_tests)
