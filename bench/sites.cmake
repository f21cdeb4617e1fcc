# The Local disc view on a folder of 20,000 files: listing and a filter change, with the largest
# gap of a 10 ms GUI timer meanwhile.
pendrel_bench(sites_lists_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sites_lists_bench.cpp LIBS sites)
