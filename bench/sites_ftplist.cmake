# The remote list on a folder of 50,000 entries served by pyftpdlib on loopback: from the end of
# the listing to the first painted page, a filter change, a keyboard find.
pendrel_bench(sites_ftplist_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sites_ftplist_bench.cpp LIBS sites)
if(TARGET sites_ftplist_bench)
  target_compile_definitions(sites_ftplist_bench PRIVATE
    FTP_SERVER_SCRIPT="${PROJECT_SOURCE_DIR}/platform/ftp/tests/ftp_server.py")
endif()
