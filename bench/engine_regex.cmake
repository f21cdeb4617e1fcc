# The regular-expression engine against PCRE2 (interpreter, no JIT) on the same lexer patterns.
# PCRE2 is linked into this benchmark only, as the yardstick.
find_package(PkgConfig REQUIRED)
pkg_check_modules(PCRE2_16 REQUIRED IMPORTED_TARGET libpcre2-16)
pendrel_bench(engine_regex_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/engine_regex_bench.cpp
              LIBS engine PkgConfig::PCRE2_16)
