#include "app/main_window.h"

#include "app/footer_bar.h"
#include "app/stored_settings.h"
#include "lyrics/time_tag.h"
#include "playback/audio_engine.h"
#include "playback/audio_player.h"

#include <QDoubleValidator>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

MainWindow::MainWindow(std::unique_ptr<AudioEngine> engine, QWidget* parent)
    : QMainWindow(parent), settings("Velmorin", "Kantrel") {
    setWindowTitle("Kantrel(Velmorin)");
    resize(1200, 760);

    choose_open_file = [](QWidget* parent, const QString& caption, const QString& dir,
                          const QString& filter) {
        return QFileDialog::getOpenFileName(parent, caption, dir, filter);
    };
    player = engine ? std::make_unique<AudioPlayer>(std::move(engine))
                    : std::make_unique<AudioPlayer>();

    manual_timer = new QTimer(this);
    manual_timer->setSingleShot(true);
    connect(manual_timer, &QTimer::timeout, this, &MainWindow::_manual_timeout);
    QTimer::singleShot(2000, this, &MainWindow::warmup_waveform);
    QTimer::singleShot(2000, this, &MainWindow::warmup_decoder);

    auto* left_widget = new QWidget;
    auto* right_widget = new QWidget;
    build_meta_box();
    build_wave_column(left_widget);
    build_list_column(right_widget);

    hsplitter = new QSplitter(Qt::Horizontal);
    hsplitter->addWidget(left_widget);
    hsplitter->addWidget(right_widget);
    hsplitter->setSizes({360, 840});
    left_widget->setMinimumWidth(1);
    right_widget->setMinimumWidth(1);

    footer = new FooterBar(this);

    auto* central = new QWidget;
    auto* c_layout = new QVBoxLayout(central);
    c_layout->addWidget(hsplitter, 1);
    c_layout->addWidget(footer, 0);
    setCentralWidget(central);

    status = new QStatusBar;
    setStatusBar(status);

    timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &MainWindow::on_tick);
    timer->start(50);

    register_shortcuts();

    apply_font_size(stored_int(settings, "lyrics_font_size", 12));
}

MainWindow::~MainWindow() {
    // Children are destroyed after this body has run; a text field losing the
    // focus then must not run a command on a half-destroyed window.
    rate_input->blockSignals(true);
}

void MainWindow::build_meta_box() {
    ti = new QLineEdit;
    ar = new QLineEdit;
    al = new QLineEdit;
    by = new QLineEdit;
    offset = new QLineEdit;
    meta_box = new QGroupBox("メタ情報");
    meta_form = new QFormLayout(meta_box);
    const QPair<const char*, QLineEdit*> rows[] = {
        {"タイトル [ti]", ti},   {"アーティスト [ar]", ar},   {"アルバム [al]", al},
        {"作成者 [by]", by}, {"オフセット [offset]", offset},
    };
    for (const auto& [text, field] : rows) {
        auto* label = new QLabel(QString::fromUtf8(text));
        meta_labels.append(label);
        meta_form->addRow(label, field);
    }
}

void MainWindow::build_wave_column(QWidget* left_widget) {
    wave_label = new QLabel;
    wave_label->setAlignment(Qt::AlignCenter);
    wave_label->setMinimumHeight(220);
    wave_label->setScaledContents(true);
    wave_label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    slider = new QSlider(Qt::Horizontal);
    slider->setRange(0, 1000);
    connect(slider, &QSlider::valueChanged, this, &MainWindow::on_slider_changed);
    auto* time_slider_row = new QHBoxLayout;
    play_pos_label = new QLabel("再生位置:");
    time_slider_row->addWidget(play_pos_label);
    time_slider_row->addWidget(slider, 1);

    time_label = new QLabel("00:00 / 00:00");
    time_label->setAlignment(Qt::AlignCenter);

    auto* btn_audio_play_pause = new QPushButton("再生/一時停止(Space)");
    connect(btn_audio_play_pause, &QPushButton::clicked, this, [this] { player->play_pause(); });

    auto* btn_rate_down = new QPushButton("-0.25x");
    auto* btn_rate_reset = new QPushButton("1.0x");
    auto* btn_rate_up = new QPushButton("+0.25x");
    connect(btn_rate_down, &QPushButton::clicked, this, [this] { adjust_rate(-0.25); });
    connect(btn_rate_reset, &QPushButton::clicked, this, [this] { change_rate(1.0); });
    connect(btn_rate_up, &QPushButton::clicked, this, [this] { adjust_rate(+0.25); });
    rate_input = new QLineEdit("1.0");
    rate_input->setFixedWidth(60);
    auto* validator = new QDoubleValidator(rate_input);
    validator->setDecimals(2);
    rate_input->setValidator(validator);
    rate_input->setAlignment(Qt::AlignCenter);
    connect(rate_input, &QLineEdit::editingFinished, this, &MainWindow::apply_rate_input);
    auto* rate_row = new QHBoxLayout;
    rate_row->addWidget(btn_rate_down);
    rate_row->addWidget(btn_rate_reset);
    rate_row->addWidget(btn_rate_up);
    rate_row->addWidget(new QLabel("速度:"));
    rate_row->addWidget(rate_input);

    // The stored volume goes to the slider and the engine before the slot is
    // connected, so start-up neither runs it nor writes the value back.
    volume_slider = new QSlider(Qt::Horizontal);
    volume_slider->setRange(0, 100);
    const int volume = stored_int(settings, "volume", 100);
    volume_slider->setValue(volume);
    player->media_player().set_volume(volume);
    connect(volume_slider, &QSlider::valueChanged, this, &MainWindow::on_volume_changed);
    volume_slider->setToolTip("音量");
    volume_label = new QLabel("\u3000音量\u3000:");
    auto* volume_slider_row = new QHBoxLayout;
    volume_slider_row->addWidget(volume_label);
    volume_slider_row->addWidget(volume_slider, 1);

    audio_name_label = new QLabel("音声ファイル: (未読み込み)");
    audio_name_label->setAlignment(Qt::AlignCenter);

    auto* wave_group = new QWidget;
    auto* wave_box = new QVBoxLayout(wave_group);
    wave_box->addWidget(audio_name_label);
    wave_box->addWidget(wave_label);
    wave_box->addLayout(time_slider_row);
    wave_box->addWidget(time_label);
    wave_box->addWidget(btn_audio_play_pause);
    wave_box->addLayout(rate_row);
    wave_box->addLayout(volume_slider_row);

    auto* meta_row = new QHBoxLayout;
    meta_row->addWidget(meta_box, 3);
    auto* left_layout = new QVBoxLayout(left_widget);
    left_layout->addLayout(meta_row);
    left_layout->addStretch(1);
    left_layout->addWidget(wave_group);
}

void MainWindow::build_list_column(QWidget* right_widget) {
    list_widget = new QListWidget;
    setup_line_list_view();
    connect(list_widget, &QListWidget::itemSelectionChanged, this, &MainWindow::on_select_line);
    connect(list_widget, &QListWidget::itemDoubleClicked, this, &MainWindow::on_double_click_seek);
    edit_line = new QLineEdit;
    btn_apply = new QPushButton("反映");
    btn_insert = new QPushButton("選択行の前に新規行挿入");
    btn_delete = new QPushButton("選択行を削除");
    connect(btn_apply, &QPushButton::clicked, this, &MainWindow::on_apply_edit);
    connect(btn_insert, &QPushButton::clicked, this, &MainWindow::insert_line);
    connect(btn_delete, &QPushButton::clicked, this, &MainWindow::delete_line);

    auto* right_layout = new QVBoxLayout(right_widget);
    right_layout->addWidget(list_widget, 1);
    auto* erow = new QHBoxLayout;
    edit_label = new QLabel("選択行編集");
    erow->addWidget(edit_label);
    erow->addWidget(edit_line, 1);
    erow->addWidget(btn_apply);
    right_layout->addLayout(erow);
    right_layout->addWidget(btn_insert);
    right_layout->addWidget(btn_delete);
}

void MainWindow::register_shortcuts() {
    const auto add = [this](const QKeySequence& keys, auto command) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::ApplicationShortcut);
        connect(shortcut, &QShortcut::activated, this, command);
    };
    add(QKeySequence(Qt::Key_Return), [this] { stamp_time(); });
    add(QKeySequence("Shift+Return"), [this] { stamp_blank(); });
    add(QKeySequence(Qt::Key_Up), [this] { move_line(-1); });
    add(QKeySequence(Qt::Key_Down), [this] { move_line(+1); });
    add(QKeySequence(Qt::Key_Space), [this] { player->play_pause(); });
    add(QKeySequence(Qt::Key_Left), [this] { skip_seconds(-5); });
    add(QKeySequence(Qt::Key_Right), [this] { skip_seconds(+5); });
    // Qt reads "command+I" as one unknown key everywhere but in macOS's
    // native text, so the shortcut would never fire; Ctrl+I is the same chord
    // (Qt maps Ctrl to the Command key on macOS).
    QKeySequence insert_keys(QString(CTRL_CMD_STRING) + "+I");
    if (insert_keys.isEmpty() || insert_keys[0].key() == Qt::Key_unknown)
        insert_keys = QKeySequence("Ctrl+I");
    add(insert_keys, [this] { insert_line(); });
    add(QKeySequence(Qt::Key_Backspace), [this] { delete_line(); });
    add(QKeySequence(QKeySequence::Undo), [this] { undo_delete(); });
}

QString MainWindow::remove_all_tags(const QString& text) const { return ::remove_all_tags(text); }

void MainWindow::show_status(const QString& message) {
    status->showMessage(message, STATUS_TOAST_SHOWTIME);
}

void MainWindow::show_help() {
    const QString cmd = CTRL_CMD_STRING;
    const QStringList help = {
        "【保存処理について】",
        "保存ボタンを押すと、作成した歌詞が現在再生している音声ファイルと同ディレクトリに「音楽ファイル名.lrc」として保存されます。",
        "",
        "【操作説明】",
        "Enter: タイムスタンプ付与",
        "Shift+Enter: 間奏スタンプ",
        "↑/↓: 選択行移動",
        "←/→: 5秒巻戻/早送り",
        "Space: 再生/停止",
        cmd + "+I: 新規行挿入",
        "Backspace: 選択行削除",
        cmd + "+Z: 削除を元に戻す",
        "",
        QString("バージョン: ") + VERSION_INFO,
    };
    QMessageBox::information(this, "ヘルプ", help.join('\n'));
}

void MainWindow::mousePressEvent(QMouseEvent* event) {
    QWidget* focused = focusWidget();
    if (qobject_cast<QLineEdit*>(focused) || qobject_cast<QPlainTextEdit*>(focused))
        focused->clearFocus();
    QMainWindow::mousePressEvent(event);
}
