# libFuzzer targets (clang): fuzz/fuzz_<name>.cpp with a seed corpus in
# fuzz/corpus/<name>/. Every module is built with the fuzzer's coverage hooks.
add_custom_target(fuzzers)
add_compile_options(-fsanitize=fuzzer-no-link,address)
add_link_options(-fsanitize=address)

function(dm_fuzz name)
  cmake_parse_arguments(F "" "" "DEPS" ${ARGN})
  set(src ${PROJECT_SOURCE_DIR}/fuzz/fuzz_${name}.cpp)
  if(NOT EXISTS ${src})
    return()
  endif()
  add_executable(fuzz_${name} ${src})
  set_target_properties(fuzz_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  target_include_directories(fuzz_${name} PRIVATE ${DM_SRC})
  target_link_libraries(fuzz_${name} PRIVATE ${F_DEPS})
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzzers fuzz_${name})
endfunction()
