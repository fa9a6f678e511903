// The INI file rules (reading, changing one key in a text) and Kestrin.ini on disk: made and
// rewritten at an absolute path whatever the current folder, Windows paths as values stored
// and read back untouched, and the safe replacement of the file, including the cases that
// must fail without touching the old file. The cases at the end hold on POSIX systems only:
// modes and the umask, links, unprivileged users, forked and killed stores, and the
// system-call seam loaded into a store of its own.
#include "core/inifile.h"
#include "core/platform/faults.h"
#include "rows.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#ifndef _WIN32
#include "childprocess.h"
#include "posixfiles.h"
#include "unprivileged.h"

#include <algorithm>
#include <csignal>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using testfiles::entriesOf;
using testfiles::readFile;
using testfiles::rowName;
using testfiles::writeFile;
using Names = std::vector<std::string>;

namespace {

const std::string kSection = "Init";
const std::string kTarget = "LastTargetPath";
const std::string kSource = "LastSourcePath";

// A literal with NUL bytes inside, taken whole.
template <std::size_t N> std::string raw(const char (&literal)[N]) {
    return std::string(literal, N - 1);
}

struct Read {
    const char* name;
    std::string content;
    std::string expected;
};

class ReadsValues : public ::testing::TestWithParam<Read> {};

// Every row reads LastTargetPath of Init with the fallback "fallback".
TEST_P(ReadsValues, OfTheKey) {
    EXPECT_EQ(inifile::readValue(GetParam().content, kSection, kTarget, "fallback"),
              GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ReadsValues,
    ::testing::Values(
        Read{"plain", "[Init]\nLastTargetPath=/home/u/dst/\n", "/home/u/dst/"},
        Read{"names in other case", "[iNiT]\nLASTtargetpath=/x/\n", "/x/"},
        Read{"blanks and tabs around names and value",
             "  [ \tInit\t ]  \n \t lasttargetpath \t=  /some dir/ \t \n", "/some dir/"},
        Read{"quoted value", "[Init]\nLastTargetPath=\"/quoted/\"\n", "/quoted/"},
        Read{"blanks inside quotes kept", "[Init]\nLastTargetPath=  \"  /a b/  \"  \n",
             "  /a b/  "},
        Read{"only one pair of quotes dropped", "[Init]\nLastTargetPath=\"\"/x/\"\"\n", "\"/x/\""},
        Read{"opening quote alone kept", "[Init]\nLastTargetPath=\"/x/\n", "\"/x/"},
        Read{"a single quote character kept", "[Init]\nLastTargetPath=\"\n", "\""},
        Read{"empty quotes", "[Init]\nLastTargetPath=\"\"\n", ""},
        Read{"empty value is not the fallback", "[Init]\nLastTargetPath=\n", ""},
        Read{"key without equals sign reads empty", "[Init]\nLastTargetPath\n", ""},
        Read{"equals sign inside the value", "[Init]\nLastTargetPath=/a=b/\n", "/a=b/"},
        Read{"CR LF", "[Init]\r\nLastTargetPath=/x/\r\nB=1\r\n", "/x/"},
        Read{"last line without newline", "[Init]\nLastTargetPath=/x/", "/x/"},
        Read{"last line ending in a lone CR", "[Init]\nLastTargetPath=/x/\r", "/x/"},
        Read{"comments and other sections around",
             "; LastTargetPath=/comment/\n[Other]\nLastTargetPath=/other/\n\n"
             "[Init]\n;LastTargetPath=/no/\nLastSourcePath=/s/\nLastTargetPath=/yes/\n"
             "[More]\nLastTargetPath=/more/\n",
             "/yes/"},
        Read{"text after the closing bracket", "[Init] ; remembered folders\nLastTargetPath=/x/\n",
             "/x/"},
        Read{"byte order mark before the section", "\xEF\xBB\xBF[Init]\nLastTargetPath=/x/\n",
             "/x/"},
        Read{"first of two keys", "[Init]\nLastTargetPath=/first/\nlasttargetpath=/second/\n",
             "/first/"},
        Read{"first of two sections",
             "[Init]\nLastTargetPath=/first/\n[Init]\nLastTargetPath=/second/\n", "/first/"},
        Read{"key only in a later section of the same name",
             "[Init]\nA=1\n[init]\nLastTargetPath=/second/\n", "fallback"},
        Read{"missing key", "[Init]\nLastSourcePath=/s/\n", "fallback"},
        Read{"key of another section", "[Init]\nA=1\n[Other]\nLastTargetPath=/x/\n", "fallback"},
        Read{"key before any section", "LastTargetPath=/x/\n[Init]\n", "fallback"},
        Read{"missing section", "[Initial]\nLastTargetPath=/x/\n", "fallback"},
        Read{"unclosed section name", "[Init\nLastTargetPath=/x/\n", "fallback"},
        Read{"empty text", "", "fallback"},
        Read{"value cut to 2047 characters",
             "[Init]\nLastTargetPath=/" + std::string(3000, 'v') + "\n",
             "/" + std::string(2046, 'v')},
        Read{"value of 2048 characters", "[Init]\nLastTargetPath=" + std::string(2047, 'v') + "w\n",
             std::string(2047, 'v')},
        Read{"value of exactly 2047 characters",
             "[Init]\nLastTargetPath=" + std::string(2046, 'v') + "w\n",
             std::string(2046, 'v') + "w"},
        Read{"quoted long value cut after the quotes are dropped",
             "[Init]\nLastTargetPath=\"" + std::string(2100, 'q') + "\"\n", std::string(2047, 'q')},
        Read{"binary garbage and NUL bytes around",
             raw("\x00\x01\xff\xfe]]==[[\x00\n\x80\x81=\x00\n[Init]\nLastTargetPath=/x/\n"
                 "\x00\x00\x00"),
             "/x/"}),
    rowName<Read>);

TEST(IniRules, ReadAroundTenMegabyteLines) {
    std::string huge = testfiles::patternBytes(10 * 1024 * 1024);
    std::replace(huge.begin(), huge.end(), '\n', 'x');
    const std::string before = huge + "\n[Init]\nLastTargetPath=/after/\n";
    EXPECT_EQ(inifile::readValue(before, kSection, kTarget), "/after/");

    const std::string value = "[Init]\nLastTargetPath=" + std::string(10 * 1024 * 1024, 'v');
    EXPECT_EQ(inifile::readValue(value, kSection, kTarget), std::string(2047, 'v'));

    // Writing beside such a line keeps it whole.
    const std::string written = inifile::withValue(before, kSection, kTarget, "/new/");
    EXPECT_TRUE(written == huge + "\n[Init]\nLastTargetPath=/new/\n");
}

struct Write {
    const char* name;
    std::string before;
    std::string value;
    std::string after;
};

class WritesValues : public ::testing::TestWithParam<Write> {};

// Every row writes LastTargetPath of Init.
TEST_P(WritesValues, OfTheKey) {
    const Write& row = GetParam();
    const std::string written = inifile::withValue(row.before, kSection, kTarget, row.value);
    EXPECT_EQ(written, row.after);

    // What was written reads back, up to the first line break, without blanks around it.
    std::string stored = row.value.substr(0, row.value.find_first_of("\r\n"));
    const std::size_t first = stored.find_first_not_of(" \t");
    stored = first == std::string::npos
                 ? std::string()
                 : stored.substr(first, stored.find_last_not_of(" \t") - first + 1);
    EXPECT_EQ(inifile::readValue(written, kSection, kTarget, "none"), stored);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, WritesValues,
    ::testing::Values(
        Write{"empty text", "", "/t/", "[Init]\nLastTargetPath=/t/\n"},
        Write{"empty value", "[Init]\nLastTargetPath=/old/\n", "", "[Init]\nLastTargetPath=\n"},
        Write{"replaced where it stands, everything else kept",
              "; my notes\n\n[Init]\nA = 1 \nLastTargetPath=/old/\n  B=2\t\n\n[Other]\n"
              "LastTargetPath=/other/\n",
              "/t/",
              "; my notes\n\n[Init]\nA = 1 \nLastTargetPath=/t/\n  B=2\t\n\n[Other]\n"
              "LastTargetPath=/other/\n"},
        // As the private-profile calls do: the key keeps the spelling it has in the file.
        Write{"key in other case keeps its spelling",
              "[init]\n \tlasttargetpath = \"/old/\" \nB=2\n", "/t/",
              "[init]\nlasttargetpath=/t/\nB=2\n"},
        Write{"key in mixed case keeps its spelling", "[Init]\nLASTtargetPATH=/old/\n", "/t/",
              "[Init]\nLASTtargetPATH=/t/\n"},
        Write{"no quoting of blanks and quotes", "[Init]\nLastTargetPath=/old/\n", " /a b/\"q\"/ ",
              "[Init]\nLastTargetPath= /a b/\"q\"/ \n"},
        Write{"first of two keys replaced", "[Init]\nLastTargetPath=/1/\nLastTargetPath=/2/\n",
              "/t/", "[Init]\nLastTargetPath=/t/\nLastTargetPath=/2/\n"},
        Write{"missing key added after the section's last non-blank line",
              "[Init]\nA=1\n; end of Init\n\n\n[Other]\nB=2\n", "/t/",
              "[Init]\nA=1\n; end of Init\nLastTargetPath=/t/\n\n\n[Other]\nB=2\n"},
        Write{"missing key added to the first of two sections",
              "[Init]\nA=1\n[INIT]\nLastTargetPath=/2/\n", "/t/",
              "[Init]\nA=1\nLastTargetPath=/t/\n[INIT]\nLastTargetPath=/2/\n"},
        Write{"missing key in an empty last section", "[Other]\nB=2\n[Init]\n", "/t/",
              "[Other]\nB=2\n[Init]\nLastTargetPath=/t/\n"},
        Write{"missing key, section header without final newline", "[Init]", "/t/",
              "[Init]\nLastTargetPath=/t/\n"},
        Write{"missing key, last line without final newline", "[Init]\nA=1", "/t/",
              "[Init]\nA=1\nLastTargetPath=/t/\n"},
        Write{"replaced on a last line without final newline", "[Init]\nLastTargetPath=/old/",
              "/t/", "[Init]\nLastTargetPath=/t/"},
        Write{"missing section appended", "[Other]\nB=2\n\n", "/t/",
              "[Other]\nB=2\n\n[Init]\nLastTargetPath=/t/\n"},
        Write{"missing section appended after a last line without newline", "[Other]\nB=2", "/t/",
              "[Other]\nB=2\n[Init]\nLastTargetPath=/t/\n"},
        Write{"CR LF kept where replaced", "[Init]\r\nLastTargetPath=/old/\r\nB=2\r\n", "/t/",
              "[Init]\r\nLastTargetPath=/t/\r\nB=2\r\n"},
        Write{"CR LF for an added key", "[Init]\r\nB=2", "/t/",
              "[Init]\r\nB=2\r\nLastTargetPath=/t/\r\n"},
        Write{"CR LF for an added section", "[Other]\r\nB=2\r\n", "/t/",
              "[Other]\r\nB=2\r\n[Init]\r\nLastTargetPath=/t/\r\n"},
        Write{"binary bytes on other lines kept",
              raw("\x00\xff\x01 junk\n[Init]\nLastTargetPath=/old/\n\x80\x00\x7f"), "/t/",
              raw("\x00\xff\x01 junk\n[Init]\nLastTargetPath=/t/\n\x80\x00\x7f")},
        Write{"byte order mark kept", "\xEF\xBB\xBF[Init]\nLastTargetPath=/old/\n", "/t/",
              "\xEF\xBB\xBF[Init]\nLastTargetPath=/t/\n"},
        // A folder name may hold a line break; written as it is, it would start lines of its
        // own (here a forged section) that later reads would take for real ones.
        Write{"value ends before a line break", "[Init]\nLastTargetPath=/old/\nB=2\n",
              "/a\n[Evil]\nLastTargetPath=/b/", "[Init]\nLastTargetPath=/a\nB=2\n"},
        Write{"value ends before a CR", "[Init]\nB=2\n", "/a\r/b/",
              "[Init]\nB=2\nLastTargetPath=/a\n"}),
    rowName<Write>);

class IniOnDisk : public ::testing::Test {
protected:
    void SetUp() override {
        startFolder_ = std::filesystem::current_path();
        // A relative path anywhere in the code would land here instead.
        std::filesystem::current_path(elsewhere_.path());
    }
    void TearDown() override {
        std::filesystem::current_path(startFolder_);
        platform::faults::reset();
    }

    std::string file(const std::string& name) const { return folder_.file(name); }

    testfiles::TempFolder folder_;
    testfiles::TempFolder elsewhere_;
    std::filesystem::path startFolder_;
};

TEST_F(IniOnDisk, NewFileHoldsTheSectionAndBothKeysAtItsAbsolutePath) {
    inifile::IniFile ini(file("Kestrin.ini"));
    ASSERT_TRUE(ini.writeString("Init", "LastTargetPath", "C:\\some dir\\"));
    ASSERT_TRUE(ini.writeString("Init", "LastSourcePath", "\\\\server\\share\\"));

    EXPECT_EQ(readFile(file("Kestrin.ini")),
              "[Init]\nLastTargetPath=C:\\some dir\\\nLastSourcePath=\\\\server\\share\\\n");
    EXPECT_EQ(ini.readString("Init", "lasttargetpath"), "C:\\some dir\\");
    EXPECT_EQ(ini.readString("INIT", "LastSourcePath"), "\\\\server\\share\\");
    EXPECT_EQ(folder_.listing(), "Kestrin.ini");
    EXPECT_EQ(elsewhere_.listing(), "");
}

// Written in order: the section, then the keys as they come; no temporary file is left.
// On POSIX the new file also gets the modes a new file of the user gets.
TEST_F(IniOnDisk, NewFileHoldsSectionThenKeysInWrittenOrder) {
    const std::string path = file("Kestrin.ini");
    inifile::IniFile ini(path);
    ASSERT_TRUE(ini.writeString(kSection, kTarget, ""));
    ASSERT_TRUE(ini.writeString(kSection, kSource, ""));
    EXPECT_EQ(readFile(path), "[Init]\nLastTargetPath=\nLastSourcePath=\n");

#ifndef _WIN32
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(testfiles::modeOf(path), static_cast<mode_t>(0644 & ~mask));
#endif
    EXPECT_EQ(entriesOf(folder_.path()), Names{"Kestrin.ini"});

    ASSERT_TRUE(ini.writeString(kSection, kTarget, "/t/"));
    ASSERT_TRUE(ini.writeString(kSection, kSource, "/s/"));
    EXPECT_EQ(readFile(path), "[Init]\nLastTargetPath=/t/\nLastSourcePath=/s/\n");
    EXPECT_EQ(ini.readString(kSection, kTarget), "/t/");
    EXPECT_EQ(ini.readString(kSection, kSource), "/s/");
}

TEST_F(IniOnDisk, RewriteChangesOnlyTheKeysLine) {
    const std::string before = "; mine\r\n[Other]\r\nA=1\r\n[init]\r\nLastTargetPath=D:\\old\\\r\n"
                               "Keep=this\r\n";
    ASSERT_TRUE(writeFile(file("Kestrin.ini"), before));
    inifile::IniFile ini(file("Kestrin.ini"));

    ASSERT_TRUE(ini.writeString("Init", "LastTargetPath", "E:\\new\\"));

    EXPECT_EQ(readFile(file("Kestrin.ini")),
              "; mine\r\n[Other]\r\nA=1\r\n[init]\r\nLastTargetPath=E:\\new\\\r\nKeep=this\r\n");
    EXPECT_EQ(folder_.listing(), "Kestrin.ini");
}

// Other sections, other keys and comments stay as they were, a new key joins its section,
// and (POSIX) the file keeps its permission bits.
TEST_F(IniOnDisk, RewriteKeepsOtherLinesAndPermissionBits) {
    const std::string path = file("Kestrin.ini");
    const std::string before = "# kept\r\n[Window]\r\nLeft=10\r\n\r\n[init]\r\nlastsourcepath = "
                               "/old/\r\nZoom=2\r\n";
    ASSERT_TRUE(writeFile(path, before));
#ifndef _WIN32
    ASSERT_TRUE(testfiles::setMode(path, 0600));
#endif

    inifile::IniFile ini(path);
    ASSERT_TRUE(ini.writeString(kSection, kTarget, "/target dir/"));
    ASSERT_TRUE(ini.writeString(kSection, kSource, "/source/"));
    EXPECT_EQ(readFile(path), "# kept\r\n[Window]\r\nLeft=10\r\n\r\n[init]\r\n"
                              "lastsourcepath=/source/\r\nZoom=2\r\n"
                              "LastTargetPath=/target dir/\r\n");
#ifndef _WIN32
    EXPECT_EQ(testfiles::modeOf(path), static_cast<mode_t>(0600));
#endif
    EXPECT_EQ(entriesOf(folder_.path()), Names{"Kestrin.ini"});
}

TEST_F(IniOnDisk, ReadsRealFileWithBinaryContent) {
    const std::string path = file("Kestrin.ini");
    std::string content = testfiles::patternBytes(1024 * 1024, 7);
    content += "\n[Init]\r\nLastSourcePath=/src/\r\n";
    content += testfiles::patternBytes(1024 * 1024, 8);
    ASSERT_TRUE(writeFile(path, content));
    inifile::IniFile ini(path);
    EXPECT_EQ(ini.readString(kSection, kSource), "/src/");

    // A write keeps every other byte of such a file.
    ASSERT_TRUE(ini.writeString(kSection, kSource, "/new/"));
    std::string expected = content;
    const std::string old = "LastSourcePath=/src/";
    expected.replace(expected.find(old), old.size(), "LastSourcePath=/new/");
    EXPECT_TRUE(readFile(path) == expected);
}

TEST_F(IniOnDisk, MissingFileReadsTheFallback) {
    inifile::IniFile ini(file("Kestrin.ini"));
    EXPECT_EQ(ini.readString("Init", "LastTargetPath", "none"), "none");
}

// Neither a folder where the file should be nor a path through a regular file is read as
// a file: both give the fallback, as a missing file does.
TEST_F(IniOnDisk, NoFileReadsTheFallback) {
    std::filesystem::create_directory(file("Folder.ini"));
    const inifile::IniFile folder(file("Folder.ini"));
    EXPECT_EQ(folder.readString(kSection, kTarget, "fb"), "fb");

    ASSERT_TRUE(writeFile(file("plain"), "[Init]\nLastTargetPath=/x/\n"));
    const inifile::IniFile through(folder_.file("plain") + "/Kestrin.ini");
    EXPECT_EQ(through.readString(kSection, kTarget, "fb"), "fb");

    const inifile::IniFile plain(file("plain"));
    EXPECT_EQ(plain.readString(kSection, kTarget, "fb"), "/x/");
}

TEST_F(IniOnDisk, MissingFolderCannotBeWritten) {
    inifile::IniFile ini(file("no folder") + "/Kestrin.ini");
    EXPECT_FALSE(ini.writeString("Init", "LastTargetPath", "x"));
    EXPECT_EQ(folder_.listing(), "");
}

TEST_F(IniOnDisk, FolderInTheWayCannotBeWritten) {
    std::filesystem::create_directory(file("Kestrin.ini"));
    inifile::IniFile ini(file("Kestrin.ini"));
    EXPECT_FALSE(ini.writeString("Init", "LastTargetPath", "x"));
    EXPECT_TRUE(std::filesystem::is_directory(file("Kestrin.ini")));
}

TEST_F(IniOnDisk, FailedWriteLeavesTheOldFileAndNoTemporary) {
    const std::string before = "[Init]\nLastTargetPath=C:\\kept\\\n";
    ASSERT_TRUE(writeFile(file("Kestrin.ini"), before));
    inifile::IniFile ini(file("Kestrin.ini"));

    platform::faults::failCall(platform::faults::Call::Write, 1, ENOSPC);
    EXPECT_FALSE(ini.writeString("Init", "LastTargetPath", "C:\\lost\\"));

    EXPECT_EQ(readFile(file("Kestrin.ini")), before);
    EXPECT_EQ(folder_.listing(), "Kestrin.ini");
}

} // namespace

// ---- POSIX only ----
#ifndef _WIN32

using testfiles::modeOf;
using testfiles::setMode;
using testsupport::giveToUnprivileged;

namespace {

class IniFileOnPosix : public ::testing::Test {
protected:
    std::string file(const std::string& name) const { return folder_.file(name); }
    testfiles::TempFolder folder_;
};

struct Link {
    const char* name;
    const char* linkText; // what Kestrin.ini points to; "@" stands for the test folder
    bool targetExists;
};

class WritesThroughALink : public IniFileOnPosix, public ::testing::WithParamInterface<Link> {};

TEST_P(WritesThroughALink, KeepingTheLink) {
    const Link& row = GetParam();
    ASSERT_EQ(::mkdir(file("config").c_str(), 0755), 0);
    const std::string real = file("config/kestrin-settings.ini");
    const std::string link = file("Kestrin.ini");
    if (row.targetExists) {
        ASSERT_TRUE(writeFile(real, "[Init]\nLastTargetPath=/old/\n"));
    }
    ASSERT_TRUE(testfiles::makeSymlink("config/kestrin-settings.ini", file("second")));
    std::string linkText = row.linkText;
    if (linkText[0] == '@')
        linkText.replace(0, 1, folder_.path());
    ASSERT_TRUE(testfiles::makeSymlink(linkText, link));

    inifile::IniFile ini(link);
    ASSERT_TRUE(ini.writeString(kSection, kTarget, "/new/"));
    char kept[4096];
    const ssize_t n = ::readlink(link.c_str(), kept, sizeof kept);
    EXPECT_EQ(std::string(kept, n > 0 ? std::size_t(n) : 0), linkText); // still the link
    EXPECT_EQ(readFile(real), "[Init]\nLastTargetPath=/new/\n");
    EXPECT_EQ(entriesOf(file("config")), Names{"kestrin-settings.ini"});
    EXPECT_EQ(entriesOf(folder_.path()), (Names{"Kestrin.ini", "config", "second"}));
}

INSTANTIATE_TEST_SUITE_P(
    POSIX, WritesThroughALink,
    ::testing::Values(Link{"live link", "config/kestrin-settings.ini", true},
                      Link{"live link, absolute", "@/config/kestrin-settings.ini", true},
                      // A dangling link gets the file it names, as writing through a live one
                      // changes it.
                      Link{"dangling link", "config/kestrin-settings.ini", false},
                      Link{"dangling link through a second link", "second", false}),
    rowName<Link>);

TEST_F(IniFileOnPosix, FailedWriteAtAFileSizeLimitLeavesOldFileAndNoTemporary) {
    testfiles::TempFolder shared(testfiles::TempFolder::Access::Everyone);
    ASSERT_TRUE(shared.isValid());
    const std::string path = shared.file("Kestrin.ini");
    const std::string before = "[Init]\nLastTargetPath=/old/\n";
    ASSERT_TRUE(writeFile(path, before));
    ASSERT_TRUE(giveToUnprivileged(path));

    // A file size limit makes the write of the new content fail part of the way through,
    // as a full disk would; the child only, so the test itself is not limited.
    std::string error;
    const bool failed = testsupport::runInChild(
        {/*unprivileged=*/true, /*fileSizeLimit=*/16},
        [&] {
            inifile::IniFile ini(path);
            return !ini.writeString(kSection, kTarget, "/a folder with a long name/");
        },
        &error);
    ASSERT_TRUE(failed) << error;
    EXPECT_EQ(readFile(path), before);
    EXPECT_EQ(entriesOf(shared.path()), Names{"Kestrin.ini"});
}

struct Protection {
    const char* name;
    bool fileExists;
    mode_t fileMode;
    mode_t folderMode;
};

class ProtectedFileOrFolder : public IniFileOnPosix,
                              public ::testing::WithParamInterface<Protection> {};

TEST_P(ProtectedFileOrFolder, IsLeftUnchanged) {
    const Protection& row = GetParam();
    testfiles::TempFolder shared(testfiles::TempFolder::Access::Everyone);
    ASSERT_TRUE(shared.isValid());
    const std::string folder = shared.file("program");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const std::string path = folder + "/Kestrin.ini";
    const std::string before = "; user notes\n[Init]\nLastTargetPath=/old/\n[Other]\nX=1\n";
    if (row.fileExists) {
        ASSERT_TRUE(writeFile(path, before));
        ASSERT_TRUE(giveToUnprivileged(path));
        ASSERT_TRUE(setMode(path, row.fileMode));
    }
    ASSERT_TRUE(giveToUnprivileged(folder));
    ASSERT_TRUE(setMode(folder, row.folderMode));
    const std::string control = shared.file("Control.ini");

    std::string error;
    const bool childAsExpected = testsupport::runInChild(
        {/*unprivileged=*/true, /*fileSizeLimit=*/{}},
        [&] {
            // The same user can write where it has the rights.
            inifile::IniFile allowed(control);
            if (!allowed.writeString(kSection, kTarget, "/ok/"))
                return false;
            inifile::IniFile ini(path);
            return !ini.writeString(kSection, kTarget, "/new/") &&
                   !ini.writeString(kSection, kSource, "/new/");
        },
        &error);
    EXPECT_TRUE(childAsExpected) << error;

    EXPECT_EQ(readFile(control), "[Init]\nLastTargetPath=/ok/\n");
    if (row.fileExists) {
        EXPECT_EQ(modeOf(path), row.fileMode);
        ASSERT_TRUE(setMode(path, 0644)); // lets a test run without root read it back
        EXPECT_EQ(readFile(path), before);
        EXPECT_EQ(entriesOf(folder), Names{"Kestrin.ini"});
    } else {
        EXPECT_EQ(entriesOf(folder), Names{});
    }
    ASSERT_TRUE(setMode(folder, 0755)); // lets the temporary folder be removed
}

INSTANTIATE_TEST_SUITE_P(
    POSIX, ProtectedFileOrFolder,
    ::testing::Values(Protection{"write-protected file in a writable folder", true, 0444, 0777},
                      // Replacing an unreadable file would lose the lines that cannot be read.
                      Protection{"writable file that cannot be read", true, 0200, 0777},
                      Protection{"no file in a folder without write rights", false, 0, 0555}),
    rowName<Protection>);

struct InPlace {
    const char* name;
    const char* value;
    int fileSizeLimit; // 0: none
};

class WritableFileInAProtectedFolder : public IniFileOnPosix,
                                       public ::testing::WithParamInterface<InPlace> {};

// A portable copy in a folder the user may not write, with a Kestrin.ini the user may: no
// temporary file can be made beside it, so the file is rewritten where it stands.
TEST_P(WritableFileInAProtectedFolder, IsStoredInPlace) {
    const InPlace& row = GetParam();
    const std::string before = "; user notes\n[Init]\nLastTargetPath=/old/folder/\n[Other]\nX=1\n";
    testfiles::TempFolder shared(testfiles::TempFolder::Access::Everyone);
    ASSERT_TRUE(shared.isValid());
    const std::string folder = shared.file("program");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const std::string path = folder + "/Kestrin.ini";
    ASSERT_TRUE(writeFile(path, before));
    ASSERT_TRUE(giveToUnprivileged(path));
    ASSERT_TRUE(setMode(path, 0640));
    ASSERT_TRUE(setMode(folder, 0555)); // root's when the test runs as root

    testsupport::ChildOptions options{/*unprivileged=*/true, /*fileSizeLimit=*/{}};
    if (row.fileSizeLimit > 0)
        options.fileSizeLimit = static_cast<std::uint64_t>(row.fileSizeLimit);
    std::string error;
    const bool stored = testsupport::runInChild(
        options,
        [&] {
            inifile::IniFile ini(path);
            return ini.writeString(kSection, kTarget, row.value);
        },
        &error);

    const std::string after = readFile(path);
    if (row.fileSizeLimit == 0) {
        EXPECT_TRUE(stored) << error;
        EXPECT_EQ(after, inifile::withValue(before, kSection, kTarget, row.value));
    } else {
        // A write failing midway (as on a full disk) leaves new bytes, then old ones: never
        // less.
        EXPECT_FALSE(stored);
        EXPECT_GE(after.size(), before.size());
        EXPECT_EQ(after.substr(std::size_t(row.fileSizeLimit)),
                  before.substr(std::size_t(row.fileSizeLimit)));
    }
    EXPECT_EQ(modeOf(path), mode_t(0640));
    EXPECT_EQ(entriesOf(folder), Names{"Kestrin.ini"});
    ASSERT_TRUE(setMode(folder, 0755)); // lets the temporary folder be removed
}

INSTANTIATE_TEST_SUITE_P(POSIX, WritableFileInAProtectedFolder,
                         ::testing::Values(InPlace{"longer", "/a much longer folder name/", 0},
                                           InPlace{"shorter, cut to its length", "/", 0},
                                           InPlace{"failing midway", "/a much longer folder name/",
                                                   24}),
                         rowName<InPlace>);

// A store killed at any moment leaves the file old or new, never torn, and at most one
// temporary beside it, which the next store takes over.
TEST_F(IniFileOnPosix, KilledStoresLeaveOneTemporaryAtMost) {
    const std::string path = file("Kestrin.ini");
    const std::string old = "[Init]\nLastTargetPath=/old/\n";
    ASSERT_TRUE(writeFile(path, old));
    // Large enough that a store takes a while to write.
    const std::string value(8 << 20, 'v');
    const std::string stored = "[Init]\nLastTargetPath=" + value + "\n";

    for (int kill = 0; kill < 5; ++kill) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL); // never outlives a test that failed
            inifile::IniFile ini(path);
            for (;;)
                ini.writeString(kSection, kTarget, value);
        }
        // Killed while it writes its temporary, whatever its name.
        const bool writing = testfiles::waitUntil([&] {
            for (const std::string& name : entriesOf(folder_.path())) {
                if (name != "Kestrin.ini" && testfiles::statOf(file(name)).st_size > 0)
                    return true;
            }
            return false;
        });
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(writing);

        const std::string now = readFile(path);
        EXPECT_TRUE(now == old || now == stored);
        EXPECT_LE(entriesOf(folder_.path()).size(), 2u);
    }

    inifile::IniFile ini(path);
    ASSERT_TRUE(ini.writeString(kSection, kTarget, "/last/"));
    EXPECT_EQ(readFile(path), "[Init]\nLastTargetPath=/last/\n");
    EXPECT_EQ(entriesOf(folder_.path()), Names{"Kestrin.ini"});
}

// Two copies of the program share one Kestrin.ini and may close at the same moment. Each
// store is whole: the file always holds what one of them wrote, with the other lines kept.
TEST_F(IniFileOnPosix, TwoProgramsStoringAtOnceNeverTearTheFile) {
    const std::string path = file("Kestrin.ini");
    ASSERT_TRUE(writeFile(path, "; mine\n[Init]\nLastTargetPath=\n"));
    const std::string first(300000, 'a');
    const std::string second(200000, 'b');

    std::vector<pid_t> children;
    for (const std::string* value : {&first, &second}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            inifile::IniFile ini(path);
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
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    const std::string now = readFile(path);
    EXPECT_TRUE(now == "; mine\n[Init]\nLastTargetPath=" + first + "\n" ||
                now == "; mine\n[Init]\nLastTargetPath=" + second + "\n");
    EXPECT_EQ(entriesOf(folder_.path()), Names{"Kestrin.ini"});
}

// Whatever stands under the temporary's name is replaced, never written into: a link to
// another file, or a second name of another file.
TEST_F(IniFileOnPosix, StrangerUnderTheTemporaryNameIsNotWrittenThrough) {
    const std::string path = file("Kestrin.ini");
    const std::string other = file("other");
    ASSERT_TRUE(writeFile(other, "not yours"));
    inifile::IniFile ini(path);

    ASSERT_TRUE(testfiles::makeSymlink(other, path + ".tmp"));
    ASSERT_TRUE(ini.writeString(kSection, kTarget, "/one/"));
    EXPECT_EQ(readFile(other), "not yours");

    ASSERT_TRUE(testfiles::makeHardLink(other, path + ".tmp"));
    ASSERT_TRUE(ini.writeString(kSection, kTarget, "/two/"));
    EXPECT_EQ(readFile(other), "not yours");
    EXPECT_EQ(readFile(path), "[Init]\nLastTargetPath=/two/\n");
    EXPECT_EQ(entriesOf(folder_.path()), (Names{"Kestrin.ini", "other"}));
}

struct Umask {
    const char* name;
    mode_t mask;
    mode_t mode;
};

class NewFileModes : public IniFileOnPosix, public ::testing::WithParamInterface<Umask> {};

// A new Kestrin.ini gets the modes a new file of the user gets: a restrictive umask keeps it
// private.
TEST_P(NewFileModes, FollowTheUmask) {
    const std::string path = file("Kestrin.ini");

    const mode_t oldMask = ::umask(GetParam().mask);
    const bool stored = inifile::IniFile(path).writeString(kSection, kTarget, "/t/");
    ::umask(oldMask);

    ASSERT_TRUE(stored);
    EXPECT_EQ(modeOf(path), GetParam().mode);
}

INSTANTIATE_TEST_SUITE_P(POSIX, NewFileModes,
                         ::testing::Values(Umask{"022", 022, 0644}, Umask{"077", 077, 0600},
                                           Umask{"027", 027, 0640}),
                         rowName<Umask>);

// The store run as a program of its own under the system-call fault seam
// (tests/support/syscallfaults.cpp), with its rules.
std::unique_ptr<testsupport::StartedProgram> storeUnderFaults(const std::string& path,
                                                              const std::string& value, int count,
                                                              const std::string& rules) {
    return std::make_unique<testsupport::StartedProgram>(
        std::vector<std::string>{KESTRIN_INISTORE, path, kTarget, value, std::to_string(count)},
        std::vector<std::string>{std::string("LD_PRELOAD=") + KESTRIN_SYSCALL_FAULTS,
                                 "KESTRIN_FAULTS=" + rules});
}

struct SyncRule {
    const char* name;
    const char* rules;
    int status;
};

class TemporaryOfAStore : public IniFileOnPosix, public ::testing::WithParamInterface<SyncRule> {};

// The temporary reaches the disk before it is renamed over the file: a crash right after
// the rename must not leave an empty or torn Kestrin.ini. A sync (or the rename) that fails
// fails the store, with the old file and no temporary left.
TEST_P(TemporaryOfAStore, IsSyncedBeforeTheRename) {
    const std::string path = file("Kestrin.ini");
    const std::string old = "[Init]\nLastTargetPath=/old/\n";
    ASSERT_TRUE(writeFile(path, old));

    const auto store = storeUnderFaults(path, "/new/", 1, GetParam().rules);
    ASSERT_TRUE(store->isStarted());
    EXPECT_EQ(store->exitStatus(), GetParam().status);

    EXPECT_EQ(readFile(path), GetParam().status == 0 ? "[Init]\nLastTargetPath=/new/\n" : old);
    EXPECT_EQ(entriesOf(folder_.path()), Names{"Kestrin.ini"});
}

INSTANTIATE_TEST_SUITE_P(POSIX, TemporaryOfAStore,
                         ::testing::Values(SyncRule{"no fault", "", 0},
                                           SyncRule{"fsync of the temporary fails",
                                                    "fsync:path=Kestrin.ini.tmp,errno=EIO", 1},
                                           SyncRule{"rename fails",
                                                    "rename:path=Kestrin.ini.tmp,errno=EIO", 1}),
                         rowName<SyncRule>);

// Two programs store at once: the first is held just before its rename, with its temporary
// complete. The second must wait for the first's lock rather than write into that temporary
// meanwhile; released, the first renames and the second stores after it. The seam marks the
// second's refused lock, so nothing here depends on timing.
TEST_F(IniFileOnPosix, StoreHeldAtItsRenameKeepsTheOtherWaiting) {
    ASSERT_EQ(::mkdir(file("first").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(file("second").c_str(), 0755), 0);
    const std::string path = file("Kestrin.ini");
    ASSERT_TRUE(writeFile(path, "; mine\n[Init]\nLastTargetPath=\n"));

    const auto first = storeUnderFaults(
        path, "a", 300000, "rename:path=Kestrin.ini.tmp,times=1,hold=" + file("first"));
    ASSERT_TRUE(first->isStarted());
    ASSERT_TRUE(testfiles::waitUntil([&] { return testfiles::exists(file("first/held")); },
                                     std::chrono::seconds(20)));

    const auto second = storeUnderFaults(
        path, "b", 200000, "flock:path=Kestrin.ini.tmp,refused=" + file("second/refused"));
    ASSERT_TRUE(second->isStarted());
    EXPECT_TRUE(testfiles::waitUntil(
        [&] { return testfiles::exists(file("second/refused")) || second->hasEnded(); },
        std::chrono::seconds(20)));
    const bool secondWaited = testfiles::exists(file("second/refused"));
    ASSERT_TRUE(writeFile(file("first/go"), ""));
    const int firstStatus = first->exitStatus();
    const int secondStatus = second->exitStatus();

    EXPECT_TRUE(secondWaited) << "the second store went on while the first held its temporary";
    EXPECT_EQ(firstStatus, 0);
    EXPECT_EQ(secondStatus, 0);
    EXPECT_TRUE(readFile(path) ==
                "; mine\n[Init]\nLastTargetPath=" + std::string(200000, 'b') + "\n");
    EXPECT_EQ(entriesOf(folder_.path()), (Names{"Kestrin.ini", "first", "second"}));
}

} // namespace

#endif // POSIX only
