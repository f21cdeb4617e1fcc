# Text storage: load and save of big files, single-character edits.
pendrel_bench(engine_text_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/engine_text_bench.cpp LIBS engine)
