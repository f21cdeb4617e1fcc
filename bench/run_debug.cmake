# The debug run and the syntax check in the main window with the real php-cgi: a script printing
# 20,000 warnings (its end to the last row listed, the largest gap of a 10 ms GUI timer) and the
# check of a 1 MB file against php-cgi's lint alone.
pendrel_bench(run_debug_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/run_debug_bench.cpp LIBS run_shell)
if(TARGET run_debug_bench)
  target_compile_definitions(run_debug_bench PRIVATE APP_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()
