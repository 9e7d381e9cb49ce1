# Builds a package version at build time with pkgtool, signed with a key pair made at build
# time (kept in the build folder, never in the source tree).
#
#   include(${PROJECT_SOURCE_DIR}/apps/pkgtool/PackageBuild.cmake)
#   tarnwick_package(<target>
#     INPUT <assets folder>         # every file below it is an asset at its relative path
#     OUTPUT <host folder>          # what the package host serves
#     VERSION <version>
#     KEY_DIR <folder>              # package.key.pem and package.pub.pem are made here once
#     PUBLIC_KEY <file>             # the public key copied here, e.g.
#                                   #   <resources>/Config/PackagePublicKey.txt
#     [PACKAGE <name>]              # default DefaultPackage
#     [BUILDIN <resources folder> [SHIP <prefix>...]])  # also ship the version in the app
function(tarnwick_package target)
  cmake_parse_arguments(P "" "INPUT;OUTPUT;VERSION;KEY_DIR;PUBLIC_KEY;PACKAGE;BUILDIN" "SHIP" ${ARGN})
  if(NOT P_PACKAGE)
    set(P_PACKAGE DefaultPackage)
  endif()
  set(key ${P_KEY_DIR}/package.key.pem)
  set(pub ${P_KEY_DIR}/package.pub.pem)
  add_custom_command(OUTPUT ${key} ${pub}
    COMMAND $<TARGET_FILE:pkgtool> keygen --private ${key} --public ${pub}
    DEPENDS pkgtool
    COMMENT "Making the package key pair")
  set(extra)
  if(P_BUILDIN)
    list(APPEND extra --buildin ${P_BUILDIN})
    foreach(prefix ${P_SHIP})
      list(APPEND extra --ship ${prefix})
    endforeach()
  endif()
  file(GLOB_RECURSE inputs CONFIGURE_DEPENDS ${P_INPUT}/*)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND $<TARGET_FILE:pkgtool> build --input ${P_INPUT} --output ${P_OUTPUT}
            --version ${P_VERSION} --key ${key} --package ${P_PACKAGE} ${extra}
    COMMAND ${CMAKE_COMMAND} -E copy ${pub} ${P_PUBLIC_KEY}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS pkgtool ${key} ${inputs}
    COMMENT "Building package ${P_PACKAGE} ${P_VERSION}")
  add_custom_target(${target} ALL DEPENDS ${stamp})
endfunction()
