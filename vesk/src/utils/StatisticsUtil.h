#pragma once

#include <QString>
#include <QUrl>
#include <QUrlQuery>
#include <functional>
#include <memory>

#include "domain/enum/OsKind.h"

class QNetworkAccessManager;
class SpUtil;

// The anonymous usage events: one GET on the vendor API per event, never
// awaited, every failure dropped. Without a vendor API nothing is sent.
class StatisticsUtil {
 public:
  // A report that has not finished after this long without data is dropped.
  static constexpr int kTimeoutMs = 5000;
  // Sends one GET and forgets it.
  using Sender = std::function<void(const QUrl &)>;

  StatisticsUtil(Sender send, QUrl vendorApi, QString version, OsKind os, SpUtil &preferences);

  // GETs through `network`; the answer and any failure are dropped.
  static Sender httpSender(std::shared_ptr<QNetworkAccessManager> network);

  void clickStart();
  void startError();
  void serverError();
  void verifyError();
  void unknownError();
  // The first launch, reported once ever.
  void installedQuantity();
  // A launch of a version not reported yet.
  void installedVersion();

  // "Windows", "MacOS", or "SteamDeck" for every other system.
  static QString systemName(OsKind os);

 private:
  void report(const QString &path, const QUrlQuery &query = QUrlQuery());

  Sender send_;
  QUrl vendorApi_;
  QString version_;
  OsKind os_;
  SpUtil &preferences_;
};
