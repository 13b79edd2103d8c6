# One test program per folder under tests/, named after it, linked against the
# modules it exercises. Tests find shared fixtures through DUSKMOOR_*_DIR.
function(dm_test name)
  cmake_parse_arguments(T "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${name}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(test_${name} ${sources})
  set_target_properties(test_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_include_directories(test_${name} PRIVATE ${DM_SRC} ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(test_${name} PRIVATE ${T_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(test_${name} PRIVATE
    DUSKMOOR_REALDATA_DIR="${PROJECT_SOURCE_DIR}/../shared/realdata"
    DUSKMOOR_BUILD_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy")
endfunction()

dm_test(raster    DEPS dm_raster)
dm_test(d3dx      DEPS dm_d3dx)
dm_test(win32     DEPS dm_win32 dm_display)
dm_test(ddraw     DEPS dm_ddraw dm_display dm_d3dx)
# A whole frame of the benchmark's workload, rendered in bands and in one.
target_sources(test_ddraw PRIVATE ${PROJECT_SOURCE_DIR}/tools/bench/Workload.cpp)
dm_test(audio     DEPS dm_audio)
dm_test(dsound    DEPS dm_dsound dm_display)
dm_test(dxfile    DEPS dm_dxfile)
# Tests that draw into X windows of their own on a private Xvfb use Xlib.
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
dm_test(display   DEPS dm_display dm_win32 PkgConfig::X11)
dm_test(framework DEPS dm_framework)
dm_test(data      DEPS dm_data)
dm_test(textures  DEPS dm_textures)
dm_test(sound     DEPS dm_sound PkgConfig::VORBISENC)
dm_test(effects   DEPS dm_effects)
dm_test(scenes    DEPS dm_scenes)
# The start-up tests load real clips, made with the sound tests' encoder.
if(TARGET test_scenes)
  target_sources(test_scenes PRIVATE ${PROJECT_SOURCE_DIR}/tests/sound/VorbisFixture.cpp)
  target_link_libraries(test_scenes PRIVATE PkgConfig::VORBISENC)
endif()
dm_test(pack      DEPS dm_scenes)
# Loads the generated pack the way the program does.
if(TARGET test_pack)
  add_dependencies(test_pack duskmoor-assets)
endif()
dm_test(shell     DEPS dm_shell PkgConfig::X11)
# The install tests run the uninstall script.
if(TARGET test_shell)
  target_compile_definitions(test_shell PRIVATE DUSKMOOR_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()
dm_test(ole       DEPS dm_ole dm_display)
dm_test(tools     DEPS dm_data)
dm_test(artgen    DEPS dm_artgen dm_scenes)
if(TARGET test_artgen)
  add_dependencies(test_artgen duskmoor-assets)
endif()
# The pack tool's tests run the built program.
if(TARGET test_tools AND TARGET duskmoor-pack)
  add_dependencies(test_tools duskmoor-pack)
endif()
dm_test(artgen_sound DEPS dm_artgen)
dm_test(settingsapp DEPS dm_settingsapp dm_data)
# The command-line tests run the built program.
if(TARGET test_settingsapp)
  add_dependencies(test_settingsapp duskmoor-settings)
  target_compile_definitions(test_settingsapp PRIVATE DUSKMOOR_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()

# The screensaver under the real desktop daemons (XScreenSaver, xsecurelock,
# MATE's) and xscreensaver-settings, on a private two-monitor X server: one
# at a time, as they time the saver's start and end. `ctest -L desktop` runs
# them alone; they are skipped when a program they need is missing.
# A deactivated saver is to be gone within a second; a sanitizer build's exit
# on two busy cores gets two, as the hosted-run tests give it.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  if(DUSKMOOR_SANITIZE)
    set(dm_gone_within 2)
  else()
    set(dm_gone_within 1)
  endif()
  foreach(check xscreensaver xsecurelock mate dialog)
    add_test(NAME desktop.${check} COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tests/desktop/daemons.py
      ${check} ${CMAKE_BINARY_DIR} ${dm_gone_within})
    set_tests_properties(desktop.${check} PROPERTIES LABELS desktop SKIP_RETURN_CODE 77 TIMEOUT 180 RUN_SERIAL ON)
  endforeach()
endif()
