# What keeps a build from scratch short: ccache when it is installed,
# precompiled Qt headers and, for the libraries, unity builds. Included before
# the targets are made.

option(KANTREL_CCACHE "Compile through ccache when it is installed" ON)
option(KANTREL_PCH "Precompile the Qt headers most files include" ON)
option(KANTREL_UNITY "Compile each library's files in batches (unity build)" ON)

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

# How a library of ours is compiled: level is the Qt module it builds on
# (Core, Gui or Widgets).
#
# Its files are compiled a few at a time in one translation unit each (unity
# build): the Qt headers and templates are then read and instantiated once a
# batch. Two files of one library that define the same name in an anonymous
# namespace then clash; rename one, or leave that file out of the batches
# (set_source_files_properties(FILE PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)).
# The tests are not built this way: their files repeat such names freely.
function(kantrel_library_build target level)
  if(KANTREL_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
  if(NOT KANTREL_PCH)
    return()
  endif()
  # The Qt module it builds on and the standard headers used most.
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
