#include "playback/pulse_output.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

class TestPulseOutput : public QObject {
    Q_OBJECT

  private slots:
    // The window makes the output when it loads the first track; a sound
    // server that takes the connection and never answers (hung, or another
    // program on its socket) must not hold it there.
    void a_server_that_never_answers_is_given_up() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QByteArray path = folder.filePath("native").toLocal8Bit();
        const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(listener >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.constData(), sizeof(address.sun_path) - 1);
        // Connections wait in the backlog, accepted by the kernel and never read.
        QCOMPARE(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
        QCOMPARE(::listen(listener, 4), 0);
        qputenv("PULSE_SERVER", "unix:" + path);
        qputenv("HOME", folder.path().toLocal8Bit());

        QElapsedTimer waited;
        waited.start();
        const auto output = PulseOutput::connect();
        QVERIFY(!output);
        QCOMPARE_LT(waited.elapsed(), 5000);
        ::close(listener);
    }

    void no_server_is_no_output() {
        QTemporaryDir folder;
        qputenv("PULSE_SERVER", "unix:" + folder.filePath("nobody-here").toLocal8Bit());
        QVERIFY(!PulseOutput::connect());
    }
};

QTEST_GUILESS_MAIN(TestPulseOutput)
#include "test_pulse_output.moc"
