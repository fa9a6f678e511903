// The command-line rules as pure functions: the Windows splitting, the silent switch, the
// start plan and the exact bytes of the texts.
#include "core/commandline.h"

#include <QtTest>

#include <string>
#include <vector>

using commandline::StartAction;
using Words = std::vector<std::string>;

// Qt Test stores table cells as QVariant, so a type used with addColumn and QFETCH must be known
// to the meta-type system. The macro specialises a Qt template and therefore has to stand at
// global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(Words)
Q_DECLARE_METATYPE(commandline::StartAction)

namespace {

// Passes the length explicitly, so a NUL inside the text would be compared too instead of ending
// the array early.
QByteArray bytes(const std::string& text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

// Qt Test pairs slots by name: it calls X_data once to fill the table, then X once per row.
// Renaming one of a pair without the other leaves the test without its rows, and QFETCH then
// fails.
class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    void splitsWindowsCommandLine_data();
    void splitsWindowsCommandLine();
    void recognisesSilentSwitch_data();
    void recognisesSilentSwitch();
    void dropsEmptyArgumentsFromVector();
    void plansStart_data();
    void plansStart();
    void successTextBytes();
    void errorTextBytes();
    void usageTextBytes();
    void consoleTextTurnsLineBreaksIntoNewlines_data();
    void consoleTextTurnsLineBreaksIntoNewlines();
};

void TestCommandLine::splitsWindowsCommandLine_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<Words>("words");

    // The splitter keeps the program name as the first word, unlike argumentsFrom, which leaves it
    // out.
    QTest::newRow("program only") << QByteArray("kestrin.exe") << Words{"kestrin.exe"};
    QTest::newRow("empty line") << QByteArray("") << Words{};
    QTest::newRow("only blanks") << QByteArray("  \t ") << Words{};
    QTest::newRow("plain words") << QByteArray("kestrin a.txt b.txt -s")
                                 << Words{"kestrin", "a.txt", "b.txt", "-s"};
    QTest::newRow("runs of separators count once")
        << QByteArray("  kestrin \t\t a   b  ") << Words{"kestrin", "a", "b"};
    // The literal is cut after each hex escape because such an escape takes in every hex digit
    // that follows: "\x01a" in one piece would be a single character 0x1a, not 0x01 and then 'a'.
    QTest::newRow("control characters separate") << QByteArray("kestrin\x01"
                                                               "a\x1f"
                                                               "b\rc\nd")
                                                 << Words{"kestrin", "a", "b", "c", "d"};
    QTest::newRow("quoted program name") << QByteArray("\"C:\\Program Files\\kestrin.exe\" x")
                                         << Words{"C:\\Program Files\\kestrin.exe", "x"};
    QTest::newRow("quotes keep blanks and tabs, and are dropped")
        << QByteArray("k \"my file.txt\" \"a\tb\"") << Words{"k", "my file.txt", "a\tb"};
    QTest::newRow("quoted and unquoted stretches join")
        << QByteArray("k C:\\\"Program Files\"\\x.txt") << Words{"k", "C:\\Program Files\\x.txt"};
    // The usual Microsoft C runtime rules would read \" as a literal quote and run on into next.
    // Here the quote closes the stretch, so a quoted folder ending in a backslash stays intact and
    // next is a word of its own.
    QTest::newRow("backslash before a quote is ordinary")
        << QByteArray("k \"C:\\some dir\\\" next") << Words{"k", "C:\\some dir\\", "next"};
    QTest::newRow("unclosed quote runs to the end")
        << QByteArray("k \"a b  c") << Words{"k", "a b  c"};
    // Were the empty word kept, src would move to the second place after the program and be
    // planned as the target, since planStart goes by position.
    QTest::newRow("empty quoted word skipped, numbering goes on")
        << QByteArray("k \"\" src dst") << Words{"k", "src", "dst"};
    QTest::newRow("several empty quoted words skipped")
        << QByteArray("k \"\"  \"\"\t\"\" src") << Words{"k", "src"};
    // Whether a word is dropped depends on its final content, not on having contained an empty
    // pair: ""src still gives src, and a""b closes up to ab.
    QTest::newRow("empty pair joined to a word")
        << QByteArray("k \"\"src a\"\"b") << Words{"k", "src", "ab"};
    QTest::newRow("empty words at the end") << QByteArray("k a \"\" \"\"") << Words{"k", "a"};
    QTest::newRow("lone quote at the end") << QByteArray("k a \"") << Words{"k", "a"};
    QTest::newRow("quoted blank is a word") << QByteArray("k \" \" a") << Words{"k", " ", "a"};
    // Where char is signed, these bytes are negative, so a plain "not greater than blank"
    // comparison would take them for separators. 0xa0, the no-break space in Latin-1, must stay in
    // its word as well.
    QTest::newRow("bytes above 127 are word characters")
        << QByteArray("k \xe4\xf6\xfc.txt \xa0x") << Words{"k", "\xe4\xf6\xfc.txt", "\xa0x"};
    // The explicit length 7 counts k, blank, a, NUL, b, blank and c. Without it QByteArray would
    // stop at the NUL itself, and the row would no longer test the splitter.
    QTest::newRow("NUL ends the line") << QByteArray("k a\0b c", 7) << Words{"k", "a"};
}

void TestCommandLine::splitsWindowsCommandLine() {
    QFETCH(QByteArray, line);
    QFETCH(Words, words);
    QCOMPARE(commandline::splitWindowsCommandLine(line.toStdString()), words);
}

void TestCommandLine::recognisesSilentSwitch_data() {
    QTest::addColumn<QByteArray>("argument");
    QTest::addColumn<bool>("silent");

    QTest::newRow("-s") << QByteArray("-s") << true;
    QTest::newRow("/s") << QByteArray("/s") << true;
    QTest::newRow("-silent") << QByteArray("-silent") << true;
    QTest::newRow("/sx") << QByteArray("/sx") << true;
    // Two leading characters decide, a dash or slash and then a lowercase s; whatever follows is
    // ignored. An absolute-looking argument such as /some/file therefore counts as the switch too.
    QTest::newRow("-s followed by a path") << QByteArray("-s/some/file") << true;
    QTest::newRow("-S") << QByteArray("-S") << false;
    QTest::newRow("/S") << QByteArray("/S") << false;
    QTest::newRow("-") << QByteArray("-") << false;
    QTest::newRow("empty") << QByteArray("") << false;
    QTest::newRow("s") << QByteArray("s") << false;
    QTest::newRow("--s") << QByteArray("--s") << false;
    QTest::newRow("blank before") << QByteArray(" -s") << false;
    QTest::newRow("\\s") << QByteArray("\\s") << false;
}

void TestCommandLine::recognisesSilentSwitch() {
    QFETCH(QByteArray, argument);
    QFETCH(bool, silent);
    QCOMPARE(commandline::isSilentSwitch(argument.toStdString()), silent);
}

void TestCommandLine::dropsEmptyArgumentsFromVector() {
    // The count passed below is 6, which leaves out the closing nullptr. The program path and
    // three empty strings go, and "a b" stays one word because no splitting happens here.
    const char* const argv[] = {"/usr/bin/kestrin", "", "a b", "", "c", "", nullptr};
    // The parentheses keep the comma inside the braces from being read as another macro argument.
    QCOMPARE(commandline::argumentsFrom(6, argv), (Words{"a b", "c"}));
    const char* const onlyProgram[] = {"kestrin", nullptr};
    QCOMPARE(commandline::argumentsFrom(1, onlyProgram), Words{});
    // With a count of zero the array pointer may be null, so it must not be read before the count
    // is checked.
    QCOMPARE(commandline::argumentsFrom(0, nullptr), Words{});
}

void TestCommandLine::plansStart_data() {
    QTest::addColumn<Words>("arguments");
    QTest::addColumn<StartAction>("action");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QByteArray>("target");

    QTest::newRow("none") << Words{} << StartAction::OpenWindow << false << QByteArray()
                          << QByteArray();
    // A single argument never starts a copy: the silent switch ends the program, anything else
    // leads to the usage text and then the window.
    QTest::newRow("one silent") << Words{"-s"} << StartAction::EndAtOnce << true << QByteArray()
                                << QByteArray();
    QTest::newRow("one /sfoo") << Words{"/sfoo"} << StartAction::EndAtOnce << true << QByteArray()
                               << QByteArray();
    QTest::newRow("one other") << Words{"file.txt"} << StartAction::UsageThenWindow << false
                               << QByteArray() << QByteArray();
    QTest::newRow("one -S") << Words{"-S"} << StartAction::UsageThenWindow << false << QByteArray()
                            << QByteArray();
    QTest::newRow("two") << Words{"a", "b"} << StartAction::CommandLineCopy << false
                         << QByteArray("a") << QByteArray("b");
    QTest::newRow("switch last") << Words{"a", "b", "-s"} << StartAction::CommandLineCopy << true
                                 << QByteArray("a") << QByteArray("b");
    QTest::newRow("-S last") << Words{"a", "b", "-S"} << StartAction::CommandLineCopy << false
                             << QByteArray("a") << QByteArray("b");
    // Source and target are always the first two arguments, even when one looks like a switch.
    // Only the last argument is tested for silence, here c, so -s becomes the target name.
    QTest::newRow("switch in the middle") << Words{"a", "-s", "c"} << StartAction::CommandLineCopy
                                          << false << QByteArray("a") << QByteArray("-s");
    QTest::newRow("switch first, last plain")
        << Words{"-s", "a", "b"} << StartAction::CommandLineCopy << false << QByteArray("-s")
        << QByteArray("a");
    QTest::newRow("switch first and last") << Words{"-s", "a", "/s"} << StartAction::CommandLineCopy
                                           << true << QByteArray("-s") << QByteArray("a");
    // With exactly two arguments the last is also the target, so -sfile plays both parts: it names
    // the target and silences the messages.
    QTest::newRow("target begins with -s") << Words{"a", "-sfile"} << StartAction::CommandLineCopy
                                           << true << QByteArray("a") << QByteArray("-sfile");
    QTest::newRow("four, last decides")
        << Words{"a", "b", "-s", "d"} << StartAction::CommandLineCopy << false << QByteArray("a")
        << QByteArray("b");
    QTest::newRow("five, silent last")
        << Words{"a", "b", "c", "d", "-silent"} << StartAction::CommandLineCopy << true
        << QByteArray("a") << QByteArray("b");
    // Planning neither trims blanks nor rejects wildcards, although the usage text warns against
    // them.
    QTest::newRow("names kept as given")
        << Words{" my file ", "dir/*.txt"} << StartAction::CommandLineCopy << false
        << QByteArray(" my file ") << QByteArray("dir/*.txt");
}

void TestCommandLine::plansStart() {
    QFETCH(Words, arguments);
    QFETCH(StartAction, action);
    QFETCH(bool, silent);
    QFETCH(QByteArray, source);
    QFETCH(QByteArray, target);

    const commandline::StartPlan plan = commandline::planStart(arguments);
    QCOMPARE(plan.action, action);
    QCOMPARE(plan.silent, silent);
    QCOMPARE(bytes(plan.source), source);
    QCOMPARE(bytes(plan.target), target);
}

// The breaks are LF then CR, the reverse of the usual Windows order, and consoleText looks for
// exactly this pair.
void TestCommandLine::successTextBytes() {
    QCOMPARE(bytes(commandline::successText("/a/src.txt", "dst dir/t.txt")),
             QByteArray("OK !\x0a\x0d\x0a\x0d/a/src.txt --> dst dir/t.txt"));
    QCOMPARE(QByteArray(commandline::kSuccessCaption), QByteArray("Success"));
}

void TestCommandLine::errorTextBytes() {
    QCOMPARE(bytes(commandline::errorText("missing", "/t/x")),
             QByteArray("Error copying missing to /t/x"));
    QCOMPARE(QByteArray(commandline::kErrorCaption), QByteArray("Error"));
}

void TestCommandLine::usageTextBytes() {
    // The comparison is byte for byte, including the two blanks before each tab and the single
    // blank after the last exclamation mark.
    const QByteArray expected = "To use the commandline use:\x0a\x0d"
                                "\x0a\x0d"
                                "kestrin sourcefile targetfile [-s]\x0a\x0d"
                                "\x0a\x0d"
                                "sourcefile  \x09- your file to copy (including path)\x0a\x0d"
                                "targetfile  \x09- name of your targetfile (including path)\x0a\x0d"
                                "-s(ilence)  \x09- disable Messages\x0a\x0d"
                                "\x0a\x0d"
                                "STOP: Do NOT use wildcards (? or *) ! ";
    QCOMPARE(bytes(commandline::usageText()), expected);
    QCOMPARE(QByteArray(commandline::kUsageCaption), QByteArray("Parameter mismatch"));
}

void TestCommandLine::consoleTextTurnsLineBreaksIntoNewlines_data() {
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("shown");

    // Each LF CR pair becomes one newline, so the two pairs after "OK !" give one empty line, and
    // a closing newline is added.
    QTest::newRow("success") << bytes(commandline::successText("a", "b"))
                             << QByteArray("OK !\n\na --> b\n");
    QTest::newRow("one line") << QByteArray("Error copying a to b")
                              << QByteArray("Error copying a to b\n");
    // The \r\n here is not the pair being replaced, as its order is CR first, so it passes through
    // unchanged.
    QTest::newRow("lone CR and LF kept")
        << QByteArray("a\rb\nc\r\nd") << QByteArray("a\rb\nc\r\nd\n");
    // The closing newline is added even if the text already ends in a break, hence two.
    QTest::newRow("break at the end") << QByteArray("a\n\r") << QByteArray("a\n\n");
}

void TestCommandLine::consoleTextTurnsLineBreaksIntoNewlines() {
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, shown);
    QCOMPARE(bytes(commandline::consoleText(message.toStdString())), shown);
}

// No application object is created, which is enough because the tested functions need no event
// loop. The moc file is included below since the Q_OBJECT class is defined in this source file,
// and it must follow the class.
QTEST_APPLESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
