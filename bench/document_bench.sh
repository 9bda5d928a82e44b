#!/usr/bin/env bash
# Undoable edits on a 10,000-line lyric document in a list view: each edit,
# undo and redo, a shift of every tag, an import, and memory after 1,000
# edits. $1 is the build folder.
set -euo pipefail
build="${1:?build folder}"
QT_QPA_PLATFORM=offscreen "$build/bench/document_edits"
