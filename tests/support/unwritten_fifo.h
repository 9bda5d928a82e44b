#pragma once

#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

// A FIFO that nobody writes to, for code that must refuse it from its
// metadata. Should that code open it all the same, it would wait for a writer
// for good; so the FIFO is opened for writing after eight seconds, or when
// this goes, and the failing test ends instead of hanging.
class UnwrittenFifo {
  public:
    explicit UnwrittenFifo(const QString& path)
        : made_(mkfifo(QFile::encodeName(path).constData(), 0600) == 0),
          release_([name = QFile::encodeName(path), this] {
              for (int i = 0; i < 80 && !finished_; ++i)
                  std::this_thread::sleep_for(std::chrono::milliseconds(100));
              ::close(::open(name.constData(), O_WRONLY | O_NONBLOCK));
          }) {}
    ~UnwrittenFifo() {
        finished_ = true;
        release_.join();
    }
    UnwrittenFifo(const UnwrittenFifo&) = delete;
    UnwrittenFifo& operator=(const UnwrittenFifo&) = delete;

    bool made() const { return made_; }

  private:
    bool made_;
    std::atomic<bool> finished_ = false;
    std::thread release_;
};
