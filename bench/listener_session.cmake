# Debug sessions: break round trips, requests inside one break and a large source, each between
# the extension's side on loopback TCP and an in-process IDE.
pendrel_bench(listener_session_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/listener_session_bench.cpp
  LIBS listener_core listener_testsupport)
