# Our own code compiles with the warnings on; our scripts and CI make them errors, while a
# plain build by a user or a packager only reports them: another compiler or optimisation
# level may warn about code that is fine. Sanitizers when asked for.
function(korvane_strict target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
    -Wno-sign-conversion)
  if(KORVANE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

if(KORVANE_SANITIZE AND NOT WIN32)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# The same sources give the same programs wherever and whenever they are built: the
# source and build folders' paths are written as relative ones (the build folder is
# named last: it lies inside the source folder, and the last match wins), and a Windows
# program's header carries no link time.
add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=>"
                    "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${PROJECT_BINARY_DIR}/=>")

# The Windows programs carry their runtime inside: the release needs no DLLs beside it,
# and the test runners start under Wine without a search path for the compiler's DLLs.
if(WIN32)
  add_link_options(-static -static-libgcc -static-libstdc++ -Wl,--no-insert-timestamp)
endif()

# One layer of the program: a static library of the given sources that links only the
# layers named after DEPENDS, all of them below it, so that a call upward fails to link.
function(korvane_layer name)
  cmake_parse_arguments(arg "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${arg_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${arg_DEPENDS})
  korvane_strict(${name})
endfunction()

# A test executable made of every *_test.cpp in a folder.
function(korvane_test_folder name folder)
  file(GLOB sources CONFIGURE_DEPENDS ${folder}/*_test.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  korvane_strict(${name})
  if(CMAKE_CROSSCOMPILING)
    # Listing the cases would start Wine at build time; run the whole runner as one test.
    add_test(NAME ${name} COMMAND ${name})
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# Adds every subfolder of the current folder that describes its own build, so a new
# group of tests or benchmarks needs no edit here.
function(korvane_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
