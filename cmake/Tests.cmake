# tests/ mirrors src/ (without the src/) and tools/ folder for folder: the test
# of src/P/F.cpp is in tests/P/, that of tools/T/F.cpp in tests/tools/T/.
# dm_test(dir DEPS ...): one test program per module, test_<folder name>, made
# of every .cpp under tests/dir and linked against the modules it exercises.
# Tests find shared fixtures through DUSKMOOR_*_DIR.
function(dm_test dir)
  cmake_parse_arguments(T "" "" "DEPS" ${ARGN})
  get_filename_component(name ${dir} NAME)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${dir}/*.cpp)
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

dm_test(platform/raster DEPS dm_raster)
dm_test(platform/d3dx DEPS dm_d3dx)
dm_test(platform/win32 DEPS dm_win32 dm_display)
dm_test(platform/ddraw DEPS dm_ddraw dm_display dm_d3dx)
# A whole frame of the benchmark's workload, rendered in bands and in one.
target_sources(test_ddraw PRIVATE ${PROJECT_SOURCE_DIR}/tools/bench/Workload.cpp)
dm_test(platform/audio DEPS dm_audio)
dm_test(platform/dsound DEPS dm_dsound dm_display)
dm_test(platform/dxfile DEPS dm_dxfile)
dm_test(platform/entry DEPS dm_entry)
# Tests that draw into X windows of their own on a private Xvfb use Xlib.
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
dm_test(platform/display DEPS dm_display dm_win32 PkgConfig::X11)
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
dm_test(shell     DEPS dm_shell PkgConfig::X11)
# The install tests run the uninstall script.
if(TARGET test_shell)
  target_compile_definitions(test_shell PRIVATE DUSKMOOR_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()
dm_test(platform/ole DEPS dm_ole dm_display)
# The generator's tests read the pack it made, some the way the program loads it.
dm_test(tools/artgen   DEPS dm_artgen dm_scenes)
if(TARGET test_artgen)
  add_dependencies(test_artgen duskmoor-assets)
  # The camera check's points, written by the render scripts beside the test.
  target_compile_definitions(test_artgen PRIVATE DUSKMOOR_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()
# The pack tool's tests run the built program.
dm_test(tools/pack     DEPS dm_data)
if(TARGET test_pack AND TARGET duskmoor-pack)
  add_dependencies(test_pack duskmoor-pack)
endif()
# The command-line tests run the built program.
dm_test(tools/settings DEPS dm_settingsapp dm_data)
if(TARGET test_settings)
  add_dependencies(test_settings duskmoor-settings)
  target_compile_definitions(test_settings PRIVATE DUSKMOOR_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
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

# The layer check on a copy of the tree, with a fault of each kind made in it;
# --help against the man page, README and XScreenSaver's description.
if(Python3_Interpreter_FOUND)
  add_test(NAME OptionDocs COMMAND Python3::Interpreter
    ${PROJECT_SOURCE_DIR}/tests/platform/entry/OptionDocsTest.py $<TARGET_FILE:duskmoor> ${PROJECT_SOURCE_DIR})
  add_test(NAME CheckLayers COMMAND Python3::Interpreter
    ${PROJECT_SOURCE_DIR}/tests/scripts/CheckLayersTest.py ${PROJECT_SOURCE_DIR})
endif()

# Golden frames: each scene's run repeatable bit for bit on one thread and on
# all, and a changed frame named by the check.
foreach(scene 1 2 3)
  add_test(NAME GoldenFrames.scene${scene} COMMAND ${PROJECT_SOURCE_DIR}/tests/scripts/GoldenFramesTest.sh
    ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR} ${scene})
  set_tests_properties(GoldenFrames.scene${scene} PROPERTIES TIMEOUT 600)
endforeach()
