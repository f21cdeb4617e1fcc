# Typing latency: keys sent to the shown editor in a large PHP document, each with its repaint.
pendrel_bench(editor_input_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/editor_input_bench.cpp LIBS editor Qt6::Test)
if(TARGET editor_input_bench)
  target_compile_definitions(editor_input_bench PRIVATE LEXLIB_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()
