#pragma once

#include <QString>

#include "model/DocumentNode.h"

// Writes a document as block-style YAML in the layout of the user's
// configuration file: keys in document order, two spaces per level, list
// elements as "- " with an element's first entry on the same line, nothing
// after "key:" for null and empty values, texts bare unless they would read
// back as something else, multi-line texts as literal blocks.
namespace YamlWriter {

QString write(const DocumentNode &document);

// How one text is written after "key: ": bare, in double quotes, or as the
// header of a literal block ("|" or "|-").
QString scalar(const QString &text);

}  // namespace YamlWriter
