# update_benchmark: a full update by korvane-update against the charger simulator,
# timed against the protocol's own minimum (see the comment at the top of its source).
if(TARGET korvane-update AND TARGET korvane_test_support)
  add_executable(update_benchmark ${CMAKE_CURRENT_LIST_DIR}/update_benchmark.cpp)
  target_link_libraries(update_benchmark PRIVATE korvane_test_support korvane_link
    korvane_charger_sim_logic)
  target_include_directories(update_benchmark SYSTEM PRIVATE ${CLI11_INCLUDE_DIR})
  target_compile_definitions(update_benchmark PRIVATE KORVANE_UPDATE="$<TARGET_FILE:korvane-update>")
  add_dependencies(update_benchmark korvane-update)
  korvane_strict(update_benchmark)
endif()
