# The code browser's search: find first and find next by name in a code tree of 20,000 nodes.
pendrel_bench(app_codebrowser_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/app_codebrowser_bench.cpp LIBS app)
