#pragma once

#include <QByteArray>
#include <QString>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

// A stand-in for a hung sound server: a local socket whose connections the
// kernel accepts into the backlog and nobody ever reads or answers. Point
// PULSE_SERVER at address().
class UnansweringServer {
  public:
    explicit UnansweringServer(const QString& path) : path_(path.toLocal8Bit()) {
        listener_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (listener_ < 0)
            return;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path_.constData(), sizeof(address.sun_path) - 1);
        // A backlog deep enough for every client in the process that tries.
        listening_ =
            ::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
            ::listen(listener_, 32) == 0;
    }
    ~UnansweringServer() {
        if (listener_ >= 0)
            ::close(listener_);
    }
    UnansweringServer(const UnansweringServer&) = delete;
    UnansweringServer& operator=(const UnansweringServer&) = delete;

    bool listening() const { return listening_; }
    QByteArray address() const { return "unix:" + path_; }

  private:
    QByteArray path_;
    int listener_ = -1;
    bool listening_ = false;
};
