# The grammar analyzer: compiling a grammar text and matching a rule backwards at every token.
pendrel_bench(engine_gramma_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/engine_gramma_bench.cpp LIBS engine)
