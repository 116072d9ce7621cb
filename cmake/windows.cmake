# Windows build (mingw-w64): the programs, and their tests run under Wine by CTest.
set(bin_dir ${CMAKE_BINARY_DIR}/bin)

# Every product and test program links the C++ runtime statically: only system DLLs are imported.
add_link_options(-static $<$<CONFIG:Release>:-s>)

set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# The Windows edge and the windows: everything of pitwright.exe but its entry point.
add_library(pitwright_win STATIC
    platform/system_reason.cpp
    settings/settings_file.cpp
    game_link/game_memory.cpp
    game_link/game_platform.cpp
    ui/controls.cpp
    ui/panel.cpp
    ui/locale.cpp
    ui/window.cpp
    ui/modal_dialog.cpp
    ui/message_box.cpp
    ui/file_dialog.cpp
    ui/dropped_file.cpp
    preset_files/preset_file.cpp
    car_editor/car_preset_file.cpp
    rim_editor/rim_preset_file.cpp
    car_editor/main_window.cpp
    car_editor/car_values.cpp
    car_editor/car_preset_commands.cpp
    rim_editor/rim_editor_window.cpp)
target_link_libraries(pitwright_win PUBLIC pitwright_core comctl32 PRIVATE pitwright_warnings)
target_compile_definitions(pitwright_win PUBLIC WIN32_LEAN_AND_MEAN NOMINMAX)

add_executable(pitwright WIN32 app/main.cpp app/pitwright.rc)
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

include(cmake/stand_in.cmake)
include(cmake/bench.cmake)

# One folder per Windows test program: each writes the Settings.ini next to itself.
function(pitwright_win_test name)
    add_executable(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE pitwright_win pitwright_warnings gtest gtest_main)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/${name})
    add_test(NAME ${name} COMMAND ${name})
endfunction()

add_executable(core_tests_win ${core_test_sources})
target_link_libraries(core_tests_win PRIVATE pitwright_core pitwright_warnings gtest gtest_main)
add_test(NAME core_tests_win COMMAND core_tests_win)

pitwright_win_test(settings_file_test tests/win/settings_file_test.cpp)
pitwright_win_test(game_memory_test tests/win/game_memory_test.cpp tests/win/stand_in_process.cpp remote_windows/window_search.cpp)
add_dependencies(game_memory_test stand_in)
pitwright_win_test(end_to_end_test tests/win/end_to_end_test.cpp tests/win/file_dialog_driver.cpp tests/win/pitwright_process.cpp tests/win/stand_in_process.cpp remote_windows/window_search.cpp tests/win/stand_in_memory.cpp)
add_dependencies(end_to_end_test pitwright stand_in)
pitwright_win_test(main_window_test tests/win/main_window_test.cpp tests/win/fake_game.cpp tests/win/window_driver.cpp)
pitwright_win_test(rim_window_test tests/win/rim_window_test.cpp tests/win/fake_game.cpp tests/win/window_driver.cpp)
pitwright_win_test(preset_end_to_end_test tests/win/preset_end_to_end_test.cpp tests/win/file_dialog_driver.cpp tests/win/pitwright_process.cpp tests/win/stand_in_process.cpp remote_windows/window_search.cpp tests/win/stand_in_memory.cpp)
add_dependencies(preset_end_to_end_test pitwright stand_in)
pitwright_win_test(drop_end_to_end_test tests/win/drop_end_to_end_test.cpp tests/win/file_dialog_driver.cpp tests/win/pitwright_process.cpp tests/win/stand_in_process.cpp remote_windows/window_search.cpp tests/win/stand_in_memory.cpp)
add_dependencies(drop_end_to_end_test pitwright stand_in)
pitwright_win_test(drop_window_test tests/win/drop_window_test.cpp tests/win/fake_game.cpp tests/win/window_driver.cpp)
pitwright_win_test(preset_window_test tests/win/preset_window_test.cpp tests/win/fake_game.cpp tests/win/window_driver.cpp)
pitwright_win_test(preset_file_test tests/win/preset_file_test.cpp)
pitwright_win_test(dying_game_test tests/win/dying_game_test.cpp tests/win/file_dialog_driver.cpp tests/win/pitwright_process.cpp tests/win/stand_in_process.cpp remote_windows/window_search.cpp tests/win/stand_in_memory.cpp)
add_dependencies(dying_game_test pitwright stand_in)
pitwright_win_test(moved_build_test tests/win/moved_build_test.cpp tests/win/pitwright_process.cpp tests/win/stand_in_process.cpp remote_windows/window_search.cpp tests/win/stand_in_memory.cpp)
add_dependencies(moved_build_test pitwright stand_in)
# Each of these shows a window titled "Live for Speed", which every Pitwright on the display
# would take for its game: one at a time, also under ctest -j.
set_tests_properties(game_memory_test end_to_end_test preset_end_to_end_test drop_end_to_end_test
    dying_game_test moved_build_test PROPERTIES RESOURCE_LOCK game_window)

# The release archive (scripts/package.sh) holds the shipped 32-bit programs, the default
# Settings.ini and the players' guide with Windows line ends, at its top level.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    configure_file(docs/players-guide.txt ${CMAKE_BINARY_DIR}/README.txt @ONLY NEWLINE_STYLE CRLF)
    install(TARGETS pitwright stand_in RUNTIME DESTINATION .)
    install(FILES Settings.ini ${CMAKE_BINARY_DIR}/README.txt DESTINATION .)
    # Packing needs the two programs only, not the tests.
    set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_FILE_NAME pitwright-${PROJECT_VERSION}-windows-x86)
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
    include(CPack)
endif()
