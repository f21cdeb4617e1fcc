# One update pass over the actions of a main form with a focused editor on 10 MB of real PHP and
# text on the clipboard.
pendrel_bench(editor_actions_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/editor_actions_bench.cpp LIBS editor)
if(TARGET editor_actions_bench)
  target_compile_definitions(editor_actions_bench PRIVATE LEXLIB_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()
