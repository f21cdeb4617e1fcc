# The editor module: key mapping per key press and command lookups of an action update cycle.
pendrel_bench(editor_keymap_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/editor_keymap_bench.cpp LIBS editor)
