/*
 * Builds the lyric editing pane: a single-selection list over the LyricDocument model, painted by
 * LyricLineDelegate, with an edit field and apply, insert and delete buttons below it. The
 * selection drives the field. Each selection change, model reset or text change of the selected
 * row runs show_selected_text, which loads that row into the field and emits current_row_changed.
 * Right clicks and the Menu key are caught by an event filter on the list and its viewport, and
 * become context_menu_requested once the clicked row is current. The playback position reaches the
 * delegate through show_sung_position.
 */
#include "app/lyric_pane.h"

#include "app/action_button.h"
#include "app/lyric_line_delegate.h"
#include "lyrics/lyric_document.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

#include <limits>
#include <memory>

LyricPane::LyricPane(const Actions& actions, LyricDocument* document, QWidget* parent)
    : QWidget(parent), document(document) {
    setObjectName(QStringLiteral("lyric_pane"));
    setAccessibleName(QStringLiteral("歌詞"));
    list_view = new QListView;
    list_view->setObjectName(QStringLiteral("line_list"));
    list_view->setAccessibleName(QStringLiteral("歌詞の行"));
    // The document is the view's model, so its row, data and reset signals drive the list
    // directly.
    list_view->setModel(document);
    list_view->setSelectionMode(QAbstractItemView::SingleSelection);
    // With no edit triggers, a line's text can be changed only through the field below and its
    // apply action.
    list_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    delegate = LyricLineDelegate::install(list_view);
    // The list takes no text, and Enter and Space are commands there: an
    // active input method would swallow them into a composition.
    list_view->setAttribute(Qt::WA_InputMethodEnabled, false);

    // Setting a model gives the view a new selection model, so this connection has to come after
    // setModel.
    connect(list_view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &LyricPane::show_selected_text);
    // A reset clears the selection without a word: the field must follow.
    connect(document, &QAbstractItemModel::modelReset, this, &LyricPane::show_selected_text);
    // An empty role list means every role changed. A selected row of -1 never falls inside the
    // changed range, because changed rows are never negative.
    connect(document, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& top, const QModelIndex& bottom, const QList<int>& roles) {
                // The playing mark moves while the user types in the field;
                // only a change of the selected line's text may replace it.
                if (!roles.isEmpty() && !roles.contains(Qt::DisplayRole))
                    return;
                const int row = selected_row();
                if (row >= top.row() && row <= bottom.row())
                    show_selected_text();
            });
    connect(list_view, &QListView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            emit row_double_clicked(index.row());
    });
    // The list's own context events, to tell a click (on the row clicked)
    // from the Menu key (on the current row).
    list_view->installEventFilter(this);
    list_view->viewport()->installEventFilter(this);

    edit_line = new QLineEdit;
    edit_line->setObjectName(QStringLiteral("line_edit"));
    // The field's own limit (32,767) would cut a longer line without a word,
    // and applying the edit would write the cut line back.
    edit_line->setMaxLength(std::numeric_limits<int>::max());
    edit_label = new QLabel(QStringLiteral("選択行編集"));
    QPushButton* apply = make_action_button(actions.apply_edit);
    QPushButton* insert = make_action_button(actions.insert_line);
    QPushButton* remove = make_action_button(actions.delete_line);
    // Kept so that set_text_font can give the buttons the lyric font. Apply sits beside the field;
    // insert and delete sit under the edit row.
    buttons = {apply, insert, remove};

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_view, 1);
    auto* erow = new QHBoxLayout;
    erow->addWidget(edit_label);
    erow->addWidget(edit_line, 1);
    erow->addWidget(apply);
    layout->addLayout(erow);
    layout->addWidget(insert);
    layout->addWidget(remove);
}

int LyricPane::row_count() const {
    return document->line_count();
}

int LyricPane::current_row() const {
    return list_view->currentIndex().row();
}

// Only the first selected row counts, and the list is single-selection, so there is at most one.
int LyricPane::selected_row() const {
    const QModelIndexList selected = list_view->selectionModel()->selectedRows();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void LyricPane::set_current_row(int row) {
    // Any row outside 0..row_count()-1, -1 included, clears both the selection and the current
    // index. For example, set_current_row(5) on a 5-line document leaves nothing current.
    if (row < 0 || row >= row_count()) {
        list_view->selectionModel()->clear();
        return;
    }
    // Select as well: a current row the user deselected is selected again.
    list_view->selectionModel()->setCurrentIndex(document->index(row),
                                                 QItemSelectionModel::ClearAndSelect);
}

void LyricPane::show_sung_position(std::optional<qint64> ms) {
    // Only the playing row is repainted, since only it draws the sung share. With no playing row
    // the position is stored and nothing is repainted.
    delegate->set_sung_position(ms);
    if (const std::optional<int> row = document->playing_row())
        list_view->update(document->index(*row));
}

void LyricPane::scroll_to_row(int row, QAbstractItemView::ScrollHint hint) {
    if (row >= 0 && row < row_count())
        list_view->scrollTo(document->index(row), hint);
}

QString LyricPane::edit_text() const {
    return edit_line->text();
}

void LyricPane::set_edit_text(const QString& text) {
    // For example, a 100,001-character line disables the field and shows its length in the
    // placeholder. The field is also cleared, so the previous row's text does not stay in it.
    const bool editable = text.size() <= LONGEST_EDITABLE_LINE;
    edit_line->setEnabled(editable);
    edit_line->setPlaceholderText(
        editable ? QString()
                 : QStringLiteral("この行は長すぎるため編集できません (%1 文字)").arg(text.size()));
    if (editable)
        edit_line->setText(text);
    else
        edit_line->clear();
}

// set_edit_text disables the field exactly when the line was too long, so a disabled field means
// the field does not hold the row's text.
bool LyricPane::edit_holds_whole_line() const {
    return edit_line->isEnabled();
}

void LyricPane::set_text_font(const QFont& font) {
    list_view->setFont(font);
    edit_line->setFont(font);
    edit_label->setFont(font);
    for (QWidget* button : buttons)
        button->setFont(font);
}

void LyricPane::focus_list() {
    list_view->setFocus();
}

// Only context-menu events on the list or its viewport are handled here; every other event goes on
// to the base filter.
bool LyricPane::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ContextMenu ||
        (watched != list_view && watched != list_view->viewport()))
        return QWidget::eventFilter(watched, event);
    auto* menu_event = static_cast<QContextMenuEvent*>(event);
    QPoint at;
    // A mouse click makes the row under the pointer current first, so the menu acts on that row. A
    // click on empty space leaves the current row as it was.
    if (menu_event->reason() == QContextMenuEvent::Mouse) {
        const QPoint in_viewport = list_view->viewport()->mapFromGlobal(menu_event->globalPos());
        const QModelIndex index = list_view->indexAt(in_viewport);
        if (index.isValid())
            set_current_row(index.row());
        at = menu_event->globalPos();
    } else {
        // The Menu key opens the menu at the bottom-left corner of the current row, or at the
        // viewport's top-left corner when no row is current.
        const QRect row = list_view->visualRect(list_view->currentIndex());
        at = list_view->viewport()->mapToGlobal(row.isValid() ? row.bottomLeft() : QPoint());
    }
    emit context_menu_requested(current_row(), at);
    // Returning true consumes the event, so the list's own context-menu handling does not also
    // run.
    return true;
}

// With no selection the field is emptied and -1 is emitted. Otherwise the row's full text goes
// through set_edit_text, which refuses a line too long to edit.
void LyricPane::show_selected_text() {
    const int row = selected_row();
    if (row < 0)
        set_edit_text(QString());
    else
        set_edit_text(document->lines().at(row));
    emit current_row_changed(row);
}
