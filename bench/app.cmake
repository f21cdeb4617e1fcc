# Start-up to the shown window with its first document painted, on a fresh and an existing
# profile; the lexer library's load alone; exit with 20 documents and 1,000 files in tmp/.
pendrel_bench(app_startup_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/app_startup_bench.cpp LIBS app)
if(TARGET app_startup_bench)
  target_compile_definitions(app_startup_bench PRIVATE APP_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()

# Documents: a 10 MB PHP file opened (first paint, the GUI thread's longest stall, the analysis to
# its end) and switching among 20 open documents.
pendrel_bench(app_documents_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/app_documents_bench.cpp LIBS app)
if(TARGET app_documents_bench)
  target_compile_definitions(app_documents_bench PRIVATE APP_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()
