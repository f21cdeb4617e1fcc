# Packet building and byte-order conversion of the debugger wire protocol.
pendrel_bench(listener_wire_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/listener_wire_bench.cpp
  LIBS listener_wire)
