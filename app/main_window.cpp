#include "app/main_window.h"

#include "app/autosave.h"
#include "app/commands.h"
#include "app/footer_bar.h"
#include "app/header_fields.h"
#include "app/lyric_pane.h"
#include "app/settings_keys.h"
#include "app/transport_bar.h"
#include "app/waveform_view.h"
#include "app/kantrel_version.h"
#include "lyrics/line_time_index.h"
#include "lyrics/lyric_document.h"
#include "playback/audio_engine.h"
#include "playback/audio_player.h"

#include <QAction>
#include <QFileDialog>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QUndoStack>
#include <QVBoxLayout>

MainWindow::MainWindow(std::unique_ptr<AudioEngine> engine, QWidget* parent)
    : QMainWindow(parent), settings(settings_keys::ORGANISATION, settings_keys::APPLICATION) {
    resize(1200, 760);
    setAcceptDrops(true);

    set_file_chooser({});
    set_track_reader({});
    calibration_player = [] { return std::make_unique<AudioPlayer>(); };
    player =
        engine ? std::make_unique<AudioPlayer>(std::move(engine)) : std::make_unique<AudioPlayer>();

    manual_timer = new QTimer(this);
    manual_timer->setObjectName(QStringLiteral("line_hold_timer"));
    manual_timer->setSingleShot(true);
    connect(manual_timer, &QTimer::timeout, this, &MainWindow::_manual_timeout);
    QTimer::singleShot(2000, this, &MainWindow::warmup_waveform);
    QTimer::singleShot(2000, this, &MainWindow::warmup_decoder);

    document = new LyricDocument(this);
    edits = new QUndoStack(this);
    line_times = new LineTimeIndex(document, this);
    // The waveform's marks are made again only after the lines changed; the
    // playing mark moving is no such change.
    const auto mark_lines_stale = [this] { line_marks_stale = true; };
    connect(document, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                if (roles.isEmpty() || roles.contains(Qt::DisplayRole))
                    line_marks_stale = true;
            });
    connect(document, &QAbstractItemModel::rowsInserted, this, mark_lines_stale);
    connect(document, &QAbstractItemModel::rowsRemoved, this, mark_lines_stale);
    connect(document, &QAbstractItemModel::modelReset, this, mark_lines_stale);
    drafts = std::make_unique<DraftStore>(DraftStore::default_folder());
    autosave = new Autosave(
        *drafts, *edits, [this] { return current_draft(); }, this);
    // The title marks work that no save holds.
    connect(autosave, &Autosave::unsaved_changed, this, &QWidget::setWindowModified);
    connect(autosave, &Autosave::failed, this, [this](const QString& reason) {
        show_status(QStringLiteral("作業の下書きを保存できませんでした: %1").arg(reason));
    });

    create_actions();

    auto* left_widget = build_left_pane();
    lyric_pane = new LyricPane({action("apply_edit"), action("insert_line"), action("delete_line")},
                               document);
    connect(lyric_pane, &LyricPane::row_double_clicked, this, &MainWindow::on_double_click_seek);
    connect(lyric_pane, &LyricPane::context_menu_requested, this, &MainWindow::show_line_menu);

    panes = new QSplitter(Qt::Horizontal);
    panes->setObjectName(QStringLiteral("panes"));
    panes->addWidget(left_widget);
    panes->addWidget(lyric_pane);
    panes->setSizes({360, 840});
    // Each pane keeps the width its content needs, so dragging the splitter
    // or narrowing the window never cuts a label; a pane dragged past that
    // collapses whole.

    footer = new FooterBar({
        {action("open_audio"), action("open_lyrics"), action("import_clipboard")},
        {action("stamp_time"), action("stamp_blank"), action("clear_all_lines")},
        {action("save_lrc"), action("open_settings"), action("show_help")},
    });

    auto* central = new QWidget;
    auto* c_layout = new QVBoxLayout(central);
    c_layout->addWidget(panes, 1);
    c_layout->addWidget(footer, 0);
    setCentralWidget(central);

    status = new QStatusBar;
    setStatusBar(status);

    timer = new QTimer(this);
    timer->setObjectName(QStringLiteral("playback_tick"));
    connect(timer, &QTimer::timeout, this, &MainWindow::on_tick);
    timer->start(50);

    apply_font_size(stored_int(settings, settings_keys::LYRICS_FONT_SIZE));
    update_title();
    restore_window_layout();

    // The first key a user presses is Space, to play: it must not type into
    // the first header field, which would get the focus otherwise.
    lyric_pane->focus_list();
}

MainWindow::~MainWindow() {
    // The worker reading a track ends at its next packet; waiting for it
    // keeps it from outliving the libraries it calls into at exit.
    if (wave_watcher) {
        QFuture<void> running = wave_watcher->future();
        cancel_wave_read();
        running.waitForFinished();
    }
    // Children are destroyed after this body has run; a view reporting a
    // change then (a text field losing the focus) must not run a command on a
    // half-destroyed window.
    for (QObject* view : {static_cast<QObject*>(transport), static_cast<QObject*>(lyric_pane),
                          static_cast<QObject*>(waveform_view)})
        view->blockSignals(true);
    // The undo stack empties itself as it goes, which would count as edits
    // of a document that is already gone; the draft stays for the next start.
    edits->blockSignals(true);
}

QWidget* MainWindow::build_left_pane() {
    header_fields = new HeaderFields;
    // Typing in a field is no undo step: the field has its own undo.
    connect(header_fields, &HeaderFields::edited, this, [this] {
        if (header_fields->header() == document->header())
            return;
        document->set_header(header_fields->header());
        autosave->changed();
    });
    connect(document, &LyricDocument::header_changed, this, [this] {
        if (header_fields->header() == document->header())
            return;
        // Field by field the header would pass through mixtures of the old
        // and the new one on its way back into the document.
        const QSignalBlocker quiet(header_fields);
        header_fields->show_header(document->header());
    });

    audio_name_label = new QLabel(QStringLiteral("音声ファイル: (未読み込み)"));
    audio_name_label->setObjectName(QStringLiteral("audio_name"));
    audio_name_label->setAlignment(Qt::AlignCenter);

    waveform_view = new WaveformView;
    // A press on the picture seeks there, as the slider does.
    connect(waveform_view, &WaveformView::clicked, this, [this](double fraction) {
        on_slider_changed(qRound(fraction * TransportBar::SLIDER_SCALE));
    });

    // The stored volume reaches the engine directly: start-up sets it without
    // writing it back to the store.
    const int volume = stored_int(settings, settings_keys::VOLUME);
    player->media_player().set_volume(volume);
    transport = new TransportBar(
        {action("play_pause"), action("rate_down"), action("rate_reset"), action("rate_up")},
        volume);
    connect(transport, &TransportBar::seek_requested, this, &MainWindow::on_slider_changed);
    connect(transport, &TransportBar::rate_entered, this, &MainWindow::apply_rate_input);
    connect(transport, &TransportBar::volume_changed, this, &MainWindow::on_volume_changed);

    auto* wave_group = new QWidget;
    auto* wave_box = new QVBoxLayout(wave_group);
    wave_box->addWidget(audio_name_label);
    wave_box->addWidget(waveform_view);
    wave_box->addWidget(transport);

    auto* meta_row = new QHBoxLayout;
    meta_row->addWidget(header_fields, 3);
    auto* left_widget = new QWidget;
    auto* left_layout = new QVBoxLayout(left_widget);
    left_layout->addLayout(meta_row);
    left_layout->addStretch(1);
    left_layout->addWidget(wave_group);
    return left_widget;
}

void MainWindow::create_actions() {
    const QHash<QString, std::function<void()>> commands = {
        {"open_audio", [this] { open_audio(); }},
        {"open_lyrics", [this] { open_lyrics(); }},
        {"import_clipboard", [this] { import_clipboard(); }},
        {"stamp_time", [this] { stamp_time(); }},
        {"stamp_blank", [this] { stamp_blank(); }},
        {"clear_all_lines", [this] { clear_all_lines(); }},
        {"save_lrc", [this] { save_lrc(); }},
        {"open_settings", [this] { open_settings(); }},
        {"show_help", [this] { show_help(); }},
        {"move_up", [this] { move_line(-1); }},
        {"move_down", [this] { move_line(+1); }},
        {"play_pause",
         [this] {
             // The user takes over: a line replay no longer pauses by itself.
             replaying = false;
             player->play_pause();
         }},
        {"skip_back", [this] { skip_seconds(-5); }},
        {"skip_forward", [this] { skip_seconds(+5); }},
        {"rate_down", [this] { adjust_rate(-0.25); }},
        {"rate_reset", [this] { change_rate(1.0); }},
        {"rate_up", [this] { adjust_rate(+0.25); }},
        {"apply_edit", [this] { on_apply_edit(); }},
        {"insert_line", [this] { insert_line(); }},
        {"delete_line", [this] { delete_line(); }},
        {"undo", [this] { undo(); }},
        {"redo", [this] { redo(); }},
        {"nudge_earlier", [this] { nudge(-10); }},
        {"nudge_later", [this] { nudge(+10); }},
        {"nudge_earlier_more", [this] { nudge(-100); }},
        {"nudge_later_more", [this] { nudge(+100); }},
        {"replay_line", [this] { replay_line(); }},
        {"shift_from_here", [this] { shift_from_here(); }},
    };
    for (const CommandEntry& entry : command_table()) {
        auto* command = new QAction(command_text(entry), this);
        command->setObjectName(QString::fromLatin1(entry.name));
        if (entry.also_keys.isEmpty())
            command->setShortcut(entry.keys);
        else
            command->setShortcuts({entry.keys, entry.also_keys});
        // Also while a text field has the focus: Return stamps even from the
        // edit field. Keys a focused field uses itself (Backspace, Undo,
        // Space, the arrows it moves by) stay with the field.
        command->setShortcutContext(Qt::ApplicationShortcut);
        const auto run = commands.value(command->objectName());
        Q_ASSERT(run);
        connect(command, &QAction::triggered, this, run);
        addAction(command);
        command_actions.append(command);
    }
}

QAction* MainWindow::action(const char* name) const {
    for (QAction* command : command_actions) {
        if (command->objectName() == QLatin1StringView(name))
            return command;
    }
    qFatal("no action named %s", name);
}

void MainWindow::set_file_chooser(FileChooser chooser) {
    if (!chooser) {
        chooser = [](QWidget* parent, const QString& caption, const QString& dir,
                     const QString& filter) {
            return QFileDialog::getOpenFileName(parent, caption, dir, filter);
        };
    }
    choose_open_file = std::move(chooser);
}

void MainWindow::show_status(const QString& message) {
    status->showMessage(message, STATUS_TOAST_SHOWTIME);
}

void MainWindow::show_help() {
    QStringList help = {
        QStringLiteral("【保存処理について】"),
        QStringLiteral("保存ボタンを押すと、作成した歌詞が現在再生している音声ファイルと同ディレク"
                       "トリに「音楽ファイル名.lrc」として保存されます。"),
        QString(),
        QStringLiteral("【操作説明】"),
    };
    for (const HelpRow& row : key_help_rows())
        help << row.keys + QStringLiteral(": ") + row.does;
    help << QStringLiteral("右クリック/Menuキー: 行メニュー (再生、微調整、ここから後ろをずらす)");
    help << QString() << QStringLiteral("バージョン: v" KANTREL_VERSION);
    QMessageBox::information(this, QStringLiteral("ヘルプ"), help.join(u'\n'));
}

void MainWindow::mousePressEvent(QMouseEvent* event) {
    QWidget* focused = focusWidget();
    if (qobject_cast<QLineEdit*>(focused) || qobject_cast<QPlainTextEdit*>(focused))
        focused->clearFocus();
    QMainWindow::mousePressEvent(event);
}
