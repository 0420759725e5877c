#pragma once

#include <QString>
#include <optional>

#include "domain/enum/RunStatus.h"
#include "service/IPathService.h"

// The record of a run that has changed the machine: written before the
// change, removed after the run's stop. One left behind means the run did
// not stop (the process was killed, the power went), and its change must
// still be undone.
class RunStateFile {
 public:
  static constexpr const char *kFileName = "run_state.json";

  struct Run {
    ProxyPattern pattern;
    qint64 processId;
  };

  explicit RunStateFile(QString path) : path_(std::move(path)) {}
  // The file of the project directory that `paths` name.
  static RunStateFile of(IPathService &paths) {
    return RunStateFile(paths.getProjectPath() + paths.separator() + QLatin1String(kFileName));
  }

  // Throws std::runtime_error naming the file when it cannot be written.
  void record(ProxyPattern pattern) const;
  void clear() const;
  // The recorded run; nothing when there is none or the file is unreadable.
  std::optional<Run> read() const;
  // Whether the recorded run's process is still alive (another run of ours).
  static bool isRunning(const Run &run);
  const QString &path() const { return path_; }

 private:
  QString path_;
};
