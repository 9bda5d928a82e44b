#include "app/main_window.h"

#include "app/colour_text.h"
#include "app/commands.h"
#include "app/detail_strip.h"
#include "app/document_export.h"
#include "app/footer_bar.h"
#include "app/handed_files.h"
#include "app/header_fields.h"
#include "app/japanese_ui.h"
#include "app/kantrel_version.h"
#include "app/lrclib_lint.h"
#include "app/lrclib_payload.h"
#include "app/lrclib_publish_dialog.h"
#include "app/lrclib_search_dialog.h"
#include "app/lyric_pane.h"
#include "app/lyric_session.h"
#include "app/playback_session.h"
#include "app/screen_fit.h"
#include "app/reading_dialog.h"
#include "app/ruby_lines.h"
#include "app/settings_dialog.h"
#include "app/settings_keys.h"
#include "app/timing_handles.h"
#include "app/transport_bar.h"
#include "app/waveform_view.h"
#include "app/word_lane.h"
#include "lyrics/line_time_index.h"
#include "lyrics/lyric_document.h"
#include "lyrics/time_tag.h"
#include "lyrics/word_line.h"
#include "lyrics/word_time_faults.h"
#include "lyrics/word_timing.h"
#include "playback/audio_engine.h"
#include "playback/audio_player.h"
#include "waveform/track_tags.h"

#include <QAction>
#include <QThread>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The least height of the header fields' scroll area.
constexpr int HEADER_SCROLL_LEAST = 100;

// A scroll area as tall as the fields in it want, asked again whenever
// they change (a larger font): QScrollArea keeps the first answer.
class FieldsScroll : public QScrollArea {
  public:
    QSize sizeHint() const override {
        const int frame = 2 * frameWidth();
        return widget() ? widget()->sizeHint() + QSize(frame, frame) : QScrollArea::sizeHint();
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }
};

QStringList local_files(const QMimeData* data) {
    QStringList paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    return paths;
}

struct TrackFacts {
    LrclibQuery query;
    qint64 size = 0;
};

TrackFacts track_facts(const PlaybackSession& playback, const LrcHeader& header) {
    TrackTags tags;
    if (playback.has_track()) {
        // Only the header of the file is read: quick enough on this thread.
        if (auto read = read_track_tags(playback.track_path()))
            tags = *read;
    }
    return {identify_track(tags, header, playback.track_path()), tags.file_size};
}

QUrl server_of(const QSettings& settings) {
    return QUrl(stored_text(settings, settings_keys::LRCLIB_SERVER).trimmed());
}

} // namespace

MainWindow::MainWindow(std::unique_ptr<AudioEngine> engine, QWidget* parent)
    : QMainWindow(parent), settings(settings_keys::ORGANISATION, settings_keys::APPLICATION) {
    resize(1200, 760);
    setAcceptDrops(true);

    set_file_chooser({});
    calibration_player = [] { return std::make_unique<AudioPlayer>(); };

    lyric = new LyricSession(this);
    readings = make_ruby_lines();
    lyric->set_ruby_lines(readings.get());
    exporter = new DocumentExport(*lyric->document(), this);
    exporter->set_ruby_lines(readings.get());
    playback = new PlaybackSession(std::move(engine), lyric->line_times(), this);
    picture = new TrackPicture(lyric->line_times(), this);

    create_actions();

    auto* left_widget = build_left_pane();
    lyric_pane = new LyricPane({action("apply_edit"), action("insert_line"), action("delete_line")},
                               lyric->document());

    panes = new QSplitter(Qt::Horizontal);
    panes->setObjectName(QStringLiteral("panes"));
    panes->addWidget(left_widget);
    // In word mode the line being timed is shown above the list, large.
    word_lane = new WordLane;
    word_lane->hide();
    connect(word_lane, &WordLane::unit_clicked, this, &MainWindow::edit_reading);
    auto* right_widget = new QWidget;
    auto* right_layout = new QVBoxLayout(right_widget);
    right_layout->setContentsMargins(0, 0, 0, 0);
    right_layout->addWidget(word_lane);
    right_layout->addWidget(lyric_pane, 1);
    panes->addWidget(right_widget);
    panes->setSizes({360, 840});
    // Each pane keeps the width its content needs, so dragging the splitter
    // or narrowing the window never cuts a label; a pane dragged past that
    // collapses whole.

    footer = new FooterBar({
        {action("open_audio"), action("open_lyrics"), action("import_clipboard")},
        {action("stamp_time"), action("stamp_blank"), action("clear_all_lines"),
         action("word_mode")},
        {action("save_lrc"), action("export_as"), action("open_settings"), action("show_help")},
        {action("lrclib_search"), action("lrclib_publish")},
    });

    // Across the whole window, where the tags are seen and moved up close.
    detail_strip = new DetailStrip;

    auto* central = new QWidget;
    auto* c_layout = new QVBoxLayout(central);
    // A little closer than the style's spacing: with the strip added, the
    // header fields show whole at the window's own size only so.
    c_layout->setSpacing(4);
    c_layout->addWidget(panes, 1);
    c_layout->addWidget(detail_strip, 0);
    c_layout->addWidget(footer, 0);
    setCentralWidget(central);

    status = new QStatusBar;
    setStatusBar(status);
    // Files handed over that were not opened, said apart from the passing
    // messages: the waveform's "made" would otherwise replace them at once.
    unopened_label = new QLabel;
    unopened_label->setObjectName(QStringLiteral("unopened_files"));
    unopened_label->hide();
    status->addPermanentWidget(unopened_label);

    connect_owners();
    apply_hold_to_sing();
    apply_unit_split();
    // Enter's release is no shortcut: it is watched for on its way to
    // whichever widget has the keyboard.
    qApp->installEventFilter(this);

    apply_font_size(stored_int(settings, settings_keys::LYRICS_FONT_SIZE));
    update_title();
    restore_window_layout();

    // The first key a user presses is Space, to play: it must not type into
    // the first header field, which would get the focus otherwise.
    lyric_pane->focus_list();
    // Without a dictionary Japanese lines are timed by character: the user
    // should know why before timing a song by it.
    if (!readings->problem().isEmpty())
        show_status(readings->problem());
}

MainWindow::~MainWindow() {
    // Children are destroyed after this body has run; a view reporting a
    // change then (a text field losing the focus) must not run a command on a
    // half-destroyed window.
    for (QObject* view :
         {static_cast<QObject*>(transport), static_cast<QObject*>(lyric_pane),
          static_cast<QObject*>(waveform_view), static_cast<QObject*>(detail_strip)})
        view->blockSignals(true);
    // The session and the export keep a pointer to the readings, which go
    // before they do.
    lyric->set_ruby_lines(nullptr);
    exporter->set_ruby_lines(nullptr);
}

QWidget* MainWindow::build_left_pane() {
    header_fields = new HeaderFields;

    audio_name_label = new QLabel(QStringLiteral("音声ファイル: (未読み込み)"));
    audio_name_label->setObjectName(QStringLiteral("audio_name"));
    audio_name_label->setAlignment(Qt::AlignCenter);

    waveform_view = new WaveformView;
    transport = new TransportBar(
        {action("play_pause"), action("rate_down"), action("rate_reset"), action("rate_up")},
        stored_int(settings, settings_keys::VOLUME));

    auto* wave_group = new QWidget;
    auto* wave_box = new QVBoxLayout(wave_group);
    wave_box->addWidget(audio_name_label);
    // The overview takes the pane's free height.
    wave_box->addWidget(waveform_view, 1);
    wave_box->addWidget(transport);
    // The footer's fourth row costs a row of height, won back here so that
    // the window still fits a 720-pixel screen. The wave group and the pane
    // have no frame, so their margins only doubled the splitter's spacing.
    wave_box->setContentsMargins(0, 0, 0, 0);

    // The header fields scroll when the window is too short for them: the
    // strip across the window took the height that let the window fit a
    // 720-pixel screen, and the five fields are the part of the pane least
    // in use while timing. At the window's own size they show whole.
    auto* header_scroll = new FieldsScroll;
    header_scroll->setObjectName(QStringLiteral("header_scroll"));
    header_scroll->setWidget(header_fields);
    header_scroll->setWidgetResizable(true);
    header_fields->installEventFilter(header_scroll);
    header_scroll->setFrameShape(QFrame::NoFrame);
    header_scroll->setFocusPolicy(Qt::NoFocus);
    header_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    header_scroll->setMinimumWidth(header_fields->minimumSizeHint().width() +
                                   header_scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    // Never taller than the fields; two and a half of them at the least.
    header_scroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    header_scroll->setMinimumHeight(HEADER_SCROLL_LEAST);
    auto* meta_row = new QHBoxLayout;
    meta_row->addWidget(header_scroll, 3);
    auto* left_widget = new QWidget;
    auto* left_layout = new QVBoxLayout(left_widget);
    left_layout->setContentsMargins(left_layout->contentsMargins().left(), 0,
                                    left_layout->contentsMargins().right(), 0);
    left_layout->addLayout(meta_row);
    left_layout->addWidget(wave_group);
    return left_widget;
}

void MainWindow::connect_owners() {
    // The lyric session: its edits select rows in the list, and drafts keep
    // the list's current row.
    lyric->set_row_source([this] { return lyric_pane->current_row(); });
    connect(lyric, &LyricSession::status, this, &MainWindow::show_status);
    connect(lyric, &LyricSession::select_requested, this, [this](std::optional<int> row) {
        lyric_pane->set_current_row(row.value_or(-1));
        if (row)
            lyric_pane->scroll_to_row(*row, QAbstractItemView::EnsureVisible);
    });
    connect(exporter, &DocumentExport::status, this, &MainWindow::show_status);
    connect(lyric, &LyricSession::file_name_changed, this, &MainWindow::update_title);
    // The title marks work that no save holds.
    connect(lyric, &LyricSession::unsaved_changed, this, &QWidget::setWindowModified);
    connect(lyric, &LyricSession::lines_changed, picture, &TrackPicture::mark_lines_stale);
    connect(lyric, &LyricSession::track_wanted, playback, &PlaybackSession::open_track);
    // Typing in a field is no undo step: the field has its own undo.
    connect(header_fields, &HeaderFields::edited, this,
            [this] { lyric->set_header(header_fields->header()); });
    connect(lyric, &LyricSession::header_changed, this, [this](const LrcHeader& header) {
        if (header_fields->header() == header)
            return;
        // Field by field the header would pass through mixtures of the old
        // and the new one on its way back into the document.
        const QSignalBlocker quiet(header_fields);
        header_fields->show_header(header);
    });

    // The playback session: the tick moves the slider, the playhead, the
    // clock and the playing line.
    connect(playback, &PlaybackSession::status, this, &MainWindow::show_status);
    connect(playback, &PlaybackSession::track_opened, this, [this](const QString& path) {
        lyric->set_track_path(path);
        picture->open(path);
        audio_name_label->setText(QFileInfo(path).fileName());
        waveform_view->setAccessibleDescription(QFileInfo(path).fileName());
        update_title();
    });
    connect(playback, &PlaybackSession::position_changed, this, [this](const PlaybackPosition& at) {
        transport->show_position(int(at.fraction * TransportBar::SLIDER_SCALE));
        waveform_view->set_playhead(at.fraction);
        picture->update_line_marks(at.duration_ms);
        detail_strip->show_playback(at.position_ms, at.duration_ms, at.playing);
        // The last handle may go as far as the track's end, known from here.
        if (std::exchange(track_ms, at.duration_ms) != at.duration_ms)
            update_timing_handles();
        if (lyric->word_mode())
            word_lane->show_position(at.position_ms);
        lyric_pane->show_sung_position(at.position_ms);
    });
    connect(playback, &PlaybackSession::playing_row, this, &MainWindow::show_playing_row);
    connect(playback, &PlaybackSession::clock_changed, this, [this](const QString& clock) {
        transport->show_clock(clock);
        // Changed only when the text does: each change is an event for a
        // screen reader.
        const QString described =
            QFileInfo(playback->track_path()).fileName() + QStringLiteral(" ") + clock;
        if (waveform_view->accessibleDescription() != described)
            waveform_view->setAccessibleDescription(described);
    });
    connect(playback, &PlaybackSession::rate_changed, transport, &TransportBar::show_rate);
    connect(transport, &TransportBar::seek_requested, playback, &PlaybackSession::seek_to_share);
    connect(transport, &TransportBar::rate_entered, this,
            [this] { playback->set_rate_text(transport->rate_text()); });
    connect(transport, &TransportBar::volume_changed, playback, &PlaybackSession::set_volume);
    connect(lyric_pane, &LyricPane::row_double_clicked, playback, &PlaybackSession::seek_to_line);
    connect(lyric_pane, &LyricPane::context_menu_requested, this, &MainWindow::show_line_menu);

    // Word timing: the lane follows the selected row and its edits, and wipes
    // as the track plays.
    connect(lyric, &LyricSession::word_mode_changed, this, [this](bool on) {
        action("word_mode")->setChecked(on);
        word_lane->setVisible(on);
        show_word_lane();
    });
    connect(lyric, &LyricSession::lines_changed, this, &MainWindow::show_word_lane);
    connect(lyric, &LyricSession::words_changed, this, &MainWindow::show_word_lane);
    connect(lyric_pane, &LyricPane::current_row_changed, this, &MainWindow::show_word_lane);

    // The track picture.
    connect(picture, &TrackPicture::status, this, &MainWindow::show_status);
    connect(picture, &TrackPicture::picture_changed, waveform_view, &WaveformView::set_picture);
    connect(picture, &TrackPicture::line_marks_changed, waveform_view,
            &WaveformView::set_line_marks);
    connect(picture, &TrackPicture::playing_mark_changed, waveform_view,
            &WaveformView::set_playing_mark);
    // The zoomed strip: the track as read, its tags, and where playback is.
    connect(picture, &TrackPicture::track_read, detail_strip, &DetailStrip::set_track);
    connect(picture, &TrackPicture::colours_changed, this,
            [this](const QString& wave, const QString& bg) {
                detail_strip->set_colours(QColor::fromString(wave), QColor::fromString(bg));
            });
    connect(lyric, &LyricSession::lines_changed, this, &MainWindow::update_timing_handles);
    connect(lyric, &LyricSession::words_changed, this, &MainWindow::update_timing_handles);
    connect(lyric, &LyricSession::word_mode_changed, this, &MainWindow::update_timing_handles);
    connect(lyric_pane, &LyricPane::current_row_changed, this, [this] {
        const int row = lyric_pane->selected_row();
        detail_strip->show_selected_line(row >= 0 ? std::optional(row) : std::nullopt,
                                         lyric->line_times().at(row));
    });
    detail_strip->set_line_text([this](int row) {
        const QStringList& lines = lyric->document()->lines();
        return row >= 0 && row < lines.size() ? lines.at(row) : QString();
    });
    connect(detail_strip, &DetailStrip::seek_requested, playback, &PlaybackSession::seek_to_ms);
    connect(detail_strip, &DetailStrip::handle_dropped, this, &MainWindow::move_dropped_tag);

    // A press on the picture seeks there, as the slider does.
    connect(waveform_view, &WaveformView::clicked, this, [this](double fraction) {
        playback->seek_to_share(qRound(fraction * TransportBar::SLIDER_SCALE));
    });
}

void MainWindow::create_actions() {
    const QHash<QString, std::function<void()>> commands = {
        {"open_audio", [this] { open_audio(); }},
        {"open_lyrics", [this] { open_lyrics(); }},
        {"import_clipboard", [this] { lyric->import_clipboard(lyric_pane->current_row()); }},
        {"stamp_time", [this] { stamp_time(); }},
        {"stamp_blank", [this] { stamp_blank(); }},
        {"clear_all_lines", [this] { lyric->clear_all(lyric_pane->current_row()); }},
        {"save_lrc", [this] { lyric->save(); }},
        {"export_as", [this] { exporter->export_as(playback->track_path()); }},
        {"open_settings", [this] { open_settings(); }},
        {"show_help", [this] { show_help(); }},
        {"move_up", [this] { move_line(-1); }},
        {"move_down", [this] { move_line(+1); }},
        {"play_pause", [this] { playback->play_pause(); }},
        {"skip_back", [this] { playback->skip_seconds(-5); }},
        {"skip_forward", [this] { playback->skip_seconds(+5); }},
        {"rate_down", [this] { playback->step_rate(-0.25); }},
        {"rate_reset", [this] { playback->set_rate(1.0); }},
        {"rate_up", [this] { playback->step_rate(+0.25); }},
        {"apply_edit", [this] { apply_edit_field(); }},
        {"insert_line",
         [this] {
             lyric->insert_line(lyric_pane->current_row());
             lyric_pane->set_edit_text(QString());
         }},
        {"delete_line",
         [this] {
             // In word mode Backspace takes the last unit stamp back.
             if (lyric->word_mode())
                 lyric->unstamp_word(lyric_pane->selected_row());
             else
                 lyric->delete_line(lyric_pane->current_row());
         }},
        {"undo", [this] { lyric->undo(); }},
        {"redo", [this] { lyric->redo(); }},
        {"nudge_earlier", [this] { nudge(-10); }},
        {"nudge_later", [this] { nudge(+10); }},
        {"nudge_earlier_more", [this] { nudge(-100); }},
        {"nudge_later_more", [this] { nudge(+100); }},
        {"replay_line", [this] { playback->replay_line(lyric_pane->selected_row()); }},
        {"word_mode", [this] { lyric->set_word_mode(!lyric->word_mode()); }},
        {"split_unit", [this] { recut_word(&LyricSession::split_word); }},
        {"merge_unit", [this] { recut_word(&LyricSession::merge_word); }},
        {"shift_from_here", [this] { lyric->shift_from(lyric_pane->current_row()); }},
        {"lrclib_search", [this] { lrclib_search(); }},
        {"lrclib_publish", [this] { lrclib_publish(); }},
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
        command->setCheckable(QLatin1StringView(entry.name) == QLatin1StringView("word_mode"));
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

void MainWindow::set_track_reader(TrackReader reader) {
    picture->set_track_reader(std::move(reader));
}

void MainWindow::offer_recovery() {
    lyric->offer_recovery();
}

void MainWindow::show_status(const QString& message) {
    status->showMessage(message, STATUS_TOAST_SHOWTIME);
}

void MainWindow::open_audio() {
    const QString path = choose_open_file(
        this, QStringLiteral("音声を選択"), stored_folder(settings, settings_keys::LAST_AUDIO_DIR),
        QStringLiteral("Audio (*.mp3 *.wav *.ogg *.flac *.m4a);;All files (*)"));
    if (path.isEmpty())
        return;
    settings.setValue(settings_keys::LAST_AUDIO_DIR.name, QFileInfo(path).absolutePath());
    playback->open_track(path);
}

void MainWindow::open_lyrics() {
    const QString start_dir = playback->has_track()
                                  ? QFileInfo(playback->track_path()).absolutePath()
                                  : stored_folder(settings, settings_keys::LAST_LYRICS_DIR);
    const QString path = choose_open_file(
        this, QStringLiteral("歌詞ファイルを選択"), start_dir,
        QStringLiteral("Lyrics (*.lrc *.txt *.ttml *.ass *.srt *.vtt);;All files (*)"));
    if (path.isEmpty())
        return;
    settings.setValue(settings_keys::LAST_LYRICS_DIR.name, QFileInfo(path).absolutePath());
    lyric->open_file(path);
}

// The selected row and the current row are different things in the list: a
// modifier-click deselects the current row but keeps it current. Commands that
// must act only on what the user sees highlighted take selected_row(); the
// others current_row().

void MainWindow::move_line(int step) {
    const int n = lyric_pane->row_count();
    if (n == 0)
        return;
    const int row = std::clamp(lyric_pane->current_row() + step, 0, n - 1);
    lyric_pane->set_current_row(row);
    lyric_pane->scroll_to_row(row, QAbstractItemView::EnsureVisible);
    playback->hold_row(row);
}

void MainWindow::apply_edit_field() {
    const int row = lyric_pane->selected_row();
    if (row < 0)
        return;
    if (!lyric_pane->edit_holds_whole_line()) {
        show_status(QStringLiteral("この行は長すぎるため編集欄から変更できません"));
        return;
    }
    lyric->apply_text(row, lyric_pane->edit_text());
}

void MainWindow::stamp_time() {
    const int row = lyric_pane->selected_row();
    if (row < 0)
        return;
    if (lyric->word_mode()) {
        // The next unit's start; after a row's last unit, the next row's first.
        const SnappedStamp at = snapped_stamp(playback->stamp_position());
        if (const auto stamped = lyric->stamp_word(row, at.ms)) {
            playback->hold_row_until_next(*stamped);
            enter_held = hold_to_sing;
            say_snap(at);
        }
        return;
    }
    // The stored line, not the edit field: Enter typed while editing must not
    // commit half-typed text.
    const SnappedStamp at = snapped_stamp(playback->stamp_position());
    lyric->stamp(row, at.ms);
    say_snap(at);
    const int next = lyric_pane->current_row();
    lyric_pane->scroll_to_row(next, QAbstractItemView::PositionAtCenter);
    playback->hold_row_until_next(next);
}

void MainWindow::apply_unit_split() {
    using namespace settings_keys;
    const QString split = stored_text(settings, UNIT_SPLIT);
    const MoraRules rules{stored_int(settings, MORA_JOIN_SMALL_KANA) != 0,
                          stored_int(settings, MORA_JOIN_LONG_VOWEL) != 0,
                          stored_int(settings, MORA_SPLIT_N) != 0,
                          stored_int(settings, MORA_SPLIT_SOKUON) != 0};
    readings->set_split(split == QLatin1StringView("character") ? UnitSplit::character
                        : split == QLatin1StringView("word")    ? UnitSplit::word
                                                                : UnitSplit::mora,
                        rules);
    show_word_lane();
}

void MainWindow::edit_reading(qsizetype unit) {
    const int row = lyric_pane->selected_row();
    if (row < 0 || row >= lyric->document()->line_count())
        return;
    const std::optional<AnalysedWord> word =
        readings->word_at(lyric->document()->lines().at(row), unit);
    if (!word) {
        // Without a dictionary there are no readings to correct: say why.
        show_status(readings->problem().isEmpty() ? QStringLiteral("この単位には読みがありません")
                                                  : readings->problem());
        return;
    }
    ReadingDialog dialog(word->text, word->reading, word->alternatives, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString reading = dialog.chosen_reading();
    readings->correct_reading(word->text, reading);
    QString problem;
    const QString folder = QFileInfo(user_readings_path()).absolutePath();
    if (!QDir().mkpath(folder) || !readings->user_readings().save(user_readings_path(), &problem)) {
        show_status(QStringLiteral("読みを直しましたが、保存できませんでした (%1)")
                        .arg(problem.isEmpty() ? folder : problem));
    } else if (reading.isEmpty()) {
        show_status(QStringLiteral("「%1」を辞書の読みに戻しました").arg(word->text));
    } else {
        show_status(
            QStringLiteral("「%1」の読みを「%2」にしました (以後の行とファイルにも使います)")
                .arg(word->text, reading));
    }
    show_word_lane();
}

void MainWindow::apply_hold_to_sing() {
    hold_to_sing = stored_int(settings, settings_keys::HOLD_TO_SING) != 0;
    // Held down, Enter is one unit: its repeats must not stamp the next ones.
    action("stamp_time")->setAutoRepeat(!hold_to_sing);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // A release reaches the filter once for each widget it is offered to;
    // only the first ends the unit.
    if (event->type() == QEvent::KeyRelease && enter_held) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return && !key->isAutoRepeat()) {
            enter_held = false;
            if (lyric->word_mode())
                lyric->end_word(lyric_pane->selected_row(), playback->stamp_position());
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::stamp_blank() {
    if (lyric->word_mode()) {
        // The end of the unit being sung: a gap, or the line's end.
        lyric->end_word(lyric_pane->selected_row(), playback->stamp_position());
        return;
    }
    const int current = lyric_pane->current_row();
    lyric->stamp_gap(current, playback->stamp_position());
    playback->hold_row(std::max(current, 0));
}

void MainWindow::nudge(qint64 delta_ms) {
    // Heard at once: the second before the new time and on into the line.
    const int row = lyric_pane->selected_row();
    if (const auto moved_to =
            lyric->word_mode() ? lyric->nudge_word(row, delta_ms) : lyric->nudge(row, delta_ms))
        playback->audition(*moved_to);
}

void MainWindow::recut_word(void (LyricSession::*recut)(int row)) {
    if (!lyric->word_mode()) {
        show_status(QStringLiteral("単語の分割と結合は単語タイミング (%1) の中で使えます")
                        .arg(key_name(command_entry(u"word_mode").keys)));
        return;
    }
    (lyric->*recut)(lyric_pane->selected_row());
}

void MainWindow::show_word_lane() {
    if (!lyric->word_mode())
        return;
    const int row = lyric_pane->selected_row();
    const WordLine line = lyric->words_of(row);
    QList<qsizetype> faulty;
    const std::optional<qint64> next_start = lyric->line_times().at(qsizetype(row) + 1);
    for (const UnitTimeProblem& problem : unit_time_problems(
             line, next_start, track_ms > 0 ? std::optional(track_ms) : std::nullopt))
        faulty << problem.unit;
    word_lane->show_line(line, next_unit_to_stamp(line), faulty);
}

MainWindow::SnappedStamp MainWindow::snapped_stamp(qint64 heard_ms) const {
    if (stored_int(settings, settings_keys::SNAP_STAMPS_TO_ONSETS) == 0)
        return {heard_ms, 0};
    const int within = std::max(0, stored_int(settings, settings_keys::ONSET_SNAP_MS));
    const std::optional<qint64> onset = picture->onset_near(heard_ms, within);
    if (!onset)
        return {heard_ms, 0};
    return {*onset, *onset - heard_ms};
}

void MainWindow::say_snap(const SnappedStamp& at) {
    if (at.moved_ms == 0)
        return;
    // After the stamp's own message (a unit stamp names its unit), not
    // instead of it.
    const QString said = status->currentMessage();
    const QString snap = QStringLiteral("オンセットに合わせて %1%2 ms 動かしました")
                             .arg(at.moved_ms > 0 ? "+" : "")
                             .arg(at.moved_ms);
    show_status(lyric->word_mode() && !said.isEmpty() ? said + QStringLiteral(" (") + snap + ")"
                                                      : snap);
}

void MainWindow::update_timing_handles() {
    detail_strip->set_handles(timing_handles(lyric->line_times(), lyric->document()->lines(),
                                             lyric->word_mode(),
                                             track_ms > 0 ? track_ms : LAST_WORD_TIME_MS));
}

void MainWindow::move_dropped_tag(const TimingHandle& handle, qint64 ms) {
    const std::optional<qint64> moved =
        handle.is_line_tag() ? lyric->move_line_tag(handle.row, ms)
                             : lyric->move_unit_time(handle.row, handle.unit, handle.unit_end, ms);
    // Heard at once, as after a nudge: from a second before.
    if (moved)
        playback->audition(*moved);
}

void MainWindow::show_playing_row(std::optional<int> row, bool held) {
    // Follow playback through the list, but not while the user holds a row:
    // then the list shows where the user moved to.
    if (lyric->show_playing_row(row) && row && !held)
        lyric_pane->scroll_to_row(*row, QAbstractItemView::EnsureVisible);
    picture->show_playing_row(row);
}

void MainWindow::show_line_menu(int row, const QPoint& global_position) {
    if (row < 0)
        return;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("line_menu"));
    for (const char* name :
         {"replay_line", "nudge_earlier", "nudge_later", "nudge_earlier_more", "nudge_later_more"})
        menu.addAction(action(name));
    menu.addSeparator();
    menu.addAction(action("shift_from_here"));
    menu.addSeparator();
    menu.addAction(action("export_as"));
    menu.exec(global_position);
}

void MainWindow::lrclib_search() {
    const TrackFacts facts = track_facts(*playback, lyric->header());
    LrclibSearchDialog dialog(facts.query, server_of(settings),
                              stored_int(settings, settings_keys::LRCLIB_TIMEOUT_MS), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (lyric->import_lines(dialog.chosen_lines(), lyric_pane->current_row()))
        show_status(QStringLiteral("lrclibの歌詞を取り込みました"));
}

void MainWindow::lrclib_publish() {
    const TrackFacts facts = track_facts(*playback, lyric->header());
    PublishSource source;
    source.track = facts.query;
    source.lines = lyric->document()->lines();
    source.track_path = playback->track_path();
    source.track_size = facts.size;
    source.end_ms =
        suggested_end_ms(source.lines, playback->has_track() ? playback->stamp_position() : 0,
                         qint64(facts.query.duration * 1000));
    PublishOptions options;
    options.server = server_of(settings);
    options.timeout_ms = stored_int(settings, settings_keys::LRCLIB_TIMEOUT_MS);
    options.form = stored_int(settings, settings_keys::LRCLIB_WORD_TAGS) == 1
                       ? SyncedForm::word_tags
                       : SyncedForm::line_lrc;
    options.threads = std::max(1, QThread::idealThreadCount());

    LrclibPublishDialog dialog(source, options, this);
    connect(&dialog, &LrclibPublishDialog::fix_requested, this,
            [this, &dialog](const QStringList& fixed) {
                if (lyric->import_lines(fixed, lyric_pane->current_row(), false))
                    dialog.set_lines(lyric->document()->lines());
            });
    connect(&dialog, &LrclibPublishDialog::form_changed, this, [this](SyncedForm form) {
        settings.setValue(settings_keys::LRCLIB_WORD_TAGS.name,
                          form == SyncedForm::word_tags ? 1 : 0);
    });
    dialog.exec();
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
    help << QStringLiteral("単語タイミング中の編集欄: 「|」で単語を区切る (「||」は「|」そのもの)");
    help << QStringLiteral("詳細波形: タグをドラッグで移動 (Shiftでオンセットに合わせない)、"
                           "クリックで再生位置、Ctrl+ホイール/+/-で拡大縮小");
    help << QString() << QStringLiteral("バージョン: v" KANTREL_VERSION);
    QMessageBox::information(this, QStringLiteral("ヘルプ"), help.join(u'\n'));
}

void MainWindow::open_settings() {
    using namespace settings_keys;
    const auto colour = [this](TextKey key) {
        return colour_or(stored_text(settings, key), QString::fromUtf8(key.fallback));
    };
    SettingsDialog dialog(
        stored_int(settings, LYRICS_FONT_SIZE), stored_text(settings, NEWLINE), colour(WAVE_COLOR),
        colour(WAVE_BG_COLOR), this, stored_int(settings, TAP_COMPENSATION), calibration_player,
        stored_text(settings, WORD_TAG_FORMAT), stored_int(settings, HOLD_TO_SING) != 0);
    dialog.set_karaoke_tag(stored_text(settings, ASS_KARAOKE));
    dialog.set_unit_split(stored_text(settings, UNIT_SPLIT),
                          MoraRules{stored_int(settings, MORA_JOIN_SMALL_KANA) != 0,
                                    stored_int(settings, MORA_JOIN_LONG_VOWEL) != 0,
                                    stored_int(settings, MORA_SPLIT_N) != 0,
                                    stored_int(settings, MORA_SPLIT_SOKUON) != 0});
    dialog.set_onset_snap(stored_int(settings, SNAP_STAMPS_TO_ONSETS) != 0,
                          stored_int(settings, ONSET_SNAP_MS));
    if (dialog.exec() != QDialog::Accepted)
        return;

    const ChosenSettings chosen = dialog.get_settings();
    settings.setValue(LYRICS_FONT_SIZE.name, chosen.size);
    settings.setValue(NEWLINE.name, chosen.newline);
    settings.setValue(WAVE_COLOR.name, chosen.wave_color);
    settings.setValue(TAP_COMPENSATION.name, chosen.tap_compensation_ms);
    settings.setValue(WAVE_BG_COLOR.name, chosen.wave_bg_color);
    settings.setValue(WORD_TAG_FORMAT.name, chosen.word_tag_format);
    settings.setValue(HOLD_TO_SING.name, chosen.hold_to_sing ? 1 : 0);
    apply_hold_to_sing();
    settings.setValue(ASS_KARAOKE.name, chosen.karaoke_tag);
    settings.setValue(UNIT_SPLIT.name, chosen.unit_split);
    settings.setValue(MORA_SPLIT_SOKUON.name, chosen.mora_rules.split_sokuon ? 1 : 0);
    settings.setValue(MORA_SPLIT_N.name, chosen.mora_rules.split_moraic_n ? 1 : 0);
    settings.setValue(MORA_JOIN_SMALL_KANA.name, chosen.mora_rules.join_small_kana ? 1 : 0);
    settings.setValue(MORA_JOIN_LONG_VOWEL.name, chosen.mora_rules.join_long_vowel ? 1 : 0);
    apply_unit_split();
    settings.setValue(SNAP_STAMPS_TO_ONSETS.name, chosen.snap_stamps_to_onsets ? 1 : 0);
    settings.setValue(ONSET_SNAP_MS.name, chosen.onset_snap_ms);
    apply_font_size(chosen.size);
    fit_to_screen();

    // Redrawn on every acceptance, also with unchanged colours. The settings
    // are saved either way, but a picture that no longer matches them is the
    // news the user needs, so a failure replaces the saved message.
    if (playback->has_track()) {
        if (const auto drawn = picture->redraw(chosen.wave_color, chosen.wave_bg_color); !drawn) {
            show_status(QStringLiteral("設定を保存しましたが、波形を再描画できませんでした: ") +
                        drawn.error());
            return;
        }
    }
    show_status(QStringLiteral("設定を保存しました (フォント: %1, 改行: %2, 波形色: %3, 背景: %4)")
                    .arg(chosen.size)
                    .arg(chosen.newline.toUpper(), chosen.wave_color, chosen.wave_bg_color));
}

void MainWindow::apply_font_size(int size) {
    // The application font is set unsized first: everything outside the
    // editing widgets below (the transport, the footer, the status bar,
    // dialogs) keeps the default size, so that a large lyric font cannot push
    // the controls out of the window.
    QFont font = japanese_ui_font();
    QApplication::setFont(font);
    footer->fit_buttons_to_text();
    font.setPointSize(size);

    lyric_pane->set_text_font(font);
    for (QWidget* widget :
         {static_cast<QWidget*>(header_fields), static_cast<QWidget*>(audio_name_label)})
        widget->setFont(font);
}

void MainWindow::fit_to_screen() {
    const QScreen* shown_on = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!shown_on)
        return;
    // The frame is the window manager's; what is left of the screen is ours.
    const QSize frame = frameGeometry().size() - size();
    const QSize room = shown_on->availableGeometry().size() - frame;
    setMaximumSize(room);
    if (width() > room.width() || height() > room.height())
        resize(size().boundedTo(room));
}

QStringList MainWindow::open_files(const QStringList& paths) {
    const HandedFiles handed = sort_handed_files(paths);
    // The track first, whatever the order given: opening lyrics looks for the
    // track's folder.
    if (handed.audio)
        playback->open_track(*handed.audio);
    if (handed.lyrics)
        lyric->open_file(*handed.lyrics);
    unopened_label->setText(handed.problems.join(QStringLiteral("　")));
    unopened_label->setToolTip(handed.problems.join(u'\n'));
    unopened_label->setVisible(!handed.problems.isEmpty());
    if (!handed.problems.isEmpty()) {
        // What the opening itself said (an encoding, a track it could not
        // draw) stays readable after the problems.
        QStringList shown = handed.problems;
        if (const QString said = status->currentMessage(); !said.isEmpty())
            shown << said;
        show_status(shown.join(QStringLiteral("　")));
    }
    return handed.problems;
}

void MainWindow::update_title() {
    QStringList names;
    if (!lyric->file_name().isEmpty())
        names << lyric->file_name();
    if (playback->has_track())
        names << QFileInfo(playback->track_path()).fileName();
    // Qt reads "[*]" as the place of the unsaved mark; doubled, a name
    // keeps those letters.
    for (QString& name : names)
        name.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    const QString program = QStringLiteral("Kantrel");
    // While work is unsaved (setWindowModified), Qt shows the mark in front
    // as editors do, or the platform's own sign where it has one.
    setWindowTitle(QStringLiteral("[*]") + (names.isEmpty() ? program
                                                            : names.join(QStringLiteral(" / ")) +
                                                                  QStringLiteral(" — ") + program));
}

void MainWindow::restore_window_layout() {
    const QRect stored = settings.value(settings_keys::WINDOW_RECT).toRect();
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens << screen->availableGeometry();
    if (geometry_fits_a_screen(stored, screens))
        restoreGeometry(settings.value(settings_keys::WINDOW_GEOMETRY).toByteArray());
    // A state from another layout of panes is refused by the splitter itself.
    panes->restoreState(settings.value(settings_keys::PANES_STATE).toByteArray());
}

void MainWindow::save_window_layout() {
    settings.setValue(settings_keys::WINDOW_GEOMETRY, saveGeometry());
    settings.setValue(settings_keys::WINDOW_RECT, normalGeometry());
    settings.setValue(settings_keys::PANES_STATE, panes->saveState());
}

void MainWindow::mousePressEvent(QMouseEvent* event) {
    QWidget* focused = focusWidget();
    if (qobject_cast<QLineEdit*>(focused) || qobject_cast<QPlainTextEdit*>(focused))
        focused->clearFocus();
    QMainWindow::mousePressEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!lyric->unsaved()) {
        save_window_layout();
        event->accept();
        return;
    }
    QMessageBox box(QMessageBox::Warning, QStringLiteral("保存されていない変更"),
                    QStringLiteral("保存されていない変更があります。保存しますか？"),
                    QMessageBox::NoButton, this);
    QPushButton* save = box.addButton(QStringLiteral("保存"), QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(QStringLiteral("破棄"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QStringLiteral("キャンセル"), QMessageBox::RejectRole);
    box.setDefaultButton(save);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == save && lyric->save()) {
        save_window_layout();
        event->accept();
    } else if (box.clickedButton() == discard) {
        lyric->discard();
        save_window_layout();
        event->accept();
    } else {
        // Cancelled, or the save did not happen: the work stays open.
        event->ignore();
    }
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    // Anything may be dropped: what is not a file is told in the status bar
    // rather than refused without a word.
    event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    const QStringList paths = local_files(event->mimeData());
    event->acceptProposedAction();
    if (paths.isEmpty()) {
        show_status(QStringLiteral("開けるのは音声ファイルと歌詞ファイル (.lrc / .txt / .ttml / "
                                   ".ass / .srt / .vtt) です"));
        return;
    }
    open_files(paths);
}
