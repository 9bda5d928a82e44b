#include "app/lyric_pane.h"

#include "app/action_button.h"
#include "app/current_line_marker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

LyricPane::LyricPane(const Actions& actions, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("lyric_pane"));
    list_widget = new QListWidget;
    list_widget->setObjectName(QStringLiteral("line_list"));
    // Measuring every row's text costs tens of microseconds a row, and Qt does
    // it again after each insertion or removal: with a whole album in the list
    // every Enter or Backspace would stall for a third of a second.
    list_widget->setUniformItemSizes(true);
    current_line_marker = new CurrentLineMarker(list_widget);
    connect(list_widget, &QListWidget::itemSelectionChanged, this,
            &LyricPane::show_selected_text);
    connect(list_widget, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        if (item)
            emit row_double_clicked(list_widget->row(item));
    });

    edit_line = new QLineEdit;
    edit_line->setObjectName(QStringLiteral("line_edit"));
    edit_label = new QLabel(QStringLiteral("選択行編集"));
    QPushButton* apply = make_action_button(actions.apply_edit);
    QPushButton* insert = make_action_button(actions.insert_line);
    QPushButton* remove = make_action_button(actions.delete_line);
    buttons = {apply, insert, remove};

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_widget, 1);
    auto* erow = new QHBoxLayout;
    erow->addWidget(edit_label);
    erow->addWidget(edit_line, 1);
    erow->addWidget(apply);
    layout->addLayout(erow);
    layout->addWidget(insert);
    layout->addWidget(remove);
}

void LyricPane::show_lines(const QStringList& lines) {
    list_widget->clear();
    list_widget->addItems(lines);
}

void LyricPane::insert_row(int row, const QString& text) {
    list_widget->insertItem(row, text);
}

void LyricPane::set_row_text(int row, const QString& text) {
    list_widget->item(row)->setText(text);
}

void LyricPane::remove_row(int row) {
    std::unique_ptr<QListWidgetItem> taken(list_widget->takeItem(row));
}

int LyricPane::row_count() const {
    return list_widget->count();
}

int LyricPane::current_row() const {
    return list_widget->currentRow();
}

int LyricPane::selected_row() const {
    const auto selected = list_widget->selectedItems();
    return selected.isEmpty() ? -1 : list_widget->row(selected.first());
}

void LyricPane::set_current_row(int row) {
    list_widget->setCurrentRow(row);
}

void LyricPane::scroll_to_row(int row, QAbstractItemView::ScrollHint hint) {
    list_widget->scrollToItem(list_widget->item(row), hint);
}

QString LyricPane::edit_text() const {
    return edit_line->text();
}

void LyricPane::set_edit_text(const QString& text) {
    edit_line->setText(text);
}

void LyricPane::mark_playing_row(std::optional<int> row) {
    current_line_marker->show_row(row);
}

std::optional<int> LyricPane::playing_row() const {
    return current_line_marker->row();
}

void LyricPane::set_text_font(const QFont& font) {
    list_widget->setFont(font);
    edit_line->setFont(font);
    edit_label->setFont(font);
    for (QWidget* button : buttons)
        button->setFont(font);
}

void LyricPane::show_selected_text() {
    const auto selected = list_widget->selectedItems();
    if (selected.isEmpty())
        edit_line->clear();
    else
        edit_line->setText(selected.first()->text());
}
