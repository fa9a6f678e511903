// Names in every script in the Win32 window of the real kestrin.exe: dropped and selected,
// they read back through the W messages exactly as typed, the list draws them so, and a copy
// gives the same names. Without the manifest, under code page 1252, a name that code page
// cannot hold is shown as typed and never copied under the look-alike the system would make.
#include "testfiles.h"
#include "windowdriver.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

using windowdriver::KestrinWindow;
using windowdriver::kPatience;
using windowdriver::waitUntil;

namespace {

constexpr const char* kIdleCaption = "Kestrin V 0.01c";
constexpr int kOpenDialogName = 0x47c; // the open dialog's file-name field

std::wstring wide(const std::string& text) {
    return kestrinprocess::wide(text);
}

bool makeFile(const std::wstring& path, const std::string& content) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool made =
        WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
        written == content.size();
    return CloseHandle(file) && made;
}

LONGLONG sizeOf(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return -1;
    return (static_cast<LONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::vector<std::wstring> namesIn(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

// The pixels of a part of the screen, as 0x00RRGGBB.
std::vector<COLORREF> pixelsOf(HDC source, int left, int top, int width, int height) {
    HDC screen = GetDC(nullptr);
    HDC shot = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(shot, bitmap);
    BitBlt(shot, 0, 0, width, height, source, left, top, SRCCOPY);
    std::vector<COLORREF> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back(GetPixel(shot, x, y));
    SelectObject(shot, old);
    DeleteObject(bitmap);
    DeleteDC(shot);
    ReleaseDC(nullptr, screen);
    return pixels;
}

// Row `row` of the source list as the screen shows it, against `text` drawn here as the
// window draws an entry (its font, colours and flags) on an unselected row: the same pixels
// inside the row's frame (where a focus rectangle may stand), or the list shows another text.
bool rowShows(HWND list, int row, const std::wstring& text) {
    RECT client{};
    GetClientRect(list, &client);
    const int height = static_cast<int>(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
    const int width = client.right;
    POINT origin{0, row * height};
    ClientToScreen(list, &origin);
    HDC screen = GetDC(nullptr);
    const std::vector<COLORREF> shown = pixelsOf(screen, origin.x, origin.y, width, height);

    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    HFONT font = CreateFontW(-MulDiv(11, dpi, 96), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                             DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, L"MS Sans Serif");
    HDC drawn = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ oldBitmap = SelectObject(drawn, bitmap);
    HGDIOBJ oldFont = SelectObject(drawn, font);
    RECT box{0, 0, width, height};
    FillRect(drawn, &box, GetSysColorBrush(COLOR_WINDOW));
    SetBkMode(drawn, TRANSPARENT);
    SetTextColor(drawn, GetSysColor(COLOR_WINDOWTEXT));
    box.left += 2;
    DrawTextW(drawn, text.c_str(), static_cast<int>(text.size()), &box,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_PATH_ELLIPSIS);
    const std::vector<COLORREF> expected = pixelsOf(drawn, 0, 0, width, height);
    SelectObject(drawn, oldFont);
    SelectObject(drawn, oldBitmap);
    DeleteObject(bitmap);
    DeleteObject(font);
    DeleteDC(drawn);
    ReleaseDC(nullptr, screen);

    bool inked = false;
    for (int y = 1; y + 1 < height; ++y) {
        for (int x = 1; x + 1 < width; ++x) {
            const std::size_t at = static_cast<std::size_t>(y * width + x);
            if (shown[at] != expected[at])
                return false;
            inked = inked || expected[at] != expected[0];
        }
    }
    return inked;
}

class WideNames : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(CreateDirectoryA(program_.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryW(sources_.c_str(), nullptr));
        // No tooltip of the window over the rows to be looked at.
        SetCursorPos(0, 0);
    }

    void start(const kestrinprocess::Start& how = {}) {
        ASSERT_TRUE(
            testfiles::writeFile(program_ + "\\Kestrin.ini", windowdriver::iniWithTarget("")));
        kestrin_ = std::make_unique<KestrinWindow>(program_, "", how);
        ASSERT_TRUE(kestrin_->shown()) << "the window did not appear";
    }

    KestrinWindow& k() { return *kestrin_; }
    HWND button(const char* text) { return k().control("Button", text); }
    bool idle() { return k().caption() == kIdleCaption; }

    // Selects `names` of the sources' folder through the open dialog, typed as the user types.
    void select(const std::vector<std::wstring>& names) {
        KestrinWindow::click(button("&Select Files"));
        HWND dialog = k().waitForDialog("Kestrin - Select Files");
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(KestrinWindow::typeAndConfirm(dialog, kOpenDialogName, sources_));
        ASSERT_TRUE(waitUntil([&] { return KestrinWindow::shownFiles(dialog) > 0; }));
        std::wstring typed;
        for (const std::wstring& name : names)
            typed += L"\"" + name + L"\" ";
        ASSERT_TRUE(KestrinWindow::typeAndConfirm(dialog, kOpenDialogName, typed));
        ASSERT_TRUE(waitUntil([&] { return k().dialog("Kestrin - Select Files") == nullptr; }));
    }

    std::vector<std::wstring> inSources(const std::vector<std::wstring>& names) const {
        std::vector<std::wstring> paths;
        for (const std::wstring& name : names)
            paths.push_back(sources_ + L"\\" + name);
        return paths;
    }

    // The list holds `paths`, reads them back and draws them exactly.
    void expectListed(const std::vector<std::wstring>& paths) {
        EXPECT_TRUE(waitUntil([&] { return k().wideItems(k().sourceList()) == paths; }))
            << "the list holds " << k().items(k().sourceList()).size() << " entries";
        for (std::size_t row = 0; row < paths.size(); ++row)
            EXPECT_TRUE(waitUntil(
                [&] { return rowShows(k().sourceList(), static_cast<int>(row), paths[row]); },
                5000))
                << "row " << row << " does not show its name as typed";
    }

    int closeWindow() {
        EXPECT_TRUE(waitUntil([&] { return idle(); }));
        PostMessageA(k().window(), WM_CLOSE, 0, 0);
        return k().process().waitForExit(kPatience);
    }

    testfiles::TempFolder folder_;
    const std::string program_ = folder_.file("program");
    const std::wstring sources_ = wide(folder_.file("sources"));
    std::unique_ptr<KestrinWindow> kestrin_;
};

const std::vector<std::wstring> kNames = {L"café résumé.txt", L"Привет мир.txt",
                                          L"日本語の名前.txt", L"ａ.txt", L"😀 smile.txt"};

TEST_F(WideNames, DroppedAndSelectedNamesShowAsTypedAndCopyExactly) {
    for (const std::wstring& name : kNames)
        ASSERT_TRUE(makeFile(sources_ + L"\\" + name, kestrinprocess::utf8(name)));
    const std::wstring target = wide(folder_.file("")) + L"Ziel Папка 目標";
    ASSERT_TRUE(CreateDirectoryW(target.c_str(), nullptr));
    start();

    ASSERT_TRUE(k().drop(k().sourceList(), inSources(kNames)));
    expectListed(inSources(kNames));
    ASSERT_TRUE(k().drop(k().folderField(), std::vector<std::wstring>{target}));
    EXPECT_TRUE(waitUntil([&] { return KestrinWindow::wideText(k().folderField()) == target; }));

    KestrinWindow::click(button("&Copy Files"));
    ASSERT_TRUE(waitUntil([&] { return idle() && k().wideItems(k().sourceList()).empty(); }))
        << "statuses: " << ::testing::PrintToString(k().items(k().statusList()));
    // Each under its own name, with its own content (the name's UTF-8 bytes).
    for (const std::wstring& name : kNames)
        EXPECT_EQ(sizeOf(target + L"\\" + name),
                  static_cast<LONGLONG>(kestrinprocess::utf8(name).size()))
            << kestrinprocess::utf8(name);
    EXPECT_EQ(namesIn(target).size(), kNames.size());

    const std::vector<std::wstring> chosen = {L"Привет мир.txt", L"😀 smile.txt"};
    select(chosen);
    expectListed(inSources(chosen));
    EXPECT_EQ(closeWindow(), 0);
}

// Without the manifest, under code page 1252: "ａ.txt" (a fullwidth a) selected and "ｏｕｔ2"
// typed would reach the narrow calls as "a.txt" and "out2", both of which exist.
TEST_F(WideNames, WithoutTheUtf8CodePageALookAlikeIsNeverCopied) {
    ASSERT_EQ(GetACP(), 1252u) << "run with LC_ALL=en_US.UTF-8";
    for (const wchar_t* name : {L"ａ.txt", L"a.txt"})
        ASSERT_TRUE(makeFile(sources_ + L"\\" + name, "content"));
    const std::wstring typedFolder = wide(folder_.file("")) + L"ｏｕｔ2";
    const std::wstring lookAlike = wide(folder_.file("out2"));
    for (const std::wstring& folder : {typedFolder, lookAlike})
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    kestrinprocess::Start withoutManifest;
    withoutManifest.withoutManifest = true;
    start(withoutManifest);
    HWND repeat = button("&repeat until all done");
    if (SendMessageW(repeat, BM_GETCHECK, 0, 0) == BST_CHECKED)
        SendMessageW(repeat, BM_CLICK, 0, 0);

    SendMessageW(k().folderField(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(typedFolder.c_str()));
    EXPECT_EQ(KestrinWindow::wideText(k().folderField()), typedFolder);
    select({L"ａ.txt"});
    expectListed(inSources({L"ａ.txt"}));
    KestrinWindow::click(button("&Copy Files"));
    ASSERT_TRUE(waitUntil([&] {
        return idle() && k().items(k().statusList()) == std::vector<std::string>{"error"};
    })) << "statuses: "
        << ::testing::PrintToString(k().items(k().statusList()));
    EXPECT_TRUE(namesIn(lookAlike).empty());
    EXPECT_TRUE(namesIn(typedFolder).empty());

    // A name the code page holds, into the folder it cannot: refused as well. (A drop adds
    // to the list: the look-alike goes first.)
    SendMessageW(button("Cle&ar Files"), BM_CLICK, 0, 0);
    ASSERT_TRUE(k().drop(k().sourceList(), inSources({L"a.txt"})));
    expectListed(inSources({L"a.txt"}));
    KestrinWindow::click(button("&Copy Files"));
    ASSERT_TRUE(waitUntil([&] {
        return idle() && k().items(k().statusList()) == std::vector<std::string>{"error"};
    }));
    EXPECT_TRUE(namesIn(lookAlike).empty());
    EXPECT_TRUE(namesIn(typedFolder).empty());
    EXPECT_EQ(closeWindow(), 0);
}

} // namespace
