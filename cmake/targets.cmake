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

# For the test helpers of a sanitizer build: VOL_SANITIZED (1 for
# AddressSanitizer, 2 for ThreadSanitizer), for the few bounds on time and
# memory that a sanitizer's cost would break, VOL_SANITIZER_RUNTIME, the
# sanitizer's runtime library, which must come first in a program's
# LD_PRELOAD list when a test preloads a library of its own, and (with
# AddressSanitizer) VOL_GL_DRIVER, the GL driver (see preload_env.h).
function(vol_sanitizer_definitions target)
  if(VOL_ASAN)
    set(kind 1)
    set(runtime libasan.so)
  elseif(VOL_TSAN)
    set(kind 2)
    set(runtime libtsan.so)
  else()
    return()
  endif()
  target_compile_definitions(${target} PUBLIC VOL_SANITIZED=${kind})
  # A compiler that links the runtime statically (clang) names no file:
  # the program carries its runtime then.
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
                  OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(IS_ABSOLUTE "${path}" AND EXISTS "${path}")
    file(REAL_PATH "${path}" path)
    target_compile_definitions(${target} PUBLIC VOL_SANITIZER_RUNTIME="${path}")
  endif()
  # The software GL driver, which tests keep loaded under AddressSanitizer.
  find_file(VOL_GL_DRIVER swrast_dri.so
            PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/dri /usr/lib64/dri /usr/lib/dri NO_DEFAULT_PATH)
  if(VOL_ASAN AND VOL_GL_DRIVER)
    target_compile_definitions(${target} PUBLIC VOL_GL_DRIVER="${VOL_GL_DRIVER}")
  endif()
endfunction()

# tests/**/<module>_test.cpp: one GoogleTest program per file, named after
# its path (tests/files/file_ops_test.cpp gives files_file_ops_test).
# tests/support/*.cpp is a helper library shared by all of them; its
# test_main.cpp is every test program's main. tests/support/preload holds
# the preload libraries for programs a test runs: one speeds up the clock,
# one fixes what rand returns, one saves the frames the program presents.
function(vol_tests)
  include(GoogleTest)
  add_library(vol_fast_clock MODULE ${CMAKE_SOURCE_DIR}/tests/support/preload/fast_clock.c)
  target_link_libraries(vol_fast_clock PRIVATE ${CMAKE_DL_LIBS})
  add_library(vol_fixed_rand MODULE ${CMAKE_SOURCE_DIR}/tests/support/preload/fixed_rand.c)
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
    VOL_FIXED_RAND_LIB="$<TARGET_FILE:vol_fixed_rand>"
    VOL_SWAP_CAPTURE_LIB="$<TARGET_FILE:vol_swap_capture>")
  add_dependencies(vol_testsupport vol_fast_clock vol_fixed_rand vol_swap_capture)
  vol_sanitizer_definitions(vol_testsupport)

  # vol_test_programs: everything the suite runs (the test programs and the
  # programs they start), for a tree that builds nothing else.
  add_custom_target(vol_test_programs)
  add_dependencies(vol_test_programs volnair-installer headless-install make-release)

  file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*_test.cpp)
  foreach(test ${tests})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/tests ${test})
    string(REGEX REPLACE "\\.cpp$" "" name ${rel})
    string(REPLACE "/" "_" name ${name})
    add_executable(${name} ${test})
    target_link_libraries(${name} PRIVATE vol_testsupport)
    add_dependencies(vol_test_programs ${name})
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
