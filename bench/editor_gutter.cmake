# Painting the gutter of the editor control over a viewport of a 10 MB PHP document.
pendrel_bench(editor_gutter_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/editor_gutter_bench.cpp LIBS editor)
if(TARGET editor_gutter_bench)
  target_compile_definitions(editor_gutter_bench PRIVATE LEXLIB_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()
