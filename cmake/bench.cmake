# The benchmark (scripts/bench.sh runs it): bench.exe and the two least programs it holds
# pitwright.exe against, in a folder of their own with a copy of the default Settings.ini.
set(bench_dir ${CMAKE_BINARY_DIR}/bench)

# bench.exe makes Pitwright's main window in its own process: it carries pitwright.exe's
# resources, manifest included, so that the window is made of the same controls.
add_executable(bench
    bench/main.cpp
    bench/side_by_side.cpp
    bench/raw_calls.cpp
    bench/program.cpp
    bench/linux_processes.cpp
    app/pitwright.rc)
target_link_libraries(bench PRIVATE window_search pitwright_win pitwright_warnings psapi)
target_include_directories(bench PRIVATE ${CMAKE_BINARY_DIR}/generated)
add_dependencies(bench pitwright stand_in big_stand_in bare_window ticker)

add_executable(bare_window WIN32 bench/bare_window.cpp)
add_executable(ticker WIN32 bench/ticker.cpp)
foreach(target bench bare_window ticker)
    target_link_libraries(${target} PRIVATE pitwright_warnings)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${bench_dir})
endforeach()

configure_file(${CMAKE_SOURCE_DIR}/Settings.ini ${bench_dir}/Settings.ini COPYONLY)

# The stand-in with 60 MiB of noise more in its image (bench/noise.cpp): the game of the address
# search's row on a 64 MiB image. Built from the stand-in's own sources, options and libraries,
# the noise last so that the game memory keeps its place.
get_target_property(stand_in_sources stand_in SOURCES)
add_executable(big_stand_in WIN32 ${stand_in_sources} bench/noise.cpp)
foreach(property INCLUDE_DIRECTORIES COMPILE_DEFINITIONS LINK_OPTIONS LINK_LIBRARIES)
    get_target_property(value stand_in ${property})
    set_target_properties(big_stand_in PROPERTIES ${property} "${value}")
endforeach()
set_target_properties(big_stand_in PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${bench_dir})
