#include "app/footer_bar.h"

#include "app/main_window.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

FooterBar::FooterBar(MainWindow* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(4);

    using Command = void (MainWindow::*)();
    struct Button {
        const char* text;
        Command command;
    };
    const Button rows[3][3] = {
        {{"音楽ファイルを開く", &MainWindow::open_audio},
         {"歌詞ファイルを開く", &MainWindow::open_lyrics},
         {"クリップボード取込", &MainWindow::import_clipboard}},
        {{"タイムスタンプ (Enter)", &MainWindow::stamp_time},
         {"間奏タイムスタンプ (Shift+Enter)", &MainWindow::stamp_blank},
         {"歌詞を全て削除", &MainWindow::clear_all_lines}},
        {{"lrc書き出し", &MainWindow::save_lrc},
         {"設定", &MainWindow::open_settings},
         {"ヘルプ", &MainWindow::show_help}},
    };
    for (const auto& row : rows) {
        auto* row_layout = new QHBoxLayout;
        for (const Button& entry : row) {
            auto* button = new QPushButton(QString::fromUtf8(entry.text), this);
            button->setMinimumWidth(120);
            button->setMaximumWidth(300);
            connect(button, &QPushButton::clicked, parent, entry.command);
            row_layout->addWidget(button);
        }
        layout->addLayout(row_layout);
    }
    layout->addStretch(0);
}
