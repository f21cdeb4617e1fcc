# A multi-replace group of five rules over 10 MB of text.
pendrel_bench(editor_multireplace_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/editor_multireplace_bench.cpp LIBS editor)
