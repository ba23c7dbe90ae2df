# Install rules and the Debian package: the program, its icon (drawn by make_icon with the
# engine), the desktop entry and the object library beside the program's data.
include(GNUInstallDirs)
add_executable(make_icon ${CMAKE_CURRENT_SOURCE_DIR}/packaging/make_icon.cpp)
target_link_libraries(make_icon PRIVATE tessaly_engine)
set(TESSALY_ICON ${CMAKE_CURRENT_BINARY_DIR}/tessaly.png)
add_custom_command(OUTPUT ${TESSALY_ICON}
  COMMAND make_icon ${TESSALY_ICON} 256
  DEPENDS make_icon COMMENT "Drawing the application icon")
add_custom_target(tessaly_icon ALL DEPENDS ${TESSALY_ICON})
add_dependencies(tessaly tessaly_icon)

# The window looks for SmallObjects beside the program; installed, a link in the program's
# folder would be unusual, so the program is installed into its own folder under lib and
# linked from bin.
install(TARGETS tessaly RUNTIME DESTINATION ${CMAKE_INSTALL_LIBDIR}/tessaly)
install(CODE "file(MAKE_DIRECTORY \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR})
  execute_process(COMMAND ${CMAKE_COMMAND} -E create_symlink ../${CMAKE_INSTALL_LIBDIR}/tessaly/tessaly
    \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/tessaly)")
install(FILES ${TESSALY_ICON} DESTINATION ${CMAKE_INSTALL_LIBDIR}/tessaly)
install(FILES ${TESSALY_ICON} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/packaging/tessaly.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
if(DEFINED TESSALY_OBJECTS_DIR)
  install(DIRECTORY ${TESSALY_OBJECTS_DIR}/ DESTINATION ${CMAKE_INSTALL_LIBDIR}/tessaly/SmallObjects
          FILES_MATCHING PATTERN "*.png")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessaly)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Tessaly maintainers <maintainers@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Glyph editor: compose small icons from layers")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
include(CPack)
