#pragma once

#include <QAbstractItemView>
#include <QWidget>

#include <optional>

class LyricDocument;
class LyricLineDelegate;
class QAction;
class QFont;
class QLabel;
class QLineEdit;
class QListView;

// The line list with its edit field and buttons. The list shows the lyric
// document and nothing else; the pane owns only what is on screen: which row
// is current and the edit field's text. The line playing now is the
// document's, painted by the list's delegate.
// Characters a line may have to be edited in the edit row.
inline constexpr qsizetype LONGEST_EDITABLE_LINE = 100'000;

class LyricPane : public QWidget {
    Q_OBJECT

  public:
    struct Actions {
        QAction* apply_edit;
        QAction* insert_line;
        QAction* delete_line;
    };

    // The document must outlive the pane.
    LyricPane(const Actions& actions, LyricDocument* document, QWidget* parent = nullptr);

    int row_count() const;

    // The current row, -1 for none. A modifier-click can deselect the current
    // row and keep it current.
    int current_row() const;
    // The row shown highlighted, -1 for none.
    int selected_row() const;
    // Makes the row current and selected; -1 leaves no row current.
    void set_current_row(int row);
    void scroll_to_row(int row, QAbstractItemView::ScrollHint hint);

    QString edit_text() const;
    // A line longer than LONGEST_EDITABLE_LINE is not put into the field:
    // laying it out would freeze the window. The field is then disabled and
    // says why; edit_holds_whole_line() tells the window not to apply it.
    void set_edit_text(const QString& text);
    bool edit_holds_whole_line() const;

    // The lyric font: the list, the edit row and the buttons under it.
    void set_text_font(const QFont& font);

    // Where playback is: the playing line shows how much of it is sung.
    void show_sung_position(std::optional<qint64> ms);

    // Gives the keyboard to the line list; before the window shows, the list
    // is where the keyboard goes once it does.
    void focus_list();

  signals:
    void row_double_clicked(int row);
    // The selection moved, or the selected row's text changed.
    void current_row_changed(int row);
    // A right click or the Menu key over the list; the row is current by
    // then (-1 when the click hit no row).
    void context_menu_requested(int row, const QPoint& global_position);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void show_selected_text();

    LyricDocument* document;
    QListView* list_view = nullptr;
    LyricLineDelegate* delegate = nullptr;
    QLineEdit* edit_line = nullptr;
    QLabel* edit_label = nullptr;
    QList<QWidget*> buttons;
};
