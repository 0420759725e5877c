// The application data folder and the directory opener.
#include <QtTest>

#include "WaitFor.h"
#include "service/PathService.h"

class PathServiceTest : public QObject {
  Q_OBJECT

  QTemporaryDir home_;
  QString project() const { return home_.filePath("Velkor"); }

  QString errorOf(PathService &paths, const QString &path) {
    try {
      test::waitFor(paths.openDirectory(path));
    } catch (const std::exception &error) {
      return QString::fromUtf8(error.what());
    }
    return {};
  }

 private slots:
  void pathsLiveInTheProjectDirectory() {
    PathService paths(project(), '/', "true");
    QCOMPARE(paths.getUserConfigPath(), project() + "/user_config.yaml");
    QCOMPARE(paths.getConfigPath(), project() + "/config.yaml");
    QCOMPARE(paths.getScriptDirectoryPath(), project() + "/scripts");
    QCOMPARE(paths.getMitmPortPath(), project() + "/mitm_port");
    QCOMPARE(paths.getCACertPath(), project() + "/certificates/root_crt.crt");
    QCOMPARE(paths.getCACertKeyPath(), project() + "/certificates/root.key");
    QCOMPARE(paths.getCertificatePath(), project() + "/certificates/server_crt.crt");
    QCOMPARE(paths.getCertificateKeyPath(), project() + "/certificates/server.key");
  }

  void foldersAreMadeAgainButFilesNever() {
    PathService paths(project(), '/', "true");
    QVERIFY(QDir(project()).removeRecursively());
    paths.getUserConfigPath();
    QVERIFY(QFileInfo(project()).isDir());
    QVERIFY(!QFileInfo::exists(project() + "/user_config.yaml"));
    const QString root = paths.getCACertPath();
    QVERIFY(QFileInfo(project() + "/certificates").isDir());
    QVERIFY(!QFileInfo::exists(root));
  }

  void opensOnlyDirectories() {
    PathService opens(project(), '/', "true");
    PathService fails(project(), '/', "false");
    PathService none(project(), '/', "");
    QVERIFY(test::waitFor(opens.openDirectory(home_.path())));
    QVERIFY(!test::waitFor(fails.openDirectory(home_.path())));
    const QString file = home_.filePath("file.txt");
    QFile(file).open(QIODevice::WriteOnly);
    QCOMPARE(errorOf(opens, file), file + QStringLiteral("  不是一个有效的目录"));
    QCOMPARE(errorOf(opens, home_.filePath("missing")),
             home_.filePath("missing") + QStringLiteral("  不是一个有效的目录"));
    QCOMPARE(errorOf(none, home_.path()), QStringLiteral("不支持的平台"));
  }

  void defaultsFollowThePlatform() {
    QVERIFY(PathService::defaultProjectDirectory(OsKind::macos)
                .endsWith(QStringLiteral("/Library/Velkor")));
    QCOMPARE(PathService::defaultProjectDirectory(OsKind::linux),
             QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                 .filePath("Velkor"));
    QCOMPARE(PathService::openerOf(OsKind::windows), QStringLiteral("explorer"));
    QCOMPARE(PathService::openerOf(OsKind::linux), QStringLiteral("xdg-open"));
  }
};

QTEST_GUILESS_MAIN(PathServiceTest)
#include "PathServiceTest.moc"
