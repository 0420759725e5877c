// The shell runner, the quoting of words for shells and AppleScript, and
// how a command gains administrator rights.
#include <QtTest>

#include "Infrastructure/utils/AdministratorRights.h"
#include "Infrastructure/utils/ShellQuoting.h"
#include "Infrastructure/utils/ShellRunner.h"
#include "WaitFor.h"
#include "domain/entities/ShellError.h"

Q_DECLARE_METATYPE(OsKind)

namespace {

// What /bin/sh makes of a quoted word.
QString echoedByShell(const QString &word) {
  ShellRunner runner;
  const ShellCommand command{"/bin/sh", {"-c", "printf '%s' " + word}};
  return test::waitFor(runner.run(command)).standardOutput;
}

const QString kAwkwardPath = "/home/o'neil/My Certs/$HOME \"root\" `id` \\ 证书.crt";

}  // namespace

class ShellTest : public QObject {
  Q_OBJECT

 private slots:
  void posixQuotingGivesTheTextBackThroughARealShell_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << "/etc/hosts";
    QTest::newRow("empty") << "";
    QTest::newRow("space") << "Wi-Fi 2";
    QTest::newRow("quotes") << "it's \"quoted\"";
    QTest::newRow("expansions") << "$HOME $(id) `id` ${PATH}";
    QTest::newRow("backslashes") << "C:\\Users\\a\\";
    QTest::newRow("separators") << "a; rm -rf x && b | c > d";
    QTest::newRow("line break") << "first\nsecond";
    QTest::newRow("awkward path") << kAwkwardPath;
  }
  void posixQuotingGivesTheTextBackThroughARealShell() {
    QFETCH(QString, text);
    QCOMPARE(echoedByShell(ShellQuoting::posixWord(text)), text);
    QCOMPARE(echoedByShell(ShellQuoting::posixDoubleQuoted(text)), text);
  }

  void plainWordsStayUnquoted() {
    QCOMPARE(ShellQuoting::posixWord("/usr/bin/osascript"), QString("/usr/bin/osascript"));
    QCOMPARE(ShellQuoting::posixWord("u:alice:rw"), QString("u:alice:rw"));
    QCOMPARE(ShellQuoting::posixDoubleQuoted("Wi-Fi"), QString("\"Wi-Fi\""));
    QCOMPARE(ShellQuoting::commandLine({"setfacl", {"-m", "u:al ice:rw", "/etc/hosts"}}),
             QString("setfacl -m 'u:al ice:rw' /etc/hosts"));
  }

  void scriptLanguagesGetTheirOwnEscapes() {
    QCOMPARE(ShellQuoting::appleScriptString("say \"hi\" \\ there"),
             QString("\"say \\\"hi\\\" \\\\ there\""));
    QCOMPARE(ShellQuoting::powerShellStringInBatch("C:\\Apps\\Velkor\\vesk_helper_cli.exe"),
             QString("\"C:\\Apps\\Velkor\\vesk_helper_cli.exe\""));
    QCOMPARE(ShellQuoting::powerShellStringInBatch("C:\\100% $me `x`\\h.exe"),
             QString("\"C:\\100%% `$me ``x``\\h.exe\""));
  }

  void administratorRightsPerPlatform_data() {
    QTest::addColumn<OsKind>("os");
    QTest::addColumn<bool>("root");
    QTest::addColumn<QStringList>("expected");
    const QString shellCommand =
        "/bin/chmod +a 'alice allow write' " + ShellQuoting::posixWord(kAwkwardPath);
    QString escaped = shellCommand;
    escaped.replace("\\", "\\\\").replace("\"", "\\\"");
    QTest::newRow("macOS: the password dialog")
        << OsKind::macos << false
        << QStringList{"/usr/bin/osascript", "-e",
                       "do shell script \"" + escaped + "  2>&1 \" with administrator privileges"};
    QTest::newRow("Linux: pkexec, the words as they are")
        << OsKind::linux << false
        << QStringList{"/usr/bin/pkexec", "/bin/chmod", "+a", "alice allow write", kAwkwardPath};
    QTest::newRow("Linux as root: directly")
        << OsKind::linux << true
        << QStringList{"/bin/chmod", "+a", "alice allow write", kAwkwardPath};
    QTest::newRow("macOS as root: directly")
        << OsKind::macos << true
        << QStringList{"/bin/chmod", "+a", "alice allow write", kAwkwardPath};
    QTest::newRow("Windows: unchanged")
        << OsKind::windows << false
        << QStringList{"/bin/chmod", "+a", "alice allow write", kAwkwardPath};
  }
  void administratorRightsPerPlatform() {
    QFETCH(OsKind, os);
    QFETCH(bool, root);
    QFETCH(QStringList, expected);
    const ShellCommand command{"/bin/chmod", {"+a", "alice allow write", kAwkwardPath}};
    const ShellCommand elevated = AdministratorRights(os, root).runWithAdministrator(command);
    QCOMPARE(QStringList{elevated.program} + elevated.arguments, expected);
  }

  void theMacCommandThroughTheShellIsTheOriginal() {
    // The text that osascript hands to "do shell script", unescaped, is
    // read by a shell back into the original words.
    const ShellCommand command{"printf", {"%s|", "alice allow write", kAwkwardPath}};
    const ShellCommand elevated =
        AdministratorRights(OsKind::macos, false).runWithAdministrator(command);
    QString script = elevated.arguments[1];
    script = script.mid(QString("do shell script \"").size());
    script.chop(QString("  2>&1 \" with administrator privileges").size());
    script.replace("\\\"", "\"").replace("\\\\", "\\");
    ShellRunner runner;
    const ShellCommand shell{"/bin/sh", {"-c", script}};
    QCOMPARE(test::waitFor(runner.run(shell)).standardOutput,
             "alice allow write|" + kAwkwardPath + "|");
  }

  void theRunnerRunsInTurnAndStopsAtAFailure() {
    QTemporaryDir directory;
    const QString marker = directory.filePath("later");
    ShellRunner runner;
    const QList<ShellCommand> passing{{"/bin/sh", {"-c", "printf one"}},
                                      {"/bin/sh", {"-c", "printf two; printf warn >&2"}}};
    const QList<ShellOutput> outputs = test::waitFor(runner.runScript(passing));
    QCOMPARE(outputs.size(), 2);
    QCOMPARE(outputs[0].standardOutput, QString("one"));
    QCOMPARE(outputs[1].standardOutput, QString("two"));
    QCOMPARE(outputs[1].standardError, QString("warn"));

    const QList<ShellCommand> failing{{"/bin/sh", {"-c", "echo refused >&2; exit 3"}},
                                      {"touch", {marker}}};
    try {
      test::waitFor(runner.runScript(failing));
      QFAIL("a failing command must fail the script");
    } catch (const ShellError &error) {
      QCOMPARE(error.exitCode(), std::optional<int>(3));
      QVERIFY2(QString(error.what()).contains("exited with code 3: refused"), error.what());
    }
    QVERIFY(!QFile::exists(marker));
  }

  void aMissingProgramSaysSo() {
    ShellRunner runner;
    try {
      test::waitFor(runner.run({"velkor-no-such-tool", {}}));
      QFAIL("a missing program must fail");
    } catch (const ShellError &error) {
      QVERIFY(!error.exitCode());
      QVERIFY2(QString(error.what()).contains("cannot run velkor-no-such-tool: no such program"),
               error.what());
    }
  }
};

QTEST_GUILESS_MAIN(ShellTest)
#include "ShellTest.moc"
