#pragma once

#include <QAbstractItemView>
#include <QStringList>
#include <QWidget>

#include <optional>

class CurrentLineMarker;
class QAction;
class QFont;
class QLabel;
class QLineEdit;
class QListWidget;

// The line list with its edit field and buttons. It shows rows the window
// gives it, row by row, and owns only what is on screen: which row is
// current, the edit field's text, and the mark on the line playing now.
class LyricPane : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        QAction* apply_edit;
        QAction* insert_line;
        QAction* delete_line;
    };

    explicit LyricPane(const Actions& actions, QWidget* parent = nullptr);

    // Replaces every row; no row is current afterwards.
    void show_lines(const QStringList& lines);
    void insert_row(int row, const QString& text);
    void set_row_text(int row, const QString& text);
    void remove_row(int row);
    int row_count() const;

    // The current row, -1 for none. A modifier-click can deselect the current
    // row and keep it current.
    int current_row() const;
    // The row shown highlighted, -1 for none.
    int selected_row() const;
    // Makes the row current and selected.
    void set_current_row(int row);
    void scroll_to_row(int row, QAbstractItemView::ScrollHint hint);

    QString edit_text() const;
    void set_edit_text(const QString& text);

    // The mark on the line playing now; no value removes it. Repaints the
    // two rows only, and touches neither the selection nor the edit field.
    void mark_playing_row(std::optional<int> row);
    std::optional<int> playing_row() const;

    // The lyric font: the list, the edit row and the buttons under it.
    void set_text_font(const QFont& font);

signals:
    void row_double_clicked(int row);

private:
    void show_selected_text();

    QListWidget* list_widget = nullptr;
    QLineEdit* edit_line = nullptr;
    QLabel* edit_label = nullptr;
    QList<QWidget*> buttons;
    CurrentLineMarker* current_line_marker = nullptr;
};
