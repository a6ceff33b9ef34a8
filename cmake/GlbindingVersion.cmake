# The GL layer provides glbinding's per-context states through a protected
# member of glbinding::AbstractFunction (gl/BindingStates.cpp): an internal
# of glbinding 2.1, which other versions change. Any other version fails the
# configure here rather than the build or the first render.
set(SNOOZLE_GLBINDING_VERSION "2.1")
get_target_property(glbinding_includes glbinding::glbinding INTERFACE_INCLUDE_DIRECTORIES)
find_file(glbinding_version_header glbinding/glbinding-version.h PATHS ${glbinding_includes}
          NO_DEFAULT_PATH NO_CACHE)
if(NOT glbinding_version_header)
  message(FATAL_ERROR "glbinding: no glbinding/glbinding-version.h in ${glbinding_includes}; "
                      "the GL layer needs glbinding ${SNOOZLE_GLBINDING_VERSION}.x")
endif()
file(STRINGS ${glbinding_version_header} glbinding_version_line
     REGEX "^#define GLBINDING_VERSION +\"[0-9.]+\"")
string(REGEX REPLACE ".*\"([0-9.]+)\".*" "\\1" glbinding_version "${glbinding_version_line}")
if(NOT glbinding_version MATCHES "^${SNOOZLE_GLBINDING_VERSION}\\.")
  message(FATAL_ERROR
          "glbinding ${glbinding_version} found (${glbinding_version_header}), but the GL layer "
          "reaches into glbinding ${SNOOZLE_GLBINDING_VERSION}.x's internals to provide a state for "
          "every context (gl/BindingStates.cpp): install glbinding ${SNOOZLE_GLBINDING_VERSION}.x "
          "(Debian 12's libglbinding-dev) or port gl/BindingStates.cpp to this version.")
endif()
message(STATUS "glbinding ${glbinding_version}: the version the GL layer was written for")
