# Install and export of the framework: the shared libraries Tarnwick::Core, Tarnwick::Engine
# and Tarnwick::Battle (and the engine layer they stand on, Tarnwick::PlatformEngine), their
# headers under <prefix>/include/tarnwick/..., the same layout the tree builds with, a CMake
# package (find_package(Tarnwick 1.0)) and a pkg-config file for each library.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(TARNWICK_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Tarnwick)
set(TARNWICK_EXPORTED_TARGETS tarnwick_core platform_engine)
foreach(lib tarnwick_engine tarnwick_battle)
  if(TARGET ${lib})
    list(APPEND TARNWICK_EXPORTED_TARGETS ${lib})
  endif()
endforeach()

# Installed libraries find each other beside themselves.
set_target_properties(${TARNWICK_EXPORTED_TARGETS} PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS ${TARNWICK_EXPORTED_TARGETS} EXPORT TarnwickTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# Headers: each library folder at the place its prefix names.
set(TARNWICK_HEADER_FOLDERS
  framework/core tarnwick/core
  framework/scene tarnwick/scene
  framework/battle tarnwick/battle
  platform/engine tarnwick/platform/engine
  platform/tasks tarnwick/platform/tasks)
while(TARNWICK_HEADER_FOLDERS)
  list(POP_FRONT TARNWICK_HEADER_FOLDERS folder destination)
  if(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${folder})
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/${folder}/
      DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${destination}
      FILES_MATCHING PATTERN "*.h" PATTERN "*.hpp")
  endif()
endwhile()

install(EXPORT TarnwickTargets NAMESPACE Tarnwick:: DESTINATION ${TARNWICK_INSTALL_CMAKEDIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/TarnwickConfig.cmake.in
  ${PROJECT_BINARY_DIR}/TarnwickConfig.cmake INSTALL_DESTINATION ${TARNWICK_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/TarnwickConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/TarnwickConfig.cmake ${PROJECT_BINARY_DIR}/TarnwickConfigVersion.cmake
  DESTINATION ${TARNWICK_INSTALL_CMAKEDIR})

# pkg-config: tarnwick-core, tarnwick-engine, tarnwick-battle. The engine layer has no file
# of its own; it comes with the libraries that use it. The prefix is found from the file's own
# place, so an install moved elsewhere (or made with --prefix) still points at itself.
file(RELATIVE_PATH TARNWICK_PC_PREFIX /root/${CMAKE_INSTALL_LIBDIR}/pkgconfig /root)
string(REGEX REPLACE "/$" "" TARNWICK_PC_PREFIX ${TARNWICK_PC_PREFIX})
function(tarnwick_pkg_config name description requires libs)
  set(PC_NAME ${name})
  set(PC_DESCRIPTION ${description})
  set(PC_REQUIRES ${requires})
  set(PC_LIBS ${libs})
  configure_file(${PROJECT_SOURCE_DIR}/cmake/tarnwick.pc.in ${PROJECT_BINARY_DIR}/pkgconfig/${name}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/${name}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endfunction()
tarnwick_pkg_config(tarnwick-core "Tarnwick framework core: state machines, event hub, modules, worlds, pools"
  "" "-ltarnwick_core")
if(TARGET tarnwick_engine)
  tarnwick_pkg_config(tarnwick-engine "Tarnwick framework scene behaviours over the engine layer"
    "tarnwick-core = ${PROJECT_VERSION}, nlohmann_json" "-ltarnwick_engine -ltarnwick_platform_engine")
endif()
if(TARGET tarnwick_battle)
  tarnwick_pkg_config(tarnwick-battle "Tarnwick framework battle frame clock"
    "tarnwick-core = ${PROJECT_VERSION}" "-ltarnwick_battle")
endif()
