// The INI file rules (reading, changing one key in a text) and the safe replacement of the
// file on disk, including the cases that must fail without touching the old file.
#include "childprocess.h"
#include "core/inifile.h"
#include "filemodes.h"
#include "tempfiles.h"
#include "unprivileged.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

using testsupport::giveToUnprivileged;
using testsupport::modeOf;
using testsupport::readFile;
using testsupport::setMode;
using testsupport::writeFile;

namespace {

// The size is passed along, because a std::string built from the pointer alone would end at the
// first NUL byte and the rows with binary content would lose their tail.
std::string bytes(const QByteArray& data) {
    return std::string(data.constData(), static_cast<std::size_t>(data.size()));
}

// A literal with NUL bytes inside, taken whole.
template <std::size_t N> QByteArray raw(const char (&literal)[N]) {
    // N counts the NUL that the compiler adds to a literal, so N - 1 is the content:
    // "\x00\x00\x00" has N = 4 and gives three bytes.
    return QByteArray(literal, static_cast<qsizetype>(N - 1));
}

// The way back from bytes(), again with an explicit size so that NUL bytes in a result take part
// in the comparison.
QByteArray fromBytes(const std::string& data) {
    return QByteArray(data.data(), static_cast<qsizetype>(data.size()));
}

// Hidden and System are needed to see everything: without them a temporary file with a leading dot
// or a dangling link would be left out, and the checks for leftovers would pass wrongly. QDir
// sorts by name ignoring case, so "config" comes before "Kestrin.ini" in expected lists.
QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

// A section or key that a store has to add gets exactly this spelling; one already in the text is
// matched in any case and keeps its own.
const std::string kSection = "Init";
const std::string kTarget = "LastTargetPath";
const std::string kSource = "LastSourcePath";

} // namespace

// QTest pairs slots by name: the one ending in _data fills the table and the other runs once per
// row, so both must be renamed together. The slots without a table build their own temporary
// folder and share nothing through the object.
class TestIniFile : public QObject {
    Q_OBJECT

private slots:
    void readsValues_data();
    void readsValues();
    void readsAroundTenMegabyteLines();
    void writesValues_data();
    void writesValues();

    void fileReadFallsBackWhenMissingOrNoFile();
    void readsRealFileWithBinaryContent();
    void newFileHoldsSectionThenKeysInWrittenOrder();
    void rewriteKeepsOtherLinesAndPermissionBits();
    void writesThroughALink_data();
    void writesThroughALink();
    void failedWriteLeavesOldFileAndNoTemporary();
    void killedStoresLeaveOneTemporaryAtMost();
    void twoProgramsStoringAtOnceNeverTearTheFile();
    void strangerUnderTheTemporaryNameIsNotWrittenThrough();
    void protectedFileOrFolderIsLeftUnchanged_data();
    void protectedFileOrFolderIsLeftUnchanged();
    void writableFileInAProtectedFolderIsStoredInPlace_data();
    void writableFileInAProtectedFolderIsStoredInPlace();
};

void TestIniFile::readsValues_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("expected");

    // Every row reads LastTargetPath of Init with the fallback "fallback".
    QTest::newRow("plain") << QByteArray("[Init]\nLastTargetPath=/home/u/dst/\n")
                           << QByteArray("/home/u/dst/");
    QTest::newRow("names in other case")
        << QByteArray("[iNiT]\nLASTtargetpath=/x/\n") << QByteArray("/x/");
    // Blanks and tabs are stripped inside the brackets, around the key and around the value, but
    // the blank within "/some dir/" stays.
    QTest::newRow("blanks and tabs around names and value")
        << QByteArray("  [ \tInit\t ]  \n \t lasttargetpath \t=  /some dir/ \t \n")
        << QByteArray("/some dir/");
    QTest::newRow("quoted value") << QByteArray("[Init]\nLastTargetPath=\"/quoted/\"\n")
                                  << QByteArray("/quoted/");
    // The order matters: the outer blanks go first, then the quotes, and nothing is trimmed after
    // that. So the two blanks on either side of /a b/ survive, which makes quotes the way to keep
    // them.
    QTest::newRow("blanks inside quotes kept")
        << QByteArray("[Init]\nLastTargetPath=  \"  /a b/  \"  \n") << QByteArray("  /a b/  ");
    // Two quotes stand at each end and one goes from each, so ""/x/"" reads as "/x/" with its
    // inner pair still there.
    QTest::newRow("only one pair of quotes dropped")
        << QByteArray("[Init]\nLastTargetPath=\"\"/x/\"\"\n") << QByteArray("\"/x/\"");
    QTest::newRow("opening quote alone kept")
        << QByteArray("[Init]\nLastTargetPath=\"/x/\n") << QByteArray("\"/x/");
    // This one character is both the first and the last of the value. A check of the two ends
    // alone would take it for a pair, so a pair needs a length of at least two.
    QTest::newRow("a single quote character kept")
        << QByteArray("[Init]\nLastTargetPath=\"\n") << QByteArray("\"");
    QTest::newRow("empty quotes") << QByteArray("[Init]\nLastTargetPath=\"\"\n") << QByteArray();
    // The fallback stands for a key that is not there. A key that is there with nothing after the
    // equals sign has an empty value, and callers can tell the two apart.
    QTest::newRow("empty value is not the fallback")
        << QByteArray("[Init]\nLastTargetPath=\n") << QByteArray();
    QTest::newRow("key without equals sign reads empty")
        << QByteArray("[Init]\nLastTargetPath\n") << QByteArray();
    // The line is split at its first equals sign; later ones belong to the value.
    QTest::newRow("equals sign inside the value")
        << QByteArray("[Init]\nLastTargetPath=/a=b/\n") << QByteArray("/a=b/");
    QTest::newRow("CR LF") << QByteArray("[Init]\r\nLastTargetPath=/x/\r\nB=1\r\n")
                           << QByteArray("/x/");
    QTest::newRow("last line without newline")
        << QByteArray("[Init]\nLastTargetPath=/x/") << QByteArray("/x/");
    QTest::newRow("last line ending in a lone CR")
        << QByteArray("[Init]\nLastTargetPath=/x/\r") << QByteArray("/x/");
    QTest::newRow("comments and other sections around")
        << QByteArray("; LastTargetPath=/comment/\n[Other]\nLastTargetPath=/other/\n\n"
                      "[Init]\n;LastTargetPath=/no/\nLastSourcePath=/s/\nLastTargetPath=/yes/\n"
                      "[More]\nLastTargetPath=/more/\n")
        << QByteArray("/yes/");
    QTest::newRow("text after the closing bracket")
        << QByteArray("[Init] ; remembered folders\nLastTargetPath=/x/\n") << QByteArray("/x/");
    // The three mark bytes stand in front of the bracket, so unless they are skipped the first
    // line would not be seen as a section header.
    QTest::newRow("byte order mark before the section")
        << QByteArray("\xEF\xBB\xBF[Init]\nLastTargetPath=/x/\n") << QByteArray("/x/");
    QTest::newRow("first of two keys")
        << QByteArray("[Init]\nLastTargetPath=/first/\nlasttargetpath=/second/\n")
        << QByteArray("/first/");
    QTest::newRow("first of two sections")
        << QByteArray("[Init]\nLastTargetPath=/first/\n[Init]\nLastTargetPath=/second/\n")
        << QByteArray("/first/");
    // The search ends with the first section of that name, even if the key is only in a later one.
    // Writing follows the same rule and adds the key to the first section, so a written value is
    // found again.
    QTest::newRow("key only in a later section of the same name")
        << QByteArray("[Init]\nA=1\n[init]\nLastTargetPath=/second/\n") << QByteArray("fallback");
    QTest::newRow("missing key") << QByteArray("[Init]\nLastSourcePath=/s/\n")
                                 << QByteArray("fallback");
    QTest::newRow("key of another section")
        << QByteArray("[Init]\nA=1\n[Other]\nLastTargetPath=/x/\n") << QByteArray("fallback");
    QTest::newRow("key before any section")
        << QByteArray("LastTargetPath=/x/\n[Init]\n") << QByteArray("fallback");
    QTest::newRow("missing section")
        << QByteArray("[Initial]\nLastTargetPath=/x/\n") << QByteArray("fallback");
    // Without its closing bracket the line opens no section, so the key below it belongs to none
    // and the fallback is returned.
    QTest::newRow("unclosed section name")
        << QByteArray("[Init\nLastTargetPath=/x/\n") << QByteArray("fallback");
    QTest::newRow("empty text") << QByteArray() << QByteArray("fallback");
    // The value is 3001 bytes long, a slash and 3000 letters. The first 2047 are kept, which is
    // the slash and 2046 letters.
    QTest::newRow("value cut to 2047 characters")
        << QByteArray("[Init]\nLastTargetPath=/" + QByteArray(3000, 'v') + "\n")
        << QByteArray("/" + QByteArray(2046, 'v'));
    // One byte over the limit: 2047 times v and then w. The differing last letter shows that it is
    // the end that is dropped.
    QTest::newRow("value of 2048 characters")
        << QByteArray("[Init]\nLastTargetPath=" + QByteArray(2047, 'v') + "w\n")
        << QByteArray(2047, 'v');
    // Exactly at the limit, so the final w must still be there. Together with the row above this
    // pins the limit to the byte.
    QTest::newRow("value of exactly 2047 characters")
        << QByteArray("[Init]\nLastTargetPath=" + QByteArray(2046, 'v') + "w\n")
        << QByteArray(QByteArray(2046, 'v') + "w");
    // With its quotes the value has 2102 bytes, without them 2100, and then it is cut to 2047.
    // Cutting first would lose the closing quote, and the opening one would then stay as a part of
    // the value.
    QTest::newRow("quoted long value cut after the quotes are dropped")
        << QByteArray("[Init]\nLastTargetPath=\"" + QByteArray(2100, 'q') + "\"\n")
        << QByteArray(2047, 'q');
    // Needs raw(), as a QByteArray made from a plain literal would end at the very first byte
    // here. The junk lines hold brackets and equals signs, yet must neither open a section nor
    // hide the real one.
    QTest::newRow("binary garbage and NUL bytes around")
        << raw("\x00\x01\xff\xfe]]==[[\x00\n\x80\x81=\x00\n[Init]\nLastTargetPath=/x/\n"
               "\x00\x00\x00")
        << QByteArray("/x/");
}

void TestIniFile::readsValues() {
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, expected);
    // The comparison is made on byte arrays, so that results with NUL or non-text bytes are
    // compared in full.
    QCOMPARE(fromBytes(inifile::readValue(bytes(content), kSection, kTarget, "fallback")),
             expected);
}

void TestIniFile::readsAroundTenMegabyteLines() {
    // Newlines inside the pattern are replaced, which makes the whole block one line of 10485760
    // bytes in front of the section.
    const QByteArray huge = testsupport::patternBytes(10 * 1024 * 1024).replace('\n', 'x');
    const std::string before = bytes(huge + "\n[Init]\nLastTargetPath=/after/\n");
    QCOMPARE(inifile::readValue(before, kSection, kTarget), std::string("/after/"));

    // Here the long line is the wanted one, and it has no newline at its end. Reading must still
    // stop at 2047 bytes.
    const std::string value = bytes("[Init]\nLastTargetPath=" + QByteArray(10 * 1024 * 1024, 'v'));
    QCOMPARE(inifile::readValue(value, kSection, kTarget), std::string(2047, 'v'));

    // Writing beside such a line keeps it whole.
    const std::string written = inifile::withValue(before, kSection, kTarget, "/new/");
    // The limit of 2047 applies to the value that is read, not to lines that are carried over
    // while writing.
    QCOMPARE(fromBytes(written), huge + "\n[Init]\nLastTargetPath=/new/\n");
}

// Each row gives a text, the value to store and the complete text expected afterwards, so a
// changed byte on any other line fails the row too.
void TestIniFile::writesValues_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("after");

    // Every row writes LastTargetPath of Init.
    QTest::newRow("empty text") << QByteArray() << QByteArray("/t/")
                                << QByteArray("[Init]\nLastTargetPath=/t/\n");
    QTest::newRow("empty value") << QByteArray("[Init]\nLastTargetPath=/old/\n") << QByteArray()
                                 << QByteArray("[Init]\nLastTargetPath=\n");
    // The odd spacing of "A = 1 " and "  B=2" is there on purpose: other lines are copied as they
    // are and not put into a uniform form. The same key under [Other] must stay as well.
    QTest::newRow("replaced where it stands, everything else kept")
        << QByteArray("; my notes\n\n[Init]\nA = 1 \nLastTargetPath=/old/\n  B=2\t\n\n[Other]\n"
                      "LastTargetPath=/other/\n")
        << QByteArray("/t/")
        << QByteArray("; my notes\n\n[Init]\nA = 1 \nLastTargetPath=/t/\n  B=2\t\n\n[Other]\n"
                      "LastTargetPath=/other/\n");
    // As the private-profile calls do: the key keeps the spelling it has in the file.
    QTest::newRow("key in other case keeps its spelling")
        << QByteArray("[init]\n \tlasttargetpath = \"/old/\" \nB=2\n") << QByteArray("/t/")
        << QByteArray("[init]\nlasttargetpath=/t/\nB=2\n");
    // Only the key's name is taken over from the old line. Blanks around the name, the equals sign
    // and the old value go, as the row above shows.
    QTest::newRow("key in mixed case keeps its spelling")
        << QByteArray("[Init]\nLASTtargetPATH=/old/\n") << QByteArray("/t/")
        << QByteArray("[Init]\nLASTtargetPATH=/t/\n");
    // The value is written as it is, without quotes to protect the blanks at its ends. Reading
    // trims them, so this value comes back as /a b/"q"/, which is why writesValues() compares with
    // a trimmed value.
    QTest::newRow("no quoting of blanks and quotes")
        << QByteArray("[Init]\nLastTargetPath=/old/\n") << QByteArray(" /a b/\"q\"/ ")
        << QByteArray("[Init]\nLastTargetPath= /a b/\"q\"/ \n");
    // Reading takes the first of two equal keys, so the first is the one that has to change; a new
    // value in the second would not be read back.
    QTest::newRow("first of two keys replaced")
        << QByteArray("[Init]\nLastTargetPath=/1/\nLastTargetPath=/2/\n") << QByteArray("/t/")
        << QByteArray("[Init]\nLastTargetPath=/t/\nLastTargetPath=/2/\n");
    // The new line goes in front of the blank lines that separate the sections, so the gap before
    // [Other] keeps its size. A comment counts as a non-blank line, and the key therefore lands
    // below it.
    QTest::newRow("missing key added after the section's last non-blank line")
        << QByteArray("[Init]\nA=1\n; end of Init\n\n\n[Other]\nB=2\n") << QByteArray("/t/")
        << QByteArray("[Init]\nA=1\n; end of Init\nLastTargetPath=/t/\n\n\n[Other]\nB=2\n");
    // The key in [INIT] does not count as present, since reading would not look there. Replacing
    // it would store a value that is never read back.
    QTest::newRow("missing key added to the first of two sections")
        << QByteArray("[Init]\nA=1\n[INIT]\nLastTargetPath=/2/\n") << QByteArray("/t/")
        << QByteArray("[Init]\nA=1\nLastTargetPath=/t/\n[INIT]\nLastTargetPath=/2/\n");
    QTest::newRow("missing key in an empty last section")
        << QByteArray("[Other]\nB=2\n[Init]\n") << QByteArray("/t/")
        << QByteArray("[Other]\nB=2\n[Init]\nLastTargetPath=/t/\n");
    // The header has to be ended first, or the key would be glued to it as
    // "[Init]LastTargetPath=/t/".
    QTest::newRow("missing key, section header without final newline")
        << QByteArray("[Init]") << QByteArray("/t/") << QByteArray("[Init]\nLastTargetPath=/t/\n");
    QTest::newRow("missing key, last line without final newline")
        << QByteArray("[Init]\nA=1") << QByteArray("/t/")
        << QByteArray("[Init]\nA=1\nLastTargetPath=/t/\n");
    // Replacing keeps the line's own ending, and here there is none, so none is added. Only an
    // added line, as in the rows above, brings a newline along.
    QTest::newRow("replaced on a last line without final newline")
        << QByteArray("[Init]\nLastTargetPath=/old/") << QByteArray("/t/")
        << QByteArray("[Init]\nLastTargetPath=/t/");
    // The blank line before the new section was in the text already; none is added, as the next
    // row shows.
    QTest::newRow("missing section appended")
        << QByteArray("[Other]\nB=2\n\n") << QByteArray("/t/")
        << QByteArray("[Other]\nB=2\n\n[Init]\nLastTargetPath=/t/\n");
    QTest::newRow("missing section appended after a last line without newline")
        << QByteArray("[Other]\nB=2") << QByteArray("/t/")
        << QByteArray("[Other]\nB=2\n[Init]\nLastTargetPath=/t/\n");
    QTest::newRow("CR LF kept where replaced")
        << QByteArray("[Init]\r\nLastTargetPath=/old/\r\nB=2\r\n") << QByteArray("/t/")
        << QByteArray("[Init]\r\nLastTargetPath=/t/\r\nB=2\r\n");
    // The style of line ending comes from the text. It is used twice here: to end "B=2", which had
    // no ending, and behind the added key.
    QTest::newRow("CR LF for an added key")
        << QByteArray("[Init]\r\nB=2") << QByteArray("/t/")
        << QByteArray("[Init]\r\nB=2\r\nLastTargetPath=/t/\r\n");
    QTest::newRow("CR LF for an added section")
        << QByteArray("[Other]\r\nB=2\r\n") << QByteArray("/t/")
        << QByteArray("[Other]\r\nB=2\r\n[Init]\r\nLastTargetPath=/t/\r\n");
    // The last line has a NUL in the middle and no newline, so the copy must go by length and must
    // not end at a NUL.
    QTest::newRow("binary bytes on other lines kept")
        << raw("\x00\xff\x01 junk\n[Init]\nLastTargetPath=/old/\n\x80\x00\x7f") << QByteArray("/t/")
        << raw("\x00\xff\x01 junk\n[Init]\nLastTargetPath=/t/\n\x80\x00\x7f");
    QTest::newRow("byte order mark kept")
        << QByteArray("\xEF\xBB\xBF[Init]\nLastTargetPath=/old/\n") << QByteArray("/t/")
        << QByteArray("\xEF\xBB\xBF[Init]\nLastTargetPath=/t/\n");
    // A folder name may hold a line break; written as it is, it would start lines of its own
    // (here a forged section) that later reads would take for real ones.
    QTest::newRow("value ends before a line break")
        << QByteArray("[Init]\nLastTargetPath=/old/\nB=2\n")
        << QByteArray("/a\n[Evil]\nLastTargetPath=/b/")
        << QByteArray("[Init]\nLastTargetPath=/a\nB=2\n");
    // A lone CR cuts the value as well, although the text itself uses LF. This row adds the key
    // and the row above replaces it, so both ways of writing are covered.
    QTest::newRow("value ends before a CR") << QByteArray("[Init]\nB=2\n") << QByteArray("/a\r/b/")
                                            << QByteArray("[Init]\nB=2\nLastTargetPath=/a\n");
}

void TestIniFile::writesValues() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, after);
    const std::string written = inifile::withValue(bytes(before), kSection, kTarget, bytes(value));
    QCOMPARE(fromBytes(written), after);

    // What was written reads back, up to the first line break.
    QByteArray stored = value;
    // The order of the two characters does not matter, because each pass can only shorten the
    // value: what remains ends before whichever comes first. "/a\n[Evil]\nLastTargetPath=/b/"
    // becomes "/a".
    for (const char lineBreak : {'\n', '\r'}) {
        if (stored.contains(lineBreak))
            stored.truncate(stored.indexOf(lineBreak));
    }
    // The fallback "none" differs from an empty result, so the row with an empty value also proves
    // that its key is there. The comparison holds for values of up to 2047 bytes that are not
    // enclosed in quotes; a new row outside these bounds would read back differently.
    QCOMPARE(fromBytes(inifile::readValue(written, kSection, kTarget, "none")), stored.trimmed());
}

void TestIniFile::fileReadFallsBackWhenMissingOrNoFile() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Creating the object for a file that does not exist is fine; the missing file shows only in
    // the read, as the fallback.
    const inifile::IniFile missing(dir.filePath("Kestrin.ini").toStdString());
    QCOMPARE(missing.readString(kSection, kTarget, "fb"), std::string("fb"));

    // A folder where the file should be.
    QVERIFY(QDir(dir.path()).mkdir("Folder.ini"));
    // On Linux a folder can be opened for reading and fails only when it is read, so this takes
    // another path than the missing file does.
    const inifile::IniFile folder(dir.filePath("Folder.ini").toStdString());
    QCOMPARE(folder.readString(kSection, kTarget, "fb"), std::string("fb"));

    // A path through a regular file.
    QVERIFY(writeFile(dir.filePath("plain"), "[Init]\nLastTargetPath=/x/\n"));
    const inifile::IniFile through(dir.filePath("plain/Kestrin.ini").toStdString());
    QCOMPARE(through.readString(kSection, kTarget, "fb"), std::string("fb"));

    // The counterpart to the cases above: the same call returns the real value when the path is a
    // regular file, whatever its name.
    const inifile::IniFile plain(dir.filePath("plain").toStdString());
    QCOMPARE(plain.readString(kSection, kTarget, "fb"), std::string("/x/"));
}

void TestIniFile::readsRealFileWithBinaryContent() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("Kestrin.ini");
    QByteArray content = testsupport::patternBytes(1024 * 1024, 7);
    // The newline in front ends the last line of the binary block, so that the header starts a
    // line of its own. The block that follows belongs to the section as far as the reader can
    // tell.
    content += "\n[Init]\r\nLastSourcePath=/src/\r\n";
    content += testsupport::patternBytes(1024 * 1024, 8);
    QVERIFY(writeFile(path, content));
    inifile::IniFile ini(path.toStdString());
    QCOMPARE(ini.readString(kSection, kSource), std::string("/src/"));

    // A write keeps every other byte of such a file.
    QVERIFY(ini.writeString(kSection, kSource, "/new/"));
    // The expected content differs from the old one in the value alone; the CR LF behind it and
    // both binary blocks of 1 MiB must come through the rewrite.
    QByteArray expected = content;
    expected.replace("LastSourcePath=/src/", "LastSourcePath=/new/");
    QCOMPARE(readFile(path), expected);
}

void TestIniFile::newFileHoldsSectionThenKeysInWrittenOrder() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("Kestrin.ini");
    inifile::IniFile ini(path.toStdString());
    // The first store creates the file with its section. The second finds the section and adds its
    // key after the last non-blank line, which gives the order checked below. An empty value still
    // makes a line.
    QVERIFY(ini.writeString(kSection, kTarget, ""));
    QVERIFY(ini.writeString(kSection, kSource, ""));
    QCOMPARE(readFile(path), QByteArray("[Init]\nLastTargetPath=\nLastSourcePath=\n"));

    // The mask can only be read by setting it, so it is set to 0 for a moment and put back at
    // once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // A new file gets 0644 less what the mask takes away: 0644 with a mask of 022, 0600 with 077.
    QCOMPARE(modeOf(path), static_cast<mode_t>(0644 & ~mask));
    // No temporary file is left behind.
    QCOMPARE(entriesOf(dir.path()), QStringList{"Kestrin.ini"});

    // Both keys exist now, so each is replaced where it stands and the order of the lines stays.
    QVERIFY(ini.writeString(kSection, kTarget, "/t/"));
    QVERIFY(ini.writeString(kSection, kSource, "/s/"));
    QCOMPARE(readFile(path), QByteArray("[Init]\nLastTargetPath=/t/\nLastSourcePath=/s/\n"));
    QCOMPARE(ini.readString(kSection, kTarget), std::string("/t/"));
    QCOMPARE(ini.readString(kSection, kSource), std::string("/s/"));
}

void TestIniFile::rewriteKeepsOtherLinesAndPermissionBits() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("Kestrin.ini");
    const QByteArray before = "# kept\r\n[Window]\r\nLeft=10\r\n\r\n[init]\r\nlastsourcepath = "
                              "/old/\r\nZoom=2\r\n";
    QVERIFY(writeFile(path, before));
    // Not the mode a new file gets under the common mask 022, so finding 0600 after the stores
    // shows that the bits were carried over from the old file.
    QVERIFY(setMode(path, 0600));

    inifile::IniFile ini(path.toStdString());
    // This key is missing and is added after Zoom=2 with CR LF. The next store finds its key as
    // "lastsourcepath" and changes that line in place, with its lower-case spelling.
    QVERIFY(ini.writeString(kSection, kTarget, "/target dir/"));
    QVERIFY(ini.writeString(kSection, kSource, "/source/"));
    QCOMPARE(readFile(path), QByteArray("# kept\r\n[Window]\r\nLeft=10\r\n\r\n[init]\r\n"
                                        "lastsourcepath=/source/\r\nZoom=2\r\n"
                                        "LastTargetPath=/target dir/\r\n"));
    QCOMPARE(modeOf(path), static_cast<mode_t>(0600));
    QCOMPARE(entriesOf(dir.path()), QStringList{"Kestrin.ini"});
}

void TestIniFile::writesThroughALink_data() {
    QTest::addColumn<QString>("linkText"); // what Kestrin.ini points to
    QTest::addColumn<bool>("targetExists");

    QTest::newRow("live link") << "config/kestrin-settings.ini" << true;
    // The @ stands for the temporary folder, which does not exist yet when the rows are made; the
    // test puts its path in.
    QTest::newRow("live link, absolute") << "@/config/kestrin-settings.ini" << true;
    // A dangling link gets the file it names, as writing through a live one changes it.
    QTest::newRow("dangling link") << "config/kestrin-settings.ini" << false;
    // Two steps lead to the file: Kestrin.ini points to "second", and that points to the missing
    // file in config. Following just one step would replace the second link with a file.
    QTest::newRow("dangling link through a second link") << "second" << false;
}

void TestIniFile::writesThroughALink() {
    QFETCH(QString, linkText);
    QFETCH(bool, targetExists);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir("config"));
    const QString real = dir.filePath("config/kestrin-settings.ini");
    const QString link = dir.filePath("Kestrin.ini");
    if (targetExists)
        QVERIFY(writeFile(real, "[Init]\nLastTargetPath=/old/\n"));
    // Made for every row, though only the last one goes through it, so that the expected folder
    // listing is the same for all.
    QVERIFY(QFile::link("config/kestrin-settings.ini", dir.filePath("second")));
    linkText.replace('@', dir.path());
    QCOMPARE(
        ::symlink(QFile::encodeName(linkText).constData(), QFile::encodeName(link).constData()), 0);

    inifile::IniFile ini(link.toStdString());
    QVERIFY(ini.writeString(kSection, kTarget, "/new/"));
    char kept[4096];
    // readlink() adds no NUL, so the length must come from its result. If Kestrin.ini had become a
    // regular file the call would give -1, and the empty array then fails the comparison.
    const ssize_t n = ::readlink(QFile::encodeName(link).constData(), kept, sizeof kept);
    QCOMPARE(QByteArray(kept, n > 0 ? n : 0), QFile::encodeName(linkText)); // still the link
    QCOMPARE(readFile(real), QByteArray("[Init]\nLastTargetPath=/new/\n"));
    // The real file's folder must hold nothing else, and neither must the link's, so no temporary
    // is left in either place.
    QCOMPARE(entriesOf(dir.filePath("config")), QStringList{"kestrin-settings.ini"});
    QCOMPARE(entriesOf(dir.path()), (QStringList{"config", "Kestrin.ini", "second"}));
}

void TestIniFile::failedWriteLeavesOldFileAndNoTemporary() {
    testsupport::SharedTempDir shared;
    QVERIFY(shared.isValid());
    const QString path = shared.filePath("Kestrin.ini");
    const QByteArray before = "[Init]\nLastTargetPath=/old/\n";
    QVERIFY(writeFile(path, before));
    QVERIFY(giveToUnprivileged(path));

    // A file size limit makes the write of the new content fail part of the way through,
    // as a full disk would; the child only, so the test itself is not limited.
    std::string error;
    // The new text has 50 bytes and the limit is 16, so the write cannot finish. The child's
    // function returns true when the store reports failure, hence the name of the result.
    const bool failed = testsupport::runInChild(
        {/*unprivileged=*/true, /*fileSizeLimit=*/16},
        [&] {
            inifile::IniFile ini(path.toStdString());
            return !ini.writeString(kSection, kTarget, "/a folder with a long name/");
        },
        &error);
    QVERIFY2(failed, error.c_str());
    // The old text has 28 bytes, also more than the limit, so it could not have been written again
    // after the failure: it must not have been touched at all.
    QCOMPARE(readFile(path), before);
    QCOMPARE(entriesOf(shared.path()), QStringList{"Kestrin.ini"});
}

void TestIniFile::protectedFileOrFolderIsLeftUnchanged_data() {
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<int>("folderMode");

    // Renaming a new file over this one needs rights to the folder only and would succeed here.
    // The store must therefore respect the mode of the file itself.
    QTest::newRow("write-protected file in a writable folder") << true << 0444 << 0777;
    // Replacing an unreadable file would lose the lines that cannot be read.
    QTest::newRow("writable file that cannot be read") << true << 0200 << 0777;
    // No file is made in this row, so its mode of 0 is not used.
    QTest::newRow("no file in a folder without write rights") << false << 0 << 0555;
}

void TestIniFile::protectedFileOrFolderIsLeftUnchanged() {
    QFETCH(bool, fileExists);
    QFETCH(int, fileMode);
    QFETCH(int, folderMode);

    testsupport::SharedTempDir shared;
    QVERIFY(shared.isValid());
    // Only this inner folder gets the mode under test. Control.ini goes into the outer one, where
    // the child can still write.
    const QString folder = shared.filePath("program");
    QVERIFY(QDir(shared.path()).mkdir("program"));
    const QString path = folder + "/Kestrin.ini";
    const QByteArray before = "; user notes\n[Init]\nLastTargetPath=/old/\n[Other]\nX=1\n";
    if (fileExists) {
        QVERIFY(writeFile(path, before));
        QVERIFY(giveToUnprivileged(path));
        QVERIFY(setMode(path, static_cast<mode_t>(fileMode)));
    }
    // The folder's rights come last: once it is 0555, a test run without root could no longer
    // create the file in it.
    QVERIFY(giveToUnprivileged(folder));
    QVERIFY(setMode(folder, static_cast<mode_t>(folderMode)));
    const std::string control = shared.file("Control.ini");

    std::string error;
    const bool childAsExpected = testsupport::runInChild(
        {/*unprivileged=*/true, /*fileSizeLimit=*/{}},
        [&] {
            // The same user can write where it has the rights.
            inifile::IniFile allowed(control);
            if (!allowed.writeString(kSection, kTarget, "/ok/"))
                return false;
            inifile::IniFile ini(path.toStdString());
            // True only if both stores are refused, so a first failure must not open the way for a
            // second store.
            return !ini.writeString(kSection, kTarget, "/new/") &&
                   !ini.writeString(kSection, kSource, "/new/");
        },
        &error);
    QVERIFY2(childAsExpected, error.c_str());

    // Proves that the child could store at all, so the refusals above come from the rights and not
    // from a child that can write nowhere.
    QCOMPARE(readFile(shared.filePath("Control.ini")), QByteArray("[Init]\nLastTargetPath=/ok/\n"));
    if (fileExists) {
        // Has to come before the mode is changed for reading back.
        QCOMPARE(modeOf(path), static_cast<mode_t>(fileMode));
        QVERIFY(setMode(path, 0644)); // lets a test run without root read it back
        QCOMPARE(readFile(path), before);
        QCOMPARE(entriesOf(folder), QStringList{"Kestrin.ini"});
    } else {
        QVERIFY(entriesOf(folder).isEmpty());
    }
    QVERIFY(setMode(folder, 0755)); // lets the temporary folder be removed
}

void TestIniFile::writableFileInAProtectedFolderIsStoredInPlace_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("fileSizeLimit"); // 0: none

    const QByteArray notes = "; user notes\n[Init]\nLastTargetPath=/old/folder/\n[Other]\nX=1\n";
    QTest::newRow("longer") << notes << QByteArray("/a much longer folder name/") << 0;
    // The new text is 11 bytes shorter than the old one. Without cutting the file, the last 11 old
    // bytes would remain behind the new end.
    QTest::newRow("shorter, cut to its length") << notes << QByteArray("/") << 0;
    // A write failing midway (as on a full disk) leaves new bytes, then old ones: never less.
    QTest::newRow("failing midway") << notes << QByteArray("/a much longer folder name/") << 24;
}

// A portable copy in a folder the user may not write, with a Kestrin.ini the user may: no
// temporary file can be made beside it, so the file is rewritten where it stands.
void TestIniFile::writableFileInAProtectedFolderIsStoredInPlace() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, value);
    QFETCH(int, fileSizeLimit);

    testsupport::SharedTempDir shared;
    QVERIFY(shared.isValid());
    const QString folder = shared.filePath("program");
    QVERIFY(QDir(shared.path()).mkdir("program"));
    const QString path = folder + "/Kestrin.ini";
    QVERIFY(writeFile(path, before));
    QVERIFY(giveToUnprivileged(path));
    QVERIFY(setMode(path, 0640));
    QVERIFY(setMode(folder, 0555)); // root's when the test runs as root

    testsupport::ChildOptions options{/*unprivileged=*/true, /*fileSizeLimit=*/{}};
    // A limit is set only when the row asks for one; 0 passed on as a real limit would make every
    // write fail.
    if (fileSizeLimit > 0)
        options.fileSizeLimit = static_cast<std::uint64_t>(fileSizeLimit);
    std::string error;
    const bool stored = testsupport::runInChild(
        options,
        [&] {
            inifile::IniFile ini(path.toStdString());
            return ini.writeString(kSection, kTarget, value.toStdString());
        },
        &error);

    const QByteArray after = readFile(path);
    if (fileSizeLimit == 0) {
        QVERIFY2(stored, error.c_str());
        // withValue() has its own tests, so its result can serve as the expected content here.
        QCOMPARE(after, fromBytes(inifile::withValue(bytes(before), kSection, kTarget,
                                                     value.toStdString())));
    } else {
        QVERIFY(!stored);
        // The file must not be emptied or cut before the new bytes are in, or a failure would lose
        // the user's other lines.
        QVERIFY(after.size() >= before.size());
        // No byte can be written from offset 24 on, so everything from there must still be the old
        // text.
        QCOMPARE(after.mid(fileSizeLimit), before.mid(fileSizeLimit));
    }
    QCOMPARE(modeOf(path), static_cast<mode_t>(0640));
    QCOMPARE(entriesOf(folder), QStringList{"Kestrin.ini"});
    QVERIFY(setMode(folder, 0755)); // lets the temporary folder be removed
}

// A store killed at any moment leaves the file old or new, never torn, and at most one
// temporary beside it, which the next store takes over.
void TestIniFile::killedStoresLeaveOneTemporaryAtMost() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("Kestrin.ini");
    const QByteArray old = "[Init]\nLastTargetPath=/old/\n";
    QVERIFY(writeFile(path, old));
    // Large enough that a store takes a while to write.
    const std::string value(8 << 20, 'v');
    // Compared as raw file content, since readString() would return no more than 2047 bytes of
    // this value of 8388608.
    const QByteArray stored = "[Init]\nLastTargetPath=" + fromBytes(value) + "\n";

    for (int kill = 0; kill < 5; ++kill) {
        // The child stores in an endless loop and leaves it only by being killed, so it never
        // returns into the test code it shares with the parent.
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL); // never outlives a test that failed
            inifile::IniFile ini(path.toStdString());
            for (;;)
                ini.writeString(kSection, kTarget, value);
        }
        // Killed while it writes its temporary, whatever its name.
        const bool writing = QTest::qWaitFor([&] {
            const QFileInfoList entries =
                QDir(dir.path()).entryInfoList(QDir::Files | QDir::Hidden);
            return std::any_of(entries.begin(), entries.end(), [](const QFileInfo& entry) {
                return entry.fileName() != "Kestrin.ini" && entry.size() > 0;
            });
        });
        ::kill(child, SIGKILL);
        int status = 0;
        // Once the child is collected nothing writes to the folder any more, and its state can be
        // examined.
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(writing);

        const QByteArray now = readFile(path);
        // The old text can be there only until a first store has gone through; from then on the
        // file holds the long value in every later round.
        QVERIFY(now == old || now == stored);
        // Kestrin.ini and one leftover. If each store chose a fresh name, the killed ones would
        // pile up over the five rounds.
        QVERIFY(entriesOf(dir.path()).size() <= 2);
    }

    inifile::IniFile ini(path.toStdString());
    // The leftover of the last kill must not hinder a normal store, and the listing below shows
    // that it is gone afterwards.
    QVERIFY(ini.writeString(kSection, kTarget, "/last/"));
    QCOMPARE(readFile(path), QByteArray("[Init]\nLastTargetPath=/last/\n"));
    QCOMPARE(entriesOf(dir.path()), QStringList{"Kestrin.ini"});
}

// Two copies of the program share one Kestrin.ini and may close at the same moment. Each
// store is whole: the file always holds what one of them wrote, with the other lines kept.
void TestIniFile::twoProgramsStoringAtOnceNeverTearTheFile() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("Kestrin.ini");
    QVERIFY(writeFile(path, "; mine\n[Init]\nLastTargetPath=\n"));
    // The values differ in letter and in length, so a mixture of both or the tail of the longer
    // one behind the shorter one would show in the final comparison.
    const std::string first(300000, 'a');
    const std::string second(200000, 'b');

    std::vector<pid_t> children;
    for (const std::string* value : {&first, &second}) {
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        // The child must end with _exit(): returning would run the rest of the parent's test and
        // remove the shared temporary folder while the other child still uses it.
        if (child == 0) {
            inifile::IniFile ini(path.toStdString());
            // Every store has to report success, even when both programs are at it in the same
            // moment; one failure ends the child with status 1.
            for (int store = 0; store < 50; ++store) {
                if (!ini.writeString(kSection, kTarget, *value))
                    ::_exit(1);
            }
            ::_exit(0);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        // Status 0 means that all 50 stores succeeded, and a child that died from a signal fails
        // here too.
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    const QByteArray now = readFile(path);
    // Which child stored last is open, so either value is right, but it must be complete and the
    // "; mine" line must still be there.
    QVERIFY(now == "; mine\n[Init]\nLastTargetPath=" + fromBytes(first) + "\n" ||
            now == "; mine\n[Init]\nLastTargetPath=" + fromBytes(second) + "\n");
    QCOMPARE(entriesOf(dir.path()), QStringList{"Kestrin.ini"});
}

// Whatever stands under the temporary's name is replaced, never written into: a link to
// another file, or a second name of another file.
void TestIniFile::strangerUnderTheTemporaryNameIsNotWrittenThrough() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("Kestrin.ini");
    const QString other = dir.filePath("other");
    QVERIFY(writeFile(other, "not yours"));
    inifile::IniFile ini(path.toStdString());

    // First a symbolic link: opening this name for writing would follow it and overwrite the other
    // file.
    QVERIFY(QFile::link(other, path + ".tmp"));
    QVERIFY(ini.writeString(kSection, kTarget, "/one/"));
    QCOMPARE(readFile(other), QByteArray("not yours"));

    // Now a hard link, which looks like a regular file, so refusing to follow links would not
    // help: the name itself must be removed before a new file is made. The call also needs the
    // name to be free, which shows that the store before left nothing there.
    QCOMPARE(
        ::link(QFile::encodeName(other).constData(), QFile::encodeName(path + ".tmp").constData()),
        0);
    QVERIFY(ini.writeString(kSection, kTarget, "/two/"));
    QCOMPARE(readFile(other), QByteArray("not yours"));
    QCOMPARE(readFile(path), QByteArray("[Init]\nLastTargetPath=/two/\n"));
    // The other file keeps its own name; only the second name beside Kestrin.ini has gone.
    QCOMPARE(entriesOf(dir.path()), (QStringList{"Kestrin.ini", "other"}));
}

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
