# The engine is built as one static library per source folder ("component"), so that each test
# links only what it exercises; asset_discovery_engine gathers them all.
#
#   ad_add_component(<name> SOURCES <files...> [DEPS <public deps...>] [PRIVATE_DEPS <deps...>])
#     creates ad_<name>, with the engine's source root as include directory.
function(ad_add_component name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(ad_${name} STATIC ${ARG_SOURCES})
  target_include_directories(ad_${name} PUBLIC ${AD_ENGINE_SOURCE_DIR})
  target_link_libraries(ad_${name} PUBLIC component_framework ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  target_link_libraries(asset_discovery_engine INTERFACE ad_${name})
endfunction()

#   ad_add_test(<name> SOURCES <files...> LIBS <libraries under test...>)
#     one GoogleTest executable; its cases are discovered when CTest runs.
function(ad_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} ad_test_support GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
endfunction()

#   ad_add_benchmark(<name> SOURCES <files...> LIBS <libraries...>)
function(ad_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} ad_test_support benchmark::benchmark)
endfunction()
