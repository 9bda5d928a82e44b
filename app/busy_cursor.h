#pragma once

#include <QApplication>
#include <QCursor>

// Shows the busy cursor while a blocking job (decoding a whole track) runs
// on the user-interface thread, and restores it on every way out.
class BusyCursor {
  public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};
