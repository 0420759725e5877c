#include "model/VeskConfig.h"

#include "model/JsonFields.h"
#include "model/TextForm.h"

namespace {

DocumentNode textNode(const std::optional<QString> &value) {
  return value ? DocumentNode::text(*value) : DocumentNode();
}

DocumentNode memberNode(const std::optional<CertMember> &member) {
  if (!member) return {};
  return DocumentNode::map({{QStringLiteral("certPath"), textNode(member->certPath)},
                            {QStringLiteral("keyPath"), textNode(member->keyPath)}});
}

template <class T, class Convert>
DocumentNode listNode(const std::optional<QList<T>> &values, Convert convert) {
  if (!values) return {};
  DocumentNode::List elements;
  for (const T &value : *values) elements.append(convert(value));
  return DocumentNode::list(std::move(elements));
}

std::optional<CertMember> readMember(const QJsonObject &cert, const QString &key) {
  const auto member = JsonFields::object(cert, key, QStringLiteral("cert"));
  if (!member) return std::nullopt;
  const QString where = QStringLiteral("cert.") + key;
  return CertMember{JsonFields::text(*member, QStringLiteral("certPath"), where),
                    JsonFields::text(*member, QStringLiteral("keyPath"), where)};
}

template <class T>
bool sameList(const std::optional<QList<T>> &a, const std::optional<QList<T>> &b) {
  return a.value_or(QList<T>()) == b.value_or(QList<T>());
}

template <class T>
QList<T> orEmpty(const std::optional<QList<T>> &values) {
  return values.value_or(QList<T>());
}

}  // namespace

VeskConfig VeskConfig::fromJson(const QJsonObject &json) {
  VeskConfig config;
  config.proxies = JsonFields::list<Proxy>(
      json, QStringLiteral("proxies"), [](const QJsonObject &entry, const QString &where) {
        return Proxy{JsonFields::text(entry, QStringLiteral("host"), where),
                     JsonFields::text(entry, QStringLiteral("forward"), where)};
      });
  if (const auto cert = JsonFields::object(json, QStringLiteral("cert"), QString())) {
    config.cert =
        Cert{readMember(*cert, QStringLiteral("ca")), readMember(*cert, QStringLiteral("server"))};
  }
  config.scripts = JsonFields::list<Script>(
      json, QStringLiteral("scripts"), [](const QJsonObject &entry, const QString &where) {
        return Script{JsonFields::text(entry, QStringLiteral("path"), where), std::nullopt,
                      std::nullopt, true};
      });
  config.mitmPortPath = JsonFields::text(json, QStringLiteral("mitmPortPath"), QString());
  return config;
}

DocumentNode VeskConfig::toDocument() const {
  DocumentNode certNode;
  if (cert) {
    certNode = DocumentNode::map({{QStringLiteral("ca"), memberNode(cert->ca)},
                                  {QStringLiteral("server"), memberNode(cert->server)}});
  }
  return DocumentNode::map(
      {{QStringLiteral("proxies"),
        listNode(proxies,
                 [](const Proxy &proxy) {
                   return DocumentNode::map({{QStringLiteral("host"), textNode(proxy.host)},
                                             {QStringLiteral("forward"), textNode(proxy.forward)}});
                 })},
       {QStringLiteral("cert"), certNode},
       {QStringLiteral("scripts"),
        listNode(scripts,
                 [](const Script &script) {
                   return DocumentNode::map({{QStringLiteral("path"), textNode(script.path)}});
                 })},
       {QStringLiteral("mitmPortPath"), textNode(mitmPortPath)}});
}

VeskConfig VeskConfig::merge(const VeskConfig &base, const VeskConfig &overlay) {
  VeskConfig merged;
  merged.proxies = orEmpty(overlay.proxies) + orEmpty(base.proxies);
  merged.cert = overlay.cert ? overlay.cert : base.cert;
  merged.scripts = orEmpty(base.scripts) + orEmpty(overlay.scripts);
  merged.mitmPortPath = base.mitmPortPath;
  return merged;
}

bool VeskConfig::operator==(const VeskConfig &other) const {
  return sameList(proxies, other.proxies) && cert == other.cert &&
         sameList(scripts, other.scripts) && mitmPortPath == other.mitmPortPath;
}

QString VeskConfig::toString() const {
  return QStringLiteral("VeskConfig{proxies: ") + TextForm::of(proxies) +
         QStringLiteral(", cert: ") + TextForm::of(cert) + QStringLiteral(",scripts: ") +
         TextForm::of(scripts) + QStringLiteral(" , mitmPortPath: ") + TextForm::of(mitmPortPath) +
         QStringLiteral("} ");
}
