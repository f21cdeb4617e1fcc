# The completion popup over 10,000 formatted entries: its first opening and one typed character.
pendrel_bench(editor_completion_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/editor_completion_bench.cpp LIBS editor Qt6::Test)
