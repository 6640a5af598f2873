# Helpers that keep each area's CMakeLists.txt to a few lines.
#
#   plyvex_component(<deliverable> <name> SOURCES ... [LIBS ...])
#       An object library plyvex_<name> whose objects end up in the shared
#       library <deliverable> (stratum or facetweave). LIBS are its public
#       link dependencies (other components or imported targets).
#   plyvex_add_gtest(<name> SOURCES ... [LIBS ...] [TEST_SOURCE_DIR <dir>]
#                    [ENVIRONMENT <VAR=value> ...])
#       One GoogleTest binary, one CTest test per suite of it (see
#       cmake/PlyvexGTestSuites.cmake); it may use the shared helpers of
#       testing/. CTest runs its tests with <dir> (the folder of their
#       fixtures) in PLYVEX_TEST_SOURCE_DIR: given at run time, not compiled
#       in, so that the compiler cache serves checkouts in any folder.
#   plyvex_add_benchmark(<name> SOURCES ... [LIBS ...])
#       One Google Benchmark binary (built, not run, by CI), sources under
#       bench/, declared by the area it measures; binaries land in <build>/bench.
#   plyvex_layer(<area> [DEPENDS <lower area> ...])
#       One row of the layer table (cmake/PlyvexLayers.cmake).
#   plyvex_area_archive(<name>)
#       A static archive of an area's objects, linked with the archives of the
#       areas below it, for links that want only part of a deliverable.
#   plyvex_link_deliverables(<target> <deliverable> ...)
#       Links the objects of the deliverables into the program <target> itself,
#       in place of their shared libraries, with the outside archives of
#       PLYVEX_STATIC_ARCHIVES in place of those libraries' shared ones.

function(plyvex_layer name)
    cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
    set_property(GLOBAL APPEND PROPERTY PLYVEX_LAYERS ${name})
    set_property(GLOBAL PROPERTY PLYVEX_LAYER_DEPENDS_${name} "${ARG_DEPENDS}")
endfunction()
include(${CMAKE_CURRENT_LIST_DIR}/PlyvexLayers.cmake)

# The components nearest below <name> in the layer table: a lower area without
# a component (no folder yet, a level inside an area, headers only) is looked
# through to the areas below it.
function(_plyvex_lower_components out name)
    get_property(deps GLOBAL PROPERTY PLYVEX_LAYER_DEPENDS_${name})
    string(REGEX REPLACE "/.*" "" own ${name})
    set(found)
    foreach(dep IN LISTS deps)
        string(REGEX REPLACE "/.*" "" base ${dep})
        if(NOT base STREQUAL own AND TARGET plyvex_${base})
            list(APPEND found plyvex_${base})
        else()
            _plyvex_lower_components(below ${dep})
            list(APPEND found ${below})
        endif()
    endforeach()
    list(REMOVE_DUPLICATES found)
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# Precompiled headers: the standard headers nearly every file uses, Eigen for
# stratum (its point, box and option headers hold Eigen types, so most of its
# files parse Eigen), GoogleTest for the area tests. Each target builds its
# own header with its own flags; building one costs about what it saves on
# nine files (sanitizer build), so smaller targets go without. ccache reuses
# them with the sloppiness set in scripts/env.sh; clang needs the header's
# time stamp left out for that.
option(PLYVEX_PCH "Build with precompiled headers" ON)
set(PLYVEX_PCH_MIN_SOURCES 10)
set(PLYVEX_PCH_COMMON <algorithm> <cmath> <cstdint> <functional> <limits> <map> <memory>
    <optional> <string> <utility> <vector>)

function(plyvex_precompile target deliverable)
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    list(LENGTH sources count)
    if(NOT PLYVEX_PCH OR count LESS PLYVEX_PCH_MIN_SOURCES)
        return()
    endif()
    set(headers ${PLYVEX_PCH_COMMON})
    if(deliverable STREQUAL "stratum")
        list(APPEND headers <Eigen/Core>)
    endif()
    list(APPEND headers ${ARGN})
    target_precompile_headers(${target} PRIVATE ${headers})
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        target_compile_options(${target} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
    endif()
endfunction()

# Unity builds: a sanitizer build spends most of a file's time parsing the
# headers it shares with its neighbours, so the files of an area (its library
# and its tests alike) compile in batches of PLYVEX_UNITY_BATCH, one compiler
# run each. The file-local names of an area (static and anonymous-namespace
# functions, types and constants) are therefore distinct across the area,
# whatever their parameters (an alias may repeat for the same type): shared
# helpers live in a header, the rest carry names of their own. A source file
# leaves no macro and no using-directive to the files after it.
option(PLYVEX_UNITY_LIBS "Compile the library sources of each area in batches" ON)
option(PLYVEX_UNITY_TESTS "Compile the tests of each area in batches" ON)
set(PLYVEX_UNITY_BATCH 8 CACHE STRING "Source files per unity batch")
# The fuzz targets link single objects of these areas' components (see
# fuzz/CMakeLists.txt); a batch would bring its neighbours along, and with them
# the areas above that they use, so the fuzz tree compiles them file by file.
set(PLYVEX_FUZZ_SINGLE_OBJECT_AREAS gcode engine_api)

# Sets <out> to the sources <target> compiles: batch files that include the
# given sources in path order (a stable composition keeps the compiler cache's
# keys stable), and the files with compile settings of their own or marked
# SKIP_UNITY_BUILD_INCLUSION. The batches
# name their files relative to the checkout (CMake's own unity files hold
# absolute paths), so that the compiler cache serves checkouts in any folder.
function(plyvex_unity_batches out target)
    set(sources ${ARGN})
    list(SORT sources)
    set(compiled)
    set(batch)
    set(count 0)
    set(index 0)
    foreach(source IN LISTS sources)
        set(own_settings FALSE)
        foreach(property COMPILE_OPTIONS COMPILE_DEFINITIONS COMPILE_FLAGS INCLUDE_DIRECTORIES
                         SKIP_UNITY_BUILD_INCLUSION)
            get_source_file_property(value ${source} ${property})
            if(value)
                set(own_settings TRUE)
            endif()
        endforeach()
        if(own_settings)
            list(APPEND compiled ${source})
            continue()
        endif()
        file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${source})
        string(APPEND batch "#include \"${relative}\"\n")
        math(EXPR count "${count} + 1")
        if(count EQUAL PLYVEX_UNITY_BATCH)
            set(file ${CMAKE_CURRENT_BINARY_DIR}/unity/${target}_${index}.cpp)
            file(CONFIGURE OUTPUT ${file} CONTENT "${batch}")
            list(APPEND compiled ${file})
            math(EXPR index "${index} + 1")
            set(batch)
            set(count 0)
        endif()
    endforeach()
    if(count GREATER 0)
        set(file ${CMAKE_CURRENT_BINARY_DIR}/unity/${target}_${index}.cpp)
        file(CONFIGURE OUTPUT ${file} CONTENT "${batch}")
        list(APPEND compiled ${file})
    endif()
    set(${out} ${compiled} PARENT_SCOPE)
endfunction()

# Areas whose code runs about once per slice (reading and checking the
# settings, the project files, the slice's set-up and report) are built for
# size in the Release tree: a slice runs a little of nearly every function of
# theirs, so all their code is mapped while it takes no measurable time. They
# come after the busy areas on the link line, so that a template both
# instantiate is taken from a busy area's faster copy (the linker keeps the
# first copy it meets).
set(PLYVEX_SIZE_OPTIMISED_AREAS config multimaterial macro format engine_api baseline)

# <out>: the components given, those of the size-optimised areas last.
function(_plyvex_busy_first out)
    set(busy)
    set(sized)
    foreach(component IN LISTS ARGN)
        string(REGEX REPLACE "^plyvex_" "" area "${component}")
        if(area IN_LIST PLYVEX_SIZE_OPTIMISED_AREAS)
            list(APPEND sized ${component})
        else()
            list(APPEND busy ${component})
        endif()
    endforeach()
    set(${out} ${busy} ${sized} PARENT_SCOPE)
endfunction()

function(plyvex_component deliverable name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    set(sources ${ARG_SOURCES})
    if(PLYVEX_UNITY_LIBS AND NOT (PLYVEX_FUZZ AND name IN_LIST PLYVEX_FUZZ_SINGLE_OBJECT_AREAS))
        plyvex_unity_batches(sources plyvex_${name} ${sources})
    endif()
    add_library(plyvex_${name} OBJECT ${sources})
    if(name IN_LIST PLYVEX_SIZE_OPTIMISED_AREAS)
        target_compile_options(plyvex_${name} PRIVATE $<$<CONFIG:Release>:-Os>)
    endif()
    plyvex_precompile(plyvex_${name} ${deliverable})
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
#       CMake edit. The component links the components of the areas below it
#       in the layer table (cmake/PlyvexLayers.cmake), which must have a row
#       for <name>; LIBS are its outside libraries.
function(plyvex_area deliverable name)
    cmake_parse_arguments(ARG "" "" "LIBS;TEST_LIBS" ${ARGN})
    get_property(layers GLOBAL PROPERTY PLYVEX_LAYERS)
    if(NOT name IN_LIST layers)
        message(FATAL_ERROR "area '${name}' has no row in cmake/PlyvexLayers.cmake")
    endif()
    # Matched on the path inside the area, so that a checkout below some folder
    # named tests still builds its libraries.
    file(GLOB_RECURSE all CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
         ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    set(sources ${all})
    set(tests ${all})
    list(FILTER sources EXCLUDE REGEX "(^|/)tests/")
    list(FILTER tests INCLUDE REGEX "(^|/)tests/")
    list(TRANSFORM sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    list(TRANSFORM tests PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    if(sources)
        plyvex_component(${deliverable} ${name} SOURCES ${sources} LIBS ${ARG_LIBS})
        set_property(GLOBAL APPEND PROPERTY PLYVEX_AREAS ${name})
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
        if(PLYVEX_UNITY_TESTS)
            plyvex_unity_batches(spec ${name}_tests ${spec})
        endif()
        plyvex_add_gtest(${name}_tests SOURCES ${spec} LIBS ${deliverable} ${libs}
                         TEST_SOURCE_DIR ${dir}/tests)
        if(TARGET ${name}_tests)
            plyvex_precompile(${name}_tests ${deliverable} <gtest/gtest.h>)
        endif()
    endforeach()
endfunction()

# Links each area's component to the components below it; run once every
# area is known.
function(plyvex_link_areas)
    get_property(areas GLOBAL PROPERTY PLYVEX_AREAS)
    foreach(name IN LISTS areas)
        _plyvex_lower_components(lower ${name})
        if(lower)
            target_link_libraries(plyvex_${name} PUBLIC ${lower})
        endif()
    endforeach()
endfunction()

function(plyvex_area_archive name)
    if(TARGET plyvex_${name}_archive)
        return()
    endif()
    add_library(plyvex_${name}_archive STATIC $<TARGET_OBJECTS:plyvex_${name}>)
    get_property(areas GLOBAL PROPERTY PLYVEX_AREAS)
    get_target_property(libs plyvex_${name} INTERFACE_LINK_LIBRARIES)
    foreach(lib IN LISTS libs)
        string(REGEX REPLACE "^plyvex_" "" area "${lib}")
        if(NOT area STREQUAL lib AND area IN_LIST areas)
            plyvex_area_archive(${area})
            target_link_libraries(plyvex_${name}_archive PUBLIC plyvex_${area}_archive)
        elseif(lib)
            target_link_libraries(plyvex_${name}_archive PUBLIC ${lib})
        endif()
    endforeach()
endfunction()

function(plyvex_finish_deliverable deliverable)
    get_property(components GLOBAL PROPERTY PLYVEX_COMPONENTS_${deliverable})
    if(NOT components)
        return()
    endif()
    add_library(${deliverable} SHARED)
    _plyvex_busy_first(components ${components})
    target_link_libraries(${deliverable} PUBLIC ${components})
    # The library's calls to its own functions are bound when it is linked:
    # no PLT hop on every such call and no symbol look-up for them at start-up
    # (a one-core slice of a small model ran 2-3 % faster). Nothing interposes
    # the engine's functions.
    target_link_options(${deliverable} PRIVATE LINKER:-Bsymbolic-functions)
    # What outside archives bring stays inside: a program that links an
    # archive itself gets its own copy, not the library's.
    target_link_options(${deliverable} PRIVATE LINKER:--exclude-libs,ALL)
endfunction()

# A program holding the engine's objects maps only the code it runs, with no
# symbol table of ten thousand exports to relocate, and the archives leave out
# what the engine does not call (ICU, which Boost.Regex's shared library loads):
# about 3.5 MB less resident memory for every slice. The archives come first
# on the link line so that they, not the shared copies that the components'
# link interfaces bring, define the symbols; --as-needed then drops those
# shared libraries, the deliverables' own among them. Packed relative
# relocations shrink the table of the objects' own addresses that start-up
# reads (another 0.3 MB).
function(plyvex_link_deliverables target)
    set(components)
    foreach(deliverable IN LISTS ARGN)
        get_property(own GLOBAL PROPERTY PLYVEX_COMPONENTS_${deliverable})
        list(APPEND components ${own})
    endforeach()
    _plyvex_busy_first(components ${components})
    target_link_libraries(${target} PRIVATE ${PLYVEX_STATIC_ARCHIVES} ${components})
    target_link_options(${target} PRIVATE LINKER:--as-needed LINKER:-z,pack-relative-relocs)
endfunction()

function(plyvex_add_gtest name)
    if(NOT PLYVEX_BUILD_TESTS)
        return()
    endif()
    cmake_parse_arguments(ARG "" "TEST_SOURCE_DIR" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} plyvex_testing GTest::gmock GTest::gtest_main)
    set(variables ${ARG_ENVIRONMENT})
    if(ARG_TEST_SOURCE_DIR)
        list(APPEND variables "PLYVEX_TEST_SOURCE_DIR=${ARG_TEST_SOURCE_DIR}")
    endif()
    set(environment)
    if(variables)
        set(environment ENVIRONMENT ${variables})
    endif()
    plyvex_gtest_suites(${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} ${environment})
endfunction()

# Test sources (relative to the calling folder) that run a peer's code (CGAL's
# slicer): built optimised and without sanitizers so they stay quick, while
# our code they call keeps them. Boost's graph code inside CGAL trips GCC's
# maybe-uninitialized analysis once inlined. Other flags than the test
# binary's precompiled header was built with: the files go without it (and
# the unity batches leave a file with options of its own out).
function(plyvex_peer_test_sources)
    set(options "-Wno-maybe-uninitialized")
    if(PLYVEX_SANITIZE)
        list(APPEND options "-O2" "-fno-sanitize=all")
    endif()
    set_source_files_properties(${ARGN} DIRECTORY ${PROJECT_SOURCE_DIR}
                                PROPERTIES COMPILE_OPTIONS "${options}"
                                           SKIP_PRECOMPILE_HEADERS ON)
endfunction()

function(plyvex_add_benchmark name)
    if(NOT PLYVEX_BUILD_BENCH)
        return()
    endif()
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} plyvex_testing benchmark::benchmark_main)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()
