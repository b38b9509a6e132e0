# Checks a DLL's export list against its sources: each name's comment names
# the file (relative to SOURCE_DIR, by default the list's folder) whose
# top-level definition of that name starts the export, so a reader follows
# an export from the list to its code. Which names the built DLL exports is
# checked against the same list by the DLL tests (exports_test.cpp).
# Run as: cmake -DEXPORTS=<list> [-DSOURCE_DIR=<dir>] -P check_exports.cmake
if(NOT SOURCE_DIR)
  get_filename_component(SOURCE_DIR "${EXPORTS}" DIRECTORY)
endif()
file(STRINGS "${EXPORTS}" lines)
set(problems "")
set(count 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^[ \t]*(#.*)?$")
    continue()
  endif()
  if(NOT line MATCHES "^[ \t]*([A-Za-z0-9_]+)[ \t]*#[ \t]*([^ \t]+)")
    string(APPEND problems "  ${line}: names no file\n")
    continue()
  endif()
  math(EXPR count "${count} + 1")
  set(name "${CMAKE_MATCH_1}")
  set(file "${CMAKE_MATCH_2}")
  set(source "${SOURCE_DIR}/${file}")
  if(NOT EXISTS "${source}")
    string(APPEND problems "  ${name}: ${file} does not exist\n")
    continue()
  endif()
  # A definition starts a top-level line (no indent, no comment) and does
  # not end as a declaration does.
  file(STRINGS "${source}" hits REGEX "^[A-Za-z].*[ *]${name}\\(")
  list(FILTER hits EXCLUDE REGEX "\\);[ \t]*$")
  if(NOT hits)
    string(APPEND problems "  ${name}: not defined in ${file}\n")
  endif()
endforeach()
if(count EQUAL 0)
  string(APPEND problems "  lists no export\n")
endif()
if(problems)
  message(FATAL_ERROR "${EXPORTS}:\n${problems}")
endif()
