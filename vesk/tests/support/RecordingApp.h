#pragma once

#include <QStringList>

#include "startup/EntryPoint.h"

// An application object that shows nothing: it counts the starts of its
// interface and keeps the toasts it was asked to show.
class RecordingApp : public EntryPoint {
 public:
  void startInterface() override { ++started; }
  void showToast(const QString &text) override { toasts << text; }
  int started = 0;
  QStringList toasts;
};
