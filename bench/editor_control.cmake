# The editor control's bookkeeping of one edit: moving search marks, bookmarks and markers.
pendrel_bench(editor_control_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/editor_control_bench.cpp LIBS editor)
