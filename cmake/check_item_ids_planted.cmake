# Checks that check_item_ids.cmake sees the item columns of the settings
# data tables: copies the tables into WORK_DIR with one item of each written
# back as its number and expects the check to fail naming every one of them.
# Run as: cmake -DSOURCE_DIR=<project> -DWORK_DIR=<scratch dir> -P check_item_ids_planted.cmake
cmake_minimum_required(VERSION 3.25)
foreach(var SOURCE_DIR WORK_DIR)
  if(NOT ${var})
    message(FATAL_ERROR "check_item_ids_planted.cmake: ${var} not given")
  endif()
endforeach()
set(settings src/code64/settings)
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/${settings}/context" "${WORK_DIR}/${settings}/model")
file(COPY "${SOURCE_DIR}/${settings}/context/item_ids.h" DESTINATION "${WORK_DIR}/${settings}/context")
# file|row as written|the same row with the item's number
set(plants
  "context/default_handler_data.cpp|{item::kdmUIModeChange, DefKeepIfAllowed, 1}|{36, DefKeepIfAllowed, 1}"
  "context/device_map_data.cpp|{item::kdmTrayOrient13, 70}|{10156, 70}"
  "context/res_decoration_table.cpp|{13708, item::wdmCustomMedia1Name, 0, K::CustomMedia}|{13708, 1512, 0, K::CustomMedia}"
  "context/static_table_data.cpp|{10652, item::kdmIniFileName, item::wdmWmPosi}|{10652, item::kdmIniFileName, 939}"
  "context/static_tables.cpp|{item::kdmPrnMethod, 1002, 2041}|{209, 1002, 2041}"
  "model/finisher_families.h|{item::Fin500PortSet, FinFamily::Fin500, FinMember::PortSet}|{739, FinFamily::Fin500, FinMember::PortSet}")
foreach(plant IN LISTS plants)
  string(REPLACE "|" ";" parts "${plant}")
  list(GET parts 0 name)
  list(GET parts 1 named)
  list(GET parts 2 numbered)
  file(READ "${SOURCE_DIR}/${settings}/${name}" text)
  string(FIND "${text}" "${named}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "check_item_ids_planted.cmake: ${name} has no row ${named}")
  endif()
  string(REPLACE "${named}" "${numbered}" text "${text}")
  file(WRITE "${WORK_DIR}/${settings}/${name}" "${text}")
endforeach()
execute_process(COMMAND "${CMAKE_COMMAND}" "-DSOURCE_DIR=${WORK_DIR}" -P "${CMAKE_CURRENT_LIST_DIR}/check_item_ids.cmake"
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(result EQUAL 0)
  message(FATAL_ERROR "check_item_ids.cmake passed tables with item ids written as numbers")
endif()
foreach(plant IN LISTS plants)
  string(REPLACE "|" ";" parts "${plant}")
  list(GET parts 0 name)
  list(GET parts 2 numbered)
  string(FIND "${out}" "${settings}/${name}: ${numbered} has " at)
  if(at EQUAL -1)
    message(FATAL_ERROR "check_item_ids.cmake missed ${numbered} in ${name}:\n${out}")
  endif()
endforeach()
