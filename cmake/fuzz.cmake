# Fuzz build (clang, -DPITWRIGHT_FUZZ=ON): one libFuzzer target per reader of outside input in the
# portable core, under AddressSanitizer and UBSan. scripts/fuzz.sh configures and runs it.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "The fuzz build needs clang (CMAKE_CXX_COMPILER=clang++-14).")
endif()

set(sanitizers -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
# The core is instrumented for coverage; only the targets link libFuzzer's main.
target_compile_options(pitwright_core PRIVATE ${sanitizers} -fsanitize=fuzzer-no-link)

set(fuzz_targets
    car_preset_fuzzer
    rim_preset_fuzzer
    hex_address_fuzzer
    value_text_fuzzer
    car_code_fuzzer
    address_finder_fuzzer
    known_values_fuzzer
    patched_build_fuzzer)
foreach(target IN LISTS fuzz_targets)
    add_executable(${target} fuzz/${target}.cpp)
    target_compile_options(${target} PRIVATE ${sanitizers} -fsanitize=fuzzer)
    target_link_options(${target} PRIVATE ${sanitizers} -fsanitize=fuzzer)
    target_link_libraries(${target} PRIVATE pitwright_core pitwright_warnings)
endforeach()
# The model of a build and a patch that the core test draws from seeds.
target_sources(patched_build_fuzzer PRIVATE tests/core/patched_build.cpp)
