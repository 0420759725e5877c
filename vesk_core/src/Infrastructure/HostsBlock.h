#pragma once

#include <QString>
#include <QStringList>

// The application's entries in a hosts file: one block of lines between
// a start marker and an end marker. The block is valid when both markers
// occur and the last start marker comes before the last end marker.
class HostsBlock {
 public:
  static const QString kStartMarker;
  static const QString kEndMarker;

  // `content` with the block holding `entries`: a valid block is replaced
  // in place (removed when `entries` is empty); otherwise a new block is
  // appended and older marker lines stay. Lines end with "\n", the last one
  // with nothing.
  static QString apply(const QString &content, const QStringList &entries);

  // Rewrites the file at `path` in place with apply(). Throws HostsError
  // saying which file could not be read or written and why.
  static void rewriteFile(const QString &path, const QStringList &entries);
};
