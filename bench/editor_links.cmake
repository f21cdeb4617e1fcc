# The link scan and the code tree on real PHP code and on minified script.
pendrel_bench(editor_links_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/editor_links_bench.cpp LIBS editor)
if(TARGET editor_links_bench)
  target_compile_definitions(editor_links_bench PRIVATE LEXLIB_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()
