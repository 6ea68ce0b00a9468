# flash_all_benchmark: korvane-update flash --all against 1, 4 and 16 simulated chargers
# (see the comment at the top of its source).
if(TARGET korvane-update AND TARGET korvane_test_support)
  add_executable(flash_all_benchmark ${CMAKE_CURRENT_LIST_DIR}/flash_all_benchmark.cpp)
  target_link_libraries(flash_all_benchmark PRIVATE korvane_test_support)
  target_include_directories(flash_all_benchmark SYSTEM PRIVATE ${CLI11_INCLUDE_DIR})
  target_compile_definitions(flash_all_benchmark PRIVATE KORVANE_UPDATE="$<TARGET_FILE:korvane-update>")
  add_dependencies(flash_all_benchmark korvane-update)
  korvane_strict(flash_all_benchmark)
endif()
