# What keeps a build from scratch short: ccache when it is installed, and
# precompiled Qt headers. Included before the targets are made.

option(KANTREL_CCACHE "Compile through ccache when it is installed" ON)
option(KANTREL_PCH "Precompile the Qt headers most files include" ON)

find_program(KANTREL_CCACHE_PROGRAM ccache)
if(KANTREL_CCACHE AND KANTREL_CCACHE_PROGRAM AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  # Without this sloppiness ccache never caches a file built with a
  # precompiled header: GCC's own __DATE__ and __TIME__ are in it.
  set(CMAKE_CXX_COMPILER_LAUNCHER
    ${CMAKE_COMMAND} -E env
    CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
    ${KANTREL_CCACHE_PROGRAM})
endif()

# GCC rejects a precompiled header made with other macros or code-model flags
# (-fPIC for our libraries, -fPIE for executables) and silently parses the
# headers again; this warning makes that visible.
function(kantrel_pch_checked target)
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANG_AND_ID:CXX,GNU>:-Winvalid-pch>)
endfunction()

# A library's precompiled header: the Qt module it builds on and the standard
# headers it uses most. level is Core, Gui or Widgets.
function(kantrel_library_pch target level)
  if(NOT KANTREL_PCH)
    return()
  endif()
  set(headers <QByteArray> <QFile> <QFileInfo> <QList> <QObject> <QString> <QStringList>
    <algorithm> <functional> <memory> <optional> <vector>)
  if(level STREQUAL "Gui" OR level STREQUAL "Widgets")
    list(APPEND headers <QColor> <QImage> <QPainter>)
  endif()
  if(level STREQUAL "Widgets")
    list(APPEND headers <QAction> <QApplication> <QHBoxLayout> <QLabel> <QLineEdit>
      <QMessageBox> <QPushButton> <QTimer> <QVBoxLayout> <QWidget>)
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
  kantrel_pch_checked(${target})
endfunction()

# The test executables' precompiled header: tests/support/test_pch.h and the
# headers given after the target.
function(kantrel_test_pch target)
  target_precompile_headers(${target} PRIVATE
    "$<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/tests/support/test_pch.h>" ${ARGN})
  kantrel_pch_checked(${target})
endfunction()

# For a target whose compile flags are those of one that has a precompiled
# header already (a test beside its folder's grouped executable).
function(kantrel_reuse_pch target from)
  set_target_properties(${target} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM ${from})
  kantrel_pch_checked(${target})
endfunction()
