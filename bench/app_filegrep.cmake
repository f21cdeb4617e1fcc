# Find in files: "function" in the PHP code of php-symfony against grep -rlF on the same tree (warm
# cache), the GUI thread's longest stall while the dialog lists the files, the peak memory of a
# walk, and replacing in 1,000 files of 50 KB.
pendrel_bench(app_filegrep_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/app_filegrep_bench.cpp LIBS app)
