# The listener started on demand: from activating CoHarwick with no listener running until the
# first IHarwick call returns.
pendrel_bench(bench_listener_app
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/listener_app_bench.cpp
  LIBS listener_app)
if(TARGET bench_listener_app)
  target_compile_definitions(bench_listener_app PRIVATE HARWICK_PROGRAM="$<TARGET_FILE:Harwick>")
  add_dependencies(bench_listener_app Harwick Tessivo)
endif()
