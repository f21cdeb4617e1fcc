# Searching and replacing in the editor control with the find and replace components, incremental
# search, and painting a viewport that holds search marks.
pendrel_bench(editor_search_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/editor_search_bench.cpp LIBS editor)
