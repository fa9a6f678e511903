// The names kestrin.exe is given, as a Windows user types them: it copies the exact file
// named or refuses with exit status 1 and nothing written, never another file that merely
// looks alike. The command line reaches it as UTF-16 (CreateProcessW). Each name is given to
// the program with its manifest (the "A" calls in UTF-8) and without it, in the code page of
// the test's locale: ctest runs this once under 1252 (Western) and once under 932 (Japanese,
// two bytes per character, whose second byte can be the backslash's).
#include "core/doKestrinUnit.h"
#include "core/pathnames.h"
#include "enginecalls.h"
#include "kestrinprocess.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <tuple>

namespace fs = std::filesystem;

namespace {

// The program as built, or without its manifest, in the code page of this test's locale.
enum class Program { WithManifest, WithoutManifest };

std::string nameOf(Program program) {
    return program == Program::WithManifest ? "with_manifest" : "without_manifest";
}

fs::path pathOf(const std::string& utf8) {
    return fs::u8path(utf8);
}

bool writeFile(const fs::path& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    out.close();
    return !out.fail();
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every file below `folder` (names in UTF-8, relative) with its content, and every folder.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().lexically_relative(folder).u8string();
        files[name] = entry.is_directory() ? "<folder>" : readFile(entry.path());
    }
    return files;
}

struct NameCase {
    const char* name;
    const char* arguments; // UTF-8; the silent switch follows
    const char* source;    // the file named as the source
    const char* target;    // the file that the copy makes, exactly so named
    bool exactIn1252;
    bool exactIn932;
    bool exactWithManifest = true;
};

// Files that a best fit of the names below would hit instead: "ａ" becomes "a", "ｂ" "b", a
// broken character U+FFFD.
const char* const kFiles[] = {"src.txt",    "a.txt",    "b.txt",      "ａ.txt",
                              "Привет.txt", "日本.txt", "x\uFFFD.txt"};
// "sub" would take "sub＼x.txt" as "sub\x.txt"; "表" ends in the backslash's byte under 932.
const char* const kFolders[] = {"sub", "表"};

class ExactNames : public ::testing::TestWithParam<std::tuple<NameCase, Program>> {};

TEST_P(ExactNames, CopyTheNamedFileOrRefuse) {
    const auto& [row, program] = GetParam();
    const UINT codePage = GetACP();
    ASSERT_TRUE(codePage == 1252 || codePage == 932) << "code page " << codePage;
    const bool exact = program == Program::WithManifest
                           ? row.exactWithManifest
                           : (codePage == 1252 ? row.exactIn1252 : row.exactIn932);
    testfiles::TempFolder temp;
    const fs::path folder = temp.path();
    unsigned seed = 1;
    for (const char* file : kFiles)
        ASSERT_TRUE(writeFile(folder / pathOf(file), testfiles::patternBytes(3000, seed++)));
    for (const char* subfolder : kFolders)
        ASSERT_TRUE(fs::create_directory(folder / pathOf(subfolder)));
    std::map<std::string, std::string> expected = snapshot(folder);
    ASSERT_EQ(expected.size(), std::size(kFiles) + std::size(kFolders));

    const int status = kestrinprocess::run(std::string(row.arguments) + " -s", temp.path(),
                                           {program == Program::WithoutManifest});

    if (exact) {
        EXPECT_EQ(status, 0);
        expected[pathOf(row.target).u8string()] = expected.at(pathOf(row.source).u8string());
    } else {
        EXPECT_EQ(status, 1);
    }
    EXPECT_TRUE(snapshot(folder) == expected) << (exact ? "not copied exactly" : "not refused");
}

INSTANTIATE_TEST_SUITE_P(
    Kestrin, ExactNames,
    ::testing::Combine(
        ::testing::Values(
            NameCase{"fullwidth_letter_source", "ａ.txt out3.txt", "ａ.txt", "out3.txt", false,
                     true},
            NameCase{"fullwidth_letter_target", "src.txt ｂ.txt", "src.txt", "ｂ.txt", false, true},
            NameCase{"fullwidth_quotes", "src.txt \"out＂ ＂-s\"", "src.txt", "out＂ ＂-s", false,
                     true},
            NameCase{"fullwidth_backslash", "src.txt sub＼x.txt", "src.txt", "sub＼x.txt", false,
                     true},
            NameCase{"yen_sign", "src.txt sub¥y.txt", "src.txt", "sub¥y.txt", true, false},
            NameCase{"cyrillic", "Привет.txt out1.txt", "Привет.txt", "out1.txt", false, true},
            NameCase{"cjk", "日本.txt out2.txt", "日本.txt", "out2.txt", false, true},
            NameCase{"two_scripts", "src.txt Ünïcode日本.txt", "src.txt", "Ünïcode日本.txt", false,
                     false},
            NameCase{"e_acute", "src.txt café.txt", "src.txt", "café.txt", true, false},
            NameCase{"double_byte_name", "src.txt 表.txt", "src.txt", "表.txt", false, true},
            NameCase{"double_byte_folder", "src.txt 表\\x.txt", "src.txt", "表\\x.txt", false,
                     true},
            // 932 gives these private-use characters single bytes that convert back to other
            // characters: only the way back shows that the name is not exact.
            NameCase{"one_way_private_use", "src.txt x\uF8F1.txt", "src.txt", "x\uF8F1.txt", false,
                     false},
            // A lone surrogate (see kestrinprocess::wide) is no name at all, however it is shown.
            NameCase{"unpaired_surrogate", "src.txt x\xED\xA0\x80.txt", "src.txt", "", false, false,
                     false}),
        ::testing::Values(Program::WithManifest, Program::WithoutManifest)),
    [](const auto& row) {
        return std::string(std::get<0>(row.param).name) + "_" + nameOf(std::get<1>(row.param));
    });

// ---- Cutting paths by characters ------------------------------------------------------

// "表" is the two bytes 0x95 0x5C under 932, the second of which is the backslash's byte;
// under 1252 they are two characters, "•\".
struct CutCase {
    const char* name;
    const char* path;
    const char* fileName932;
    const char* folderPart932;
    const char* fileName1252;
};

class PathCutting : public ::testing::TestWithParam<CutCase> {};

TEST_P(PathCutting, CountsCharactersOfTheCodePage) {
    const CutCase row = GetParam();
    const UINT codePage = GetACP();
    ASSERT_TRUE(codePage == 1252 || codePage == 932) << "code page " << codePage;
    if (codePage == 932) {
        EXPECT_EQ(pathnames::fileNameOf(row.path), row.fileName932);
        EXPECT_EQ(pathnames::folderPartOf(row.path), row.folderPart932);
    } else {
        EXPECT_EQ(pathnames::fileNameOf(row.path), row.fileName1252);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kestrin, PathCutting,
    ::testing::Values(CutCase{"name", "C:\\d\\\x95\x5C.txt", "\x95\x5C.txt", "C:\\d\\", ".txt"},
                      CutCase{"folder", "C:\\\x95\x5C\\x.txt", "x.txt", "C:\\\x95\x5C\\", "x.txt"},
                      CutCase{"name_ending_in_it", "C:\\d\\\x95\x5C", "\x95\x5C", "C:\\d\\", ""},
                      CutCase{"bare", "\x95\x5C", "\x95\x5C", "", ""}),
    [](const ::testing::TestParamInfo<CutCase>& row) { return std::string(row.param.name); });

// A folder ending in that character keeps it: only a separator of its own is dropped.
TEST(PathCutting, FinalSeparatorIsACharacterOfItsOwn) {
    if (GetACP() != 932)
        GTEST_SKIP() << "a case of code page 932";
    EXPECT_EQ(pathnames::withoutFinalSeparator("C:\\d\\\x95\x5C"), "C:\\d\\\x95\x5C");
    EXPECT_EQ(pathnames::withoutFinalSeparator("C:\\d\\\x95\x5C\\"), "C:\\d\\\x95\x5C");
}

// ---- Long folders -----------------------------------------------------------------------

// The path in the form that lifts the MAX_PATH limit of the system's calls, for the test's
// own work beside paths the program may not be able to take.
std::wstring longForm(const std::string& path) {
    return L"\\\\?\\" + kestrinprocess::wide(path);
}

// How long the system takes a path to be: UTF-16 units.
std::size_t charactersIn(const std::string& path) {
    return kestrinprocess::wide(path).size();
}

// A folder below `base` whose path is exactly `length` characters long, its names made of
// `letter` (one UTF-16 unit, in UTF-8).
std::string makeFolderOfLength(const std::string& base, std::size_t length,
                               const std::string& letter = "d") {
    std::string path = base;
    while (charactersIn(path) < length) {
        const std::size_t room = length - charactersIn(path); // a separator and room - 1
        const std::size_t name = room <= 121 ? room - 1 : (room - 121 < 2 ? 100 : 120);
        path += "\\";
        for (std::size_t i = 0; i < name; ++i)
            path += letter;
        if (!CreateDirectoryW(longForm(path).c_str(), nullptr))
            return std::string();
    }
    return path;
}

std::vector<std::string> entriesOf(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((longForm(folder) + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return {"<unreadable>"};
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(kestrinprocess::utf8(name));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

// Removes what the test made below the temporary folder, which its own clean-up could not
// reach past 260 characters.
class LongTree {
public:
    explicit LongTree(std::string top) : top_(std::move(top)) {}
    ~LongTree() { remove(top_); }
    LongTree(const LongTree&) = delete;
    LongTree& operator=(const LongTree&) = delete;

private:
    static void remove(const std::string& path) {
        const DWORD attributes = GetFileAttributesW(longForm(path).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return;
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            DeleteFileW(longForm(path).c_str());
            return;
        }
        for (const std::string& name : entriesOf(path))
            remove(path + "\\" + name);
        RemoveDirectoryW(longForm(path).c_str());
    }

    std::string top_;
};

class LongFolders : public ::testing::TestWithParam<std::size_t> {};

// The copy is written under a temporary name in the target's folder first (the short form
// "~ksXXXX.tmp" where the long one does not fit), and the system's "A" calls take paths of
// fewer than 260 characters: a folder of up to 247 characters takes it, a longer one is
// refused with its reason and nothing left behind.
TEST_P(LongFolders, CopyWhereTheTemporaryNameFitsElseRefuseCleanly) {
    const std::size_t length = GetParam();
    testfiles::TempFolder temp;
    ASSERT_LT(temp.path().size() + 2, 240u);
    const std::string content = testfiles::patternBytes(5000, 3);
    ASSERT_TRUE(testfiles::writeFile(temp.file("src.txt"), content));
    const std::string folder = makeFolderOfLength(temp.path(), length);
    const LongTree removedAtTheEnd(temp.path());
    ASSERT_EQ(folder.size(), length);

    const int status = kestrinprocess::run("src.txt \"" + folder + "\\t.txt\" -s", temp.path());

    if (length <= 247) {
        EXPECT_EQ(status, 0);
        EXPECT_EQ(entriesOf(folder), std::vector<std::string>{"t.txt"});
        EXPECT_TRUE(testfiles::readFile(folder + "\\t.txt") == content);
    } else {
        EXPECT_EQ(status, 1);
        EXPECT_EQ(entriesOf(folder), std::vector<std::string>{});
        // The reason the box shows.
        EXPECT_FALSE(CopyOneFile(temp.file("src.txt"), folder + "\\t.txt"));
        EXPECT_NE(LastCopyFailure().find("too long"), std::string::npos) << LastCopyFailure();
        EXPECT_EQ(entriesOf(folder), std::vector<std::string>{});
    }
}

INSTANTIATE_TEST_SUITE_P(Kestrin, LongFolders,
                         ::testing::Values(246, 247, 248, 250, 253, 254, 258, 259, 260, 280),
                         [](const ::testing::TestParamInfo<std::size_t>& row) {
                             return "folder_of_" + std::to_string(row.param);
                         });

// The limit counts characters, not bytes: a folder of Cyrillic names that fits takes the copy,
// though its path is about twice as many bytes long.
TEST(LongFolders, OfCharactersOfTwoBytesCopyWhereTheTemporaryNameFits) {
    testfiles::TempFolder temp;
    const std::string content = testfiles::patternBytes(5000, 4);
    ASSERT_TRUE(testfiles::writeFile(temp.file("src.txt"), content));
    const std::string folder = makeFolderOfLength(temp.path(), 240, "д");
    const LongTree removedAtTheEnd(temp.path());
    ASSERT_EQ(charactersIn(folder), 240u);
    ASSERT_GT(folder.size(), 300u);

    EXPECT_EQ(kestrinprocess::run("src.txt \"" + folder + "\\t.txt\" -s", temp.path()), 0);
    EXPECT_EQ(entriesOf(folder), std::vector<std::string>{"t.txt"});
    EXPECT_TRUE(readFile(pathOf(folder + "\\t.txt")) == content);
}

TEST(LongSource, IsRefusedWithNothingWritten) {
    testfiles::TempFolder temp;
    const std::string folder = makeFolderOfLength(temp.path(), 270);
    const LongTree removedAtTheEnd(temp.path());
    ASSERT_EQ(folder.size(), 270u);
    const std::string source = folder + "\\source.txt"; // 281 characters
    const HANDLE file = CreateFileW(longForm(source).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, "content", 7, &written, nullptr));
    CloseHandle(file);

    EXPECT_EQ(kestrinprocess::run("\"" + source + "\" out.txt -s", temp.path()), 1);
    EXPECT_FALSE(testfiles::exists(temp.file("out.txt")));
    EXPECT_FALSE(CopyOneFile(source, temp.file("out.txt")));
    EXPECT_FALSE(LastCopyFailure().empty());
    EXPECT_FALSE(testfiles::exists(temp.file("out.txt")));
}

} // namespace
