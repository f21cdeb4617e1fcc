# Folding on a 10 MB PHP document: full collapse and full expand, and the fold bookkeeping of an
# edit while every range is folded.
pendrel_bench(editor_folding_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/editor_folding_bench.cpp LIBS editor)
if(TARGET editor_folding_bench)
  target_compile_definitions(editor_folding_bench PRIVATE LEXLIB_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()
