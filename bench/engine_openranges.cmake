# Analysis of texts that leave many block ranges open: speed beside the closed form, and memory.
pendrel_bench(engine_openranges_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine_openranges_bench.cpp LIBS engine)
if(TARGET engine_openranges_bench)
  target_compile_definitions(engine_openranges_bench PRIVATE LEXLIB_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()
