# Reading and writing SELECT statements (no server: tables come from an in-memory cache).
pendrel_bench(querybuilder_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/querybuilder_bench.cpp LIBS querybuilder)
