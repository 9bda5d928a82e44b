/*
 * Runs the lyrics search dialog. The fields start from the track. find sends an exact lookup and,
 * only if that succeeds, a broader search whose results are appended without repeating ids.
 * show_results rebuilds the list from results each time and selects the first row, which drives
 * show_preview and whether the take button is enabled. take turns the chosen entry's text into
 * lines and accepts the dialog, while the free helpers format lengths and flag those far from the
 * track's.
 */
#include "app/lrclib_search_dialog.h"

#include "app/error_text.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

// Rounds to whole seconds before splitting, with the seconds padded to two digits: 204.6 becomes
// 205, shown as "3:25".
QString length_text(double seconds) {
    const auto whole = qint64(std::llround(seconds));
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

// A track length of 0 or less means unknown and never flags. With a track of 200, entries at 202
// pass and 202.5 is flagged.
bool length_differs(double entry, double track) {
    return track > 0 && std::abs(entry - track) > 2.0;
}

LrclibSearchDialog::LrclibSearchDialog(const LrclibQuery& track, const QUrl& server, int timeout_ms,
                                       QWidget* parent)
    : QDialog(parent), client(new LrclibClient(server, timeout_ms, this)),
      track_duration(track.duration) {
    setWindowTitle(QStringLiteral("lrclibで検索"));
    resize(820, 560);

    title_field = new QLineEdit(track.track_name);
    title_field->setObjectName(QStringLiteral("lrclib_title"));
    artist_field = new QLineEdit(track.artist_name);
    artist_field->setObjectName(QStringLiteral("lrclib_artist"));
    album_field = new QLineEdit(track.album_name);
    album_field->setObjectName(QStringLiteral("lrclib_album"));
    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("曲名"), title_field);
    fields->addRow(QStringLiteral("アーティスト"), artist_field);
    fields->addRow(QStringLiteral("アルバム"), album_field);
    fields->addRow(
        QStringLiteral("長さ"),
        new QLabel(track.duration > 0 ? length_text(track.duration) : QStringLiteral("不明")));

    find_button = new QPushButton(QStringLiteral("検索"));
    find_button->setObjectName(QStringLiteral("lrclib_find"));
    find_button->setDefault(true);

    result_list = new QTreeWidget;
    result_list->setObjectName(QStringLiteral("lrclib_results"));
    result_list->setRootIsDecorated(false);
    result_list->setHeaderLabels({QStringLiteral("曲名"), QStringLiteral("アーティスト"),
                                  QStringLiteral("アルバム"), QStringLiteral("長さ"),
                                  QStringLiteral("同期歌詞")});
    preview = new QPlainTextEdit;
    preview->setObjectName(QStringLiteral("lrclib_preview"));
    preview->setReadOnly(true);
    auto* split = new QSplitter(Qt::Vertical);
    split->addWidget(result_list);
    split->addWidget(preview);

    status_label = new QLabel;
    status_label->setObjectName(QStringLiteral("lrclib_status"));
    status_label->setWordWrap(true);
    // The server's words are shown as they came, never as markup.
    status_label->setTextFormat(Qt::PlainText);
    status_label->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    take_button = buttons->addButton(QStringLiteral("取り込む"), QDialogButtonBox::AcceptRole);
    take_button->setObjectName(QStringLiteral("lrclib_take"));
    // Stays disabled until show_preview finds a selected entry that has some text.
    take_button->setEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(find_button, 0, Qt::AlignRight);
    layout->addWidget(split, 1);
    layout->addWidget(status_label);
    layout->addWidget(buttons);

    connect(find_button, &QPushButton::clicked, this, &LrclibSearchDialog::find);
    connect(result_list, &QTreeWidget::currentItemChanged, this, &LrclibSearchDialog::show_preview);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(take_button, &QPushButton::clicked, this, &LrclibSearchDialog::take);
}

void LrclibSearchDialog::find() {
    // Earlier requests are cancelled first. found_exact and found_more pass over cancelled answers
    // without touching the status or the button, since this newer search now owns them.
    client->cancel_all();
    results.clear();
    show_results();
    find_button->setEnabled(false);
    status_label->setText(QStringLiteral("検索しています..."));
    LrclibQuery query;
    query.track_name = title_field->text().trimmed();
    query.artist_name = artist_field->text().trimmed();
    query.album_name = album_field->text().trimmed();
    // The length comes from the track and has no edit field, so it cannot drift from what the list
    // compares against.
    query.duration = track_duration;
    // The exact match first; the search after it adds what the exact match
    // missed (another album, a length off by more than the server allows).
    // A failed exact match ends the search: a second request to a server
    // that does not answer would only double the wait.
    client->get(query, [this, query](const auto& answer) {
        // query is captured by value, so the broader search uses the same trimmed fields even if
        // the user edits them while the first answer is pending.
        if (found_exact(answer))
            client->search(query, [this](const auto& more) { found_more(more); });
    });
}

bool LrclibSearchDialog::found_exact(
    const std::expected<std::optional<LrclibTrack>, LrclibError>& answer) {
    // On failure the button is re-enabled here, because found_more will not run.
    if (!answer) {
        if (answer.error().code != LrclibError::Code::cancelled) {
            status_label->setText(error_text(answer.error()));
            find_button->setEnabled(true);
        }
        return false;
    }
    // An answer with no match still counts as success: results stay empty and the broader search
    // goes ahead.
    if (*answer)
        results << **answer;
    show_results();
    return true;
}

void LrclibSearchDialog::found_more(const std::expected<QList<LrclibTrack>, LrclibError>& answer) {
    // Re-enabled whatever the outcome, since this answer always ends the search.
    find_button->setEnabled(true);
    if (!answer) {
        if (answer.error().code != LrclibError::Code::cancelled)
            status_label->setText(error_text(answer.error()));
        return;
    }
    // New entries are matched by id against everything already listed, including the exact match.
    // If the exact match gave id 7 and the search gives 7 and 9, results end as 7, 9.
    for (const LrclibTrack& track : *answer) {
        const bool known = std::ranges::any_of(
            results, [&track](const LrclibTrack& shown) { return shown.id == track.id; });
        if (!known)
            results << track;
    }
    show_results();
    status_label->setText(results.isEmpty()
                              ? QStringLiteral("見つかりませんでした")
                              : QStringLiteral("%1件見つかりました").arg(results.size()));
}

void LrclibSearchDialog::show_results() {
    // Rebuilt from scratch, so row i of the list is always results[i], which selected_result
    // relies on.
    result_list->clear();
    for (const LrclibTrack& track : results) {
        QString length = length_text(track.duration);
        if (length_differs(track.duration, track_duration))
            length += QStringLiteral(" ※長さ違い");
        // Synced text outranks the instrumental flag, so an instrumental entry with synced text
        // still shows as timed.
        const QString timed = !track.synced_lyrics.isEmpty() ? QStringLiteral("あり")
                              : track.instrumental           ? QStringLiteral("インスト")
                                                             : QStringLiteral("なし");
        auto* item = new QTreeWidgetItem(
            {track.track_name, track.artist_name, track.album_name, length, timed});
        // Column 3 is the length column, matching the header labels.
        if (length_differs(track.duration, track_duration))
            item->setToolTip(3, QStringLiteral("この曲の長さ (%1) と2秒以上違います")
                                    .arg(length_text(track_duration)));
        result_list->addTopLevelItem(item);
    }
    if (!results.isEmpty())
        result_list->setCurrentItem(result_list->topLevelItem(0));
    // Runs even with nothing selected, which clears the preview and disables the take button.
    show_preview();
}

std::optional<int> LrclibSearchDialog::selected_result() const {
    // A null current item gives -1. The range check also keeps a row past the end of results from
    // being used.
    const int row = result_list->indexOfTopLevelItem(result_list->currentItem());
    if (row < 0 || row >= results.size())
        return std::nullopt;
    return row;
}

void LrclibSearchDialog::show_preview() {
    const auto row = selected_result();
    const LrclibTrack* track = row ? &results[*row] : nullptr;
    const bool has_text =
        track && (!track->synced_lyrics.isEmpty() || !track->plain_lyrics.isEmpty());
    // The preview prefers synced text in the same way take does, so what is shown is what would be
    // taken.
    preview->setPlainText(!track                            ? QString()
                          : !track->synced_lyrics.isEmpty() ? track->synced_lyrics
                                                            : track->plain_lyrics);
    take_button->setEnabled(has_text);
}

void LrclibSearchDialog::take() {
    const auto row = selected_result();
    if (!row)
        return;
    const LrclibTrack& track = results[*row];
    // Plain lyrics come in untimed, ready to be stamped.
    QString text = !track.synced_lyrics.isEmpty() ? track.synced_lyrics : track.plain_lyrics;
    // Windows line endings are normalized first, so that splitting on \n leaves no stray \r at
    // line ends.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    chosen = text.split(u'\n');
    // Trailing blank lines are dropped. A text made only of blank lines leaves nothing, and the
    // dialog then stays open.
    while (!chosen.isEmpty() && chosen.last().trimmed().isEmpty())
        chosen.removeLast();
    if (chosen.isEmpty())
        return;
    accept();
}
