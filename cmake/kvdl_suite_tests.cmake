# Included by CTest (a directory's TEST_INCLUDE_FILES) when a test program is
# registered by suite: lists the program's tests and adds CTest tests that
# each run a batch of consecutive suites in one process. Set by the caller:
# KVDL_SUITE_PROGRAM (the program), KVDL_SUITE_PREFIX (the tests' name
# prefix), KVDL_SUITE_DIR (working directory), KVDL_SUITE_ENV (environment),
# KVDL_SUITE_TENTHS_PER_TEST (a test's average time in a batch, in tenths of
# a second; 0 for the default below), KVDL_SUITE_LISTING (where the build
# wrote the program's list of tests; empty: the program lists them now),
# KVDL_SUITE_EACH (each test of a batch in a process of its own, forked by
# the batch's: the default preset's batches).
# A sanitized test program spends 0.2-0.4 s of CPU starting and exiting
# (relocations, shadow memory, the leak check at exit) whatever it runs, and
# most suites take less than that: one process per suite spent about 150 s of
# CPU on 532 starts. Suites therefore share a process up to about 30 s of
# estimated work (kBatchTenths; a suite longer than that runs alone). A
# batch's COST is its estimate, so the long batches start first and short
# ones fill the cores at the end.
# A program that does not list its tests gets one failing test that says so,
# rather than silently registering nothing.
if(NOT EXISTS "${KVDL_SUITE_PROGRAM}")
  add_test("${KVDL_SUITE_PREFIX}:NOT_BUILT" "${KVDL_SUITE_PROGRAM}")
  return()
endif()
# The listing the build wrote after the program's last link
# (KVDL_SUITE_LISTING, kvdl_list_tests.cmake) when it is newer than the
# program; otherwise the program lists its tests now.
if(KVDL_SUITE_LISTING AND EXISTS "${KVDL_SUITE_LISTING}" AND
   NOT "${KVDL_SUITE_PROGRAM}" IS_NEWER_THAN "${KVDL_SUITE_LISTING}")
  file(READ "${KVDL_SUITE_LISTING}" listing)
else()
  execute_process(COMMAND "${KVDL_SUITE_PROGRAM}" --gtest_list_tests
                  WORKING_DIRECTORY "${KVDL_SUITE_DIR}"
                  OUTPUT_VARIABLE listing RESULT_VARIABLE rc ERROR_VARIABLE err
                  TIMEOUT 120)
  if(NOT rc EQUAL 0)
    add_test("${KVDL_SUITE_PREFIX}:LIST_FAILED" "${KVDL_SUITE_PROGRAM}" --gtest_list_tests)
    return()
  endif()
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
# Estimates in tenths of a second (math() counts in whole numbers): a test
# of a quick program takes about 0.3 s in the sanitizer build (0.02-0.32 by
# program, start included, in a measured run).
set(kBatchTenths 300)
set(tenthsPerTest 3)
if(KVDL_SUITE_TENTHS_PER_TEST GREATER 0)
  set(tenthsPerTest "${KVDL_SUITE_TENTHS_PER_TEST}")
endif()
# add_batch(): registers the suites gathered in batch (one CTest test).
macro(add_batch)
  list(LENGTH batch n)
  if(n GREATER 0)
    list(GET batch 0 first)
    set(test "${KVDL_SUITE_PREFIX}:${first}")
    if(n GREATER 1)
      list(GET batch -1 last)
      set(test "${test}..${last}")
    endif()
    list(TRANSFORM batch APPEND ".*" OUTPUT_VARIABLE patterns)
    string(JOIN ":" filter ${patterns})
    if(KVDL_SUITE_EACH)
      add_test("${test}" "${KVDL_SUITE_PROGRAM}" "--gtest_filter=${filter}" --each-in-own-process)
    else()
      add_test("${test}" "${KVDL_SUITE_PROGRAM}" "--gtest_filter=${filter}")
    endif()
    # A whole number of seconds is plenty to order by.
    math(EXPR cost "${batchTenths} / 10")
    set_tests_properties("${test}" PROPERTIES
      WORKING_DIRECTORY "${KVDL_SUITE_DIR}"
      ENVIRONMENT "${KVDL_SUITE_ENV}"
      COST "${cost}")
  endif()
  set(batch "")
  set(batchTenths 0)
endmacro()
set(batch "")
set(batchTenths 0)
foreach(suite IN LISTS suites)
  math(EXPR tenths "${count_${suite}} * ${tenthsPerTest}")
  math(EXPR after "${batchTenths} + ${tenths}")
  if(after GREATER kBatchTenths)
    add_batch()
  endif()
  list(APPEND batch "${suite}")
  math(EXPR batchTenths "${batchTenths} + ${tenths}")
endforeach()
add_batch()
