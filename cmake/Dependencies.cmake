# Third-party pieces. Linux uses Debian's packages; the Windows cross build
# compiles GoogleTest from Debian's source copy and reads the header-only JSON
# library from a private copy of its headers (the Linux include directory
# itself must not reach the cross compiler).

if(OSTREL_BUILD_TESTS)
    enable_testing()
    if(WIN32)
        set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
        add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
        # GoogleTest's own build already provides GTest::gtest and GTest::gtest_main.
    else()
        find_package(GTest REQUIRED)
    endif()
    include(GoogleTest)
endif()

if(WIN32)
    set(json_include ${CMAKE_BINARY_DIR}/deps/include)
    file(COPY /usr/include/nlohmann DESTINATION ${json_include})
    add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
    target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${json_include})
else()
    find_package(nlohmann_json REQUIRED)
endif()
