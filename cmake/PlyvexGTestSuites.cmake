# plyvex_gtest_suites(<target> [WORKING_DIRECTORY <dir>] [ENVIRONMENT <VAR=value> ...])
#     One CTest test per GoogleTest suite of the test binary <target>, named
#     after the suite and running `<binary> --gtest_filter=<suite>.*`. A start
#     of a sanitizer test binary costs about a second, more than most cases
#     take, so the cases of a suite share one process.
#
# The suites are read from `--gtest_list_tests` when CTest starts, not at build
# time, and read again only once the binary (or this registration) has changed.
# A binary that cannot list its suites shows up as a failing test
# <target>_LISTING_FAILED, so that it can never pass unnoticed.

set(PLYVEX_GTEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/PlyvexGTestSuitesList.cmake)

# The suites that take far longer than the rest in the sanitizer build, with
# their rough seconds: CTest starts them first while it has no timings of its
# own (a new build folder), so that a parallel run does not end on one of them
# running alone. Later runs order by the timings CTest records.
set(PLYVEX_GTEST_SUITE_COSTS SliceCliElephantSupport=500 BaselineElephant=400 SliceCliSupport=200
    ElephantTopContacts=150 ApiEndToEnd=140 ClipperDifferential=60 SliceCli=60 SliceCliCurvePatterns=60 SliceCliInfillPatterns=40 SliceFixture=40
    ApiEndToEndLightning=30
    ElephantSlicing=30 PaintedProjection=25 InfillPreparationPasses=20)
set(PLYVEX_GTEST_LIST_TIMEOUT 120
    CACHE STRING "Seconds a test binary may take to list its tests when CTest starts")

function(plyvex_gtest_suites target)
    cmake_parse_arguments(ARG "" "WORKING_DIRECTORY" "ENVIRONMENT" ${ARGN})
    if(NOT ARG_WORKING_DIRECTORY)
        set(ARG_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    endif()
    set(base ${CMAKE_CURRENT_BINARY_DIR}/${target})
    # Bracket arguments: paths and values may hold spaces, quotes or '$'.
    set(content "include([==[${PLYVEX_GTEST_SUITES_SCRIPT}]==])
plyvex_gtest_list_suites(
    TARGET [==[${target}]==]
    BINARY [==[$<TARGET_FILE:${target}>]==]
    SUITES_FILE [==[${base}_suites.cmake]==]
    WORKING_DIRECTORY [==[${ARG_WORKING_DIRECTORY}]==]
    ENVIRONMENT [==[${ARG_ENVIRONMENT}]==]
    COSTS [==[${PLYVEX_GTEST_SUITE_COSTS}]==]
    CMAKE_COMMAND [==[${CMAKE_COMMAND}]==]
    TIMEOUT ${PLYVEX_GTEST_LIST_TIMEOUT})
include(\"\${plyvex_gtest_suites_file}\")
")
    file(GENERATE OUTPUT ${base}_include.cmake CONTENT "${content}")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${base}_include.cmake)
endfunction()
