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

# kvdl_dll(NAME EXPORTS_FILE SOURCES...): a driver DLL as an ELF shared object
# named NAME.dll. Everything is hidden except the names listed one per line in
# EXPORTS_FILE (blank lines and lines starting with # are skipped).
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
    if(line STREQUAL "" OR line MATCHES "^#")
      continue()
    endif()
    string(APPEND globals "    ${line};\n")
  endforeach()
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${name}.map")
  file(WRITE "${script}" "{\n  global:\n${globals}  local: *;\n};\n")
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS "${exports_file}")
  target_link_options(${name} PRIVATE "-Wl,--version-script=${script}")
  # Catch unresolved names at link time; sanitizer runtimes come from the
  # program, so sanitizer builds leave them open.
  if(NOT KVDL_SANITIZE)
    target_link_options(${name} PRIVATE "-Wl,--no-undefined")
  endif()
endfunction()

# kvdl_gtest(NAME SOURCES... [LIBS libs...]): one GoogleTest binary, registered with CTest.
function(kvdl_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES ENVIRONMENT "KVDL_BIN_DIR=${KVDL_BIN_DIR}")
endfunction()
