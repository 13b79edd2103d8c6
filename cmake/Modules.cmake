# dm_module(NAME dir [EXCLUDE file ...] DEPS ...): one static library per
# source folder, made of every .cpp under it but the EXCLUDEd ones (paths
# relative to dir, which another module holds). A folder without sources yet
# is an interface library, so a module can be declared before it is written.
set(DM_SRC ${PROJECT_SOURCE_DIR}/src)
# Which folder each module and program holds, for scripts/check-layers: a
# header belongs to the module of its folder unless a .cpp of the same name is
# compiled elsewhere.
set(DM_FOLDERS_FILE ${CMAKE_BINARY_DIR}/module-folders)
file(WRITE ${DM_FOLDERS_FILE} "")

function(dm_module name dir)
  cmake_parse_arguments(M "" "" "EXCLUDE;DEPS" ${ARGN})
  file(APPEND ${DM_FOLDERS_FILE} "${name} ${dir}\n")
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
  foreach(excluded ${M_EXCLUDE})
    list(REMOVE_ITEM sources ${PROJECT_SOURCE_DIR}/${dir}/${excluded})
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${DM_SRC})
    target_link_libraries(${name} PUBLIC ${M_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${DM_SRC})
    target_link_libraries(${name} INTERFACE ${M_DEPS})
  endif()
endfunction()

# dm_headers(NAME file ... [DEPS ...]): a module of headers alone that sit in
# another module's folder, for declarations two modules share without either
# depending on the other.
function(dm_headers name)
  cmake_parse_arguments(M "" "" "DEPS" ${ARGN})
  foreach(header ${M_UNPARSED_ARGUMENTS})
    file(APPEND ${DM_FOLDERS_FILE} "${name} ${header}\n")
  endforeach()
  add_library(${name} INTERFACE)
  target_include_directories(${name} INTERFACE ${DM_SRC})
  target_link_libraries(${name} INTERFACE ${M_DEPS})
endfunction()

# dm_program(name dir DEPS ...): an executable from every .cpp under dir.
function(dm_program name dir)
  cmake_parse_arguments(M "" "" "DEPS" ${ARGN})
  file(APPEND ${DM_FOLDERS_FILE} "${name} ${dir}\n")
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
  if(sources)
    add_executable(${name} ${sources})
    target_include_directories(${name} PRIVATE ${DM_SRC} ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PRIVATE ${M_DEPS})
  endif()
endfunction()
