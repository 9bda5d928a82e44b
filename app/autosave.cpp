/*
 * Keeps a draft of unsaved work through a DraftStore, counting changes from the undo stack's index
 * and clean signals and from changed(). The timer and every CHANGES_PER_SAVE counted changes start
 * a background write. A write asked for while one runs is noted in write_again and started by the
 * watcher's finished handler. saved(), discarded() and save_now() first settle any write under
 * way, so that it cannot land after the draft is removed or replaced. report() keeps failing set
 * so failed() fires once per run of errors, and report_unsaved() emits unsaved_changed() only when
 * the state flips.
 */
#include "app/autosave.h"

#include "app/error_text.h"

#include <QUndoStack>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

Autosave::Autosave(DraftStore& store, QUndoStack& stack, Snapshot snapshot, QObject* parent)
    : QObject(parent), store(store), stack(stack), snapshot(std::move(snapshot)) {
    timer.setInterval(INTERVAL_MS);
    connect(&timer, &QTimer::timeout, this, &Autosave::save_in_background);
    connect(&writing, &QFutureWatcher<std::expected<void, FileError>>::finished, this, [this] {
        report(writing.result());
        // The request is cleared before acting on it, so a request made during the next write is
        // kept.
        if (std::exchange(write_again, false))
            save_in_background();
    });
    timer.start();
    connect(&stack, &QUndoStack::indexChanged, this, [this] { count_change(); });
    connect(&stack, &QUndoStack::cleanChanged, this, [this] { report_unsaved(); });
}

Autosave::~Autosave() {
    // Blocks until a background write has ended before the object goes away.
    writing.waitForFinished();
}

bool Autosave::unsaved() const {
    return outside_changes || !stack.isClean();
}

void Autosave::changed() {
    outside_changes = true;
    count_change();
}

void Autosave::count_change() {
    report_unsaved();
    if (!unsaved()) {
        // Undone back to what is on disk: a draft would only offer the
        // saved file again.
        settle();
        store.remove();
        changes_since_save = 0;
        return;
    }
    if (++changes_since_save >= CHANGES_PER_SAVE)
        save_in_background();
}

void Autosave::saved() {
    stack.setClean();
    outside_changes = false;
    changes_since_save = 0;
    settle();
    store.remove();
    report_unsaved();
}

void Autosave::discarded() {
    changes_since_save = 0;
    settle();
    store.remove();
}

bool Autosave::save_now() {
    if (!unsaved())
        return true;
    changes_since_save = 0;
    settle();
    const auto written = store.save(snapshot());
    report(written);
    return written.has_value();
}

void Autosave::save_in_background() {
    if (!unsaved())
        return;
    changes_since_save = 0;
    if (writing.isRunning()) {
        write_again = true;
        return;
    }
    if (auto ready = store.prepare(); !ready) {
        report(ready);
        return;
    }
    // The path and the snapshot are taken here on this thread; only the write itself runs on the
    // worker.
    writing.setFuture(QtConcurrent::run([path = store.draft_path(), draft = snapshot()] {
        return DraftStore::write(path, draft);
    }));
}

void Autosave::settle() {
    writing.waitForFinished();
    write_again = false;
}

void Autosave::report(const std::expected<void, FileError>& result) {
    if (result) {
        failing = false;
        return;
    }
    if (!failing)
        emit failed(error_text(result.error()));
    failing = true;
}

void Autosave::set_interval(int ms) {
    timer.start(ms);
}

void Autosave::report_unsaved() {
    const bool now = unsaved();
    if (now == was_unsaved)
        return;
    was_unsaved = now;
    emit unsaved_changed(now);
}
