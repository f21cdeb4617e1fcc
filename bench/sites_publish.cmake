# Folder publishing on loopback: 1,000 small files, a check with nothing changed, a 200 MB text
# file under MODE Z (to proftpd and to an inflating pyftpdlib peer) and 1 GB under MODE S beside
# the curl client. The publisher's units are compiled in, so the bench needs only the FTP client,
# not the whole sites module.
pendrel_bench(sites_publish_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/sites_publish_bench.cpp
  ${PROJECT_SOURCE_DIR}/sites/FolderPublisher.cpp ${PROJECT_SOURCE_DIR}/sites/FileFilters.cpp LIBS platform_ftp)
if(TARGET sites_publish_bench)
  target_include_directories(sites_publish_bench PRIVATE ${PROJECT_SOURCE_DIR}/sites)
  target_compile_definitions(sites_publish_bench PRIVATE
    PROFTPD_SERVER_SCRIPT="${PROJECT_SOURCE_DIR}/platform/ftp/tests/proftpd_server.py"
    INFLATING_PEER_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/sites_publish_bench_zpeer.py")
endif()
