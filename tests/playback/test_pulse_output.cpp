#include "playback/pulse_output.h"
#include "tests/support/unanswering_server.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

class TestPulseOutput : public QObject {
    Q_OBJECT

  private slots:
    // The window makes the output when it loads the first track; a sound
    // server that takes the connection and never answers (hung, or another
    // program on its socket) costs one attempt of two seconds, and is told
    // apart from no server at all, which is given up at once.
    void a_server_that_never_answers_is_given_up() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const UnansweringServer server(folder.filePath("native"));
        QVERIFY(server.listening());
        qputenv("PULSE_SERVER", server.address());
        qputenv("HOME", folder.path().toLocal8Bit());

        QElapsedTimer waited;
        waited.start();
        PulseOutput::Failure failure = PulseOutput::Failure::NoServer;
        const auto output = PulseOutput::connect(&failure);
        QVERIFY(!output);
        QCOMPARE(failure, PulseOutput::Failure::NoAnswer);
        QCOMPARE_LT(waited.elapsed(), PulseOutput::CONNECT_TIMEOUT_MS + 300);
    }

    void no_server_is_no_output() {
        QTemporaryDir folder;
        qputenv("PULSE_SERVER", "unix:" + folder.filePath("nobody-here").toLocal8Bit());
        QElapsedTimer waited;
        waited.start();
        PulseOutput::Failure failure = PulseOutput::Failure::NoAnswer;
        QVERIFY(!PulseOutput::connect(&failure));
        QCOMPARE(failure, PulseOutput::Failure::NoServer);
        QCOMPARE_LT(waited.elapsed(), 500);
    }
};

QTEST_GUILESS_MAIN(TestPulseOutput)
#include "test_pulse_output.moc"
