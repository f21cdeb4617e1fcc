# Line layout and hit tests of the editor control: a 2 MB minified line, with and without word
# wrap, and the visual-line index over a 10 MB PHP document.
pendrel_bench(editor_layout_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/editor_layout_bench.cpp LIBS editor)
if(TARGET editor_layout_bench)
  target_compile_definitions(editor_layout_bench PRIVATE LEXLIB_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()
