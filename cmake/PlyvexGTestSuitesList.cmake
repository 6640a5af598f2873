# Read by CTest when it starts (see PlyvexGTestSuites.cmake): lists the suites
# of one GoogleTest binary and writes the file that registers one test per
# suite, or one failing test when the binary cannot be listed.

# A test that fails showing <text>: CTest reports it like any other failure.
function(_plyvex_gtest_failing_test out name text)
    cmake_parse_arguments(ARG "" "TARGET;SUITES_FILE;CMAKE_COMMAND" "" ${ARGN})
    set(message_file ${ARG_SUITES_FILE}.error.txt)
    file(WRITE ${message_file} "${name}: ${text}\n")
    set(register ${ARG_SUITES_FILE}.error.cmake)
    file(WRITE ${register} "add_test([==[${name}]==] [==[${ARG_CMAKE_COMMAND}]==] -E cat [==[${message_file}]==])
set_tests_properties([==[${name}]==] PROPERTIES FAIL_REGULAR_EXPRESSION [==[^${name}: ]==]
                     LABELS [==[${ARG_TARGET}]==])
")
    message(WARNING "${name}: ${text}")
    set(${out} ${register} PARENT_SCOPE)
endfunction()

# Writes SUITES_FILE from `BINARY --gtest_list_tests`; sets
# plyvex_gtest_suites_file to the file that registers the tests.
function(plyvex_gtest_list_suites)
    cmake_parse_arguments(ARG "" "TARGET;BINARY;SUITES_FILE;WORKING_DIRECTORY;CMAKE_COMMAND;TIMEOUT"
                          "ENVIRONMENT;COSTS" ${ARGN})
    set(common TARGET ${ARG_TARGET} SUITES_FILE ${ARG_SUITES_FILE} CMAKE_COMMAND ${ARG_CMAKE_COMMAND})
    if(NOT EXISTS "${ARG_BINARY}")
        _plyvex_gtest_failing_test(register ${ARG_TARGET}_NOT_BUILT
                                   "${ARG_BINARY} has not been built" ${common})
        set(plyvex_gtest_suites_file ${register} PARENT_SCOPE)
        return()
    endif()
    # Listed again once the binary, this script or the registration (the
    # calling file) changed; IS_NEWER_THAN is also true for equal time stamps.
    if(EXISTS ${ARG_SUITES_FILE}
       AND NOT "${ARG_BINARY}" IS_NEWER_THAN ${ARG_SUITES_FILE}
       AND NOT ${CMAKE_CURRENT_FUNCTION_LIST_FILE} IS_NEWER_THAN ${ARG_SUITES_FILE}
       AND NOT ${CMAKE_CURRENT_LIST_FILE} IS_NEWER_THAN ${ARG_SUITES_FILE})
        set(plyvex_gtest_suites_file ${ARG_SUITES_FILE} PARENT_SCOPE)
        return()
    endif()
    file(REMOVE ${ARG_SUITES_FILE})

    execute_process(
        COMMAND ${ARG_CMAKE_COMMAND} -E env ${ARG_ENVIRONMENT} ${ARG_BINARY} --gtest_list_tests
        WORKING_DIRECTORY ${ARG_WORKING_DIRECTORY}
        TIMEOUT ${ARG_TIMEOUT}
        RESULT_VARIABLE result
        OUTPUT_VARIABLE output
        ERROR_VARIABLE output)
    # A suite line is the suite's name and a dot at the start of a line (a
    # typed suite adds "  # TypeParam = ..."); its cases follow indented.
    # Anything else at the start of a line (a banner of the main) is not a suite.
    string(REGEX MATCHALL "\n[A-Za-z_][A-Za-z0-9_/]*\\.[ \n]" lines "\n${output}\n")
    set(suites)
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^\n(.*)\\.[ \n]$" "\\1" suite "${line}")
        list(APPEND suites ${suite})
    endforeach()
    if(NOT result EQUAL 0 OR NOT suites)
        if(result EQUAL 0)
            set(result "no tests")
        endif()
        _plyvex_gtest_failing_test(register ${ARG_TARGET}_LISTING_FAILED
            "${ARG_BINARY} --gtest_list_tests failed (${result}):\n${output}" ${common})
        set(plyvex_gtest_suites_file ${register} PARENT_SCOPE)
        return()
    endif()

    # A suite reports skipped when its output ends with GoogleTest's summary
    # of a run in which every case skipped; cases that failed, or a sanitizer
    # report after the summary, keep the regular expression from matching.
    set(line "[^\n]*\n")
    set(skipped "\\[  PASSED  \\] 0 tests\\.\n\\[  SKIPPED \\] [0-9]+ tests?, listed below:\n")
    string(APPEND skipped "(\\[  SKIPPED \\] ${line})*(\n  YOU HAVE ${line}\n)?$")
    set(content "# Written by CTest from ${ARG_BINARY} --gtest_list_tests
plyvex_gtest_claim_suites([==[${ARG_TARGET}]==] [==[${ARG_SUITES_FILE}]==] [==[${ARG_CMAKE_COMMAND}]==]
                          [==[${suites}]==])
")
    foreach(suite IN LISTS suites)
        string(APPEND content "add_test([==[${suite}]==] [==[${ARG_BINARY}]==] [==[--gtest_filter=${suite}.*]==])
set_tests_properties([==[${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${ARG_WORKING_DIRECTORY}]==]
                     ENVIRONMENT [==[${ARG_ENVIRONMENT}]==] LABELS [==[${ARG_TARGET}]==]
                     SKIP_REGULAR_EXPRESSION [==[${skipped}]==])
")
        if(suite MATCHES "^DISABLED_")
            string(APPEND content "set_tests_properties([==[${suite}]==] PROPERTIES DISABLED TRUE)\n")
        endif()
        # A known long suite (<suite>=<seconds>) starts first.
        set(cost ${ARG_COSTS})
        list(FILTER cost INCLUDE REGEX "^${suite}=")
        if(cost)
            string(REGEX REPLACE "^[^=]*=" "" cost "${cost}")
            string(APPEND content "set_tests_properties([==[${suite}]==] PROPERTIES COST ${cost})\n")
        endif()
    endforeach()
    file(WRITE ${ARG_SUITES_FILE} "${content}")
    set(plyvex_gtest_suites_file ${ARG_SUITES_FILE} PARENT_SCOPE)
endfunction()

# Tests are named by their suite alone, so a suite name may be used by one
# binary only; a clash shows up as a failing test.
function(plyvex_gtest_claim_suites target suites_file cmake_command suites)
    set(clashes)
    foreach(suite IN LISTS suites)
        get_property(owner GLOBAL PROPERTY PLYVEX_GTEST_SUITE_${suite})
        if(owner AND NOT owner STREQUAL target)
            list(APPEND clashes "${suite} (also in ${owner})")
        endif()
        set_property(GLOBAL PROPERTY PLYVEX_GTEST_SUITE_${suite} ${target})
    endforeach()
    if(clashes)
        list(JOIN clashes ", " clashes)
        _plyvex_gtest_failing_test(register ${target}_DUPLICATE_SUITES "suite names used twice: ${clashes}"
                                   TARGET ${target} SUITES_FILE ${suites_file} CMAKE_COMMAND ${cmake_command})
        include(${register})
    endif()
endfunction()
