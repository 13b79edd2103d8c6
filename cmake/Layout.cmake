# The modules and what each one needs. The platform layer comes first; the
# system above it sees only the Win32/DirectX-shaped API.

# --- platform layer ---
# The Win32 and Direct3D value types and the window messages: the display
# backends speak them to the window manager above them, so they are a leaf
# both sides include.
dm_headers(dm_wintypes src/platform/win32/types.h src/platform/win32/messages.h src/platform/ddraw/d3dtypes.h)
dm_module(dm_raster   src/platform/raster)
# The display contract's event side: the backends tell the window manager of
# input and window changes through it, and win32 registers as the receiver, so
# calls go one way: win32 -> display backends -> this contract.
add_library(dm_display_contract STATIC ${DM_SRC}/platform/display/WindowEvents.cpp)
target_include_directories(dm_display_contract PUBLIC ${DM_SRC})
target_link_libraries(dm_display_contract PUBLIC dm_wintypes)
dm_module(dm_win32    src/platform/win32    DEPS Threads::Threads dm_wintypes dm_display)
dm_module(dm_d3dx     src/platform/d3dx     DEPS dm_wintypes)
dm_module(dm_ddraw    src/platform/ddraw    DEPS dm_win32 dm_raster dm_display)
# ALSA only to keep its messages out of stderr when SDL plays through it.
pkg_check_modules(ALSA REQUIRED IMPORTED_TARGET alsa)
dm_module(dm_audio    src/platform/audio    DEPS PkgConfig::SDL2 PkgConfig::ALSA Threads::Threads)
dm_module(dm_dsound   src/platform/dsound   DEPS dm_win32 dm_audio)
dm_module(dm_dxfile   src/platform/dxfile   DEPS ZLIB::ZLIB)
dm_module(dm_ole      src/platform/ole      DEPS dm_win32 PkgConfig::DEVIL)
# The FFmpeg libraries write recordings as videos.
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libswscale libavutil)
dm_module(dm_display  src/platform/display  EXCLUDE WindowEvents.cpp
          DEPS dm_display_contract dm_wintypes dm_raster PkgConfig::SDL2 PNG::PNG PkgConfig::FFMPEG)
add_library(dm_platform INTERFACE)
target_link_libraries(dm_platform INTERFACE dm_win32 dm_d3dx dm_ddraw dm_dsound dm_dxfile dm_ole dm_display)

# --- the system ---
dm_module(dm_framework src/framework DEPS dm_platform)
# Where the scenes' pictures stand and how the camera sees them: the scenes
# place them and the asset generator paints them to fit.
dm_headers(dm_scene_layout src/scenes/SceneCamera.h src/scenes/StandingLayers.h src/scenes/WidePictures.h)
dm_module(dm_data      src/data      DEPS dm_win32 tinyxml::tinyxml)
dm_module(dm_textures  src/textures  DEPS dm_framework PkgConfig::DEVIL)
dm_module(dm_sound     src/sound     DEPS dm_framework PkgConfig::VORBIS)
dm_module(dm_effects   src/effects   DEPS dm_framework dm_textures)
dm_module(dm_scenes    src/scenes    DEPS dm_framework dm_data dm_textures dm_sound dm_effects dm_shell dm_scene_layout)
dm_module(dm_shell     src/shell     DEPS dm_framework dm_data)
# WinMain: the shell, the resource file and the application brought together.
dm_module(dm_program   src/program   DEPS dm_scenes dm_shell dm_data)

# --- programs ---
# The entry: the command line, the sound's owner among several runs, the
# user's settings and recordings; a library so the tests drive it.
dm_module(dm_entry src/platform/entry EXCLUDE main.cpp DEPS dm_platform)
add_executable(duskmoor ${DM_SRC}/platform/entry/main.cpp)
target_link_libraries(duskmoor PRIVATE dm_entry dm_program)
dm_program(duskmoor-pack     tools/pack         DEPS dm_data)
# The asset generator. Its asset functions form an object library so the tests
# call the very same registered functions. It is built optimised and without
# the sanitizers even in a sanitizer build (it compiles its own copy of the
# archive writer for that): it only makes data, and painting with
# instrumented code would make every build slow.
file(GLOB_RECURSE artgen_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tools/artgen/*.cpp)
list(FILTER artgen_sources EXCLUDE REGEX "/tools/artgen/main\\.cpp$")
add_library(dm_artgen OBJECT ${artgen_sources})
target_include_directories(dm_artgen PUBLIC ${DM_SRC} ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tools/artgen)
target_link_libraries(dm_artgen PUBLIC dm_scene_layout PkgConfig::DEVIL PkgConfig::VORBISENC PkgConfig::VORBIS
  PNG::PNG squish jpeg Threads::Threads)
add_executable(duskmoor-artgen tools/artgen/main.cpp ${DM_SRC}/data/ArchiveWriter.cpp)
target_link_libraries(duskmoor-artgen PRIVATE dm_artgen)
set_target_properties(dm_artgen duskmoor-artgen PROPERTIES COMPILE_OPTIONS "-Wall;-Wextra;-O2" LINK_OPTIONS "")
# The pictures rendered offline (scripts/render-art), which the generator cuts the pack's out of.
target_compile_definitions(dm_artgen PUBLIC DUSKMOOR_RENDERS_DIR="${PROJECT_SOURCE_DIR}/art/renders")
file(GLOB_RECURSE art_renders CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/art/renders/*)
# Every build leaves a current pack: it is remade whenever the generator or a render changes.
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/resource.dat
  COMMAND duskmoor-artgen ${CMAKE_BINARY_DIR}/assets ${CMAKE_BINARY_DIR}/resource.dat
  DEPENDS duskmoor-artgen ${art_renders}
  COMMENT "Painting the pictures, building the meshes and packing resource.dat"
  VERBATIM)
add_custom_target(duskmoor-assets ALL DEPENDS ${CMAKE_BINARY_DIR}/resource.dat)
dm_program(duskmoor-bench    tools/bench        DEPS dm_scenes dm_ddraw dm_d3dx dm_display)
# The configuration program. Everything but its entry point is a library, so
# the tests drive the very same code; it shares the screensaver's way of
# finding the installation directory, the per-user settings folder of an
# installation its user cannot write, and its care not to start a session bus. The build directory is an installation,
# so the program is also placed there under the name the screensaver starts.
file(GLOB_RECURSE settingsapp_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tools/settings/*.cpp)
list(FILTER settingsapp_sources EXCLUDE REGEX "/tools/settings/main\\.cpp$")
add_library(dm_settingsapp STATIC ${settingsapp_sources} ${DM_SRC}/shell/InstallDir.cpp
  ${DM_SRC}/platform/entry/UserSettings.cpp ${DM_SRC}/platform/entry/SessionBus.cpp)
target_include_directories(dm_settingsapp PUBLIC ${DM_SRC} ${PROJECT_SOURCE_DIR})
target_link_libraries(dm_settingsapp PUBLIC dm_data dm_win32 dm_ddraw tinyxml::tinyxml PkgConfig::SDL2)
add_executable(duskmoor-settings tools/settings/main.cpp)
target_link_libraries(duskmoor-settings PRIVATE dm_settingsapp)
add_custom_command(TARGET duskmoor-settings POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:duskmoor-settings> ${CMAKE_BINARY_DIR}/settings.dat
  VERBATIM)

# The default settings file ships beside the program.
if(EXISTS ${PROJECT_SOURCE_DIR}/data/settings.xml)
  configure_file(${PROJECT_SOURCE_DIR}/data/settings.xml ${CMAKE_BINARY_DIR}/settings.xml COPYONLY)
endif()
