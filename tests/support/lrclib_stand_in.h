#pragma once

// The stand-in lyrics database (lrclib_stand_in.py) as a test fixture: started
// on 127.0.0.1 with the target the test chooses, stopped with the fixture.

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QTest>
#include <QUrl>

class LrclibStandIn {
  public:
    // A target whose first byte is 0x0F: one hash in sixteen meets it, so a
    // challenge is solved at once.
    static constexpr const char* EASY_TARGET =
        "0FFFFFFF00000000000000000000000000000000000000000000000000000000";

    explicit LrclibStandIn(const QString& target = QString::fromLatin1(EASY_TARGET)) {
        server.setProgram(QStringLiteral("python3"));
        server.setArguments({QStringLiteral(KANTREL_SOURCE_DIR "/tests/support/lrclib_stand_in.py"),
                             QStringLiteral("--target"), target});
        server.start();
        if (!server.waitForStarted(5000))
            return;
        for (int i = 0; i < 50 && !server.canReadLine(); ++i)
            server.waitForReadyRead(100);
        const QByteArray first = server.readLine().trimmed();
        if (first.startsWith("PORT "))
            port = first.mid(5).toInt();
    }
    ~LrclibStandIn() {
        server.kill();
        server.waitForFinished(2000);
    }

    bool running() const { return port > 0; }
    // The base address, with a misbehaviour's name as its path ("hang").
    QUrl url(const QString& mode = {}) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/%2").arg(port).arg(mode));
    }
    // Every request the server has logged so far.
    QList<QJsonObject> requests() {
        server.waitForReadyRead(50);
        while (server.canReadLine())
            seen << QJsonDocument::fromJson(server.readLine()).object();
        return seen;
    }

  private:
    QProcess server;
    int port = 0;
    QList<QJsonObject> seen;
};
