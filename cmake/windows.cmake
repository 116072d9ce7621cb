# Windows build (mingw-w64): the programs, and their tests run under Wine by CTest.
set(bin_dir ${CMAKE_BINARY_DIR}/bin)

# -O2 in place of CMake's -O3 for Release: at -O3 pitwright.exe outgrew 1 MB, and the benchmark
# tells no speed apart between the two (the README's benchmark section).
string(REPLACE "-O3" "-O2" CMAKE_CXX_FLAGS_RELEASE "${CMAKE_CXX_FLAGS_RELEASE}")

# Every product and test program links the C++ runtime statically: only system DLLs are imported.
add_link_options(-static $<$<CONFIG:Release>:-s>)

set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# The Windows edge and the windows: everything of pitwright.exe but its entry point.
add_library(pitwright_win STATIC
    platform/system_reason.cpp
    platform/text.cpp
    settings/settings_file.cpp
    game_link/game_memory.cpp
    game_link/written_games.cpp
    game_link/game_platform.cpp
    ui/controls.cpp
    ui/tips.cpp
    ui/panel.cpp
    ui/locale.cpp
    ui/window.cpp
    ui/modal_dialog.cpp
    ui/message_box.cpp
    ui/file_dialog.cpp
    ui/dropped_file.cpp
    files/file_access.cpp
    files/folder_lock.cpp
    car_editor/car_preset_file.cpp
    rim_editor/rim_preset_file.cpp
    car_editor/main_window.cpp
    car_editor/main_window_values.cpp
    car_editor/car_preset_commands.cpp
    car_editor/known_values_recorder.cpp
    car_editor/stock_values.cpp
    car_editor/main_window_stock.cpp
    rim_editor/rim_editor_window.cpp
    rim_editor/rim_stock.cpp
    address_finder/game_image.cpp
    address_finder/finder.cpp
    address_finder/settings_save.cpp
    address_finder/known_values_file.cpp
    address_finder/finder_window.cpp)
target_link_libraries(pitwright_win PUBLIC pitwright_core comctl32 PRIVATE pitwright_warnings)
target_compile_definitions(pitwright_win PUBLIC WIN32_LEAN_AND_MEAN NOMINMAX)
# windows.h, which nearly every one of its files includes, is compiled once.
target_precompile_headers(pitwright_win PRIVATE <windows.h>)

add_executable(pitwright WIN32 app/main.cpp app/finder_command.cpp app/pitwright.rc)
target_link_libraries(pitwright PRIVATE pitwright_win pitwright_warnings)
# The version resource reads the project's version from a generated header; the manifest names
# the version and the processor the program is built for, as Windows requires it to match.
configure_file(app/version.h.in ${CMAKE_BINARY_DIR}/generated/version.h @ONLY)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(PITWRIGHT_ARCHITECTURE x86)
else()
    set(PITWRIGHT_ARCHITECTURE amd64)
endif()
configure_file(app/pitwright.manifest.in ${CMAKE_BINARY_DIR}/generated/pitwright.manifest @ONLY)
target_include_directories(pitwright PRIVATE ${CMAKE_BINARY_DIR}/generated)
set_target_properties(pitwright PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${bin_dir})
# CMake does not see what the resource script pulls in.
set_source_files_properties(app/pitwright.rc PROPERTIES OBJECT_DEPENDS
    "${CMAKE_SOURCE_DIR}/app/artwork/pitwright.ico;${CMAKE_SOURCE_DIR}/app/artwork/warning.bmp;${CMAKE_BINARY_DIR}/generated/pitwright.manifest")

# Finding another process's windows: for the test drivers and the benchmark, compiled once.
add_library(window_search STATIC remote_windows/window_search.cpp)
target_link_libraries(window_search PUBLIC pitwright_win PRIVATE pitwright_warnings)

include(cmake/stand_in.cmake)
include(cmake/bench.cmake)

# The tests' own code is compiled for a quick build, not for speed: they wait on windows and
# processes, never on their own code, and what they test (the libraries above, pitwright.exe,
# the stand-in) stays built as it ships. -Og keeps the warnings that need optimization.
set(test_code_options -Og)
foreach(target gtest gtest_main)
    target_compile_options(${target} PRIVATE ${test_code_options})
endforeach()

# One folder per Windows test program: each writes the Settings.ini next to itself. Each runs in a
# Wine prefix and on a display of its own (scripts/wine-run), so that under ctest -j a test, or
# the pitwright.exe it drives, finds only its own game stand-in (GAME_WINDOW): FindWindowA looks
# through every window of a prefix's wineserver.
function(pitwright_win_test name)
    cmake_parse_arguments(PARSE_ARGV 1 test "GAME_WINDOW" "" "")
    add_executable(${name} ${test_UNPARSED_ARGUMENTS})
    target_compile_options(${name} PRIVATE ${test_code_options})
    target_link_libraries(${name} PRIVATE pitwright_win pitwright_warnings gtest gtest_main)
    target_precompile_headers(${name} REUSE_FROM end_to_end)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/${name})
    add_test(NAME ${name} COMMAND ${name})
    if(test_GAME_WINDOW)
        add_dependencies(${name} stand_in)
    endif()
endfunction()

add_executable(core_tests_win ${core_test_sources})
target_compile_options(core_tests_win PRIVATE ${test_code_options})
target_link_libraries(core_tests_win PRIVATE pitwright_core pitwright_warnings gtest gtest_main)
target_precompile_headers(core_tests_win PRIVATE <gtest/gtest.h>)
add_test(NAME core_tests_win COMMAND core_tests_win)

# What many test programs share is compiled once, in a library of its own, and linked into each.
# The windows over a fake game that the process seam serves: no window of a game is made.
add_library(fake_game STATIC tests/win/fake_game.cpp tests/win/window_driver.cpp)
# The preset commands and drops of both editors, over a description of each.
add_library(preset_editors STATIC tests/win/preset_editors.cpp)
# The game stand-in as a process of its own, and pitwright.exe driven from outside.
add_library(end_to_end STATIC
    tests/win/file_dialog_driver.cpp
    tests/win/pitwright_process.cpp
    tests/win/stand_in_process.cpp
    tests/win/stand_in_memory.cpp)
foreach(library fake_game preset_editors end_to_end)
    target_compile_options(${library} PRIVATE ${test_code_options})
endforeach()
# windows.h and GoogleTest are about a third of the compile of a test's file. They are compiled
# once, with the end-to-end drivers, and every test program and test library built with the same
# options reuses that.
target_precompile_headers(end_to_end PRIVATE <windows.h> <gtest/gtest.h>)
foreach(library fake_game preset_editors)
    target_precompile_headers(${library} REUSE_FROM end_to_end)
endforeach()
target_link_libraries(fake_game PUBLIC pitwright_win gtest PRIVATE pitwright_warnings)
target_link_libraries(preset_editors PUBLIC fake_game PRIVATE pitwright_warnings)
target_link_libraries(end_to_end PUBLIC window_search pitwright_win gtest PRIVATE pitwright_warnings)

pitwright_win_test(settings_file_test tests/win/settings_file_test.cpp)
pitwright_win_test(file_access_test tests/win/file_access_test.cpp)
# A failed handler ends its windows for the rest of the program: failing_handler_test is a program
# of its own.
foreach(name main_window_test rim_window_test no_choice_test no_game_test known_values_test
        failing_handler_test)
    pitwright_win_test(${name} tests/win/${name}.cpp)
    target_link_libraries(${name} PRIVATE fake_game)
endforeach()
foreach(name preset_window_test drop_window_test)
    pitwright_win_test(${name} tests/win/${name}.cpp)
    target_link_libraries(${name} PRIVATE preset_editors)
endforeach()

pitwright_win_test(game_memory_test GAME_WINDOW tests/win/game_memory_test.cpp)
target_link_libraries(game_memory_test PRIVATE end_to_end)
foreach(name end_to_end_test preset_end_to_end_test drop_end_to_end_test dying_game_test
        two_games_test frozen_windows_test moved_build_test finder_window_test
        finder_command_test)
    pitwright_win_test(${name} GAME_WINDOW tests/win/${name}.cpp)
    target_link_libraries(${name} PRIVATE end_to_end)
    add_dependencies(${name} pitwright)
endforeach()
# It also runs the command in its own process, over the process seam.
target_sources(finder_command_test PRIVATE app/finder_command.cpp)
# Both searches, by the window and by the command line, are held to one promise.
target_sources(finder_window_test PRIVATE tests/win/finder_promise.cpp)
target_sources(finder_command_test PRIVATE tests/win/finder_promise.cpp)
# Under ctest -j the longest tests start first, so that none is left to run alone at the end.
set_tests_properties(dying_game_test moved_build_test preset_end_to_end_test finder_command_test
    preset_window_test PROPERTIES COST 100)

# tests/launcher/launcher_test.sh runs it in the game's prefix to see the Pitwright that
# pitwright.sh started there.
add_executable(settings_caption_check tests/launcher/settings_caption_check.cpp)
target_link_libraries(settings_caption_check PRIVATE pitwright_warnings)
set_target_properties(settings_caption_check PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/launcher)

# The release archive (scripts/package.sh) holds at its top level the shipped 32-bit programs, the
# default Settings.ini, the players' guide with Windows line ends, and pitwright.sh for Linux
# players, with its Unix line ends as kept and its run bit set.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    configure_file(docs/players-guide.txt ${CMAKE_BINARY_DIR}/README.txt @ONLY NEWLINE_STYLE CRLF)
    install(TARGETS pitwright stand_in RUNTIME DESTINATION .)
    install(FILES Settings.ini ${CMAKE_BINARY_DIR}/README.txt DESTINATION .)
    install(PROGRAMS app/pitwright.sh DESTINATION .)
    # Packing needs the two programs only, not the tests.
    set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_FILE_NAME pitwright-${PROJECT_VERSION}-windows-x86)
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
    include(CPack)
endif()
