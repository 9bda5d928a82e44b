# Run by CTest as a script: installs the build into a scratch root (DESTDIR)
# and checks what lands there with the tools a desktop uses to read it.
# Expects BUILD_DIR, ROOT, APP_ID, DATADIR, BINDIR, DOCDIR, MANDIR and the paths of
# DESKTOP_FILE_VALIDATE, APPSTREAMCLI and UPDATE_MIME_DATABASE.

foreach(tool DESKTOP_FILE_VALIDATE APPSTREAMCLI UPDATE_MIME_DATABASE)
  if(NOT ${tool})
    message("SKIPPED: ${tool} is not installed (scripts/install_deps.sh brings it)")
    return()
  endif()
endforeach()

file(REMOVE_RECURSE ${ROOT})
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${ROOT} ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /usr
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "install into ${ROOT} failed (is everything built?):\n${output}")
endif()

set(usr ${ROOT}/usr)
set(desktop ${usr}/${DATADIR}/applications/${APP_ID}.desktop)
set(metainfo ${usr}/${DATADIR}/metainfo/${APP_ID}.metainfo.xml)
set(icons ${usr}/${DATADIR}/icons/hicolor)
foreach(file ${usr}/${BINDIR}/kantrel ${desktop} ${metainfo}
             ${usr}/${DATADIR}/mime/packages/${APP_ID}.xml
             ${icons}/scalable/apps/${APP_ID}.svg
             ${usr}/${DOCDIR}/copyright ${usr}/${DOCDIR}/changelog.gz
             ${usr}/${MANDIR}/man1/kantrel.1.gz)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

# A PNG's width and height are the two big-endian words after "IHDR"; a menu
# that asks for 48 px must get 48 px.
foreach(size 48 128 256)
  set(png ${icons}/${size}x${size}/apps/${APP_ID}.png)
  if(NOT EXISTS ${png})
    message(FATAL_ERROR "not installed: ${png}")
  endif()
  file(READ ${png} header OFFSET 12 LIMIT 12 HEX)
  math(EXPR size_hex "${size}" OUTPUT_FORMAT HEXADECIMAL)
  string(REGEX REPLACE "^0x" "" size_hex ${size_hex})
  string(LENGTH ${size_hex} digits)
  math(EXPR pad "8 - ${digits}")
  string(REPEAT "0" ${pad} zeros)
  set(expected "49484452${zeros}${size_hex}${zeros}${size_hex}")
  if(NOT header STREQUAL expected)
    message(FATAL_ERROR "${png} is not ${size}x${size}: IHDR ${header}")
  endif()
endforeach()

function(run_clean what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  message("${what}: ${output}")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${what} failed")
  endif()
  # desktop-file-validate reports some faults as warnings and still exits 0.
  if(output MATCHES "(error|warning):")
    message(FATAL_ERROR "${what} complained")
  endif()
endfunction()

run_clean("desktop-file-validate" ${DESKTOP_FILE_VALIDATE} ${desktop})
run_clean("appstreamcli validate" ${APPSTREAMCLI} validate --no-net ${metainfo})
# validate-tree also checks that the metainfo's launchable and the desktop
# entry's icon are really installed beside it.
run_clean("appstreamcli validate-tree" ${APPSTREAMCLI} validate-tree --no-net ${ROOT})

# The MIME database built from our definition must map *.lrc to text/x-lrc
# and know it as a kind of plain text, or file managers offer no editor.
run_clean("update-mime-database" ${UPDATE_MIME_DATABASE} ${usr}/${DATADIR}/mime)
file(STRINGS ${usr}/${DATADIR}/mime/globs2 globs REGEX "text/x-lrc")
if(NOT globs MATCHES "text/x-lrc:\\*\\.lrc")
  message(FATAL_ERROR "*.lrc is not text/x-lrc in the MIME database: ${globs}")
endif()
file(STRINGS ${usr}/${DATADIR}/mime/subclasses subclasses REGEX "^text/x-lrc ")
if(NOT subclasses STREQUAL "text/x-lrc text/plain")
  message(FATAL_ERROR "text/x-lrc is not a subclass of text/plain: ${subclasses}")
endif()

# Every type the desktop entry claims must be one the database knows, or the
# file manager never offers Kantrel for it.
file(READ ${desktop} entry)
string(REGEX MATCH "\nMimeType=([^\n]*)" _ "${entry}")
set(claimed ${CMAKE_MATCH_1})
file(READ /usr/share/mime/types system_types)
file(READ ${usr}/${DATADIR}/mime/types our_types)
file(READ /usr/share/mime/aliases system_aliases)
foreach(type ${claimed})
  string(REGEX REPLACE "([.+])" "\\\\\\1" pattern ${type})
  string(REGEX MATCH "(^|\n)${pattern}(\n| )" known "${system_types}\n${our_types}\n${system_aliases}")
  if(NOT known)
    message(FATAL_ERROR "the desktop entry claims ${type}, which no MIME database defines")
  endif()
endforeach()
