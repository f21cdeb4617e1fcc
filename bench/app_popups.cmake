# The completion lists of a PHP document: the first and later showings of the function and
# variable lists in a 10 MB document, filtering per typed character, and loading the PHP
# function data at start.
pendrel_bench(app_popups_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/app_popups_bench.cpp LIBS app)
if(TARGET app_popups_bench)
  target_compile_definitions(app_popups_bench PRIVATE APP_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()
