# Block indent of many lines with its undo and redo, and synchronous editing of a word that occurs
# many times, through the editor control.
pendrel_bench(editor_lineops_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/editor_lineops_bench.cpp LIBS editor)
