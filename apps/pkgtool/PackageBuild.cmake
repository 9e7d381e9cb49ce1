# Builds a package version at build time with pkgtool, signed with a key pair made at build
# time (kept in the build folder, never in the source tree), or with the team's keys:
#
#   -DTARNWICK_PUBLIC_KEY=<file>   the application carries this public key instead of the
#                                  generated one
#   -DTARNWICK_PRIVATE_KEY=<file>  the build's packages are signed with this private key
#                                  (needs TARNWICK_PUBLIC_KEY, its public half)
#
# With only the public key given, the build's own packages are still signed with the
# generated key, and the application refuses them: publish the team's packages instead.
#
#   include(${PROJECT_SOURCE_DIR}/apps/pkgtool/PackageBuild.cmake)
#   tarnwick_package(<target>
#     INPUT <assets folder>         # every file below it is an asset at its relative path
#     OUTPUT <host folder>          # the build's own host folder, made afresh on every build
#     VERSION <version>
#     KEY_DIR <folder>              # package.key.pem and package.pub.pem are made here once
#     PUBLIC_KEY <file>             # the public key copied here, e.g.
#                                   #   <resources>/Config/PackagePublicKey.txt
#     [PACKAGE <name>]              # default DefaultPackage
#     [BUILDIN <resources folder> [SHIP <prefix>...]])  # also ship the version in the app
set(TARNWICK_PUBLIC_KEY "" CACHE FILEPATH
    "Public key (PEM) the application carries; empty: one made in the build folder")
set(TARNWICK_PRIVATE_KEY "" CACHE FILEPATH
    "Private key (PEM) the build's packages are signed with; empty: one made in the build folder")
foreach(var TARNWICK_PUBLIC_KEY TARNWICK_PRIVATE_KEY)
  if(${var} AND NOT EXISTS "${${var}}")
    message(FATAL_ERROR "${var}: '${${var}}' does not exist")
  endif()
endforeach()
if(TARNWICK_PRIVATE_KEY AND NOT TARNWICK_PUBLIC_KEY)
  message(FATAL_ERROR "TARNWICK_PRIVATE_KEY needs TARNWICK_PUBLIC_KEY, its public key")
endif()
if(TARNWICK_PUBLIC_KEY AND NOT TARNWICK_PRIVATE_KEY)
  message(WARNING "The application carries ${TARNWICK_PUBLIC_KEY}; the build's own packages "
                  "are signed with a key made in the build folder, which it refuses. Set "
                  "TARNWICK_PRIVATE_KEY to sign them with the matching private key.")
endif()

function(tarnwick_package target)
  cmake_parse_arguments(P "" "INPUT;OUTPUT;VERSION;KEY_DIR;PUBLIC_KEY;PACKAGE;BUILDIN" "SHIP" ${ARGN})
  if(NOT P_PACKAGE)
    set(P_PACKAGE DefaultPackage)
  endif()
  if(TARNWICK_PRIVATE_KEY)
    set(key ${TARNWICK_PRIVATE_KEY})
    set(pub ${TARNWICK_PUBLIC_KEY})
    set(keydeps ${key} ${pub})
  else()
    set(key ${P_KEY_DIR}/package.key.pem)
    set(pub ${P_KEY_DIR}/package.pub.pem)
    # Made once: only when a file of the pair is missing (then the pair is made anew).
    add_custom_command(OUTPUT ${key} ${pub}
      COMMAND $<TARGET_FILE:pkgtool> keygen --private ${key} --public ${pub} --force
      COMMENT "Making the package key pair")
    set(keydeps ${key} ${pub})
    if(TARNWICK_PUBLIC_KEY)
      set(pub ${TARNWICK_PUBLIC_KEY})
      list(APPEND keydeps ${pub})
    endif()
  endif()
  set(extra)
  if(P_BUILDIN)
    list(APPEND extra --buildin ${P_BUILDIN})
    foreach(prefix ${P_SHIP})
      list(APPEND extra --ship ${prefix})
    endforeach()
  endif()
  file(GLOB_RECURSE inputs CONFIGURE_DEPENDS ${P_INPUT}/*)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.stamp)
  set(check)
  if(NOT TARNWICK_PUBLIC_KEY OR TARNWICK_PRIVATE_KEY)
    # The host must verify against the key the application carries.
    set(check COMMAND $<TARGET_FILE:pkgtool> verify --public ${pub} --package ${P_PACKAGE}
                      ${P_OUTPUT})
  endif()
  # The build's own host folder starts afresh: a published version is never rewritten, and
  # this one changes whenever its inputs do.
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${P_OUTPUT}
    COMMAND $<TARGET_FILE:pkgtool> build --input ${P_INPUT} --output ${P_OUTPUT}
            --version ${P_VERSION} --key ${key} --package ${P_PACKAGE} ${extra}
    ${check}
    COMMAND ${CMAKE_COMMAND} -E copy ${pub} ${P_PUBLIC_KEY}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS pkgtool ${keydeps} ${inputs}
    COMMENT "Building package ${P_PACKAGE} ${P_VERSION}")
  add_custom_target(${target} ALL DEPENDS ${stamp})
endfunction()
