#pragma once

#include "lyrics/draft_file.h"

#include <QFutureWatcher>
#include <QObject>
#include <QTimer>

#include <functional>

class QUndoStack;

// Keeps a draft of unsaved work: every 30 seconds and on every tenth change
// while the work differs from what was last saved. Those drafts are written
// on a worker: a long lyric takes a tenth of a second to write, which a key
// press must not wait for. One write at a time; changes made meanwhile are
// written when it ends. The window tells it what
// to keep (a snapshot function) and when the work was saved or thrown away.
//
// Changes are counted from the undo stack (every push, undo and redo) and
// from changes() for edits that are not undo steps, such as typing in the
// header fields.
class Autosave : public QObject {
    Q_OBJECT

  public:
    static constexpr int INTERVAL_MS = 30000;
    static constexpr int CHANGES_PER_SAVE = 10;

    using Snapshot = std::function<Draft()>;

    // store and stack must outlive this object.
    Autosave(DraftStore& store, QUndoStack& stack, Snapshot snapshot, QObject* parent = nullptr);

    // True when there is work no save holds: a step since the stack was
    // last clean, or a change outside the stack since the last save.
    bool unsaved() const;

    // A change that is not an undo step.
    void changed();
    // The work is on disk (a save, or a file just opened): nothing to keep.
    void saved();
    // The user threw the work away.
    void discarded();

    ~Autosave() override;

    // Writes the draft now, on this thread, when there is unsaved work;
    // false when it could not be written (and failed() said why).
    bool save_now();

    void set_interval(int ms);

  signals:
    // The draft could not be written; said once until a write succeeds
    // again, so a full disk does not fill the status bar every 30 seconds.
    void failed(const QString& reason);
    void unsaved_changed(bool unsaved);

  private:
    void count_change();
    void report_unsaved();
    void save_in_background();
    void report(const std::expected<void, FileError>& result);
    // Lets a write under way end, and forgets one asked for meanwhile: the
    // draft is about to be replaced or removed here.
    void settle();

    DraftStore& store;
    QUndoStack& stack;
    Snapshot snapshot;
    QTimer timer;
    int changes_since_save = 0;
    bool outside_changes = false;
    bool failing = false;
    bool was_unsaved = false;
    QFutureWatcher<std::expected<void, FileError>> writing;
    bool write_again = false;
};
