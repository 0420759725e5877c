#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Reads the update feed, an appcast in the Sparkle format.
namespace AppcastParser {

struct Release {
  QString version;           // the enclosure's sparkle:version
  QString url;               // the enclosure's url
  QString releaseNotesLink;  // the item's first sparkle:releaseNotesLink, trimmed
};

// The first item whose enclosure's sparkle:os is `os`, or nothing. Throws
// std::runtime_error for XML that does not parse or an item without an
// enclosure.
std::optional<Release> newestRelease(const QString &appcast, const QString &os);

// The inner text of every "p" element in document order, each followed by
// a line break.
QString releaseNotes(const QByteArray &html);

}  // namespace AppcastParser
