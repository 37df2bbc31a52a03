# Numerics: the signal path is evaluated exactly as written, so never let the
# compiler contract a*b+c into an FMA or reorder floating-point maths.
add_compile_options(-ffp-contract=off -fno-fast-math)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64|amd64")
    add_compile_options(-msse2 -mfpmath=sse)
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
