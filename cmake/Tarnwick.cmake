# Build helpers shared by every target: one set of warnings, the sanitizer switch, and one
# way to register a test (same warnings, a time-out, registered with CTest).

# Single-precision results must be exactly those of the written arithmetic (no fused
# multiply-add), so the frame clock and progress sequences hold on every machine.
set(TARNWICK_COMMON_FLAGS -Wall -Wextra -ffp-contract=off)

if(TARNWICK_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

function(tarnwick_target target)
  target_compile_options(${target} PRIVATE ${TARNWICK_COMMON_FLAGS})
endfunction()

# tarnwick_add_test(NAME <name> SOURCES <files...> LIBS <libs...> [TIMEOUT <s>])
function(tarnwick_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  tarnwick_target(${T_NAME})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${T_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  include(GoogleTest)
  gtest_discover_tests(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT} DISCOVERY_TIMEOUT 60)
endfunction()
