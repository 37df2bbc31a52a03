# Numerics: the signal path is evaluated exactly as written, so never let the
# compiler contract a*b+c into an FMA or reorder floating-point maths.
add_compile_options(-ffp-contract=off -fno-fast-math)

# Release builds carry no build paths (reproducible packages from any
# folder, spaces and all: CMake quotes each option).
option(OSTREL_STRIP_BUILD_PATHS "Map the source and build folders out of the binaries" OFF)
if(OSTREL_STRIP_BUILD_PATHS)
    add_compile_options("-ffile-prefix-map=${PROJECT_SOURCE_DIR}=."
        "-ffile-prefix-map=${PROJECT_BINARY_DIR}=build")
endif()
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64|amd64")
    add_compile_options(-msse2 -mfpmath=sse)
endif()

# A Linux build for another processor, its tests run under qemu-user (the
# AArch64 build on x86-64): there is no screen and no host or validator of
# that processor, so only the tests that need neither are registered.
if(CMAKE_CROSSCOMPILING AND NOT WIN32)
    set(OSTREL_UNDER_EMULATION ON)
else()
    set(OSTREL_UNDER_EMULATION OFF)
endif()

# Strict warnings for the project's own targets (not for third-party sources).
function(ostrel_warnings target)
    target_compile_options(${target} PRIVATE
        -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wdouble-promotion
        -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual)
endfunction()

# Adds a GoogleTest executable and registers its cases with CTest. LABELS
# select them for the sanitizer runs: "threads" (ThreadSanitizer: the
# hand-offs between threads) and "realtime" (RealtimeSanitizer: the audio path).
function(ostrel_add_test name)
    if(NOT OSTREL_BUILD_TESTS)
        return()
    endif()
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
    ostrel_warnings(${name})
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${ARG_LABELS}")
endfunction()

# A plug-in binary (a MODULE library) as hosts load it: exports only what
# `exports_map` (Linux) or dllexport (Windows) says, carries its own C++
# runtime, resolves every symbol itself. Sanitizer builds keep the runtime
# shared (a private runtime's emergency pool would read as a leak once the
# host unloads the plug-in) and take the sanitizer's symbols from the host.
function(ostrel_plugin_module target exports_map)
    set_target_properties(${target} PROPERTIES
        PREFIX ""
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
    if(WIN32)
        target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++)
    else()
        target_link_options(${target} PRIVATE -Wl,--version-script=${exports_map})
        if(NOT CMAKE_CXX_FLAGS MATCHES "sanitize")
            # Unused sections of the static C++ runtime go: they would ask the
            # system for what no code of ours calls (std::random_device's
            # arc4random, GLIBC_2.36, shuts out glibc 2.35 systems).
            target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc
                -Wl,--no-undefined -Wl,--gc-sections)
        endif()
    endif()
    ostrel_warnings(${target})
endfunction()

# Checks that no static library a shipped plug-in is linked from calls the
# assertion handler (what users install is built with NDEBUG).
function(ostrel_check_no_assertions test_name)
    if(NOT OSTREL_BUILD_TESTS OR NOT CMAKE_CXX_FLAGS_RELWITHDEBINFO MATCHES "NDEBUG"
       OR NOT CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
        return()
    endif()
    set(library_files)
    foreach(library ${ARGN})
        list(APPEND library_files $<TARGET_FILE:${library}>)
    endforeach()
    add_test(NAME ${test_name}
        COMMAND ${PROJECT_SOURCE_DIR}/tools/compare/check_no_assertions.sh ${CMAKE_NM}
            ${library_files})
endfunction()

# Fails the configuration when a target links, directly or through others,
# any of the given libraries (the audio and parameter layers build without
# the UI). Call it once every target exists.
function(ostrel_forbid_links target)
    set(seen "")
    set(todo ${target})
    while(todo)
        list(POP_FRONT todo current)
        if(current IN_LIST seen)
            continue()
        endif()
        list(APPEND seen ${current})
        if(current IN_LIST ARGN)
            message(FATAL_ERROR "${target} links ${current}, which it must build without")
        endif()
        if(NOT TARGET ${current})
            continue()
        endif()
        get_target_property(direct ${current} LINK_LIBRARIES)
        get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
        foreach(library IN LISTS direct interface)
            string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" library "${library}")
            if(library AND NOT library MATCHES "NOTFOUND|^\\$<")
                list(APPEND todo ${library})
            endif()
        endforeach()
    endwhile()
endfunction()

# Every Windows executable of the build (the host tool, the tests, the tools)
# runs with UTF-8 as its code page, so that paths beyond ASCII reach files
# and libraries whole. (The plug-ins are libraries: they live in the host's
# code page and open no files.)
function(ostrel_windows_executables_use_utf8)
    if(NOT WIN32)
        return()
    endif()
    set(directories ${PROJECT_SOURCE_DIR})
    while(directories)
        list(POP_FRONT directories directory)
        get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target IN LISTS targets)
            get_target_property(type ${target} TYPE)
            if(type STREQUAL "EXECUTABLE")
                target_sources(${target} PRIVATE
                    ${PROJECT_SOURCE_DIR}/cmake/windows/utf8_code_page.rc)
            endif()
        endforeach()
        get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
        list(APPEND directories ${subdirectories})
    endwhile()
endfunction()
