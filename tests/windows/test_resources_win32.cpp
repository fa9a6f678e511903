// What Explorer reads from kestrin.exe: the version resource, read back the way Explorer's
// property page reads it (GetFileVersionInfoA), and the program's icon.
#include "app/win32res/resource.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

namespace {

// Both failures, a size of 0 (no version resource) and a failed read, give an empty vector, so
// callers need only test empty() before they query the data.
std::vector<char> versionInfoOf(const char* file) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(file, &ignored);
    std::vector<char> data(size);
    if (size == 0 || !GetFileVersionInfoA(file, 0, size, data.data()))
        data.clear();
    return data;
}

// A text of the version's first (and only) language and code page, or "<missing>".
std::string versionText(const std::vector<char>& info, const std::string& name) {
    struct Translation {
        WORD language;
        WORD codePage;
    };
    void* value = nullptr;
    UINT length = 0;
    // On success value points into info's own buffer: nothing is freed, and the pointer holds only
    // as long as info does. The length check keeps the read below within the block.
    if (!VerQueryValueA(info.data(), "\\VarFileInfo\\Translation", &value, &length) ||
        length < sizeof(Translation))
        return "<missing>";
    const Translation translation = *static_cast<const Translation*>(value);
    char block[64];
    // The strings are stored under a key of two zero-padded four-digit hex numbers: language
    // 0x0409 with code page 1252 (0x04e4) gives "\StringFileInfo\040904e4\". That is 25
    // characters, well within block.
    wsprintfA(block, "\\StringFileInfo\\%04x%04x\\", translation.language, translation.codePage);
    if (!VerQueryValueA(info.data(), (block + name).c_str(), &value, &length) || length == 0)
        return "<missing>";
    // For a text, length counts the closing null, which is dropped here; the check for 0 above
    // keeps length - 1 from wrapping round.
    return std::string(static_cast<const char*>(value), length - 1);
}

TEST(Resources, FixedVersionNumbersAreThoseExplorerShows) {
    const std::vector<char> info = versionInfoOf(KESTRIN_EXE);
    ASSERT_FALSE(info.empty()) << "no version resource in " << KESTRIN_EXE;
    void* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", &value, &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    // 0.01c: 0.1.3.0, for the file and the product.
    EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(1, 0));
    // MAKELONG takes the low word first, so the third number, 3, goes in the high word: 0x00030000
    // stands for 3.0.
    EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(0, 3));
    EXPECT_EQ(fixed->dwProductVersionMS, MAKELONG(1, 0));
    EXPECT_EQ(fixed->dwProductVersionLS, MAKELONG(0, 3));
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
    // Only the flags named in the mask are valid, so the others are ignored.
    EXPECT_EQ(fixed->dwFileFlags & fixed->dwFileFlagsMask, 0u) << "a debug or pre-release flag";
}

struct VersionText {
    const char* name;
    const char* value;
};

class VersionTexts : public ::testing::TestWithParam<VersionText> {};

TEST_P(VersionTexts, ReadBack) {
    const std::vector<char> info = versionInfoOf(KESTRIN_EXE);
    ASSERT_FALSE(info.empty());
    EXPECT_EQ(versionText(info, GetParam().name), GetParam().value);
}

// The last argument names each case after its key, so a new key must be unique and hold only
// letters, digits or underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(
    Kestrin, VersionTexts,
    ::testing::Values(VersionText{"ProductName", "Kestrin"}, VersionText{"ProductVersion", "0.01c"},
                      VersionText{"FileVersion", "0.01c"},
                      VersionText{"FileDescription", "Kestrin batch file copier"},
                      VersionText{"OriginalFilename", "kestrin.exe"}),
    [](const ::testing::TestParamInfo<VersionText>& row) { return std::string(row.param.name); });

// The icon as the program's window loads it (by its number) and as Explorer and the
// uninstall entry take it (the file's first icon).
TEST(Resources, TheIconLoads) {
    // Mapped for its resources only: none of the program's code runs.
    const HMODULE program = LoadLibraryExA(
        KESTRIN_EXE, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(program, nullptr);
    const HICON icon = static_cast<HICON>(
        LoadImageA(program, MAKEINTRESOURCEA(IDI_KESTRIN), IMAGE_ICON, 32, 32, 0));
    ASSERT_NE(icon, nullptr);
    ICONINFO parts{};
    // GetIconInfo makes new bitmaps that the caller must delete, apart from the icon itself.
    ASSERT_TRUE(GetIconInfo(icon, &parts));
    BITMAP mask{};
    GetObjectA(parts.hbmMask, sizeof mask, &mask);
    EXPECT_EQ(mask.bmWidth, 32);
    DeleteObject(parts.hbmMask);
    DeleteObject(parts.hbmColor);
    DestroyIcon(icon);
    FreeLibrary(program);

    // Index -1 with no arrays asks for the number of icons and extracts none.
    EXPECT_EQ(ExtractIconExA(KESTRIN_EXE, -1, nullptr, nullptr, 0), 1u);
    HICON first = nullptr;
    ASSERT_EQ(ExtractIconExA(KESTRIN_EXE, 0, &first, nullptr, 1), 1u);
    EXPECT_NE(first, nullptr);
    DestroyIcon(first);
}

} // namespace
