# Helpers that keep each area's CMakeLists.txt to a few lines.
#
#   plyvex_component(<deliverable> <name> SOURCES ... [LIBS ...])
#       An object library plyvex_<name> whose objects end up in the shared
#       library <deliverable> (stratum or facetweave). LIBS are its public
#       link dependencies (other components or imported targets).
#   plyvex_add_gtest(<name> SOURCES ... [LIBS ...])
#       One GoogleTest binary, its tests discovered by CTest.
#   plyvex_add_benchmark(<name> SOURCES ... [LIBS ...])
#       One Google Benchmark binary (built, not run, by CI), sources under
#       bench/, declared by the area it measures; binaries land in <build>/bench.

function(plyvex_component deliverable name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_library(plyvex_${name} OBJECT ${ARG_SOURCES})
    target_include_directories(plyvex_${name} PUBLIC ${PROJECT_SOURCE_DIR})
    if(ARG_LIBS)
        target_link_libraries(plyvex_${name} PUBLIC ${ARG_LIBS})
    endif()
    set_property(GLOBAL APPEND PROPERTY PLYVEX_COMPONENTS_${deliverable} plyvex_${name})
endfunction()

function(plyvex_finish_deliverable deliverable)
    get_property(components GLOBAL PROPERTY PLYVEX_COMPONENTS_${deliverable})
    if(NOT components)
        return()
    endif()
    add_library(${deliverable} SHARED)
    target_link_libraries(${deliverable} PUBLIC ${components})
endfunction()

function(plyvex_add_gtest name)
    if(NOT PLYVEX_BUILD_TESTS)
        return()
    endif()
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                         WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()

function(plyvex_add_benchmark name)
    if(NOT PLYVEX_BUILD_BENCH)
        return()
    endif()
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark_main)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()
