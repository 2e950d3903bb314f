# Included by CMakeLists.txt when building for Linux: what the Debian package
# installs, where Debian wants it.

# Debian wants the licence as a machine-readable copyright file; it is made
# from LICENSE so that the two say the same.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS LICENSE)
file(READ LICENSE license_text)
string(REGEX REPLACE "\n+$" "" license_text "${license_text}")
string(REGEX REPLACE "\n\n" "\n.\n" license_text "${license_text}")
string(REPLACE "\n" "\n " license_text "${license_text}")
file(WRITE ${PROJECT_BINARY_DIR}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${PROJECT_NAME}
Source: https://github.com/kestrith/kestrith

Files: *
Copyright: 2026 The Kestrith developers
License: Expat
 ${license_text}
")

# The manual page and the changelog are compressed as Debian wants them: the
# most, and without a time stamp, so that rebuilds give the same bytes.
find_program(GZIP_PROGRAM gzip REQUIRED)
foreach(doc kestrith.1 changelog)
    add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/${doc}.gz
        COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/dist/${doc} ${PROJECT_BINARY_DIR}/${doc}
        COMMAND ${GZIP_PROGRAM} -9nf ${PROJECT_BINARY_DIR}/${doc}
        DEPENDS dist/${doc}
        VERBATIM)
    list(APPEND compressed_docs ${PROJECT_BINARY_DIR}/${doc}.gz)
endforeach()
add_custom_target(kestrith_docs ALL DEPENDS ${compressed_docs})

# The program links only the system's shared libraries, so it needs no run
# path (qt_standard_project_setup would give it $ORIGIN/../lib).
set_target_properties(kestrith PROPERTIES INSTALL_RPATH "")
# Nor a .comment section (each object's compiler version): Debian's packages
# carry none, and cpack's strip keeps it.
if(CMAKE_OBJCOPY AND NOT WIN32 AND NOT APPLE)
    add_custom_command(TARGET kestrith POST_BUILD
        COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment $<TARGET_FILE:kestrith>
        VERBATIM)
endif()
install(TARGETS kestrith RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES dist/${KESTRITH_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES dist/${KESTRITH_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The type of .scp files, so that file managers offer "Open with Kestrith".
install(FILES dist/kestrith.mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME kestrith.xml)
foreach(size IN LISTS KESTRITH_ICON_SIZES)
    install(FILES ${icon_dir}/${size}.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
        RENAME ${KESTRITH_APP_ID}.png)
endforeach()
install(FILES dist/${KESTRITH_APP_ID}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_BINARY_DIR}/kestrith.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_BINARY_DIR}/copyright ${PROJECT_BINARY_DIR}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DOCDIR})

# cpack -G DEB: the package's dependencies come from the libraries the program
# links (dpkg-shlibdeps), so they follow whatever Qt it was built against.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-dejavu-core)
