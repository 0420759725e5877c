#pragma once

#include <QByteArray>
#include <QJsonValue>

// Reads a YAML document into its JSON form. Plain scalars take the type
// they read as in YAML's core schema (null, true/false, integers, floats);
// quoted scalars and everything else are texts. An empty document is null.
// Throws ConfigFormatError with the line and column of a syntax error.
namespace YamlReader {

QJsonValue read(const QByteArray &yaml);

}  // namespace YamlReader
