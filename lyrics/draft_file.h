#pragma once

#include "lyrics/file_error.h"
#include "lyrics/lrc_text.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QLockFile>
#include <QString>
#include <QStringList>

#include <expected>
#include <memory>
#include <optional>
#include <vector>

// Unsaved work kept aside while the user edits, so that a crash, a killed
// process or a lost session costs at most the last few edits.

struct Draft {
    LrcHeader header;
    QStringList lines;
    std::optional<int> selected_row;
    QString track_path; // empty when no track was open
    bool operator==(const Draft&) const = default;
};

enum class DraftError {
    corrupt,      // cut short, altered or not a draft at all
    newer_format, // written by a later version of this program
    unreadable,   // the file could not be read (or is a folder)
    too_large,    // larger than any draft this program writes
};

// The largest draft written or read: the text of the largest lyric file
// that opens, twice over as UTF-16, and room for edits. A larger one would
// take seconds to read before the window appears.
qint64 largest_draft_bytes();

// The bytes of a draft: a fixed mark, the format version, the content and a
// hash of it. Every text is kept exactly, UTF-16 unit for unit.
QByteArray draft_bytes(const Draft& draft);

// Never trusts a length it reads: a damaged file gives an error, never a
// crash or a huge allocation.
std::expected<Draft, DraftError> parse_draft(QByteArrayView bytes);

// The drafts of one user in one folder, one per running editor. Each editor
// writes only its own draft and holds a lock beside it for as long as it
// runs; a draft whose lock no living process holds was left by a run that
// did not end cleanly, and is what the next start offers to restore. Two
// editors running at once therefore never touch each other's draft.
//
// Lives on the thread that created it.
class DraftStore {
  public:
    // A draft left behind, claimed by this store while it is offered.
    struct Orphan {
        QString path;
        std::shared_ptr<QLockFile> claim;
    };

    // folder: where drafts live; it is made when the first draft is written.
    explicit DraftStore(QString folder);
    ~DraftStore();
    DraftStore(const DraftStore&) = delete;
    DraftStore& operator=(const DraftStore&) = delete;

    // The per-user place for drafts (QStandardPaths::AppDataLocation).
    static QString default_folder();

    const QString& draft_path() const { return own_path; }

    // Replaces this editor's draft as a whole or not at all.
    std::expected<void, FileError> save(const Draft& draft);
    // save() in two halves, so that the writing can leave this thread: the
    // folder made and the lock taken here, then write() anywhere.
    std::expected<void, FileError> prepare();
    static std::expected<void, FileError> write(const QString& path, const Draft& draft);
    // This editor's draft is no longer needed (saved, or the work discarded).
    void remove();

    // Drafts of runs that ended without removing them, newest first, each
    // now claimed so that another editor starting at the same time does not
    // offer it too. One that cannot be claimed because no lock can be
    // written (a full disk) is still offered, without a claim: the work in it
    // matters more than the rare second editor.
    std::vector<Orphan> orphans() const;
    static std::expected<Draft, DraftError> read(const Orphan& orphan);
    // Removes a draft the user declined or that was restored.
    static void drop(const Orphan& orphan);
    // Moves a draft that cannot be read out of the way, kept for the curious
    // but never offered again.
    static void set_aside(const Orphan& orphan);

  private:
    bool hold_own_lock();

    // Why the lock could not be taken, when it could not.
    FileError::Code lock_failure = FileError::Code::Other;
    QString folder;
    QString own_path;
    std::unique_ptr<QLockFile> own_lock;
};
