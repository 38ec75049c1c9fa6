// Where the programs find their data and the update copier, in the build tree's layout and in
// an installed one, and when a program may update itself.
#include "InstallPaths.h"
#include "TestFolders.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

class TestInstallPaths : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void layout_data();
    void layout();
    void selfUpdatable_data();
    void selfUpdatable();
};

namespace {

// Creates the folders and files of a layout (names ending in '/' are folders) under root.
bool MakeTree(const QString& root, const QStringList& entries)
{
    for (const QString& e : entries) {
        if (e.endsWith(QLatin1Char('/'))) {
            if (!QDir().mkpath(root + e))
                return false;
        } else if (!WriteTestFile(root + e, "x")) {
            return false;
        }
    }
    return true;
}

} // namespace

void TestInstallPaths::layout_data()
{
    QTest::addColumn<QStringList>("tree");
    QTest::addColumn<QString>("program"); // the programs' folder, relative to the root
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("icons");
    QTest::addColumn<QString>("copier");

    QTest::newRow("build tree") << QStringList{"build/bin/pellaro", "build/bin/FileCopy", "build/bin/icons/"}
                                << "build/bin/"
                                << "build/bin/"
                                << "build/bin/icons/"
                                << "build/bin/FileCopy";
    QTest::newRow("installed") << QStringList{"usr/bin/pellaro", "usr/share/pellaro/", "usr/share/icons/",
                                              "usr/libexec/pellaro/FileCopy"}
                               << "usr/bin/"
                               << "usr/share/pellaro/"
                               << "usr/share/icons/"
                               << "usr/libexec/pellaro/FileCopy";
    // A copier folder without the copier, and a build tree next to a system-wide share/icons:
    // neither is taken for an install.
    QTest::newRow("installed, copier missing")
        << QStringList{"p/bin/pellaro", "p/share/pellaro/", "p/libexec/pellaro/"} << "p/bin/"
        << "p/share/pellaro/"
        << "p/bin/icons/"
        << "p/bin/FileCopy";
    QTest::newRow("build tree beside share/icons") << QStringList{"x/bin/pellaro", "x/share/icons/"} << "x/bin/"
                                                   << "x/bin/"
                                                   << "x/bin/icons/"
                                                   << "x/bin/FileCopy";
}

void TestInstallPaths::layout()
{
    QFETCH(QStringList, tree);
    QFETCH(QString, program);
    QFETCH(QString, data);
    QFETCH(QString, icons);
    QFETCH(QString, copier);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString root = QDir(dir.path()).canonicalPath() + QLatin1Char('/');
    QVERIFY(MakeTree(root, tree));

    const QString programFolder = root + program;
    QCOMPARE(InstallPaths::DataFolderFor(programFolder), QString(root + data));
    QCOMPARE(InstallPaths::IconsFolderFor(programFolder), QString(root + icons));
    QCOMPARE(InstallPaths::CopierPathFor(programFolder), QString(root + copier));
    // The folder given without its final separator is the same folder.
    QCOMPARE(InstallPaths::DataFolderFor(programFolder.chopped(1)), QString(root + data));
}

void TestInstallPaths::selfUpdatable_data()
{
    QTest::addColumn<QByteArray>("dpkgList"); // the package's file list; empty: not installed
    QTest::addColumn<bool>("updatable");

    QTest::newRow("no package") << QByteArray() << true;
    QTest::newRow("package owns the program") << QByteArray("/.\n/usr\n@PROGRAM@\n/usr/share/pellaro\n") << false;
    QTest::newRow("package elsewhere") << QByteArray("/.\n/usr/bin/pellaro\n/usr/share/pellaro\n") << true;
}

void TestInstallPaths::selfUpdatable()
{
    QFETCH(QByteArray, dpkgList);
    QFETCH(bool, updatable);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString root = dir.path() + QLatin1Char('/');
    const QString program = root + QStringLiteral("bin/pellaro");
    QVERIFY(WriteTestFile(program, "x"));
    if (!dpkgList.isEmpty())
        QVERIFY(WriteTestFile(root + QStringLiteral("info/pellaro.list"),
                              dpkgList.replace("@PROGRAM@", program.toLocal8Bit())));
    QCOMPARE(InstallPaths::SelfUpdatableFor(program, root + QStringLiteral("info")), updatable);
}

QTEST_GUILESS_MAIN(TestInstallPaths)
#include "tst_installpaths.moc"
