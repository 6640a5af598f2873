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

#   plyvex_area(<deliverable> <name> [LIBS ...] [TEST_LIBS ...])
#       The usual area: every .cpp below the area's folder forms the component
#       plyvex_<name>, every .cpp below a tests/ folder of it forms the test
#       binary <name>_tests, linked against the deliverable. New files need no
#       CMake edit.
function(plyvex_area deliverable name)
    cmake_parse_arguments(ARG "" "" "LIBS;TEST_LIBS" ${ARGN})
    file(GLOB_RECURSE all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    set(sources ${all})
    set(tests ${all})
    list(FILTER sources EXCLUDE REGEX "/tests/")
    list(FILTER tests INCLUDE REGEX "/tests/")
    if(sources)
        plyvex_component(${deliverable} ${name} SOURCES ${sources} LIBS ${ARG_LIBS})
    endif()
    if(tests)
        # Deferred: the deliverable exists only once every area is known.
        set_property(GLOBAL APPEND PROPERTY PLYVEX_AREA_TESTS ${name})
        set_property(GLOBAL PROPERTY PLYVEX_AREA_TESTS_${name}
                     "${deliverable};${CMAKE_CURRENT_SOURCE_DIR};${tests}")
        set_property(GLOBAL PROPERTY PLYVEX_AREA_TEST_LIBS_${name} "${ARG_TEST_LIBS}")
    endif()
endfunction()

function(plyvex_area_tests)
    get_property(names GLOBAL PROPERTY PLYVEX_AREA_TESTS)
    foreach(name IN LISTS names)
        get_property(spec GLOBAL PROPERTY PLYVEX_AREA_TESTS_${name})
        get_property(libs GLOBAL PROPERTY PLYVEX_AREA_TEST_LIBS_${name})
        list(POP_FRONT spec deliverable dir)
        plyvex_add_gtest(${name}_tests SOURCES ${spec} LIBS ${deliverable} ${libs})
        if(TARGET ${name}_tests)
            # Tests find their fixture files relative to their own folder.
            target_compile_definitions(${name}_tests PRIVATE
                                       PLYVEX_TEST_SOURCE_DIR="${dir}/tests")
        endif()
    endforeach()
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
