# Checks that the driver DLLs, the whole settings library, kvdlhost, the
# benchmarks and the tests name settings items by the generated item_ids.h
# instead of retyping ids: it fails on
# - a constant whose name holds "Item" defined as a number that is an item id
#   (kItemPaperSize = 8),
# - a constant defined as a number whose comment names that item
#   (kPaper = 8,  // dmPaperSize),
# - a call of the item functions, or of the settings API's re-apply and
#   status-read steps, with a number as the item id
#   (CtxSetItemValue(ctx, 10290, 0), Reapply(ctx, 119)),
# - a constant that only renames an item: its name ends with the item's
#   name less "dm", "kdm" or "wdm" (kItemFontTable = item::kdmFontTable);
#   code names the item itself. Constants of another meaning that start at
#   an item (kSlotPaper = item::kdmTray1Paper, kItemFontFirst) pass,
# - a number in an item column of the settings data tables, which mark
#   their item columns (// item ids: column 1).
# Items without a name in item_ids.h (no field and no symbol) may be written
# as numbers. A constant of another meaning whose name holds "Item" and whose
# value happens to be an item id is listed in kAllowed below.
# Run as: cmake -DSOURCE_DIR=<project> -P check_item_ids.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "check_item_ids.cmake: SOURCE_DIR not given")
endif()
set(kAllowed
  SyncItem           # a kind of stored place
  kJobItemTextBytes  # a buffer size
  kItemTextChars     # a buffer size
  kFreeSizeItemNameChars  # a buffer size
  kChapterStoredItems     # a count
  kFontListItems          # an allowed-value list
  kEventSaveItem          # an event code
  kEventLoadItem          # an event code
  kSlotToSourceItems      # a slot of the free-size lists
  kMaxItemChars      # a buffer size
  kFreeSizeSlotItems     # items per free-size slot
  kFreeSizeItemsPerSlot  # items per free-size slot
  kFirstHighItemId   # where the item table's high rows start
  kNodeItemId        # an offset in a model image's item node
  AppendItemText     # a kind of resource-string decoration
  UcfEvSyncSaveItem  # module event codes
  UcfEvSyncLoadItem
  UcfEvTransferItem
  Item               # record, rule-name and command kinds
  ItemRef            # a kind of rule cell
)

file(STRINGS "${SOURCE_DIR}/src/code64/settings/context/item_ids.h" id_lines
     REGEX "^inline constexpr std::uint16_t [A-Za-z0-9_]+ = [0-9]+;$")
foreach(line IN LISTS id_lines)
  string(REGEX MATCH "([A-Za-z0-9_]+) = ([0-9]+);$" _ "${line}")
  set(item_id_${CMAKE_MATCH_2} "${CMAKE_MATCH_1}")
  set(item_name_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
endforeach()
if(NOT id_lines)
  message(FATAL_ERROR "check_item_ids.cmake: no ids in item_ids.h")
endif()

set(item_calls "Reapply|StValue|CtxSetItemValue|CtxGetItemValue|CtxGetItemValueExact|CtxFindItem|CtxDisplayUnitsToItem|CtxItemToDisplayUnits|CtxSetItemValueId|CtxGetItemValueId|CtxGetItemValueIdExact|CtxGetItemName|ApiIsItemOffered|ApiIsItemShown|ApiAdjustedItem|ApiObjectItem")
set(sources "")
foreach(dir IN ITEMS src/code64/exclude src/code64/gr64 src/code64/ui64 src/code64/settings/context
                    src/code64/settings/model src/code64/settings/jobsettings tests/code64/exclude tests/code64/gr64
                    tests/code64/ui64 tools tests/tools bench)
  file(GLOB_RECURSE found "${SOURCE_DIR}/${dir}/*.cpp" "${SOURCE_DIR}/${dir}/*.h")
  list(APPEND sources ${found})
endforeach()

set(problems "")
set(count 0)
foreach(source IN LISTS sources)
  # One list element a line: semicolons and square brackets, which a CMake
  # list would split at or join over, become commas and parentheses.
  file(READ "${source}" text)
  string(REGEX REPLACE "[;]" "," text "${text}")
  string(REGEX REPLACE "[[]" "(" text "${text}")
  string(REGEX REPLACE "[]]" ")" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  list(FILTER lines INCLUDE REGEX "(= *[0-9]+ *[,}]|= *item::|(${item_calls})\\()")
  file(RELATIVE_PATH where "${SOURCE_DIR}" "${source}")
  foreach(line IN LISTS lines)
    # Constants: every "NAME = number" on the line.
    string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]* *= *[0-9]+ *[,}]" defs "${line}")
    foreach(def IN LISTS defs)
      string(REGEX MATCH "^([A-Za-z_][A-Za-z0-9_]*) *= *([0-9]+)" _ "${def}")
      set(name "${CMAKE_MATCH_1}")
      set(value "${CMAKE_MATCH_2}")
      if(NOT DEFINED item_id_${value} OR name IN_LIST kAllowed)
        continue()
      endif()
      set(named "")
      if(line MATCHES "// *([kw]?dm[A-Za-z0-9_]+)")
        set(comment "${CMAKE_MATCH_1}")
        if("${item_name_${comment}}" STREQUAL "${value}")
          set(named "${comment}")
        endif()
      endif()
      if(name MATCHES "Item" OR NOT named STREQUAL "")
        string(APPEND problems "  ${where}: ${name} = ${value} is item::${item_id_${value}}\n")
        math(EXPR count "${count} + 1")
      endif()
    endforeach()
    # Constants that rename an item.
    string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]* *= *item::[A-Za-z0-9_]+ *[,}]" aliases "${line}")
    foreach(alias IN LISTS aliases)
      string(REGEX MATCH "^([A-Za-z_][A-Za-z0-9_]*) *= *item::([A-Za-z0-9_]+)" _ "${alias}")
      set(name "${CMAKE_MATCH_1}")
      set(target "${CMAKE_MATCH_2}")
      string(REGEX REPLACE "^[kw]?dm" "" stem "${target}")
      string(TOUPPER "${name}" upper_name)
      string(TOUPPER "${stem}" upper_stem)
      string(LENGTH "${upper_name}" name_length)
      string(LENGTH "${upper_stem}" stem_length)
      if(stem_length EQUAL 0 OR name_length LESS stem_length)
        continue()
      endif()
      math(EXPR tail_start "${name_length} - ${stem_length}")
      string(SUBSTRING "${upper_name}" ${tail_start} -1 name_tail)
      if(name_tail STREQUAL upper_stem)
        string(APPEND problems "  ${where}: ${name} renames item::${target}\n")
        math(EXPR count "${count} + 1")
      endif()
    endforeach()
    # Calls with a number as the item id.
    string(REGEX MATCHALL "(${item_calls})\\([^,()]*(\\(\\))?, *[0-9]+ *[,)]" calls "${line}")
    foreach(call IN LISTS calls)
      string(REGEX MATCH ", *([0-9]+) *[,)]$" _ "${call}")
      if(DEFINED item_id_${CMAKE_MATCH_1})
        string(APPEND problems "  ${where}: ${call} names item::${item_id_${CMAKE_MATCH_1}} by number\n")
        math(EXPR count "${count} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()
# Data tables mark their item columns on the line before the table with
# "// item ids: column N" (or "columns N, M"); a cell of such a column that
# is the number of a named item is an item id written as a number. The
# files listed hold that many such tables and must keep their markers.
foreach(table_file IN ITEMS context/default_handler_data.cpp:1 context/device_map_data.cpp:6
                            context/res_decoration_table.cpp:1 context/static_table_data.cpp:2
                            context/static_tables.cpp:1 model/finisher_families.h:1)
  string(REGEX MATCH "^(.*):([0-9]+)$" _ "${table_file}")
  set(where "src/code64/settings/${CMAKE_MATCH_1}")
  set(tables "${CMAKE_MATCH_2}")
  file(READ "${SOURCE_DIR}/${where}" text)
  string(REGEX REPLACE "[;]" "," text "${text}")
  string(REGEX REPLACE "[[]" "(" text "${text}")
  string(REGEX REPLACE "[]]" ")" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(columns "")
  set(marked 0)
  foreach(line IN LISTS lines)
    if(line MATCHES "^// item ids: columns? ([0-9, ]+)$")
      string(REGEX MATCHALL "[0-9]+" columns "${CMAKE_MATCH_1}")
      math(EXPR marked "${marked} + 1")
    elseif(line MATCHES "^}")
      set(columns "")
    elseif(columns)
      string(REGEX MATCHALL "[{][^{}]*[}]" rows "${line}")
      foreach(row IN LISTS rows)
        string(REGEX REPLACE "^[{](.*)[}]$" "\\1" cells "${row}")
        string(REPLACE "," ";" cells "${cells}")
        list(LENGTH cells cell_count)
        foreach(column IN LISTS columns)
          if(column GREATER cell_count)
            continue()
          endif()
          math(EXPR index "${column} - 1")
          list(GET cells ${index} cell)
          string(STRIP "${cell}" cell)
          string(REGEX REPLACE "u$" "" number "${cell}")
          if(cell MATCHES "^[0-9]+u?$" AND DEFINED item_id_${number})
            string(APPEND problems "  ${where}: ${row} has ${cell} in item column ${column} (item::${item_id_${number}})\n")
            math(EXPR count "${count} + 1")
          endif()
        endforeach()
      endforeach()
    endif()
  endforeach()
  if(NOT marked EQUAL tables)
    string(APPEND problems "  ${where}: ${marked} \"// item ids: column N\" markers, ${tables} tables\n")
    math(EXPR count "${count} + 1")
  endif()
endforeach()
if(problems)
  message(FATAL_ERROR "${count} item ids written as numbers or renamed instead of named by item_ids.h:\n${problems}")
endif()
