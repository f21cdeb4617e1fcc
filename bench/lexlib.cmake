# Full analysis speed of the shipped lexer library's PHP lexer on real PHP code.
pendrel_bench(lexlib_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/lexlib_bench.cpp LIBS engine)
if(TARGET lexlib_bench)
  target_compile_definitions(lexlib_bench PRIVATE LEXLIB_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()
