#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "Infrastructure/utils/ShellQuoting.h"
#include "domain/entities/ShellError.h"
#include "domain/interfaces/IShellRunner.h"

// A shell runner that records the commands instead of running them and
// answers for the tools: the first answer whose words begin the command
// (program, then arguments) gives its output; others print nothing and
// succeed. An answer with a non-zero exit code fails like a real command.
class RecordingShellRunner : public IShellRunner {
 public:
  struct Answer {
    QStringList words;
    ShellOutput output;
  };

  void answer(QStringList words, QString standardOutput, int exitCode = 0) {
    ShellOutput output;
    output.standardOutput = std::move(standardOutput);
    output.exitCode = exitCode;
    answers.append({std::move(words), std::move(output)});
  }
  // A program that cannot be started.
  void missing(QString program) { missingPrograms.append(std::move(program)); }

  QCoro::Task<QList<ShellOutput>> runScript(QList<ShellCommand> script) override {
    QList<ShellOutput> outputs;
    for (const ShellCommand &command : script) {
      commands.append(command);
      if (onRun) onRun(command);
      if (missingPrograms.contains(command.program)) {
        throw ShellError(QStringLiteral("cannot run %1: not found").arg(command.program));
      }
      const ShellOutput output = outputFor(command);
      if (output.exitCode != 0) {
        throw ShellError(ShellQuoting::commandLine(command) + QStringLiteral(" failed"),
                         output.exitCode);
      }
      outputs.append(output);
    }
    co_return outputs;
  }

  // The recorded commands as the words of each.
  QList<QStringList> words() const {
    QList<QStringList> all;
    for (const ShellCommand &command : commands)
      all.append(QStringList{command.program} + command.arguments);
    return all;
  }

  QList<ShellCommand> commands;
  QList<Answer> answers;
  QStringList missingPrograms;
  // Runs before each command is answered, to change files as the real
  // command would.
  std::function<void(const ShellCommand &)> onRun;

 private:
  ShellOutput outputFor(const ShellCommand &command) const {
    const QStringList words = QStringList{command.program} + command.arguments;
    for (const Answer &answer : answers) {
      if (words.mid(0, answer.words.size()) == answer.words) return answer.output;
    }
    return {};
  }
};
