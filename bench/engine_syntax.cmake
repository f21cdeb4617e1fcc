# Tokenizing speed of a lexer: tokens per second through the tokenizer step.
pendrel_bench(engine_syntax_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/engine_syntax_bench.cpp LIBS engine)
