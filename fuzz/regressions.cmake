# Every build replays the saved inputs of each fuzz target as a test.
foreach(target text_to_number key_decoder)
  add_executable(${target}_replay ${CMAKE_SOURCE_DIR}/fuzz/${target}_fuzz.cpp
                                  ${CMAKE_SOURCE_DIR}/fuzz/replay_main.cpp)
  target_link_libraries(${target}_replay PRIVATE volgauge_core)
  file(GLOB inputs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/regressions/${target}/*)
  add_test(NAME fuzz_regressions_${target} COMMAND ${target}_replay ${inputs})
endforeach()
