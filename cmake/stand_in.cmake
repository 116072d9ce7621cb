# The game stand-in. Linked at the game's image base without ASLR, so that its static memory
# covers the game's fixed addresses (the car code at 668D30 hex among them).
add_executable(stand_in WIN32
    stand_in/main.cpp
    stand_in/game_memory.cpp
    stand_in/game_setup.cpp
    stand_in/car_view.cpp
    stand_in/cars.cpp)
target_include_directories(stand_in PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(stand_in PRIVATE pitwright_warnings)
target_compile_definitions(stand_in PRIVATE WIN32_LEAN_AND_MEAN NOMINMAX)
target_link_options(stand_in PRIVATE -Wl,--image-base=0x400000,--disable-dynamicbase)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    target_link_options(stand_in PRIVATE -Wl,--disable-high-entropy-va)
endif()
set_target_properties(stand_in PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${bin_dir})

# The default Settings.ini describes the stand-in's build and ships next to the programs.
configure_file(${CMAKE_SOURCE_DIR}/Settings.ini ${bin_dir}/Settings.ini COPYONLY)
