# Included by CTest (a directory's TEST_INCLUDE_FILES) when a test program is
# registered one test per suite: lists the program's tests and adds one CTest
# test per suite that runs the whole suite in one process. Set by the caller:
# KVDL_SUITE_PROGRAM (the program), KVDL_SUITE_PREFIX (the tests' name
# prefix), KVDL_SUITE_DIR (working directory), KVDL_SUITE_ENV (environment),
# KVDL_SUITE_SECONDS_PER_TEST (a test's average time: a suite's COST is its
# number of tests times it, so the long suites start first).
# A program that does not list its tests gets one failing test that says so,
# rather than silently registering nothing.
if(NOT EXISTS "${KVDL_SUITE_PROGRAM}")
  add_test("${KVDL_SUITE_PREFIX}:NOT_BUILT" "${KVDL_SUITE_PROGRAM}")
  return()
endif()
execute_process(COMMAND "${KVDL_SUITE_PROGRAM}" --gtest_list_tests
                WORKING_DIRECTORY "${KVDL_SUITE_DIR}"
                OUTPUT_VARIABLE listing RESULT_VARIABLE rc ERROR_VARIABLE err
                TIMEOUT 120)
if(NOT rc EQUAL 0)
  add_test("${KVDL_SUITE_PREFIX}:LIST_FAILED" "${KVDL_SUITE_PROGRAM}" --gtest_list_tests)
  return()
endif()
# Suite lines start in column 0 and end with a dot, optionally followed by a
# "# TypeParam = ..." comment; test lines are indented.
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( +#.*)?$")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
    set(count_${suite} 0)
  elseif(line MATCHES "^  ")
    math(EXPR count_${suite} "${count_${suite}} + 1")
  endif()
endforeach()
foreach(suite IN LISTS suites)
  set(test "${KVDL_SUITE_PREFIX}:${suite}")
  add_test("${test}" "${KVDL_SUITE_PROGRAM}" "--gtest_filter=${suite}.*")
  # math() counts in whole numbers: whole seconds are plenty to order by.
  math(EXPR cost "${count_${suite}} * ${KVDL_SUITE_SECONDS_PER_TEST}")
  set_tests_properties("${test}" PROPERTIES
    WORKING_DIRECTORY "${KVDL_SUITE_DIR}"
    ENVIRONMENT "${KVDL_SUITE_ENV}"
    COST "${cost}")
endforeach()
