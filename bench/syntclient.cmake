# The client analyzer: full analysis with the range collections, re-analysis after a small edit,
# and the longest idle slice.
pendrel_bench(syntclient_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/syntclient_bench.cpp LIBS engine)
