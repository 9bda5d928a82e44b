#include "app/autosave.h"

#include "app/error_text.h"

#include <QUndoStack>

Autosave::Autosave(DraftStore& store, QUndoStack& stack, Snapshot snapshot, QObject* parent)
    : QObject(parent), store(store), stack(stack), snapshot(std::move(snapshot)) {
    timer.setInterval(INTERVAL_MS);
    connect(&timer, &QTimer::timeout, this, &Autosave::save_now);
    timer.start();
    connect(&stack, &QUndoStack::indexChanged, this, [this] { count_change(); });
    connect(&stack, &QUndoStack::cleanChanged, this, [this] { report_unsaved(); });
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
        store.remove();
        changes_since_save = 0;
        return;
    }
    if (++changes_since_save >= CHANGES_PER_SAVE)
        save_now();
}

void Autosave::saved() {
    stack.setClean();
    outside_changes = false;
    changes_since_save = 0;
    store.remove();
    report_unsaved();
}

void Autosave::discarded() {
    changes_since_save = 0;
    store.remove();
}

bool Autosave::save_now() {
    if (!unsaved())
        return true;
    changes_since_save = 0;
    if (const auto written = store.save(snapshot()); !written) {
        if (!failing)
            emit failed(error_text(written.error()));
        failing = true;
        return false;
    }
    failing = false;
    return true;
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
