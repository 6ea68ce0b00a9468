# The program version comes from project(... VERSION ...): a generated header gives it to
# the programs (and the Windows resources) through the korvane_version target.
configure_file(${CMAKE_CURRENT_LIST_DIR}/korvane_version.h.in
               ${PROJECT_BINARY_DIR}/generated/korvane_version.h @ONLY)
add_library(korvane_version INTERFACE)
target_include_directories(korvane_version INTERFACE ${PROJECT_BINARY_DIR}/generated)
