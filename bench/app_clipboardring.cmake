# The clipboard ring of 1,000 blocks, some of 1 MB: painting a frame while scrolling, and adding
# a block.
pendrel_bench(app_clipboardring_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/app_clipboardring_bench.cpp LIBS app)
