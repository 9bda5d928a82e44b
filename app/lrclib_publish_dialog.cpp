/*
 * A dialog that shows what would be published, lints it, and runs the publish sequence. The
 * sequence is confirmation, challenge request, proof-of-work search on worker threads, then the
 * publish call and a local record of it. update_check rebuilds the publication and lint from the
 * fields and source.lines after each change and gates the send button. set_busy locks the inputs
 * while a sequence runs, and finish unlocks them. The ChallengeSearch is shared with the workers
 * through a shared_ptr; a timer polls it for progress and the five-minute limit, and cancel or the
 * destructor sets its cancel flag.
 */
#include "app/lrclib_publish_dialog.h"

#include "app/error_text.h"
#include "app/lrclib_search_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <cmath>

namespace {

// The progress bar runs from 0 to 1000, which gives tenths of a percent.
constexpr int SOLVE_PROGRESS_STEPS = 1000;
constexpr qint64 CHALLENGE_LIFE_MS = 5 * 60 * 1000;

} // namespace

// A plain-text view of every field sent, used in the payload pane and as the confirmation's
// detailed text.
QString publication_summary(const LrclibPublication& publication) {
    return QStringLiteral("曲名: %1\nアーティスト: %2\nアルバム: %3\n長さ: %4 秒\n\n"
                          "--- 同期歌詞 (syncedLyrics) ---\n%5\n\n"
                          "--- 歌詞 (plainLyrics) ---\n%6")
        .arg(publication.track_name, publication.artist_name, publication.album_name,
             QString::number(publication.duration, 'f', 1), publication.synced_lyrics,
             publication.plain_lyrics);
}

// client and progress_timer are children of the dialog; records is opened on the configured
// folder.
LrclibPublishDialog::LrclibPublishDialog(const PublishSource& source, const PublishOptions& options,
                                         QWidget* parent)
    : QDialog(parent), source(source), options(options), records(options.records_folder),
      client(new LrclibClient(options.server, options.timeout_ms, this)),
      progress_timer(new QTimer(this)) {
    setWindowTitle(QStringLiteral("lrclibに公開"));
    resize(760, 640);

    title_field = new QLineEdit(source.track.track_name);
    title_field->setObjectName(QStringLiteral("lrclib_title"));
    artist_field = new QLineEdit(source.track.artist_name);
    artist_field->setObjectName(QStringLiteral("lrclib_artist"));
    album_field = new QLineEdit(source.track.album_name);
    album_field->setObjectName(QStringLiteral("lrclib_album"));
    duration_label = new QLabel(source.track.duration > 0 ? length_text(source.track.duration)
                                                          : QStringLiteral("不明"));
    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("曲名"), title_field);
    fields->addRow(QStringLiteral("アーティスト"), artist_field);
    fields->addRow(QStringLiteral("アルバム"), album_field);
    fields->addRow(QStringLiteral("長さ"), duration_label);

    published_label = new QLabel;
    published_label->setObjectName(QStringLiteral("lrclib_published"));
    published_label->setTextFormat(Qt::PlainText);
    published_label->setWordWrap(true);
    // A record is looked up by the track's path and file size.
    if (const auto record = records.find(source.track_path, source.track_size))
        published_label->setText(
            QStringLiteral("この曲は %1 に公開済みです (%2 / %3)")
                .arg(record->when.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                     record->title, record->artist));
    else
        published_label->setText(QStringLiteral("この曲はまだ公開していません"));

    problem_list = new QListWidget;
    problem_list->setObjectName(QStringLiteral("lrclib_problems"));
    problem_list->setMaximumHeight(110);
    fix_button = new QPushButton(QStringLiteral("最後にタイムタグだけの空行を追加"));
    fix_button->setObjectName(QStringLiteral("lrclib_fix_end"));

    word_tags_box = new QCheckBox(QStringLiteral("単語ごとのタイムタグも送る (対応していない"
                                                 "プレーヤーではタグが文字として表示されます)"));
    word_tags_box->setObjectName(QStringLiteral("lrclib_word_tags"));
    word_tags_box->setChecked(options.form == SyncedForm::word_tags);

    payload_view = new QPlainTextEdit;
    payload_view->setObjectName(QStringLiteral("lrclib_payload"));
    payload_view->setReadOnly(true);

    progress = new QProgressBar;
    progress->setObjectName(QStringLiteral("lrclib_progress"));
    progress->setRange(0, SOLVE_PROGRESS_STEPS);
    progress->setFormat(QStringLiteral("確認コードを計算中 %p%"));
    progress->setVisible(false);

    status_label = new QLabel;
    status_label->setObjectName(QStringLiteral("lrclib_status"));
    status_label->setTextFormat(Qt::PlainText);
    status_label->setWordWrap(true);

    auto* buttons = new QDialogButtonBox;
    send_button = buttons->addButton(QStringLiteral("公開する..."), QDialogButtonBox::ActionRole);
    send_button->setObjectName(QStringLiteral("lrclib_send"));
    cancel_button = buttons->addButton(QStringLiteral("中止"), QDialogButtonBox::ActionRole);
    cancel_button->setObjectName(QStringLiteral("lrclib_cancel"));
    cancel_button->setVisible(false);
    close_button = buttons->addButton(QDialogButtonBox::Close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(published_label);
    layout->addWidget(new QLabel(QStringLiteral("公開前の確認:")));
    layout->addWidget(problem_list);
    layout->addWidget(fix_button, 0, Qt::AlignLeft);
    layout->addWidget(word_tags_box);
    layout->addWidget(new QLabel(QStringLiteral("送信する内容:")));
    layout->addWidget(payload_view, 1);
    layout->addWidget(progress);
    layout->addWidget(status_label);
    layout->addWidget(buttons);

    // Any edit to a metadata field runs the lint again and refreshes the payload.
    for (QLineEdit* field : {title_field, artist_field, album_field})
        connect(field, &QLineEdit::textChanged, this, &LrclibPublishDialog::update_check);
    connect(word_tags_box, &QCheckBox::toggled, this, [this](bool on) {
        // The choice is kept in options and announced through form_changed before the view is
        // rebuilt.
        this->options.form = on ? SyncedForm::word_tags : SyncedForm::line_lrc;
        emit form_changed(this->options.form);
        update_check();
    });
    connect(fix_button, &QPushButton::clicked, this,
            [this] { emit fix_requested(with_end_line(this->source.lines, this->source.end_ms)); });
    connect(send_button, &QPushButton::clicked, this, &LrclibPublishDialog::start);
    connect(cancel_button, &QPushButton::clicked, this, &LrclibPublishDialog::cancel);
    connect(close_button, &QPushButton::clicked, this, &QDialog::reject);
    connect(&solver, &QFutureWatcher<std::optional<quint64>>::finished, this,
            &LrclibPublishDialog::solved);
    connect(progress_timer, &QTimer::timeout, this, [this] {
        // search stays null until the first challenge arrives.
        if (!search)
            return;
        // The server forgets a challenge after five minutes: a nonce found
        // later would be refused, so the search ends there.
        if (solving_for.hasExpired(CHALLENGE_LIFE_MS)) {
            out_of_time = true;
            search->cancelled = true;
        }
        // The chance that a nonce would have turned up by now: the search
        // has no fixed length, so this is the honest measure of how far it is.
        const double share = 1.0 - std::exp(-double(search->tried.load()) / expected);
        progress->setValue(int(share * SOLVE_PROGRESS_STEPS));
    });

    update_check();
}

LrclibPublishDialog::~LrclibPublishDialog() {
    // The workers must be gone before the dialog's state is.
    if (search)
        search->cancelled = true;
    solver.waitForFinished();
}

void LrclibPublishDialog::set_lines(const QStringList& lines) {
    source.lines = lines;
    update_check();
}

// The fields are trimmed; the duration always comes from the track, never from a field.
LrclibPublication LrclibPublishDialog::publication() const {
    LrclibPublication publication;
    publication.track_name = title_field->text().trimmed();
    publication.artist_name = artist_field->text().trimmed();
    publication.album_name = album_field->text().trimmed();
    publication.duration = source.track.duration;
    publication.synced_lyrics = synced_text(source.lines, options.form);
    publication.plain_lyrics = plain_text(source.lines);
    return publication;
}

// The lint sees the trimmed field values, so a title made only of spaces counts as missing.
void LrclibPublishDialog::update_check() {
    const LrclibPublication now = publication();
    problems =
        lint_for_lrclib({source.lines, now.track_name, now.artist_name, source.track.duration});
    problem_list->clear();
    for (const LintProblem& problem : problems)
        problem_list->addItem(lint_text(problem));
    if (problems.isEmpty())
        problem_list->addItem(QStringLiteral("問題はありません"));
    fix_button->setVisible(std::ranges::any_of(problems, [](const LintProblem& problem) {
        return problem.kind == LintProblem::Kind::no_end_line;
    }));
    payload_view->setPlainText(publication_summary(now));
    // Sending is allowed only with no problems and no sequence running.
    send_button->setEnabled(problems.isEmpty() && !busy);
}

// Leaving busy stops the timer and runs update_check, which turns send back on only when the lint
// is clean.
void LrclibPublishDialog::set_busy(bool now_busy) {
    busy = now_busy;
    for (QWidget* widget : std::initializer_list<QWidget*>{title_field, artist_field, album_field,
                                                           fix_button, word_tags_box, send_button})
        widget->setEnabled(!busy);
    cancel_button->setVisible(busy);
    progress->setVisible(busy);
    if (!busy) {
        progress_timer->stop();
        update_check();
    }
}

void LrclibPublishDialog::start() {
    // The lint runs again at click time, so a document that has problems by now is refused.
    update_check();
    if (!problems.isEmpty())
        return;
    // sending freezes the publication at confirmation; the fields are locked afterwards, and the
    // record is built from sending as well.
    sending = publication();
    QMessageBox box(QMessageBox::Question, QStringLiteral("lrclibに公開"),
                    QStringLiteral("次の内容を %1 に公開します。公開した歌詞は誰でも見られ、"
                                   "取り消せません。よろしいですか？")
                        .arg(options.server.toDisplayString()),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setObjectName(QStringLiteral("lrclib_confirm"));
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(QStringLiteral("曲名: %1\nアーティスト: %2\nアルバム: %3\n長さ: %4 秒")
                               .arg(sending.track_name, sending.artist_name, sending.album_name,
                                    QString::number(sending.duration, 'f', 1)));
    box.setDetailedText(publication_summary(sending));
    // No is the default, so pressing Enter does not publish.
    box.setDefaultButton(QMessageBox::No);
    if (box.exec() != QMessageBox::Yes)
        return;

    set_busy(true);
    progress->setValue(0);
    status_label->setText(QStringLiteral("サーバーに確認コードの問題を要求しています..."));
    // The client is a child of the dialog, and its destructor disconnects its replies, so this
    // callback cannot run after the dialog is gone.
    client->request_challenge([this](const std::expected<LrclibChallenge, LrclibError>& answer) {
        if (!answer) {
            finish(error_text(answer.error()));
            return;
        }
        solve(*answer);
    });
}

void LrclibPublishDialog::solve(const LrclibChallenge& given) {
    challenge = given;
    // A new ChallengeSearch for each attempt, so a cancel flag left from an earlier attempt does
    // not carry over.
    search = std::make_shared<ChallengeSearch>();
    // Kept at 1 or more, so the progress formula never divides by zero.
    expected = std::max(1.0, expected_hashes(challenge.target));
    status_label->setText(
        QStringLiteral("確認コードを計算しています (数十秒かかることがあります)..."));
    out_of_time = false;
    // The five-minute clock starts when solving begins, not when the challenge was requested.
    solving_for.start();
    progress_timer->start(100);
    // The lambda holds its own copy of the shared_ptr and of the byte arrays. solve_challenge
    // blocks the pool thread, not the GUI thread.
    solver.setFuture(QtConcurrent::run(
        [search = search, prefix = challenge.prefix, target = challenge.target,
         threads = options.threads] { return solve_challenge(prefix, target, threads, *search); }));
}

// Runs on the GUI thread once the worker returns.
void LrclibPublishDialog::solved() {
    progress_timer->stop();
    const std::optional<quint64> nonce = solver.result();
    // A nonce found after cancellation is thrown away; out_of_time tells the timer's cancel apart
    // from the user's.
    if (!nonce || search->cancelled) {
        finish(out_of_time
                   ? QStringLiteral("確認コードの計算が制限時間 (5分) 内に終わらなかったため、"
                                    "公開を中止しました")
                   : QStringLiteral("公開を中止しました"));
        return;
    }
    progress->setValue(SOLVE_PROGRESS_STEPS);
    status_label->setText(QStringLiteral("送信しています..."));
    // The token is the prefix, a colon, and the nonce in decimal.
    const QByteArray token = challenge.prefix + ':' + QByteArray::number(*nonce);
    client->publish(sending, token, [this](const std::expected<std::monostate, LrclibError>& done) {
        if (!done) {
            finish(error_text(done.error()));
            return;
        }
        PublishedRecord record;
        record.when = QDateTime::currentDateTimeUtc();
        record.title = sending.track_name;
        record.artist = sending.artist_name;
        record.album = sending.album_name;
        record.duration = sending.duration;
        record.server = options.server.toString();
        QString message = QStringLiteral("lrclibに公開しました");
        // A record that cannot be saved neither undoes nor fails the publication; it only changes
        // the message.
        if (!records.remember(source.track_path, source.track_size, record))
            message += QStringLiteral(" (公開の記録は保存できませんでした)");
        else
            published_label->setText(
                QStringLiteral("この曲は %1 に公開済みです (%2 / %3)")
                    .arg(record.when.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                         record.title, record.artist));
        finish(message);
        // published is emitted after finish, so the dialog is idle again by the time listeners
        // react.
        emit published();
    });
}

void LrclibPublishDialog::finish(const QString& message) {
    set_busy(false);
    status_label->setText(message);
}

// Stops whichever stage is running. The workers see the flag at their next check and solved
// reports the end. A pending request ends as cancelled and reaches finish through its callback.
void LrclibPublishDialog::cancel() {
    if (search)
        search->cancelled = true;
    client->cancel_all();
}
