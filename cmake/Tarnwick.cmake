# Build helpers shared by every target: one set of warnings, the sanitizer switch, one way to
# give a library its include root, and one way to register a test (same warnings, a time-out,
# registered with CTest).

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

# Headers are reached with the project's prefix, "tarnwick/core/X.h",
# "tarnwick/platform/net/X.h", "tarnwick/launcher/flow/X.h", the same way in the tree and in
# an installed copy. Sources stay where they are: each library gets an include root of its own
# in the build tree that holds only its own folders (links to the source folders), so another
# library's headers are reachable only through linking that library, and an include the
# layering does not allow finds no file.
#
#   tarnwick_header_root(<out-var> <name> <prefix> <source folder>...)
# makes <binary dir>/include/<name>/<prefix>/<folder name> -> <source folder> for each folder
# and stores the root in <out-var>.
function(tarnwick_header_root var name prefix)
  set(root ${CMAKE_CURRENT_BINARY_DIR}/include/${name})
  file(MAKE_DIRECTORY ${root}/${prefix})
  foreach(folder ${ARGN})
    get_filename_component(leaf ${folder} NAME)
    file(CREATE_LINK ${folder} ${root}/${prefix}/${leaf} SYMBOLIC)
  endforeach()
  set(${var} ${root} PARENT_SCOPE)
endfunction()

#   tarnwick_library_headers(<target> <prefix> <source folder>...)
# the root of tarnwick_header_root as <target>'s public include directory.
function(tarnwick_library_headers target prefix)
  tarnwick_header_root(root ${target} ${prefix} ${ARGN})
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE $<BUILD_INTERFACE:${root}>)
  else()
    target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${root}>)
  endif()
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
  # The shared test-support headers.
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  include(GoogleTest)
  gtest_discover_tests(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT} DISCOVERY_TIMEOUT 60)
endfunction()
