#pragma once

#include "app/lrclib_challenge.h"
#include "app/lrclib_client.h"
#include "app/lrclib_lint.h"
#include "app/lrclib_payload.h"
#include "app/lrclib_published.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QStringList>

#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;

// What the publish dialog works on: the document and the track, as they are
// when it opens.
struct PublishSource {
    LrclibQuery track;
    QStringList lines;
    QString track_path;
    qint64 track_size = 0;
    qint64 end_ms = 0; // where a missing closing line would be timed
};

struct PublishOptions {
    QUrl server;
    int timeout_ms = 10000;
    SyncedForm form = SyncedForm::line_lrc;
    int threads = 2;
    QString records_folder = PublishedTracks::default_folder();
};

// Publishes the document to the lyrics database. It checks the lines first,
// shows exactly what would be sent and asks once more; then it asks the
// server for a challenge, solves it on worker threads with a progress bar and
// a cancel button, and sends. The window stays usable throughout, and every
// failure ends as a sentence in the dialog.
//
// Threads: the solver runs on its own threads (solve_challenge) started from
// a QtConcurrent task; it reads only its own copies of the challenge and the
// shared ChallengeSearch, which the dialog keeps alive until the task ends.
class LrclibPublishDialog : public QDialog {
    Q_OBJECT

  public:
    LrclibPublishDialog(const PublishSource& source, const PublishOptions& options,
                        QWidget* parent = nullptr);
    ~LrclibPublishDialog() override;

    // The document after the caller applied a fix.
    void set_lines(const QStringList& lines);
    // The publication as it would be sent now.
    LrclibPublication publication() const;

  signals:
    // The lines with a closing empty timed line, for the caller to apply as
    // one undo step and hand back through set_lines().
    void fix_requested(const QStringList& fixed);
    // The chosen form of the synced text, for the caller to keep.
    void form_changed(SyncedForm form);
    void published();

  private:
    void update_check();
    void start();
    void solve(const LrclibChallenge& challenge);
    void solved();
    void finish(const QString& message);
    void cancel();
    void set_busy(bool now_busy);

    PublishSource source;
    PublishOptions options;
    PublishedTracks records;
    LrclibClient* client;
    QList<LintProblem> problems;

    std::shared_ptr<ChallengeSearch> search;
    QFutureWatcher<std::optional<quint64>> solver;
    LrclibChallenge challenge;
    LrclibPublication sending; // fixed when the user confirms
    QTimer* progress_timer;
    double expected = 1;
    QElapsedTimer solving_for;
    bool out_of_time = false;
    bool busy = false;

    QLineEdit* title_field;
    QLineEdit* artist_field;
    QLineEdit* album_field;
    QLabel* duration_label;
    QLabel* published_label;
    QListWidget* problem_list;
    QPushButton* fix_button;
    QCheckBox* word_tags_box;
    QPlainTextEdit* payload_view;
    QProgressBar* progress;
    QLabel* status_label;
    QPushButton* send_button;
    QPushButton* cancel_button;
    QPushButton* close_button;
};

// The publication as the confirmation shows it: every field, then both texts.
QString publication_summary(const LrclibPublication& publication);
