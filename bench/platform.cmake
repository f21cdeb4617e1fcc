# INI files: the item files and settings are read and written through them.
pendrel_bench(bench_platform_ini SOURCES ${CMAKE_CURRENT_LIST_DIR}/IniFile_bench.cpp LIBS platform)
