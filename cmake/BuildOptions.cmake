# What every target of the project is compiled and linked with, as interface
# targets that each target links (nothing is set for the whole tree):
#
#   snoozle::warnings  the warnings (errors with SNOOZLE_WERROR); with clang
#                      also the check of the locks (sdk/ThreadSafety.h)
#   snoozle::sanitize  AddressSanitizer and UndefinedBehaviorSanitizer
#                      (SNOOZLE_SANITIZE) or ThreadSanitizer (SNOOZLE_TSAN),
#                      and libFuzzer's coverage in a fuzz build (SNOOZLE_FUZZ)
#   snoozle::defaults  both, and single-precision arithmetic rounded step by
#                      step (no fused multiply-add): what every target links
#
# snoozle_check_defaults() fails the configure when a target of the project
# does not link snoozle::defaults.
if(SNOOZLE_SANITIZE AND SNOOZLE_TSAN)
  message(FATAL_ERROR "SNOOZLE_SANITIZE and SNOOZLE_TSAN exclude each other: configure two builds")
endif()

add_library(snoozle_warnings INTERFACE)
add_library(snoozle::warnings ALIAS snoozle_warnings)
target_compile_options(snoozle_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                                  -Wno-sign-conversion)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # Data marked GUARDED_BY read or written without its lock, a function
  # marked REQUIRES called without it (sdk/ThreadSafety.h).
  target_compile_options(snoozle_warnings INTERFACE -Wthread-safety)
endif()
if(SNOOZLE_WERROR)
  target_compile_options(snoozle_warnings INTERFACE -Werror)
endif()

add_library(snoozle_sanitize INTERFACE)
add_library(snoozle::sanitize ALIAS snoozle_sanitize)
if(SNOOZLE_SANITIZE)
  target_compile_options(snoozle_sanitize INTERFACE -fsanitize=address,undefined
                                                    -fno-omit-frame-pointer
                                                    -fno-sanitize-recover=undefined)
  target_link_options(snoozle_sanitize INTERFACE -fsanitize=address,undefined)
  # A test program's own file (its cases and assertions, marked with the
  # target property SNOOZLE_TEST_PROGRAM) is compiled with AddressSanitizer
  # alone: the checks of UndefinedBehaviorSanitizer double the time of
  # compiling the macros of GoogleTest, and the code a case drives (the
  # module, the host, the test support) keeps them.
  target_compile_options(snoozle_sanitize INTERFACE
    $<$<BOOL:$<TARGET_PROPERTY:SNOOZLE_TEST_PROGRAM>>:-fno-sanitize=undefined>)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # The module is a shared object linked with no undefined symbol, so it
    # links the sanitizer runtime as a shared library (GCC's default), and
    # every program that loads it must share that one runtime.
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libclang_rt.asan-x86_64.so
                    OUTPUT_VARIABLE asan_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
    get_filename_component(asan_runtime_dir ${asan_runtime} DIRECTORY)
    target_link_options(snoozle_sanitize INTERFACE -shared-libasan
                        -Wl,-rpath,${asan_runtime_dir})
  endif()
endif()
if(SNOOZLE_TSAN)
  target_compile_options(snoozle_sanitize INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(snoozle_sanitize INTERFACE -fsanitize=thread)
endif()
if(SNOOZLE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "SNOOZLE_FUZZ needs clang: configure with CC=clang CXX=clang++")
  endif()
  # Coverage for the fuzzers in all the code their inputs reach (the host,
  # every part of the module, the drivers); the fuzzers link libFuzzer
  # itself (fuzz/).
  target_compile_options(snoozle_sanitize INTERFACE -fsanitize=fuzzer-no-link)
endif()

add_library(snoozle_defaults INTERFACE)
add_library(snoozle::defaults ALIAS snoozle_defaults)
target_link_libraries(snoozle_defaults INTERFACE snoozle::warnings snoozle::sanitize)
target_compile_options(snoozle_defaults INTERFACE -ffp-contract=off)
# Every project include names its file from the source root
# (#include "gl/GL_base.h"), so a line shows the folder it reaches.
target_include_directories(snoozle_defaults INTERFACE ${PROJECT_SOURCE_DIR})

# Every library, module and program made in `dir` and below it.
function(snoozle_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    snoozle_collect_targets(${subdir} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(snoozle_check_defaults)
  snoozle_collect_targets(${CMAKE_SOURCE_DIR} targets)
  set(missing "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(links ${target} LINK_LIBRARIES)
    if(NOT "snoozle::defaults" IN_LIST links)
      list(APPEND missing ${target})
    endif()
  endforeach()
  if(missing)
    message(FATAL_ERROR "Targets without snoozle::defaults (link it PRIVATE): ${missing}")
  endif()
endfunction()
