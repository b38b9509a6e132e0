# Writes (or checks) the header of settings item ids from the item table, so
# that code names an item by the table's own name instead of retyping its id.
# An item is named by its field name (dmPaperSize, kdmTray1Paper,
# wdmCustomMedia1Quot); an item without one by its symbol name without "KPD_"
# (kdmRidIzedir for items 704 to 722, SameSizeTray1 for the computed items);
# items with neither have no name.
# Run as: cmake -DTABLE=<item_table_data.cpp> -DNAMES=<name_table_data.cpp>
#               -DHEADER=<item_ids.h> [-DCHECK=ON] -P item_ids.cmake
# With CHECK the header is compared with what the table gives, and the script
# fails naming the first line that differs.
cmake_minimum_required(VERSION 3.25)
foreach(var TABLE NAMES HEADER)
  if(NOT ${var})
    message(FATAL_ERROR "item_ids.cmake: ${var} not given")
  endif()
endforeach()

# Symbol names of items, by item id: rows {item, number, 0, "KPD_..."}.
file(STRINGS "${NAMES}" symbol_rows REGEX "^    \\{[1-9][0-9]*, [0-9]+, 0, \"KPD_[A-Za-z0-9_]+\"\\},$")
foreach(row IN LISTS symbol_rows)
  string(REGEX MATCH "^    \\{([0-9]+), [0-9]+, 0, \"KPD_([A-Za-z0-9_]+)\"" _ "${row}")
  set(symbol_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
endforeach()

# Item rows: {id, symbol, type, ..., u"fieldName"} or {..., nullptr}.
file(STRINGS "${TABLE}" item_rows REGEX "^    \\{[0-9]+, [0-9]+, 0x[0-9A-F]+u, .*(u\"[A-Za-z0-9_]+\"|nullptr)\\},$")
set(body "")
set(count 0)
foreach(row IN LISTS item_rows)
  string(REGEX MATCH "^    \\{([0-9]+), " _ "${row}")
  set(id "${CMAKE_MATCH_1}")
  set(name "")
  if(row MATCHES "u\"([A-Za-z0-9_]+)\"\\},$")
    set(name "${CMAKE_MATCH_1}")
  elseif(DEFINED symbol_${id})
    set(name "${symbol_${id}}")
  endif()
  if(name STREQUAL "")
    continue()
  endif()
  if(DEFINED named_${name})
    message(FATAL_ERROR "item_ids.cmake: items ${named_${name}} and ${id} are both named ${name}")
  endif()
  set(named_${name} ${id})
  string(APPEND body "inline constexpr std::uint16_t ${name} = ${id};\n")
  math(EXPR count "${count} + 1")
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "item_ids.cmake: no item rows in ${TABLE}")
endif()

set(text "// Settings item ids by the item table's names (${count} items), generated from
// context/item_table_data.cpp and the item symbols of context/name_table_data.cpp
// by cmake/item_ids.cmake; do not edit by hand. An item is named by its field
// name, or where it has none by its symbol name without \"KPD_\"; items with
// neither have no name here. The check item_ids_current fails when this file
// and the table differ: regenerate it with
//   cmake -DTABLE=src/code64/settings/context/item_table_data.cpp
//         -DNAMES=src/code64/settings/context/name_table_data.cpp
//         -DHEADER=src/code64/settings/context/item_ids.h -P cmake/item_ids.cmake
#pragma once
#include <cstdint>

namespace item {
${body}}  // namespace item
")

if(CHECK)
  if(NOT EXISTS "${HEADER}")
    message(FATAL_ERROR "${HEADER} does not exist")
  endif()
  file(READ "${HEADER}" current)
  if(NOT current STREQUAL text)
    string(REPLACE "\n" ";" want_lines "${text}")
    string(REPLACE "\n" ";" have_lines "${current}")
    list(LENGTH want_lines n)
    math(EXPR last "${n} - 1")
    foreach(i RANGE ${last})
      list(GET want_lines ${i} want)
      set(have "(end of file)")
      list(LENGTH have_lines have_n)
      if(i LESS have_n)
        list(GET have_lines ${i} have)
      endif()
      if(NOT want STREQUAL have)
        math(EXPR line "${i} + 1")
        message(FATAL_ERROR "${HEADER}:${line}: is '${have}', the item table gives '${want}'; regenerate it (see its first lines)")
      endif()
    endforeach()
    message(FATAL_ERROR "${HEADER}: has lines after what the item table gives; regenerate it")
  endif()
else()
  file(WRITE "${HEADER}" "${text}")
endif()
