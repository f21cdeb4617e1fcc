# Commands on the active editor in a 10 MB document: the status bar refreshed on each caret move,
# and "Text to UTF8" over the whole text as one undo step.
pendrel_bench(app_editorcommands_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/app_editorcommands_bench.cpp LIBS app)
if(TARGET app_editorcommands_bench)
  target_compile_definitions(app_editorcommands_bench PRIVATE APP_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()
