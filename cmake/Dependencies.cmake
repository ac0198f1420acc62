# Every third-party library comes from Debian 12 packages (scripts/install-deps.sh).
find_package(PkgConfig REQUIRED)
pkg_check_modules(HYPERSCAN REQUIRED IMPORTED_TARGET libhs>=5.4)
pkg_check_modules(PCAP REQUIRED IMPORTED_TARGET libpcap)
pkg_check_modules(FYAML REQUIRED IMPORTED_TARGET libfyaml>=0.7)

find_package(fmt REQUIRED CONFIG)
find_package(Boost 1.81 REQUIRED CONFIG COMPONENTS regex locale)
find_package(Microsoft.GSL REQUIRED CONFIG)
find_package(LibArchive REQUIRED)
find_package(ZLIB REQUIRED)
find_package(nlohmann_json 3 REQUIRED)

if(AD_BUILD_TESTS OR AD_BUILD_BENCHMARKS)
  find_package(GTest REQUIRED CONFIG)
endif()
if(AD_BUILD_BENCHMARKS)
  find_package(benchmark REQUIRED CONFIG)
endif()
