# cmake -DDM_BUILD_DIR=<build> -DDM_PREFIX=<prefix> [-DDM_USER_FOLDER=<folder>] -P Uninstall.cmake
#
# Removes what `cmake --install <build> --prefix <prefix>` installs (all
# components), under $DESTDIR when it is set. The list comes from installing
# the same build into a scratch folder, not from a record of an earlier
# install that may be stale or name another prefix. Only files and links are
# removed, then the program's own folders if they are left empty: folders shared
# with other programs, and users' settings (~/.config/duskmoor), stay; only
# the links a run made there into this installation go, as they would point
# at nothing. That folder is DM_USER_FOLDER, by default the one of the user
# running this ($XDG_CONFIG_HOME/duskmoor, ~/.config/duskmoor).
if(NOT DM_BUILD_DIR OR NOT DM_PREFIX)
  message(FATAL_ERROR "usage: cmake -DDM_BUILD_DIR=<build> -DDM_PREFIX=<prefix> -P Uninstall.cmake")
endif()
string(RANDOM LENGTH 8 dm_tag)
set(dm_scratch "${DM_BUILD_DIR}/uninstall-${dm_tag}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${dm_scratch} ${CMAKE_COMMAND} --install ${DM_BUILD_DIR} --prefix ${DM_PREFIX}
  OUTPUT_QUIET RESULT_VARIABLE dm_result)
if(NOT dm_result EQUAL 0)
  file(REMOVE_RECURSE "${dm_scratch}")
  message(FATAL_ERROR "cannot list what ${DM_BUILD_DIR} installs (is it built?)")
endif()
file(GLOB_RECURSE dm_files LIST_DIRECTORIES false RELATIVE "${dm_scratch}" "${dm_scratch}/*")
file(REMOVE_RECURSE "${dm_scratch}")

set(dm_root "$ENV{DESTDIR}")
foreach(dm_file IN LISTS dm_files)
  set(dm_path "${dm_root}/${dm_file}")
  if(EXISTS "${dm_path}" OR IS_SYMLINK "${dm_path}")
    message(STATUS "Removing: ${dm_path}")
    file(REMOVE "${dm_path}")
  endif()
endforeach()
foreach(dm_own lib/duskmoor share/doc/duskmoor)
  file(GLOB dm_left "${dm_root}${DM_PREFIX}/${dm_own}/*")
  if(NOT dm_left AND IS_DIRECTORY "${dm_root}${DM_PREFIX}/${dm_own}")
    file(REMOVE_RECURSE "${dm_root}${DM_PREFIX}/${dm_own}")
  endif()
endforeach()

if(NOT DM_USER_FOLDER)
  if("$ENV{XDG_CONFIG_HOME}" MATCHES "^/")
    set(DM_USER_FOLDER "$ENV{XDG_CONFIG_HOME}/duskmoor")
  elseif("$ENV{HOME}" MATCHES "^/")
    set(DM_USER_FOLDER "$ENV{HOME}/.config/duskmoor")
  endif()
endif()
if(DM_USER_FOLDER)
  foreach(dm_link resource.dat settings.dat)
    set(dm_path "${DM_USER_FOLDER}/${dm_link}")
    if(IS_SYMLINK "${dm_path}")
      file(READ_SYMLINK "${dm_path}" dm_target)
      if(dm_target STREQUAL "${dm_root}${DM_PREFIX}/lib/duskmoor/${dm_link}")
        message(STATUS "Removing: ${dm_path}")
        file(REMOVE "${dm_path}")
      endif()
    endif()
  endforeach()
endif()
