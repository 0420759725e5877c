// The desktop entry and icon: valid by desktop-file-validate, installed by
// the install target and by ./run.sh install (the user's data folder, the
// built program's absolute path in Exec), each into a temporary folder.
#include <QtTest>

namespace {

const QString kSource = QStringLiteral(SOURCE_DIR);
const QString kEntry = kSource + "/vesk/assets/desktop/velkor.desktop";
const QString kIcon = kSource + "/vesk/assets/icons/velkor.svg";

struct Run {
  int exitCode = -1;
  QString output;
};

Run run(const QString &program, const QStringList &arguments,
        const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment()) {
  QProcess process;
  process.setProcessEnvironment(environment);
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, arguments);
  if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit) return {};
  return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput())};
}

// The keys of an entry's [Desktop Entry] group.
QMap<QString, QString> keysOf(const QString &path) {
  QFile file(path);
  QMap<QString, QString> keys;
  if (!file.open(QIODevice::ReadOnly)) return keys;
  for (const QString &line : QString::fromUtf8(file.readAll()).split('\n')) {
    const qsizetype equals = line.indexOf('=');
    if (equals > 0) keys.insert(line.left(equals), line.mid(equals + 1));
  }
  return keys;
}

QByteArray contentOf(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class DesktopEntryTest : public QObject {
  Q_OBJECT

  // Valid without a warning or a hint.
  static void expectValid(const QString &entry) {
    const Run validation = run("desktop-file-validate", {entry});
    QVERIFY2(validation.exitCode == 0 && validation.output.isEmpty(),
             qPrintable(validation.output));
  }

 private slots:
  void initTestCase() {
    if (QStandardPaths::findExecutable("desktop-file-validate").isEmpty())
      QFAIL("desktop-file-validate (package desktop-file-utils) is needed");
  }

  void theEntryStartsVelkorFromTheNetworkMenu() {
    expectValid(kEntry);
    const QMap<QString, QString> keys = keysOf(kEntry);
    QCOMPARE(keys.value("Name"), QString("Velkor加速器"));
    QCOMPARE(keys.value("Exec"), QString("velkor"));
    QCOMPARE(keys.value("Icon"), QString("velkor"));
    QCOMPARE(keys.value("Categories"), QString("Network;"));

    QXmlStreamReader icon(contentOf(kIcon));
    QVERIFY(icon.readNextStartElement());
    QCOMPARE(icon.name().toString(), QString("svg"));
    while (!icon.atEnd()) icon.readNext();
    QVERIFY2(!icon.hasError(), qPrintable(icon.errorString()));
  }

  void theInstallTargetPutsThemUnderShare() {
    QTemporaryDir prefix;
    const Run install = run(CMAKE_COMMAND, {"--install", BUILD_DIR, "--prefix", prefix.path(),
                                            "--component", "desktop"});
    QVERIFY2(install.exitCode == 0, qPrintable(install.output));
    const QString entry = prefix.filePath("share/applications/velkor.desktop");
    QCOMPARE(contentOf(entry), contentOf(kEntry));
    QCOMPARE(contentOf(prefix.filePath("share/icons/hicolor/scalable/apps/velkor.svg")),
             contentOf(kIcon));
    expectValid(entry);
  }

  void runShInstallPointsTheUsersEntryAtTheBuiltProgram() {
    QTemporaryDir home;
    const QString binary = home.filePath("a build/velkor");
    QVERIFY(QDir(home.path()).mkpath("a build"));
    QVERIFY(QFile::copy("/bin/true", binary));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home.path());
    environment.remove("XDG_DATA_HOME");
    const QString script = kSource + "/scripts/install-desktop-entry.sh";
    const Run install = run(script, {binary}, environment);
    QVERIFY2(install.exitCode == 0, qPrintable(install.output));

    const QString entry = home.filePath(".local/share/applications/velkor.desktop");
    expectValid(entry);
    QCOMPARE(keysOf(entry).value("Exec"), '"' + binary + '"');
    QMap<QString, QString> others = keysOf(entry);
    others.remove("Exec");
    QMap<QString, QString> expected = keysOf(kEntry);
    expected.remove("Exec");
    QCOMPARE(others, expected);
    QCOMPARE(contentOf(home.filePath(".local/share/icons/hicolor/scalable/apps/velkor.svg")),
             contentOf(kIcon));

    // A program the menu could not start is refused.
    QVERIFY(QFile::remove(entry));
    const Run relative = run(script, {"build/vesk/velkor"}, environment);
    QCOMPARE(relative.exitCode, 1);
    QVERIFY2(relative.output.contains("is not an absolute path"), qPrintable(relative.output));
    QVERIFY(!QFile::exists(entry));
  }
};

QTEST_GUILESS_MAIN(DesktopEntryTest)
#include "DesktopEntryTest.moc"
