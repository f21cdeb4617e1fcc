# What an edit costs with the shipped lexers on large real text: one character typed at spread
# positions, and typing in the middle with the analysis running between keys.
pendrel_bench(engine_incremental_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/engine_incremental_bench.cpp LIBS engine)
if(TARGET engine_incremental_bench)
  target_compile_definitions(engine_incremental_bench PRIVATE LEXLIB_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()
