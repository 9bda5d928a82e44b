#pragma once

#include "lyrics/export_formats.h"

#include <QObject>
#include <QSettings>
#include <QString>

#include <optional>

class LyricDocument;
class RubyLines;
class QWidget;

// Writing the document in another format beside the track, as the LRC save
// does: the same question before replacing a file, the same all-or-nothing
// write. Reads the document, never changes it, so an export is no save: the
// work stays unsaved until the LRC file is written.
class DocumentExport : public QObject {
    Q_OBJECT

  public:
    // Asks its questions over `window`; the document must outlive this.
    DocumentExport(const LyricDocument& document, QWidget* window);

    // Asks for a format and writes the file beside the track; false when
    // nothing was written (no track, cancelled, refused, failed), the user
    // having been told why.
    bool export_as(const QString& track_path);
    bool export_to(ExportFormat format, const QString& track_path);
    // Where the readings come from, for the formats that carry ruby; none
    // leaves ruby out. The caller keeps it alive.
    void set_ruby_lines(RubyLines* readings) { ruby = readings; }

  signals:
    void status(const QString& message);

  private:
    const LyricDocument& document;
    QWidget* window;
    RubyLines* ruby = nullptr;
    QSettings settings;
};

// The stored choices that shape an export.
ExportOptions stored_export_options(const QSettings& settings);

// What the user should know of a written export, in Japanese; empty when the
// file says all that the lines do.
QString export_remarks(const ExportedFile& file);
