# What keeps the edit-build-test loop short: a shared compiler cache, a fast linker and
# precompiled headers. None of it changes what is built, only how long building takes.

# ccache keys objects by content, with paths taken relative to the source folder, so a fresh
# clone in another folder still finds what an earlier build compiled.
option(ORVANTA_CCACHE "Compile through ccache where it is installed" ON)
find_program(ORVANTA_CCACHE_PROGRAM ccache)
if(ORVANTA_CCACHE AND ORVANTA_CCACHE_PROGRAM AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_CXX_COMPILER_LAUNCHER
      ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1
      "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
      ${ORVANTA_CCACHE_PROGRAM})
endif()

# Linking the test programs with their debug information is a large share of a build; mold does
# it several times faster than ld.bfd.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=mold ORVANTA_LINKER_MOLD)
if(ORVANTA_LINKER_MOLD)
  add_link_options(-fuse-ld=mold)
endif()

# Most of a file's compile time goes on parsing the same standard, Qt and GoogleTest headers
# again. Each kind of target parses them once.
set(ORVANTA_PCH_CORE
    <algorithm> <cstddef> <cstdint> <cstdlib> <functional> <memory> <optional> <string>
    <string_view> <utility> <vector>
    <QtCore/QByteArray> <QtCore/QCoreApplication> <QtCore/QObject> <QtCore/QString>)
set(ORVANTA_PCH_GUI ${ORVANTA_PCH_CORE} <QtGui/QImage> <QtGui/QPainter>)
set(ORVANTA_PCH_WIDGETS ${ORVANTA_PCH_GUI}
    <QtCore/QTimer> <QtWidgets/QApplication> <QtWidgets/QLabel> <QtWidgets/QPlainTextEdit>
    <QtWidgets/QPushButton> <QtWidgets/QWidget>)
set(ORVANTA_PCH_TESTS ${ORVANTA_PCH_WIDGETS} <gtest/gtest.h> <QtTest/QTest>)

option(ORVANTA_PCH "Precompile the headers most files share" ON)

# The tests' own code is three quarters of what a build compiles, and full optimisation and full
# debug information of GoogleTest's macros is most of that. The code under test keeps the build
# type's flags; the tests' own code gets light optimisation and line tables, which still give
# file and line in every failure and sanitizer report. -DORVANTA_TEST_FLAGS="-O0 -g" for a test
# to step through in a debugger.
set(ORVANTA_TEST_FLAGS "-Og -g1" CACHE STRING "Compile options of the tests' own code")
separate_arguments(ORVANTA_TEST_FLAGS_LIST UNIX_COMMAND "${ORVANTA_TEST_FLAGS}")

function(orvanta_test_code target)
  target_compile_options(${target} PRIVATE ${ORVANTA_TEST_FLAGS_LIST})
endfunction()

# kind: CORE, GUI, WIDGETS or TESTS, the headers the target can see.
function(orvanta_precompile target kind)
  if(ORVANTA_PCH)
    target_precompile_headers(${target} PRIVATE ${ORVANTA_PCH_${kind}})
  endif()
endfunction()

# Targets compiled with the same options share one precompiled header.
function(orvanta_precompile_like target owner)
  if(ORVANTA_PCH)
    target_precompile_headers(${target} REUSE_FROM ${owner})
  endif()
endfunction()
