# Component text streams: parsing, reading into components and writing a lexer-library-sized text.
pendrel_bench(platform_ComponentStream_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/ComponentStream_bench.cpp LIBS platform)
