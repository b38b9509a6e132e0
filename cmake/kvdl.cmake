# Helpers shared by the build files.

# kvdl_sources(VAR DIR...): the .cpp and .c files under the given folders.
# New source files join their target without editing a build file.
function(kvdl_sources var)
  set(all)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.c")
    list(APPEND all ${found})
  endforeach()
  list(SORT all)
  set(${var} ${all} PARENT_SCOPE)
endfunction()

# kvdl_unity(TARGET GROUPS_FILE): compiles TARGET's sources in unity groups,
# each one translation unit that includes several sources, so the headers
# they share are parsed and instantiated once a group. File-local names
# (kItem... constants, State(), ...) clash when two sources that define the
# same one share a group, so the groups are explicit lists, each checked to
# compile, not batches cut by count that shift when a source is added. In
# GROUPS_FILE a line "group NAME" starts a group, the lines after it name its
# sources relative to the file's folder, and # starts a comment. A source in
# no group (a new one, say) compiles on its own; joining a group is one line.
function(kvdl_unity target file)
  if(NOT KVDL_UNITY)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${file}")
  get_filename_component(dir "${file}" DIRECTORY)
  file(STRINGS "${file}" lines)
  set(group "")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(line STREQUAL "" OR line MATCHES "^#")
      continue()
    elseif(line MATCHES "^group ([A-Za-z0-9_-]+)$")
      set(group "${target}_${CMAKE_MATCH_1}")
    elseif(group STREQUAL "")
      message(FATAL_ERROR "${file}: '${line}' comes before the first group line")
    else()
      set_property(SOURCE "${dir}/${line}" PROPERTY UNITY_GROUP "${group}")
    endif()
  endforeach()
endfunction()

# kvdl_pch(TARGET [HEADER...]): TARGET's C++ sources start from a precompiled
# platform/win32.h (and the given headers, e.g. <gtest/gtest.h>), which
# brings in most of the standard library; parsing it costs seconds a
# translation unit. Used for the targets with many translation units.
function(kvdl_pch target)
  if(KVDL_PCH)
    target_precompile_headers(${target} PRIVATE
      "$<$<COMPILE_LANGUAGE:CXX>:${PROJECT_SOURCE_DIR}/src/platform/win32.h>" ${ARGN})
  endif()
endfunction()

# kvdl_dll(NAME EXPORTS_FILE SOURCES...): a driver DLL as an ELF shared object
# named NAME.dll. Everything is hidden except the names listed one per line in
# EXPORTS_FILE (blank lines and lines starting with # are skipped; a # after
# the name starts a comment, which the driver DLLs' lists use to name the
# file each export starts in, see check_exports.cmake).
# The objects are also the OBJECT library NAME_obj, which tests link to reach
# the DLL's internal functions.
function(kvdl_dll name exports_file)
  add_library(${name}_obj OBJECT ${ARGN})
  set_target_properties(${name}_obj PROPERTIES
    CXX_VISIBILITY_PRESET hidden C_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(${name}_obj PUBLIC ${PROJECT_SOURCE_DIR}/src/code64 ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name}_obj PUBLIC kvdl_platform)
  add_library(${name} SHARED)
  target_link_libraries(${name} PRIVATE ${name}_obj)
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".dll")
  file(STRINGS "${exports_file}" lines)
  set(globals "")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    string(REGEX REPLACE "[ \t]*#.*$" "" line "${line}")
    if(line STREQUAL "")
      continue()
    endif()
    string(APPEND globals "    ${line};\n")
  endforeach()
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${name}.map")
  # The version script is written here, at configure time: a changed list
  # configures again, and the script, rewritten only when its text changes,
  # is what the DLL's link depends on.
  file(WRITE "${script}.in" "{\n  global:\n${globals}  local: *;\n};\n")
  configure_file("${script}.in" "${script}" COPYONLY)
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS "${script}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${exports_file}")
  target_link_options(${name} PRIVATE "-Wl,--version-script=${script}")
  # A DLL's calls to its own exports stay inside it: the platform library,
  # loaded first, exports some of the same names (the spooler's
  # PrinterProperties beside the printer interface DLL's).
  target_link_options(${name} PRIVATE "-Wl,-Bsymbolic-functions")
  # Catch unresolved names at link time; sanitizer runtimes come from the
  # program, so sanitizer builds leave them open.
  if(NOT KVDL_SANITIZE)
    target_link_options(${name} PRIVATE "-Wl,--no-undefined")
  endif()
endfunction()

# kvdl_test_optimize(TARGET): TARGET's own sources compile at
# KVDL_TEST_OPTIMIZE (CMakeLists.txt) when it is set. Objects linked in from
# other targets (a DLL's _obj library) keep their own flags.
function(kvdl_test_optimize target)
  if(KVDL_TEST_OPTIMIZE)
    target_compile_options(${target} PRIVATE ${KVDL_TEST_OPTIMIZE})
  endif()
endfunction()

# kvdl_populate_bss(TARGET): in the sanitizer build, the program maps its
# zero-initialised data at start in one call (populate_bss.c), which the
# leak checker reads whole at every exit. For the programs the tests start
# hundreds of times: the test programs, kvdlhost, kvdlapp, kvdldump.
function(kvdl_populate_bss target)
  if(KVDL_SANITIZE)
    target_sources(${target} PRIVATE "${KVDL_CMAKE_DIR}/populate_bss.c")
  endif()
endfunction()

# kvdl_gtest(NAME SOURCES... [LIBS libs...] [SECONDS_PER_TEST s]
#            [SANITIZED_SECONDS_PER_TEST s]): one GoogleTest binary,
# registered with CTest. SECONDS_PER_TEST, what one of its tests takes on
# average in a process of its own, becomes the tests' CTest COST, so that on
# a first run, without CTest's own cost data, the long tests start first
# instead of trailing at the end. SANITIZED_SECONDS_PER_TEST, what a test
# takes on average in the sanitizer build's batches, sizes and orders those
# batches (kvdl_suite_tests.cmake). Both in seconds with at most one
# decimal.
function(kvdl_gtest name)
  cmake_parse_arguments(T "" "SECONDS_PER_TEST;SANITIZED_SECONDS_PER_TEST" "SOURCES;LIBS" ${ARGN})
  if(NOT T_SECONDS_PER_TEST)
    set(T_SECONDS_PER_TEST 0)
  endif()
  # The batches' estimates count in tenths of a second (CMake's math() knows
  # only whole numbers); 0 leaves the batches' own default.
  set(sanitizedTenths 0)
  if(T_SANITIZED_SECONDS_PER_TEST)
    if(NOT T_SANITIZED_SECONDS_PER_TEST MATCHES "^([0-9]+)(\\.([0-9]))?$")
      message(FATAL_ERROR "${name}: SANITIZED_SECONDS_PER_TEST '${T_SANITIZED_SECONDS_PER_TEST}' is not seconds with at most one decimal")
    endif()
    set(tenth "${CMAKE_MATCH_3}")
    if(tenth STREQUAL "")
      set(tenth 0)
    endif()
    math(EXPR sanitizedTenths "${CMAKE_MATCH_1} * 10 + ${tenth}")
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest kvdl_testmain Threads::Threads)
  kvdl_populate_bss(${name})
  # The default preset starts a test program once per test (about 2,800
  # starts, most of that phase's CPU); linked without PIE, the loader
  # relocates nothing of the program's own at each start (ui_tests: about
  # 21,000 addresses, a hundred copied pages). The sanitizer build links
  # every program so (CMakeLists.txt).
  target_link_options(${name} PRIVATE -no-pie)
  kvdl_test_optimize(${name})
  list(LENGTH T_SOURCES count)
  if(count GREATER 4)
    kvdl_pch(${name} "$<$<COMPILE_LANGUAGE:CXX>:<gtest/gtest.h$<ANGLE-R>>")
  endif()
  # What kvdl_suite_tests.cmake needs to register the program's batches.
  set(include "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake")
  set(listing "${CMAKE_CURRENT_BINARY_DIR}/${name}_tests.txt")
  set(suiteVars
"set(KVDL_SUITE_PROGRAM \"$<TARGET_FILE:${name}>\")
set(KVDL_SUITE_PREFIX \"${name}\")
set(KVDL_SUITE_DIR \"${CMAKE_CURRENT_BINARY_DIR}\")
set(KVDL_SUITE_ENV \"KVDL_BIN_DIR=${KVDL_BIN_DIR}\")
set(KVDL_SUITE_TENTHS_PER_TEST \"${sanitizedTenths}\")
")
  if(KVDL_TEST_PER_SUITE)
    # CTest tests of whole suites, batches of consecutive suites in one
    # process (kvdl_suite_tests.cmake): a sanitized program spends a third of
    # a second starting (relocations, shadow memory, the leak check at exit),
    # which per test or per short suite would outweigh the tests themselves.
    # The program lists its tests right after each link, while the build
    # still has other steps to run beside it (kvdl_list_tests.cmake), not one
    # program after the other while CTest starts: 0.4-0.6 s of CPU a
    # sanitized program, paid again at every CTest run without it.
    add_custom_command(TARGET ${name} POST_BUILD
      COMMAND "${CMAKE_COMMAND}" "-DPROGRAM=$<TARGET_FILE:${name}>" "-DOUTPUT=${listing}"
              -P "${KVDL_CMAKE_DIR}/kvdl_list_tests.cmake"
      WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
      VERBATIM)
    file(GENERATE OUTPUT "${include}" CONTENT
"${suiteVars}set(KVDL_SUITE_LISTING \"${listing}\")
set(KVDL_SUITE_EACH OFF)
include(\"${KVDL_CMAKE_DIR}/kvdl_suite_tests.cmake\")
")
  else()
    # One CTest test per GoogleTest test (a test selected by name with
    # `ctest -R`), or, when KVDL_TEST_BATCHES is set in CTest's environment
    # (the test preset `batches`, which the test command and CI run), the
    # same batches as the sanitizer build, whose tests each run in a process
    # of their own forked from the batch's (--each-in-own-process,
    # tests/support/test_main.cpp): CTest then forks itself about a hundred
    # times instead of once per test (about 15 ms of its CPU each), and a
    # test pays a fork instead of the program's start. The discovery's own
    # include file is taken off the directory's list and included from ours.
    get_property(before DIRECTORY PROPERTY TEST_INCLUDE_FILES)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES ENVIRONMENT "KVDL_BIN_DIR=${KVDL_BIN_DIR}"
                         COST ${T_SECONDS_PER_TEST})
    get_property(after DIRECTORY PROPERTY TEST_INCLUDE_FILES)
    list(LENGTH before known)
    list(SUBLIST after ${known} -1 discovery)
    set_property(DIRECTORY PROPERTY TEST_INCLUDE_FILES ${before})
    file(GENERATE OUTPUT "${include}" CONTENT
"if(\"\$ENV{KVDL_TEST_BATCHES}\")
${suiteVars}set(KVDL_SUITE_LISTING \"\")
set(KVDL_SUITE_EACH ON)
include(\"${KVDL_CMAKE_DIR}/kvdl_suite_tests.cmake\")
else()
include(\"${discovery}\")
endif()
")
  endif()
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include}")
endfunction()

# kvdl_resource_blob(NAME OUT_VAR FILE.rct...): a build step (custom target
# NAME) that compiles the resource descriptions into one blob with kvdlrc;
# OUT_VAR receives the blob's path. kvdlrc's depfile lists the .rct files and
# every file they name, so a change to any of them recompiles the blob.
function(kvdl_resource_blob name out_var)
  set(rct)
  foreach(f IN LISTS ARGN)
    get_filename_component(abs "${f}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND rct "${abs}")
  endforeach()
  set(blob "${CMAKE_CURRENT_BINARY_DIR}/${name}.kvdlrsrc")
  add_custom_command(OUTPUT "${blob}"
    COMMAND kvdlrc -o "${blob}" --depfile "${blob}.d" ${rct}
    DEPENDS kvdlrc ${rct}
    DEPFILE "${blob}.d"
    COMMENT "Compiling resources ${name}"
    VERBATIM)
  add_custom_target(${name} DEPENDS "${blob}")
  set(${out_var} "${blob}" PARENT_SCOPE)
endfunction()

# kvdl_resources(TARGET FILE.rct...): compiles the resource descriptions and
# attaches the blob to the target's file as the section .kvdlrsrc after every
# link. The blob is a link dependency of the target, so a new blob relinks the
# target and attaches it again.
find_program(KVDL_OBJCOPY NAMES objcopy llvm-objcopy REQUIRED)
function(kvdl_resources target)
  if(NOT ARGN)
    return()
  endif()
  kvdl_resource_blob(${target}_resources blob ${ARGN})
  add_dependencies(${target} ${target}_resources)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${blob}")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND "${KVDL_OBJCOPY}" --add-section ".kvdlrsrc=${blob}"
            --set-section-flags ".kvdlrsrc=noload,readonly" "$<TARGET_FILE:${target}>"
    VERBATIM)
endfunction()
