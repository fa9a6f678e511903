// How the program cuts and joins path texts.
#include "core/pathnames.h"

#include <QtTest>

// Checks the four path helpers in pathnames as pure text work: the paths in the tables need not
// exist on disk. Three tests are table-driven: Qt Test runs the matching _data function first,
// then the test body once per row, and QFETCH picks the cells by column name. The helpers take and
// return std::string, so the bodies convert each QString on the way in and the result on the way
// out. The last test has no table, since its expected value depends on where the test program
// lies.
class TestPathNames : public QObject {
    Q_OBJECT

private slots:
    void fileAndFolderParts_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("folder");
        QTest::newRow("full path") << "/home/u/a.txt"
                                   << "a.txt"
                                   << "/home/u/";
        QTest::newRow("no separator") << "a.txt"
                                      << "a.txt"
                                      << "";
        QTest::newRow("in the root") << "/a"
                                     << "a"
                                     << "/";
        // Nothing follows the last separator, so the file name is empty, not "u".
        QTest::newRow("ends in a separator") << "/home/u/"
                                             << ""
                                             << "/home/u/";
        QTest::newRow("blanks kept") << "/x y/ a b "
                                     << " a b "
                                     << "/x y/";
        QTest::newRow("backslash is a name character") << "/d/a\\b"
                                                       << "a\\b"
                                                       << "/d/";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
    }
    void fileAndFolderParts() {
        QFETCH(QString, path);
        QFETCH(QString, fileName);
        QFETCH(QString, folder);
        // In each row the folder part followed by the file name gives the path back: "/home/u/"
        // and "a.txt" make "/home/u/a.txt".
        QCOMPARE(QString::fromStdString(pathnames::fileNameOf(path.toStdString())), fileName);
        QCOMPARE(QString::fromStdString(pathnames::folderPartOf(path.toStdString())), folder);
    }

    void targetPathAddsExactlyOneSeparator_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("target");
        QTest::newRow("plain folder") << "/t"
                                      << "/t/a.txt";
        // The separator is added without looking at the folder's end, so "/t/" gives a double
        // slash, which POSIX resolves like a single one.
        QTest::newRow("folder ending in a separator") << "/t/"
                                                      << "/t//a.txt";
        QTest::newRow("root") << "/"
                              << "//a.txt";
    }
    void targetPathAddsExactlyOneSeparator() {
        QFETCH(QString, folder);
        QFETCH(QString, target);
        QCOMPARE(QString::fromStdString(pathnames::targetPathFor(folder.toStdString(), "a.txt")),
                 target);
    }

    void startFolderDropsOneFinalSeparator_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("kept");
        QTest::newRow("folder") << "/home/u/"
                                << "/home/u";
        QTest::newRow("only one dropped") << "/a//"
                                          << "/a/";
        // Dropping this separator would leave an empty text, which no longer names the root.
        QTest::newRow("root stays") << "/"
                                    << "/";
        QTest::newRow("no separator") << "/home/u"
                                      << "/home/u";
        QTest::newRow("empty") << ""
                               << "";
    }
    void startFolderDropsOneFinalSeparator() {
        QFETCH(QString, folder);
        QFETCH(QString, kept);
        QCOMPARE(QString::fromStdString(pathnames::withoutFinalSeparator(folder.toStdString())),
                 kept);
    }

    void programFolderIsTheRunningProgramsFolder() {
        const std::string folder = pathnames::programFolder();
        // The emptiness check must come first, because back() on an empty string is undefined.
        QVERIFY(!folder.empty() && folder.back() == '/');
        QCOMPARE(QString::fromStdString(folder),
                 QCoreApplication::applicationDirPath() + QLatin1Char('/'));
    }
};

// Creates the application object that applicationDirPath() needs.
QTEST_MAIN(TestPathNames)
#include "tst_pathnames.moc"
