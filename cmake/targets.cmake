# vol_library(<name> <folder> [EXCLUDE files...]): static library vol_<name>
# from every .cpp below <folder>.
function(vol_library name folder)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  foreach(ex ${ARG_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/${ex})
  endforeach()
  if(NOT sources)
    set(sources ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(vol_${name} STATIC ${sources})
  target_link_libraries(vol_${name} PUBLIC vol_deps)
endfunction()

# tools/<name>/*.cpp: one program per folder, named after it. make-images
# is left out: the resources are made with it, so it cannot link them
# (cmake/resources.cmake builds it).
function(vol_tools)
  file(GLOB dirs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/*)
  foreach(dir ${dirs})
    file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
    get_filename_component(name ${dir} NAME)
    if(IS_DIRECTORY ${dir} AND sources AND NOT name STREQUAL "make-images")
      add_executable(${name} ${sources})
      target_link_libraries(${name} PRIVATE vol_all)
    endif()
  endforeach()
endfunction()

# tests/**/<module>_test.cpp: one GoogleTest program per file, named after
# its path (tests/files/file_ops_test.cpp gives files_file_ops_test).
# tests/support/*.cpp is a helper library shared by all of them; its
# test_main.cpp is every test program's main. tests/support/preload holds
# the preload libraries for programs a test runs: one speeds up the clock,
# one saves the frames the program presents.
function(vol_tests)
  include(GoogleTest)
  add_library(vol_fast_clock MODULE ${CMAKE_SOURCE_DIR}/tests/support/preload/fast_clock.c)
  target_link_libraries(vol_fast_clock PRIVATE ${CMAKE_DL_LIBS})
  add_library(vol_swap_capture MODULE ${CMAKE_SOURCE_DIR}/tests/support/preload/swap_capture.cpp)
  target_link_libraries(vol_swap_capture PRIVATE ${CMAKE_DL_LIBS})
  file(GLOB support CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*.cpp)
  if(NOT support)
    set(support ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(vol_testsupport STATIC ${support})
  target_link_libraries(vol_testsupport PUBLIC vol_all GTest::gtest GTest::gmock X11::X11)
  target_compile_definitions(vol_testsupport PUBLIC
    VOL_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VOL_BINARY_DIR="${CMAKE_BINARY_DIR}"
    VOL_FAST_CLOCK_LIB="$<TARGET_FILE:vol_fast_clock>"
    VOL_SWAP_CAPTURE_LIB="$<TARGET_FILE:vol_swap_capture>")
  add_dependencies(vol_testsupport vol_fast_clock vol_swap_capture)

  file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*_test.cpp)
  foreach(test ${tests})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/tests ${test})
    string(REGEX REPLACE "\\.cpp$" "" name ${rel})
    string(REPLACE "/" "_" name ${name})
    add_executable(${name} ${test})
    target_link_libraries(${name} PRIVATE vol_testsupport)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR} PROPERTIES TIMEOUT 600)
  endforeach()
endfunction()

# bench/*_bench.cpp: one Google Benchmark program per file.
function(vol_benchmarks)
  file(GLOB benches CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*_bench.cpp)
  foreach(b ${benches})
    get_filename_component(name ${b} NAME_WE)
    add_executable(${name} ${b})
    target_link_libraries(${name} PRIVATE vol_all vol_testsupport benchmark::benchmark)
  endforeach()
endfunction()

# tests/fuzz/<name>_fuzz.cpp: one libFuzzer program per file, built only with
# VOL_FUZZ (clang), with the test helpers (the archive writers) at hand.
# scripts/test runs each briefly.
function(vol_fuzzers)
  if(NOT VOL_FUZZ)
    return()
  endif()
  file(GLOB fuzzers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/fuzz/*_fuzz.cpp)
  foreach(f ${fuzzers})
    get_filename_component(name ${f} NAME_WE)
    add_executable(${name} ${f})
    target_link_libraries(${name} PRIVATE vol_all vol_testsupport)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  endforeach()
endfunction()
