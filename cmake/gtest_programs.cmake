# add_gtest_program(target CASE_TIMEOUT seconds PROGRAM_TIMEOUT seconds
#                   [PROPERTIES property value...])
#
# A GoogleTest program in CTest. Where it runs on this machine, each case is
# an entry of its own with CASE_TIMEOUT. Where it runs under an emulator
# (CMAKE_CROSSCOMPILING_EMULATOR: Wine, which takes a second to start a
# program, and far longer under qemu), starting it once a case would cost
# more than the cases: the program is one entry, named after it, run once
# with PROGRAM_TIMEOUT. Its output names each case that failed, and so does
# gtest-results/TARGET.xml in the build folder.
include(GoogleTest)

function(add_gtest_program target)
  cmake_parse_arguments(gtest "" "CASE_TIMEOUT;PROGRAM_TIMEOUT" "PROPERTIES" ${ARGN})
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    # Named from the folder it runs in, as a Windows program takes a path
    # without a drive as one below its working folder.
    file(RELATIVE_PATH report ${CMAKE_CURRENT_BINARY_DIR} ${CMAKE_BINARY_DIR}/gtest-results/${target}.xml)
    add_test(NAME ${target} COMMAND ${target} --gtest_output=xml:${report} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${target} PROPERTIES TIMEOUT ${gtest_PROGRAM_TIMEOUT} ${gtest_PROPERTIES})
  else()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${gtest_CASE_TIMEOUT} ${gtest_PROPERTIES})
  endif()
endfunction()
