# A short differential fuzz run of the start-page lookup, built with clang's
# libFuzzer for the build machine and run there. Inputs that ever made it fail
# are kept in regressions/ and replayed on every run. Included from
# tests/CMakeLists.txt wherever the programs are built for the build machine.

find_program(CLANGXX NAMES clang++ clang++-14 REQUIRED)
set(fuzz_source_dir ${CMAKE_CURRENT_LIST_DIR})
set(fuzzer ${CMAKE_CURRENT_BINARY_DIR}/lookup_fuzzer)
# Each source compiled on its own, so that the compiler's list of the headers
# it read tells the build when to compile it again.
set(fuzz_objects)
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/lookup_fuzzer_objects)
foreach(source IN ITEMS ${fuzz_source_dir}/lookup_fuzzer.cpp ${PROJECT_SOURCE_DIR}/src/study_data/start_page_scanner.cpp)
  get_filename_component(name ${source} NAME_WE)
  set(object ${CMAKE_CURRENT_BINARY_DIR}/lookup_fuzzer_objects/${name}.o)
  add_custom_command(OUTPUT ${object}
    COMMAND ${CLANGXX} -std=c++17 -g -O1 -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
            -I${PROJECT_SOURCE_DIR}/src -MD -MF ${object}.d -c ${source} -o ${object}
    DEPFILE ${object}.d
    DEPENDS ${source}
    COMMENT "Compiling ${name}.cpp for the lookup fuzzer")
  list(APPEND fuzz_objects ${object})
endforeach()
add_custom_command(OUTPUT ${fuzzer}
  COMMAND ${CLANGXX} -fsanitize=fuzzer,address,undefined ${fuzz_objects} -o ${fuzzer}
  DEPENDS ${fuzz_objects}
  COMMENT "Linking the lookup fuzzer")
add_custom_target(lookup_fuzzer ALL DEPENDS ${fuzzer})
set(fuzz_work ${CMAKE_CURRENT_BINARY_DIR}/fuzz)
file(MAKE_DIRECTORY ${fuzz_work}/corpus)
add_test(NAME fuzz.start_page_lookup
  COMMAND ${fuzzer} -max_total_time=30 -max_len=512 -print_final_stats=1
          -dict=${fuzz_source_dir}/lookup.dict -artifact_prefix=${fuzz_work}/
          ${fuzz_work}/corpus ${fuzz_source_dir}/seeds ${fuzz_source_dir}/regressions)
set_tests_properties(fuzz.start_page_lookup PROPERTIES TIMEOUT 120)
