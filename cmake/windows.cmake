# Windows build (mingw-w64): the programs, and their tests run under Wine by CTest.
set(bin_dir ${CMAKE_BINARY_DIR}/bin)

# Every product and test program links the C++ runtime statically: only system DLLs are imported.
add_link_options(-static $<$<CONFIG:Release>:-s>)

set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# The Windows edge and the windows: everything of pitwright.exe but its entry point.
add_library(pitwright_win STATIC
    settings/mod_INI.cpp
    game_link/mod_LFS.cpp
    game_link/game_platform.cpp
    ui/controls.cpp
    ui/window.cpp
    ui/message_box.cpp
    ui/file_dialog.cpp
    car_editor/preset_file.cpp
    rim_editor/rim_preset_file.cpp
    car_editor/frm_Main.cpp
    rim_editor/frm_Rim.cpp)
target_link_libraries(pitwright_win PUBLIC pitwright_core comctl32 PRIVATE pitwright_warnings)
target_compile_definitions(pitwright_win PUBLIC WIN32_LEAN_AND_MEAN NOMINMAX)

add_executable(pitwright WIN32 app/main.cpp app/pitwright.rc)
target_link_libraries(pitwright PRIVATE pitwright_win pitwright_warnings)
set_target_properties(pitwright PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${bin_dir})
# CMake does not see what the resource script pulls in.
set_source_files_properties(app/pitwright.rc PROPERTIES OBJECT_DEPENDS
    "${CMAKE_SOURCE_DIR}/app/artwork/pitwright.ico;${CMAKE_SOURCE_DIR}/app/artwork/warning.bmp;${CMAKE_SOURCE_DIR}/app/pitwright.manifest")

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

pitwright_win_test(mod_ini_test tests/win/mod_ini_test.cpp)
pitwright_win_test(mod_lfs_test tests/win/mod_lfs_test.cpp tests/win/stand_in_process.cpp)
add_dependencies(mod_lfs_test stand_in)
pitwright_win_test(end_to_end_test tests/win/end_to_end_test.cpp tests/win/pitwright_process.cpp tests/win/stand_in_process.cpp tests/win/stand_in_memory.cpp)
add_dependencies(end_to_end_test pitwright stand_in)
pitwright_win_test(main_window_test tests/win/main_window_test.cpp tests/win/fake_game.cpp tests/win/window_driver.cpp)
pitwright_win_test(rim_window_test tests/win/rim_window_test.cpp tests/win/fake_game.cpp tests/win/window_driver.cpp)
pitwright_win_test(preset_end_to_end_test tests/win/preset_end_to_end_test.cpp tests/win/file_dialog_driver.cpp tests/win/pitwright_process.cpp tests/win/stand_in_process.cpp tests/win/stand_in_memory.cpp)
add_dependencies(preset_end_to_end_test pitwright stand_in)
pitwright_win_test(preset_window_test tests/win/preset_window_test.cpp tests/win/fake_game.cpp tests/win/window_driver.cpp)
