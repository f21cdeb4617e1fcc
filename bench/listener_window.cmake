# The listener's log window fed from many threads at once: time per message and the longest
# stall of the GUI thread.
pendrel_bench(bench_listener_window
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/listener_window_bench.cpp
  LIBS listener_app)
