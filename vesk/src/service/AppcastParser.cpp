#include "service/AppcastParser.h"

#include <QXmlStreamReader>
#include <stdexcept>

namespace AppcastParser {
namespace {

[[noreturn]] void fail(const QXmlStreamReader &xml, const QString &what) {
  throw std::runtime_error(
      QStringLiteral("the update feed %1 (line %2)").arg(what).arg(xml.lineNumber()).toStdString());
}

struct Item {
  bool hasEnclosure = false;
  QString os, version, url, notesLink;
  bool hasNotesLink = false;
};

// Reads the children of the current <item>, up to its end.
Item readItem(QXmlStreamReader &xml) {
  Item item;
  int depth = 1;
  while (depth > 0 && !xml.atEnd()) {
    const auto token = xml.readNext();
    if (token == QXmlStreamReader::EndElement) {
      --depth;
    } else if (token == QXmlStreamReader::StartElement) {
      ++depth;
      if (xml.qualifiedName() == QLatin1String("enclosure") && !item.hasEnclosure) {
        item.hasEnclosure = true;
        const auto attributes = xml.attributes();
        item.os = attributes.value(QLatin1String("sparkle:os")).toString();
        item.version = attributes.value(QLatin1String("sparkle:version")).toString();
        item.url = attributes.value(QLatin1String("url")).toString();
      } else if (xml.qualifiedName() == QLatin1String("sparkle:releaseNotesLink") &&
                 !item.hasNotesLink) {
        item.hasNotesLink = true;
        item.notesLink = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        --depth;  // readElementText consumed the end element
      }
    }
  }
  return item;
}

}  // namespace

std::optional<Release> newestRelease(const QString &appcast, const QString &os) {
  QXmlStreamReader xml(appcast);
  xml.setNamespaceProcessing(false);
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement ||
        xml.qualifiedName() != QLatin1String("item")) {
      continue;
    }
    const Item item = readItem(xml);
    if (xml.hasError()) break;
    if (!item.hasEnclosure) fail(xml, QStringLiteral("has an item without an enclosure"));
    if (item.os == os) return Release{item.version, item.url, item.notesLink};
  }
  if (xml.hasError()) fail(xml, QStringLiteral("is not valid XML: ") + xml.errorString());
  return std::nullopt;
}

QString releaseNotes(const QByteArray &html) {
  QXmlStreamReader xml(html);
  xml.setNamespaceProcessing(false);
  QString notes;
  while (!xml.atEnd()) {
    if (xml.readNext() == QXmlStreamReader::StartElement &&
        xml.qualifiedName() == QLatin1String("p")) {
      notes += xml.readElementText(QXmlStreamReader::IncludeChildElements) + QLatin1Char('\n');
    }
  }
  if (xml.hasError()) {
    throw std::runtime_error(
        ("the release notes are not valid XML: " + xml.errorString()).toStdString());
  }
  return notes;
}

}  // namespace AppcastParser
