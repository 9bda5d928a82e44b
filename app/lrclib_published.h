#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// What was published for a track and when, kept in the user's data folder so
// that the publish dialog can say "already sent" before the user sends twice.
// A track is known by its path and size: a re-encoded file at the same path
// is another track.
struct PublishedRecord {
    QDateTime when; // UTC
    QString title;
    QString artist;
    QString album;
    double duration = 0;
    QString server;
};

class PublishedTracks {
  public:
    // folder: where the record file lives; the per-user data folder unless a
    // test gives another.
    explicit PublishedTracks(QString folder = default_folder());

    std::optional<PublishedRecord> find(const QString& track_path, qint64 size) const;
    // False when the record could not be written; the publication itself
    // stands either way.
    bool remember(const QString& track_path, qint64 size, const PublishedRecord& record) const;

    static QString default_folder();

  private:
    QString file_path() const;
    QString folder;
};
