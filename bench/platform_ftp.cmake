# The FTP client: 1 GB transfers against pyftpdlib beside the curl client, and listing parsing.
pendrel_bench(bench_platform_ftp SOURCES ${CMAKE_CURRENT_LIST_DIR}/platform_ftp_bench.cpp LIBS platform_ftp)
if(TARGET bench_platform_ftp)
  target_compile_definitions(bench_platform_ftp PRIVATE
    FTP_SERVER_SCRIPT="${PROJECT_SOURCE_DIR}/platform/ftp/tests/ftp_server.py")
endif()
