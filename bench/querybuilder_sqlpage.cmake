# The builder's SQL page: setting a long statement and a 1 MB script, and typing at their end.
pendrel_bench(querybuilder_sqlpage_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/querybuilder_sqlpage_bench.cpp
              LIBS querybuilder_widgets Qt6::Test)
