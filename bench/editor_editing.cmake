# One typed and one deleted character through the editor control in a large PHP document.
pendrel_bench(editor_editing_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/editor_editing_bench.cpp LIBS editor)
if(TARGET editor_editing_bench)
  target_compile_definitions(editor_editing_bench PRIVATE LEXLIB_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()
