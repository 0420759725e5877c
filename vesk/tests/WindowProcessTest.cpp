// `velkor` without a command, as a user starts it: the window opens
// (offscreen), a run that an earlier process left behind is undone before a
// start is offered, and Ctrl-C ends the application cleanly.
#include <signal.h>

#include <QtTest>

#include "TestFiles.h"
#include "VelkorProcess.h"

namespace {

const QByteArray kUserHosts = "127.0.0.1 localhost\n";

}  // namespace

class WindowProcessTest : public QObject {
  Q_OBJECT

  QTemporaryDir home_;

  QString path(const QString &name) const { return home_.filePath(name); }

  QProcessEnvironment environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("HOME", home_.path());
    environment.insert("XDG_CONFIG_HOME", path("config"));
    environment.insert("VELKOR_PROJECT_DIR", path("project"));
    environment.insert("VELKOR_HOSTS_FILE", path("hosts"));
    environment.insert("GSETTINGS_BACKEND", "memory");
    environment.insert("ENGINE_LOG", "warn");
    environment.remove("VELKOR_CONFIG_SERVER");
    environment.remove("VELKOR_VENDOR_API");
    return environment;
  }

  // The identifier of a process that has ended.
  static qint64 endedProcessId() {
    QProcess process;
    process.start("true", {});
    process.waitForStarted();
    const qint64 pid = process.processId();
    process.waitForFinished();
    return pid;
  }

 private slots:
  void theWindowUndoesALeftRunAndEndsOnCtrlC() {
    // A hosts-mode run of a process that was killed.
    QVERIFY(QDir().mkpath(path("project")));
    test::writeAll(path("hosts"), kUserHosts +
                                      "# Add by Velkor加速器\n127.0.0.1 steam.test\n"
                                      "# End by Velkor加速器\n");
    test::writeAll(
        path("project/run_state.json"),
        QStringLiteral("{\"mode\":\"hosts\",\"pid\":%1}").arg(endedProcessId()).toUtf8());

    VelkorProcess velkor(environment());
    velkor.start({});
    QVERIFY2(!velkor.waitForLine("velkor: the window is open").isEmpty(),
             qPrintable(velkor.output() + velkor.errors()));
    QTRY_COMPARE(test::readAll(path("hosts")), kUserHosts);
    QVERIFY(!QFile::exists(path("project/run_state.json")));

    QCOMPARE(velkor.stopWith(SIGINT), 0);
  }
};

QTEST_GUILESS_MAIN(WindowProcessTest)
#include "WindowProcessTest.moc"
