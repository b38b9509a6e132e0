# Run by the build after each link of a test program registered in suite
# batches (KVDL_TEST_PER_SUITE, kvdl_gtest): writes the program's
# --gtest_list_tests output to OUTPUT, which kvdl_suite_tests.cmake reads
# when CTest starts instead of starting the program again. Set by the caller:
# PROGRAM, OUTPUT. A listing that fails leaves no file behind and never fails
# the build: CTest then lists the program itself, and registers the failure,
# as it does without this file.
file(REMOVE "${OUTPUT}")
execute_process(COMMAND "${PROGRAM}" --gtest_list_tests
                OUTPUT_VARIABLE listing RESULT_VARIABLE rc ERROR_QUIET
                TIMEOUT 120)
if(rc EQUAL 0)
  # Written whole, then renamed: a listing cut short by an interrupted build
  # is never read.
  file(WRITE "${OUTPUT}.part" "${listing}")
  file(RENAME "${OUTPUT}.part" "${OUTPUT}")
endif()
