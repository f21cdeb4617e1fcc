# The diagram of tables and joins: dragging a window, repainting, hit-testing lines, making windows.
pendrel_bench(querybuilder_diagram_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/querybuilder_diagram_bench.cpp
              LIBS querybuilder_widgets)
