#pragma once

#include <QObject>
#include <QSocketNotifier>

// Turns SIGINT and SIGTERM into a signal on the event loop, for a command
// that runs until the user stops it. One watcher at a time; the default
// handling comes back when it goes away.
class SignalWatcher : public QObject {
  Q_OBJECT

 public:
  SignalWatcher();
  ~SignalWatcher() override;

  // Whether a signal has arrived since the watcher was made.
  bool hasReceived() const { return received_ != 0; }

 signals:
  void received(int signal);

 private:
  void readSignal();

  QSocketNotifier *notifier_ = nullptr;
  int received_ = 0;
};
