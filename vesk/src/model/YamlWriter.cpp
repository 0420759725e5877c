#include "model/YamlWriter.h"

#include <QRegularExpression>
#include <QStringList>

namespace YamlWriter {
namespace {

const QString kIndent = QStringLiteral("  ");

bool readsAsNumber(const QString &text) {
  bool ok = false;
  text.trimmed().toDouble(&ok);
  if (ok) return true;
  text.trimmed().toLongLong(&ok, 0);
  return ok;
}

bool needsQuotes(const QString &text) {
  static const QStringList kIndicators{
      QStringLiteral(": "), QStringLiteral("["), QStringLiteral("]"), QStringLiteral("{"),
      QStringLiteral("}"),  QStringLiteral(">"), QStringLiteral("!"), QStringLiteral("*"),
      QStringLiteral("&"),  QStringLiteral("|"), QStringLiteral("%"), QStringLiteral(" #"),
      QStringLiteral("`"),  QStringLiteral("@"), QStringLiteral(","), QStringLiteral("?")};
  if (readsAsNumber(text) || text == QLatin1String("true") || text == QLatin1String("false")) {
    return true;
  }
  for (const QString &indicator : kIndicators) {
    if (text.contains(indicator)) return true;
  }
  // Texts that would otherwise read back as null, as a comment, as another
  // quoted text, or lose their surrounding spaces.
  static const QRegularExpression kUnsafe(
      QStringLiteral("^$|^(~|null|Null|NULL|True|TRUE|False|FALSE)$|^[-#'\"\\s:]|[\\s:]$|\\t"));
  return kUnsafe.match(text).hasMatch();
}

QString quoted(QString text) {
  text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
  text.replace(QLatin1Char('"'), QLatin1String("\\\""));
  text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
  return QLatin1Char('"') + text + QLatin1Char('"');
}

bool isMultiLine(const QString &text) {
  return text.trimmed().contains(QLatin1Char('\n'));
}

bool isEmptyValue(const DocumentNode &node) {
  if (node.isNull()) return true;
  if (const auto *list = node.asList()) return list->isEmpty();
  if (const auto *map = node.asMap()) return map->isEmpty();
  return false;
}

class Emitter {
 public:
  QStringList lines;

  // Writes `node` as the value of a line that already holds `head` (a key
  // with its colon, or a list dash) at `level`.
  void value(const QString &head, const DocumentNode &node, int level) {
    const QString indent = kIndent.repeated(level);
    if (isEmptyValue(node)) {
      lines.append(indent + head);
    } else if (const auto *map = node.asMap()) {
      lines.append(indent + head);
      entries(*map, level + 1);
    } else if (const auto *list = node.asList()) {
      lines.append(indent + head);
      for (const DocumentNode &element : *list) listElement(element, level + 1);
    } else if (const auto *text = node.asText()) {
      lines.append(indent + head + QLatin1Char(' ') + scalar(*text));
      if (isMultiLine(*text)) blockLines(*text, level + 1);
    } else if (const auto *flag = node.asBool()) {
      lines.append(indent + head + (*flag ? QLatin1String(" true") : QLatin1String(" false")));
    }
  }

  void entries(const DocumentNode::Map &map, int level) {
    for (const auto &[key, node] : map) value(key + QLatin1Char(':'), node, level);
  }

  void listElement(const DocumentNode &element, int level) {
    const auto *map = element.asMap();
    if (map == nullptr || map->isEmpty()) {
      value(QStringLiteral("-"), element, level);
      return;
    }
    // The element's first entry shares the dash's line; the others align
    // under it.
    const qsizetype first = lines.size();
    entries(*map, level + 1);
    lines[first] = kIndent.repeated(level) + QStringLiteral("- ") +
                   lines[first].mid(kIndent.size() * (level + 1));
  }

  void blockLines(const QString &text, int level) {
    QString body = text;
    if (body.endsWith(QLatin1Char('\n'))) body.chop(1);
    for (const QString &line : body.split(QLatin1Char('\n'))) {
      // A blank line inside a block is part of the text: keep it, marked so
      // that the clean-up below does not drop it.
      lines.append(line.isEmpty() ? QString(QChar::Null) : kIndent.repeated(level) + line);
    }
  }
};

QString trimmedRight(const QString &line) {
  qsizetype end = line.size();
  while (end > 0 && line.at(end - 1) == QLatin1Char(' ')) --end;
  return line.left(end);
}

}  // namespace

QString scalar(const QString &text) {
  if (isMultiLine(text)) {
    return text.endsWith(QLatin1Char('\n')) ? QStringLiteral("|") : QStringLiteral("|-");
  }
  return needsQuotes(text) ? quoted(text) : text;
}

QString write(const DocumentNode &document) {
  Emitter emitter;
  if (const auto *map = document.asMap()) emitter.entries(*map, 0);
  QString yaml;
  for (const QString &line : emitter.lines) {
    if (line == QString(QChar::Null)) {
      yaml += QLatin1Char('\n');
      continue;
    }
    const QString kept = trimmedRight(line);
    if (!kept.isEmpty()) yaml += kept + QLatin1Char('\n');
  }
  return yaml;
}

}  // namespace YamlWriter
