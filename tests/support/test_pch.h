#pragma once

// Precompiled once per test executable (cmake/BuildSpeed.cmake): the headers
// most test files include, for the Qt modules that executable links. Single
// headers rather than whole modules: a larger header costs every file that
// loads it more than it saves.

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#if defined(QT_WIDGETS_LIB)
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#elif defined(QT_GUI_LIB)
#include <QColor>
#include <QImage>
#include <QPainter>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <vector>
