# Painting and scrolling of the editor control: a 60-line view of a 10 MB PHP document, a 2 MB
# minified line at several horizontal positions, and the steps of word wrap on the 10 MB document.
pendrel_bench(editor_paint_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/editor_paint_bench.cpp LIBS editor)
if(TARGET editor_paint_bench)
  target_compile_definitions(editor_paint_bench PRIVATE LEXLIB_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()
