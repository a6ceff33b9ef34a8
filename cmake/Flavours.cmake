# The module's code is built in two flavours:
#   <name>       the shipped one: no test hooks, reads no environment variable;
#   <name>_test  the test build: SNOOZLE_TEST_HOOKS=1, with the platform's
#                fault and extension hooks (also read from the environment)
#                and the load counters the test build of the module exports.
#
# snoozle_flavoured_library(<name> ALIAS <snoozle::name> SOURCES <files>...
#                           [TEST_SOURCES <files>...]
#                           [FLAVOURED_LINKS <libs>...] [LINKS <libs>...])
# Makes the static libraries <name> and <name>_test, named <snoozle::name>
# and <snoozle::name>_test. TEST_SOURCES go into the test flavour only.
# FLAVOURED_LINKS are libraries built the same way: the test flavour links
# their test flavour. Without BUILD_TESTING only the shipped one is made.
# The folder's headers are the library's interface; the headers in its
# internal/ subfolder are for its own sources only (every include names its
# file from the source root, snoozle::defaults; the include rules test
# checks who reaches what).
function(snoozle_flavoured_library name)
  cmake_parse_arguments(ARG "" "ALIAS" "SOURCES;TEST_SOURCES;FLAVOURED_LINKS;LINKS" ${ARGN})
  set(suffixes "")
  if(BUILD_TESTING)
    list(APPEND suffixes "_test")
  endif()
  foreach(suffix IN ITEMS "" ${suffixes})
    set(target ${name}${suffix})
    set(sources ${ARG_SOURCES})
    set(hooks 0)
    if(suffix)
      list(APPEND sources ${ARG_TEST_SOURCES})
      set(hooks 1)
    endif()
    add_library(${target} STATIC ${sources})
    add_library(${ARG_ALIAS}${suffix} ALIAS ${target})
    target_compile_definitions(${target} PUBLIC SNOOZLE_TEST_HOOKS=${hooks})
    set(links ${ARG_LINKS})
    foreach(lib IN LISTS ARG_FLAVOURED_LINKS)
      list(APPEND links ${lib}${suffix})
    endforeach()
    target_link_libraries(${target} PUBLIC ${links} PRIVATE snoozle::defaults)
  endforeach()
endfunction()
