# HTML and RTF export of 10 MB of real PHP code with the shipped lexer, and of a 10 MB single line
# of blanks and "<".
pendrel_bench(editor_exports_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/editor_exports_bench.cpp LIBS editor)
if(TARGET editor_exports_bench)
  target_compile_definitions(editor_exports_bench PRIVATE LEXLIB_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()
