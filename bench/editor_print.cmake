# Printing: pagination of 10 MB of real PHP at 600 dpi with word wrap, and one page drawn on an
# image.
pendrel_bench(editor_print_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/editor_print_bench.cpp LIBS editor)
if(TARGET editor_print_bench)
  target_compile_definitions(editor_print_bench PRIVATE LEXLIB_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()
