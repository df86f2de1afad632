# Install rules and the Debian package.
#
#   cmake --install build --prefix /opt/tavrel
#
# puts the program in PREFIX/bin and its data (the Resource folder with the
# standard 14 fonts) in PREFIX/share/tavrel, where the program finds it from
# its own location (bin/../share/tavrel), so any prefix works and the prefix
# folder can be moved. With TAVREL_LINK_SYSTEM_FONTS the base fonts are
# installed as links to Debian's fonts-urw-base35 files instead of copies
# (what the .deb does, with that package as a dependency).
include(GNUInstallDirs)

option(TAVREL_LINK_SYSTEM_FONTS "Install the base fonts as links to the system's URW fonts" OFF)

install(TARGETS tavrel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
set(TAVREL_DATA_DESTINATION ${CMAKE_INSTALL_DATADIR}/tavrel)

if(TAVREL_LINK_SYSTEM_FONTS)
  set(linked_names "")
  foreach(entry ${TAVREL_BASE_FONT_LINKS})
    string(REPLACE ">" ";" entry "${entry}")
    list(GET entry 0 font_source)
    list(GET entry 1 font_name)
    list(APPEND linked_names ${font_name})
    install(CODE "
      set(dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${TAVREL_DATA_DESTINATION}/Resource\")
      file(MAKE_DIRECTORY \"\${dir}\")
      file(REMOVE \"\${dir}/${font_name}\")
      file(RELATIVE_PATH target \"\${CMAKE_INSTALL_PREFIX}/${TAVREL_DATA_DESTINATION}/Resource\" \"${font_source}\")
      file(CREATE_LINK \"\${target}\" \"\${dir}/${font_name}\" SYMBOLIC)
      message(STATUS \"Linking: \${dir}/${font_name} -> \${target}\")")
  endforeach()
  set(exclusions "")
  foreach(name ${linked_names})
    list(APPEND exclusions PATTERN ${name} EXCLUDE)
  endforeach()
  install(DIRECTORY ${TAVREL_RESOURCE_DIR}/ DESTINATION ${TAVREL_DATA_DESTINATION}/Resource
          ${exclusions})
else()
  install(DIRECTORY ${TAVREL_RESOURCE_DIR}/ DESTINATION ${TAVREL_DATA_DESTINATION}/Resource)
endif()

# Manual page and change log compressed as Debian wants them (gzip -n: no
# time stamp, so the files are reproducible).
find_program(GZIP_PROGRAM gzip REQUIRED)
set(man_gz ${CMAKE_CURRENT_BINARY_DIR}/tavrel.1.gz)
set(changelog_gz ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${man_gz}
                   COMMAND ${GZIP_PROGRAM} -9n -c ${CMAKE_CURRENT_SOURCE_DIR}/doc/tavrel.1 > ${man_gz}
                   DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/doc/tavrel.1)
add_custom_command(OUTPUT ${changelog_gz}
                   COMMAND ${GZIP_PROGRAM} -9n -c ${CMAKE_CURRENT_SOURCE_DIR}/doc/changelog > ${changelog_gz}
                   DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/doc/changelog)
add_custom_target(tavrel_docs ALL DEPENDS ${man_gz} ${changelog_gz})
install(FILES ${man_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/README.md ${CMAKE_CURRENT_SOURCE_DIR}/doc/batch.md
              ${CMAKE_CURRENT_SOURCE_DIR}/doc/copyright ${changelog_gz}
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# ---- Debian package (cpack -G DEB, run in the build folder) ----
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "tavrel developers <developers@tavrel.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert the pages of PDF files to raster images")
set(CPACK_PACKAGE_DESCRIPTION "tavrel turns the pages of a PDF file into PNG, JPEG, TIFF (including\n fax-shaped CCITT and multipage files), GIF, BMP, TGA, PCX or PNM images,\n in color, gray or black and white, trimmed, thresholded or dithered.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-urw-base35")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
