# The parameter hint following a caret move near the end of a 10 MB HTML-like text without ";".
pendrel_bench(editor_paramhint_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/editor_paramhint_bench.cpp LIBS editor)
if(TARGET editor_paramhint_bench)
  target_compile_definitions(editor_paramhint_bench PRIVATE LEXLIB_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()
