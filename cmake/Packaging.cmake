# What `cmake --install` puts where on a desktop system, and the Debian
# package that `make package` builds from the same rules. The files it
# installs live in dist/; the version is project(VERSION) and nothing else.
include(GNUInstallDirs)

# The desktop entry, icon, metainfo and MIME definition all carry this name:
# AppStream joins them by it.
set(KANTREL_APP_ID com.velmorin.Kantrel)
# The day the version in project() was released, for the AppStream release
# and the Debian changelog; change both together.
set(KANTREL_RELEASE_DATE 2026-12-17)
set(KANTREL_PACKAGE_MAINTAINER "Kantrel developers <kantrel@velmorin.invalid>"
    CACHE STRING "Maintainer field of the Debian package: a name and an address in angle brackets")

# The program names its desktop entry from here.
target_compile_definitions(kantrel PRIVATE KANTREL_APP_ID="${KANTREL_APP_ID}")

set(KANTREL_DIST_SOURCE ${PROJECT_SOURCE_DIR}/dist)
set(KANTREL_DIST_BINARY ${PROJECT_BINARY_DIR}/dist)
# Debian names the documentation folder after the package, in lower case.
set(KANTREL_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/kantrel)

install(TARGETS kantrel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${KANTREL_DIST_SOURCE}/${KANTREL_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${KANTREL_DIST_SOURCE}/${KANTREL_APP_ID}.mime.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME ${KANTREL_APP_ID}.xml)
configure_file(${KANTREL_DIST_SOURCE}/${KANTREL_APP_ID}.metainfo.xml.in
               ${KANTREL_DIST_BINARY}/${KANTREL_APP_ID}.metainfo.xml @ONLY)
install(FILES ${KANTREL_DIST_BINARY}/${KANTREL_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The icon is drawn once, as SVG; the fixed sizes that menus and docks ask
# for are rendered from it at build time.
set(KANTREL_ICON_SVG ${KANTREL_DIST_SOURCE}/${KANTREL_APP_ID}.svg)
install(FILES ${KANTREL_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
find_program(RSVG_CONVERT rsvg-convert)
if(RSVG_CONVERT)
  set(KANTREL_ICON_PNGS)
  foreach(size 48 128 256)
    set(png ${KANTREL_DIST_BINARY}/icons/${size}x${size}/${KANTREL_APP_ID}.png)
    add_custom_command(
      OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${KANTREL_DIST_BINARY}/icons/${size}x${size}
      COMMAND ${RSVG_CONVERT} --width=${size} --height=${size} --output=${png} ${KANTREL_ICON_SVG}
      DEPENDS ${KANTREL_ICON_SVG}
      VERBATIM)
    list(APPEND KANTREL_ICON_PNGS ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_target(kantrel_icons ALL DEPENDS ${KANTREL_ICON_PNGS})
else()
  message(WARNING "rsvg-convert (librsvg2-bin) not found: only the scalable icon is installed")
endif()

# A Debian package must carry its copyright and a compressed changelog whose
# top entry is the package's version.
string(REGEX MATCH "^([0-9]+)-0*([0-9]+)-0*([0-9]+)$" _ ${KANTREL_RELEASE_DATE})
set(year ${CMAKE_MATCH_1})
set(month ${CMAKE_MATCH_2})
set(day ${CMAKE_MATCH_3})
# Sakamoto's day of the week, since CMake formats only the current time.
set(month_offsets 0 3 2 5 0 3 5 1 4 6 2 4)
math(EXPR month_index "${month} - 1")
list(GET month_offsets ${month_index} month_offset)
set(y ${year})
if(month LESS 3)
  math(EXPR y "${y} - 1")
endif()
math(EXPR weekday "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${month_offset} + ${day}) % 7")
set(weekday_names Sun Mon Tue Wed Thu Fri Sat)
set(month_names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(GET weekday_names ${weekday} weekday_name)
list(GET month_names ${month_index} month_name)
set(KANTREL_RELEASE_DATE_RFC2822 "${weekday_name}, ${day} ${month_name} ${year} 00:00:00 +0000")
configure_file(${KANTREL_DIST_SOURCE}/changelog.in ${KANTREL_DIST_BINARY}/changelog @ONLY)
# Best compression and no time stamp in the header, as Debian asks of the
# changelog and the manual page.
add_custom_command(
  OUTPUT ${KANTREL_DIST_BINARY}/doc/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${KANTREL_DIST_BINARY}/changelog ${KANTREL_DIST_BINARY}/doc/changelog
  COMMAND gzip -9nf ${KANTREL_DIST_BINARY}/doc/changelog
  DEPENDS ${KANTREL_DIST_BINARY}/changelog
  VERBATIM)
add_custom_command(
  OUTPUT ${KANTREL_DIST_BINARY}/man/kantrel.1.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${KANTREL_DIST_SOURCE}/kantrel.1 ${KANTREL_DIST_BINARY}/man/kantrel.1
  COMMAND gzip -9nf ${KANTREL_DIST_BINARY}/man/kantrel.1
  DEPENDS ${KANTREL_DIST_SOURCE}/kantrel.1
  VERBATIM)
add_custom_target(kantrel_changelog ALL DEPENDS ${KANTREL_DIST_BINARY}/doc/changelog.gz
                                                ${KANTREL_DIST_BINARY}/man/kantrel.1.gz)
install(FILES ${KANTREL_DIST_BINARY}/man/kantrel.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${KANTREL_DIST_SOURCE}/copyright ${KANTREL_DIST_BINARY}/doc/changelog.gz
        DESTINATION ${KANTREL_DOC_DIR})

# Installs into a scratch root and runs the desktop's own validators on the
# result, so a broken entry fails the tests rather than a user's menu.
find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
find_program(APPSTREAMCLI appstreamcli)
find_program(UPDATE_MIME_DATABASE update-mime-database)
add_test(NAME dist_install_validates
         COMMAND ${CMAKE_COMMAND}
                 -DBUILD_DIR=${PROJECT_BINARY_DIR}
                 -DROOT=${KANTREL_DIST_BINARY}/install-root
                 -DAPP_ID=${KANTREL_APP_ID}
                 -DDATADIR=${CMAKE_INSTALL_DATADIR}
                 -DBINDIR=${CMAKE_INSTALL_BINDIR}
                 -DDOCDIR=${KANTREL_DOC_DIR}
                 -DMANDIR=${CMAKE_INSTALL_MANDIR}
                 -DDESKTOP_FILE_VALIDATE=${DESKTOP_FILE_VALIDATE}
                 -DAPPSTREAMCLI=${APPSTREAMCLI}
                 -DUPDATE_MIME_DATABASE=${UPDATE_MIME_DATABASE}
                 -P ${KANTREL_DIST_SOURCE}/validate_install.cmake)
set_tests_properties(dist_install_validates PROPERTIES SKIP_REGULAR_EXPRESSION "SKIPPED:" TIMEOUT 120)

# --help and --version need no display and no engine, and the version they
# print is the project's.
add_test(NAME app_command_line_version COMMAND kantrel --version)
set_tests_properties(app_command_line_version PROPERTIES
  PASS_REGULAR_EXPRESSION "^Kantrel ${PROJECT_VERSION}\n$" TIMEOUT 30)
add_test(NAME app_command_line_help COMMAND kantrel --help)
set_tests_properties(app_command_line_help PROPERTIES
  PASS_REGULAR_EXPRESSION "\\[ファイル\\.\\.\\.\\].*バージョンを表示します" TIMEOUT 30)

# The Debian package. Library dependencies are read off the executable by
# dpkg-shlibdeps; what it loads at run time without linking is named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kantrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Velmorin)
set(CPACK_PACKAGE_CONTACT ${KANTREL_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor for time-synchronised lyrics (LRC)")
# Debian shows the long description as written: lines of at most 80 columns.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
       "Kantrel makes time-synchronised lyrics for karaoke and music players."
       "Open a track and a lyric text, play the track and press Enter as each"
       "line begins: the line gets a time tag and the selection moves on. The"
       "finished LRC file is written next to the track."
       "."
       "The interface is in Japanese.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window needs Qt's X11/Wayland platform plug-ins; libVLC plays nothing
# without its codec and output plug-ins, and looks them up quickly only with
# the plug-in cache that libvlc-bin's vlc-cache-gen keeps; the labels need a
# font with Japanese glyphs.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, vlc-plugin-base, libvlc-bin, fonts-noto-cjk")
# Without Qt's own translations its dialogs fall back to English.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
include(CPack)
