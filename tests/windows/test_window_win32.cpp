// The Win32 window of the real kestrin.exe, driven from this process as a user would drive
// it: its layout against the Qt form's (the one source of truth for both windows), the
// keyboard, the dialogs, the run with its question, repeat and stop, drops, the close and
// the remembered folders. Needs a display (Wine's X11 driver; the tests run in Xvfb).
#include "core/copyrun.h"
#include "kestrinprocess.h"
#include "testfiles.h"
#include "win32/formcontrols.h"
#include "win32/formlayout.h"
#include "windowdriver.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

using windowdriver::KestrinWindow;
using windowdriver::kPatience;
using windowdriver::waitUntil;

namespace {

constexpr const char* kIdleCaption = "Kestrin V 0.01c";
constexpr const char* kRunCaption = "Kestrin V 0.01c (copying)";
// The file-name fields of the open dialog and of the folder dialog.
constexpr int kOpenDialogName = 0x47c;
constexpr int kFolderDialogName = 0x480;

const char kUsage[] = "To use the commandline use:\r\n"
                      "\r\n"
                      "kestrin sourcefile targetfile [-s]\r\n"
                      "\r\n"
                      "sourcefile  \t- your file to copy (including path)\r\n"
                      "targetfile  \t- name of your targetfile (including path)\r\n"
                      "-s(ilence)  \t- disable Messages\r\n"
                      "\r\n"
                      "STOP: Do NOT use wildcards (? or *) ! ";

const formlayout::Control& layoutOf(const char* name) {
    for (std::size_t i = 0; i < formlayout::kControlCount; ++i)
        if (std::strcmp(formlayout::kControls[i].name, name) == 0)
            return formlayout::kControls[i];
    ADD_FAILURE() << "no control " << name << " in the form";
    return formlayout::kControls[0];
}

RECT placeOf(HWND control) {
    RECT place{};
    GetWindowRect(control, &place);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&place), 2);
    return place;
}

bool checked(HWND box) {
    return SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// The last text of the box's labels in UTF-8, read as UTF-16: the test's own code page may
// not hold every character the box shows.
std::string wideBoxText(HWND box) {
    HWND child = nullptr;
    std::string text;
    while ((child = FindWindowExW(box, child, L"Static", nullptr)) != nullptr) {
        wchar_t part[1024] = {};
        if (GetWindowTextW(child, part, static_cast<int>(std::size(part))) > 0)
            text = kestrinprocess::utf8(part);
    }
    return text;
}

// Gives the file a modification time at noon of that day (UTC).
bool setModified(const std::string& path, WORD year, WORD month, WORD day) {
    SYSTEMTIME noon{};
    noon.wYear = year;
    noon.wMonth = month;
    noon.wDay = day;
    noon.wHour = 12;
    FILETIME time{};
    HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const bool set =
        SystemTimeToFileTime(&noon, &time) && SetFileTime(file, nullptr, nullptr, &time);
    CloseHandle(file);
    return set;
}

LONGLONG sizeOf(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return -1;
    return (static_cast<LONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// The text of the tooltip the window shows of itself, wherever the pointer is; empty when it
// shows none.
std::string shownTip(KestrinWindow& window) {
    SetCursorPos(0, 0); // away from the window: no tooltip of a control under the pointer
    HWND tip = windowdriver::shownWindow(window.process().id(), "tooltips_class32");
    return tip == nullptr ? std::string() : KestrinWindow::text(tip);
}

bool pushed(HWND button) {
    return (SendMessageA(button, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0;
}

// The entries of a folder, "." and ".." left out.
std::vector<std::string> entriesOf(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found{};
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::string name = found.cFileName;
        if (name != "." && name != "..")
            names.push_back(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

// A file served by the FUSE folder that scripts/test-windows.sh mounts (tests/support/
// heldfs.py): its copy is held after its first MiB until the test lets it go, so that a case
// can act while the file is being copied however fast or slow the machine is. Each case uses
// a name of its own; the folder is shared.
class HeldFile {
public:
    // False when there is no such folder (mounting it needs root).
    bool make(const std::string& name, LONGLONG size) {
        const char* folder = std::getenv("KESTRIN_HELD_FOLDER");
        if (folder == nullptr || *folder == '\0')
            return false;
        root_ = folder;
        std::replace(root_.begin(), root_.end(), '/', '\\');
        name_ = name;
        backing_ = root_ + "\\backing\\" + name;
        return kestrinprocess::makeLargeFile(backing_, size);
    }
    ~HeldFile() {
        if (name_.empty())
            return;
        letGo();
        DeleteFileA(backing_.c_str());
    }
    // The path through which the copy reads it.
    std::string path() const { return root_ + "\\mount\\" + name_; }
    bool waitUntilHeld() const {
        return waitUntil([&] { return testfiles::exists(control(".held")); });
    }
    void letGo() const { testfiles::writeFile(control(".go"), ""); }

private:
    std::string control(const char* suffix) const { return root_ + "\\control\\" + name_ + suffix; }
    std::string root_;
    std::string name_;
    std::string backing_;
};

class Window : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(CreateDirectoryA(program_.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryA(target_.c_str(), nullptr));
    }

    // Starts the window, with `ini` as its Kestrin.ini when not empty.
    void start(const std::string& ini = std::string(), const std::string& arguments = "") {
        if (!ini.empty()) {
            ASSERT_TRUE(testfiles::writeFile(program_ + "\\Kestrin.ini", ini));
        }
        kestrin_ = std::make_unique<KestrinWindow>(program_, arguments);
        ASSERT_TRUE(kestrin_->shown()) << "the window did not appear";
    }

    KestrinWindow& k() { return *kestrin_; }
    HWND button(const char* text) { return k().control("Button", text); }

    // Files dropped on the source list, each "waiting".
    void list(const std::vector<std::string>& files) {
        ASSERT_TRUE(k().drop(k().sourceList(), files));
        ASSERT_TRUE(waitUntil([&] { return k().items(k().sourceList()) == files; }));
    }

    void untick(const char* text) {
        SendMessageA(button(text), BM_CLICK, 0, 0);
        ASSERT_FALSE(checked(button(text)));
    }

    bool idle() { return k().caption() == kIdleCaption; }

    // Copy Files, and the run in the middle of the list's first file.
    void copyUntilTheFirstFileIsBeingCopied() {
        KestrinWindow::click(button("&Copy Files"));
        ASSERT_TRUE(waitUntil([&] {
            const std::vector<std::string> statuses = k().items(k().statusList());
            return !statuses.empty() && statuses[0] == "copy ...";
        }));
    }

    // The run's end, then a close by the window's own close button; the exit status.
    int closeWindow() {
        EXPECT_TRUE(waitUntil([&] { return idle(); }));
        PostMessageA(k().window(), WM_CLOSE, 0, 0);
        return k().process().waitForExit(kPatience);
    }

    testfiles::TempFolder folder_;
    const std::string program_ = folder_.file("program");
    const std::string target_ = folder_.file("target");
    std::unique_ptr<KestrinWindow> kestrin_;
};

// Each control of the form is made and held by its member of the window, and each member
// has its control: otherwise the window would not open at all.
TEST(FormControls, EachControlOfTheFormHasItsMember) {
    EXPECT_EQ(formcontrols::mismatches(), std::vector<std::string>());
}

TEST_F(Window, StandsAtTheFormsPlacesWithItsTexts) {
    start();
    EXPECT_EQ(k().caption(), kIdleCaption);
    RECT client{};
    GetClientRect(k().window(), &client);
    EXPECT_EQ(client.right, formlayout::kClientWidth);
    EXPECT_EQ(client.bottom, formlayout::kClientHeight);

    for (std::size_t i = 0; i < formlayout::kControlCount; ++i) {
        const formlayout::Control& c = formlayout::kControls[i];
        SCOPED_TRACE(c.name);
        HWND control = nullptr;
        bool sizedByText = false;
        switch (c.kind) {
        case formlayout::Kind::Label:
        case formlayout::Kind::LinkLabel:
            control = k().control("Static", c.text);
            sizedByText = true; // labels size themselves to their texts
            break;
        case formlayout::Kind::Button:
        case formlayout::Kind::CheckBox:
            control = k().control("Button", c.text);
            break;
        case formlayout::Kind::ListBox:
            control = std::strcmp(c.name, "ListBox2") == 0 ? k().statusList() : k().sourceList();
            break;
        case formlayout::Kind::FolderField:
            control = k().folderField();
            break;
        }
        ASSERT_NE(control, nullptr)
            << "no control with the text \"" << (c.text ? c.text : "") << "\"";
        const RECT place = placeOf(control);
        EXPECT_EQ(place.left, c.left);
        EXPECT_EQ(place.top, c.top);
        if (!sizedByText) {
            EXPECT_EQ(place.right - place.left, c.width);
            EXPECT_EQ(place.bottom - place.top, c.height);
        } else {
            // Whole: the text's own size never runs past the window's edge.
            EXPECT_LE(place.right, formlayout::kClientWidth);
            EXPECT_LE(place.bottom, formlayout::kClientHeight);
        }
        if (c.kind == formlayout::Kind::CheckBox) {
            EXPECT_EQ(checked(control), c.checked);
        }
    }
}

TEST_F(Window, TabGoesThroughTheFormsTabOrder) {
    start();
    std::vector<HWND> order(formlayout::kControlCount);
    std::size_t stops = 0;
    for (std::size_t i = 0; i < formlayout::kControlCount; ++i) {
        const formlayout::Control& c = formlayout::kControls[i];
        if (c.tabOrder < 0)
            continue;
        HWND control =
            c.kind == formlayout::Kind::ListBox
                ? (std::strcmp(c.name, "ListBox2") == 0 ? k().statusList() : k().sourceList())
            : c.kind == formlayout::Kind::FolderField ? k().folderField()
                                                      : k().control("Button", c.text);
        order[static_cast<std::size_t>(c.tabOrder)] = control;
        ++stops;
    }
    order.resize(stops);
    ASSERT_TRUE(waitUntil([&] { return k().focus() == order[0]; })) << "the source list first";
    for (std::size_t step = 1; step <= stops; ++step) {
        k().pressKey(VK_TAB);
        EXPECT_TRUE(waitUntil([&] { return k().focus() == order[step % stops]; }, 2000))
            << "tab stop " << step % stops;
    }
}

TEST_F(Window, AcceleratorsActInCreationOrderLabelsFirst) {
    start(windowdriver::iniWithTarget(""));
    HWND overwrite = button("&Overwrite Files (dont ask)");
    HWND repeat = button("&repeat until all done");

    k().pressAlt('t');
    EXPECT_TRUE(waitUntil([&] { return k().focus() == k().folderField(); }, 2000));
    k().pressAlt('o');
    EXPECT_TRUE(waitUntil([&] { return !checked(overwrite) && k().focus() == overwrite; }, 2000));
    // A letter alone while a check box has the focus.
    k().pressKey('R');
    EXPECT_TRUE(waitUntil([&] { return !checked(repeat) && k().focus() == repeat; }, 2000));

    list({folder_.file("a.txt")});
    k().pressAlt('a');
    EXPECT_TRUE(waitUntil([&] { return k().items(k().sourceList()).empty(); }, 2000));

    k().pressAlt('c'); // no target folder
    HWND box = k().waitForDialog("Kestrin");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(KestrinWindow::boxText(box), "Please select Targetpath ...");
    KestrinWindow::press(box, "OK");
    ASSERT_TRUE(waitUntil([&] { return k().dialog("Kestrin") == nullptr; }));

    k().pressAlt('s');
    HWND dialog = k().waitForDialog("Kestrin - Select Files");
    ASSERT_NE(dialog, nullptr);
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);

    ASSERT_TRUE(waitUntil([&] { return k().dialog("Kestrin - Select Files") == nullptr; }));
    k().pressAlt('e');
    EXPECT_EQ(k().process().waitForExit(kPatience), 0);
}

TEST_F(Window, SelectsFilesThroughTheOpenDialog) {
    const std::string sources = folder_.file("sources");
    ASSERT_TRUE(CreateDirectoryA(sources.c_str(), nullptr));
    for (const char* name : {"one.txt", "two.txt", "three.txt"})
        ASSERT_TRUE(testfiles::writeFile(sources + "\\" + name, name));
    start();
    KestrinWindow::click(button("&Select Files"));
    HWND dialog = k().waitForDialog("Kestrin - Select Files");
    ASSERT_NE(dialog, nullptr);
    // The folder first, then the names in quotes.
    ASSERT_TRUE(KestrinWindow::typeAndConfirm(dialog, kOpenDialogName, sources));
    ASSERT_TRUE(waitUntil([&] { return KestrinWindow::shownFiles(dialog) == 3; }));
    ASSERT_TRUE(
        KestrinWindow::typeAndConfirm(dialog, kOpenDialogName, "\"one.txt\" \"three.txt\""));

    const std::vector<std::string> chosen = {sources + "\\one.txt", sources + "\\three.txt"};
    EXPECT_TRUE(waitUntil([&] { return k().items(k().sourceList()) == chosen; }))
        << "the list holds " << k().items(k().sourceList()).size() << " entries";
    EXPECT_EQ(k().items(k().statusList()), std::vector<std::string>({"waiting", "waiting"}));

    // The folder of the selection is remembered at the close.
    EXPECT_EQ(closeWindow(), 0);
    const std::string ini = testfiles::readFile(program_ + "\\Kestrin.ini");
    const std::string line = "LastSourcePath=" + sources + "\\";
    EXPECT_TRUE(ini.find(line + "\n") != std::string::npos ||
                ini.find(line + "\r\n") != std::string::npos)
        << ini;
}

// The first selection, with no remembered folder, starts in the user's Documents (the program
// starts in its own folder, where a shortcut starts it): a bare name typed in the dialog is
// taken from there.
TEST_F(Window, FirstSelectionStartsInTheUsersDocuments) {
    wchar_t* folder = nullptr;
    ASSERT_TRUE(SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &folder)));
    const std::wstring documents = folder;
    CoTaskMemFree(folder);
    CreateDirectoryW(documents.c_str(), nullptr);
    const std::string documentsPath = kestrinprocess::utf8(documents);
    const std::string name = "kestrin-first-" + std::to_string(GetCurrentProcessId()) + ".txt";
    ASSERT_TRUE(testfiles::writeFile(documentsPath + "\\" + name, "x"));
    start(windowdriver::iniWithTarget(target_));

    KestrinWindow::click(button("&Select Files"));
    HWND dialog = k().waitForDialog("Kestrin - Select Files");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(KestrinWindow::typeAndConfirm(dialog, kOpenDialogName, name));
    EXPECT_TRUE(waitUntil([&] {
        return k().items(k().sourceList()) == std::vector<std::string>{documentsPath + "\\" + name};
    })) << "the dialog did not start in "
        << documentsPath;
    if (HWND box = k().dialog("Kestrin - Select Files"))
        PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
    DeleteFileA((documentsPath + "\\" + name).c_str());
    EXPECT_EQ(closeWindow(), 0);
}

// The folder dialog starts at the field's folder: a bare name typed there is a folder in it.
TEST_F(Window, FolderDialogStartsAtTheFieldsFolder) {
    const std::string inner = target_ + "\\inner";
    ASSERT_TRUE(CreateDirectoryA(inner.c_str(), nullptr));
    start(windowdriver::iniWithTarget(target_));
    k().pressAlt('t');
    ASSERT_TRUE(waitUntil([&] { return k().focus() == k().folderField(); }));
    PostMessageA(k().folderField(), WM_SYSKEYDOWN, VK_DOWN, 1 | (1 << 29));
    HWND dialog = k().waitForDialog("Select Folder");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(KestrinWindow::typeAndConfirm(dialog, kFolderDialogName, "inner"));
    EXPECT_TRUE(waitUntil([&] { return KestrinWindow::text(k().folderField()) == inner; }))
        << KestrinWindow::text(k().folderField());
    if (HWND box = k().dialog("Select Folder"))
        PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(closeWindow(), 0);
}

// The field's browser is the system's folder dialog, opened by Alt+Down in the field; a typed
// path is taken as the chosen folder.
TEST_F(Window, AltDownInTheFieldBrowsesForAFolder) {
    start();
    k().pressAlt('t');
    ASSERT_TRUE(waitUntil([&] { return k().focus() == k().folderField(); }));
    PostMessageA(k().folderField(), WM_SYSKEYDOWN, VK_DOWN, 1 | (1 << 29));
    HWND dialog = k().waitForDialog("Select Folder");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(KestrinWindow::typeAndConfirm(dialog, kFolderDialogName, target_));
    EXPECT_TRUE(waitUntil([&] { return KestrinWindow::text(k().folderField()) == target_; }))
        << KestrinWindow::text(k().folderField());
    EXPECT_EQ(k().focus(), k().folderField());
    EXPECT_EQ(closeWindow(), 0);
}

TEST_F(Window, AsksBeforeOverwritingNoKeepsTheTargetYesCopies) {
    const std::string source = folder_.file("a.txt");
    const std::string newContent(4 * 1024 * 1024, 'n');
    const std::string oldContent(600 * 1024, 'o');
    ASSERT_TRUE(testfiles::writeFile(source, newContent));
    ASSERT_TRUE(testfiles::writeFile(target_ + "\\a.txt", oldContent));
    // An old target and a new source: the question's second line tells them apart.
    ASSERT_TRUE(setModified(target_ + "\\a.txt", 2017, 5, 3));
    ASSERT_TRUE(setModified(source, 2024, 8, 1));
    start(windowdriver::iniWithTarget(target_));
    untick("&Overwrite Files (dont ask)");
    untick("&repeat until all done");
    list({source});

    for (const char* answer : {"&No", "&Yes"}) {
        SCOPED_TRACE(answer);
        KestrinWindow::click(button("&Copy Files"));
        HWND box = k().waitForDialog("Confirm");
        ASSERT_NE(box, nullptr);
        // The question as it always was, then the two files in the user's locale (the test
        // prefix's: English, the date with its year).
        const std::string text = wideBoxText(box);
        const std::string question = "Overwrite " + target_ + "\\a.txt ?\n";
        EXPECT_EQ(text.substr(0, question.size()), question) << text;
        const std::string detail = text.substr(std::min(question.size(), text.size()));
        const std::size_t existing = detail.find("Existing: 0.6 MB, ");
        const std::size_t old = detail.find("2017");
        const std::size_t incoming = detail.find(" \xe2\x80\x94 New: 4.0 MB, ");
        const std::size_t recent = detail.find("2024");
        EXPECT_EQ(existing, 0u) << detail;
        EXPECT_TRUE(old != std::string::npos && incoming != std::string::npos &&
                    recent != std::string::npos && old < incoming && incoming < recent)
            << detail;
        ASSERT_TRUE(KestrinWindow::press(box, answer) ||
                    KestrinWindow::press(box, answer + 1)); // without the "&"
        ASSERT_TRUE(waitUntil([&] { return idle(); }));
        if (answer[1] == 'N') {
            EXPECT_EQ(k().items(k().statusList()), std::vector<std::string>{"exists"});
            EXPECT_EQ(testfiles::readFile(target_ + "\\a.txt"), oldContent);
        }
    }
    EXPECT_TRUE(waitUntil([&] { return k().items(k().sourceList()).empty(); }));
    EXPECT_EQ(testfiles::readFile(target_ + "\\a.txt"), newContent);
    EXPECT_EQ(closeWindow(), 0);
}

TEST_F(Window, RepeatsUntilStoppedAndAltSSelectsFilesDuringTheRun) {
    const std::string missing = folder_.file("missing.txt");
    start(windowdriver::iniWithTarget(target_));
    list({missing});
    KestrinWindow::click(button("&Copy Files"));
    ASSERT_TRUE(waitUntil([&] { return k().caption() == kRunCaption; }));
    HWND exitButton = button("&Stop");
    ASSERT_NE(exitButton, nullptr);

    // Both "&Select Files" and "&Stop" carry S: the first in creation order wins.
    k().pressAlt('s');
    HWND dialog = k().waitForDialog("Kestrin - Select Files");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(k().caption(), kRunCaption);
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(waitUntil([&] { return k().dialog("Kestrin - Select Files") == nullptr; }));
    EXPECT_EQ(k().caption(), kRunCaption) << "the run goes on, pass after pass";

    KestrinWindow::click(exitButton);
    ASSERT_TRUE(waitUntil([&] { return idle(); }));
    EXPECT_EQ(KestrinWindow::text(exitButton), "&Exit");
    EXPECT_EQ(k().items(k().sourceList()), std::vector<std::string>{missing});
    EXPECT_EQ(k().items(k().statusList()), std::vector<std::string>{"error"});
    EXPECT_EQ(closeWindow(), 0);
}

// Files and folders dropped on the list go to its end, a folder with every file below it
// and each to its place under the target folder; what is listed already is not added again.
TEST_F(Window, DroppedFilesAndFoldersAreAddedAndAFolderFillsTheField) {
    const std::string a = folder_.file("a.txt");
    const std::string b = folder_.file("b.txt");
    const std::string tree = folder_.file("tree");
    ASSERT_TRUE(testfiles::writeFile(a, "a"));
    ASSERT_TRUE(testfiles::writeFile(b, "b"));
    for (const char* folder : {"", "\\deep", "\\empty"})
        ASSERT_TRUE(CreateDirectoryA((tree + folder).c_str(), nullptr));
    ASSERT_TRUE(testfiles::writeFile(tree + "\\x.txt", "x"));
    ASSERT_TRUE(testfiles::writeFile(tree + "\\deep\\y.txt", "y"));
    start();
    untick("&repeat until all done");
    const std::string old = folder_.file("old.txt");
    list({old});

    ASSERT_TRUE(k().drop(k().sourceList(), {a, tree, b}));
    const std::vector<std::string> listed{
        old, a, tree + "\\x.txt", tree + "\\deep\\y.txt", tree + "\\empty", b};
    EXPECT_TRUE(waitUntil([&] { return k().items(k().sourceList()) == listed; }))
        << testing::PrintToString(k().items(k().sourceList()));
    ASSERT_TRUE(k().drop(k().sourceList(), {b, tree}));
    ASSERT_TRUE(k().drop(k().folderField(), {a, target_}));
    EXPECT_TRUE(waitUntil([&] { return KestrinWindow::text(k().folderField()) == target_; }));
    EXPECT_EQ(k().items(k().sourceList()), listed); // the drops before were handled first
    EXPECT_EQ(k().items(k().statusList()), std::vector<std::string>(listed.size(), "waiting"));

    KestrinWindow::click(button("&Copy Files"));
    EXPECT_TRUE(waitUntil([&] { return k().items(k().sourceList()).size() == 1 && idle(); }));
    EXPECT_EQ(k().items(k().sourceList()), std::vector<std::string>{old}); // it is missing
    EXPECT_EQ(testfiles::readFile(target_ + "\\a.txt"), "a");
    EXPECT_EQ(testfiles::readFile(target_ + "\\b.txt"), "b");
    EXPECT_EQ(testfiles::readFile(target_ + "\\tree\\x.txt"), "x");
    EXPECT_EQ(testfiles::readFile(target_ + "\\tree\\deep\\y.txt"), "y");
    EXPECT_TRUE(testfiles::isFolder(target_ + "\\tree\\empty"));
    EXPECT_EQ(closeWindow(), 0);
}

// "Add &Folder..." in the list's pop-up menu opens the system's folder dialog; the chosen
// folder's files are added as a dropped folder's are.
TEST_F(Window, AddFolderInThePopupMenuAddsTheChosenFoldersFiles) {
    const std::string tree = folder_.file("tree");
    ASSERT_TRUE(CreateDirectoryA(tree.c_str(), nullptr));
    ASSERT_TRUE(testfiles::writeFile(tree + "\\x.txt", "x"));
    start();
    const std::string a = folder_.file("a.txt");
    list({a});
    PostMessageA(k().sourceList(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(k().sourceList()), -1);
    ASSERT_TRUE(waitUntil([&] { return FindWindowA("#32768", nullptr) != nullptr; }));
    PostMessageA(FindWindowA("#32768", nullptr), WM_KEYDOWN, 'F', 1);
    PostMessageA(FindWindowA("#32768", nullptr), WM_CHAR, 'f', 1);
    HWND dialog = k().waitForDialog("Select Folder");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(KestrinWindow::typeAndConfirm(dialog, kFolderDialogName, tree));
    EXPECT_TRUE(waitUntil([&] {
        return k().items(k().sourceList()) == std::vector<std::string>{a, tree + "\\x.txt"};
    })) << testing::PrintToString(k().items(k().sourceList()));
    if (HWND box = k().dialog("Select Folder"))
        PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(closeWindow(), 0);
}

TEST_F(Window, LoadsTheRememberedFoldersAndStoresThemAtTheClose) {
    start("; kept\r\n[Init]\r\nLastTargetPath=" + target_ + "\r\nLastSourcePath=C:\\src\\\r\n");
    EXPECT_EQ(KestrinWindow::text(k().folderField()), target_);
    const std::string other = folder_.file("other");
    SendMessageA(k().folderField(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(other.c_str()));
    EXPECT_EQ(closeWindow(), 0);
    // Without a selection the loaded source folder stays; other lines are kept.
    EXPECT_EQ(testfiles::readFile(program_ + "\\Kestrin.ini"),
              "; kept\r\n[Init]\r\nLastTargetPath=" + other +
                  "\r\nLastSourcePath=C:\\src\\\r\nOverwriteFiles=1\r\nRepeatUntilAllDone=1\r\n");
}

// The two check boxes come back as they were left, and a file that does not name them opens
// both ticked.
TEST_F(Window, TheCheckBoxesSurviveACloseAndAStart) {
    const char* const overwrite = "&Overwrite Files (dont ask)";
    const char* const repeat = "&repeat until all done";
    start(windowdriver::iniWithTarget(target_));
    EXPECT_TRUE(checked(button(overwrite)));
    EXPECT_TRUE(checked(button(repeat)));
    untick(overwrite);
    EXPECT_EQ(closeWindow(), 0);
    EXPECT_NE(testfiles::readFile(program_ + "\\Kestrin.ini")
                  .find("OverwriteFiles=0\r\nRepeatUntilAllDone=1\r\n"),
              std::string::npos);

    start();
    EXPECT_FALSE(checked(button(overwrite)));
    EXPECT_TRUE(checked(button(repeat)));
    SendMessageA(button(overwrite), BM_CLICK, 0, 0); // ticked again
    untick(repeat);
    EXPECT_EQ(closeWindow(), 0);

    start();
    EXPECT_TRUE(checked(button(overwrite)));
    EXPECT_FALSE(checked(button(repeat)));
    EXPECT_EQ(closeWindow(), 0);
}

// A Kestrin.ini that cannot be written (here a folder of that name, which no one may
// write as a file, not even root): the close says so in the error box, then ends all the same.
TEST_F(Window, AFailedStoreIsShownAndTheWindowClosesAllTheSame) {
    const std::string ini = program_ + "\\Kestrin.ini";
    ASSERT_TRUE(CreateDirectoryA(ini.c_str(), nullptr));
    start();
    PostMessageA(k().window(), WM_CLOSE, 0, 0);
    HWND box = k().waitForDialog("Kestrin");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(KestrinWindow::boxText(box), "nach " + ini + " kann nicht geschrieben werden.");
    KestrinWindow::press(box, "OK");
    EXPECT_EQ(k().process().waitForExit(kPatience), 0);
}

TEST_F(Window, ClosedDuringARunStoresAtOnceAndEndsAfterTheFile) {
    constexpr LONGLONG kSize = 192ll << 20;
    std::vector<std::string> sources;
    for (const char* name : {"big1.bin", "big2.bin", "big3.bin", "big4.bin"}) {
        sources.push_back(folder_.file(name));
        ASSERT_TRUE(kestrinprocess::makeLargeFile(sources.back(), kSize));
    }
    start(windowdriver::iniWithTarget(""));
    SendMessageA(k().folderField(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(target_.c_str()));
    list(sources);
    KestrinWindow::click(button("&Copy Files"));
    ASSERT_TRUE(waitUntil([&] { return k().caption() == kRunCaption; }));
    PostMessageA(k().window(), WM_CLOSE, 0, 0);

    EXPECT_EQ(k().process().waitForExit(kPatience * 3), 0);
    EXPECT_NE(testfiles::readFile(program_ + "\\Kestrin.ini").find("LastTargetPath=" + target_),
              std::string::npos);
    // Every file that arrived is whole, and the run did not go on to the end.
    int arrived = 0;
    for (const char* name : {"big1.bin", "big2.bin", "big3.bin", "big4.bin"}) {
        const LONGLONG size = sizeOf(target_ + "\\" + name);
        if (size < 0)
            continue;
        EXPECT_EQ(size, kSize) << name;
        ++arrived;
    }
    EXPECT_LT(arrived, 4);
}

// The desktop's messages are answered in the middle of a file, not only between files: a
// ping comes back while the file is still being copied (its target gets its name only when
// the copy is complete). How fast the answers come is window_bench's to measure.
TEST_F(Window, AnswersTheDesktopInTheMiddleOfAFile) {
    constexpr LONGLONG kSize = 768ll << 20;
    const std::string big = folder_.file("big.bin");
    ASSERT_TRUE(kestrinprocess::makeLargeFile(big, kSize));
    start(windowdriver::iniWithTarget(target_));
    list({big});
    ASSERT_NO_FATAL_FAILURE(copyUntilTheFirstFileIsBeingCopied());
    int answeredMidFile = 0;
    for (;;) {
        DWORD_PTR ignored = 0;
        ASSERT_NE(
            SendMessageTimeoutA(k().window(), WM_NULL, 0, 0, SMTO_NORMAL, kPatience, &ignored), 0);
        // Looked at after the answer: a window that answered only at the file's end would
        // find the target already there.
        if (sizeOf(target_ + "\\big.bin") >= 0)
            break;
        ++answeredMidFile;
    }
    EXPECT_GT(answeredMidFile, 0);
    EXPECT_TRUE(waitUntil([&] { return idle(); }));
    EXPECT_EQ(sizeOf(target_ + "\\big.bin"), kSize);
    EXPECT_EQ(closeWindow(), 0);
}

// A message sent to the window is answered at once, also in the middle of a file: the list
// may change under the run, which must then never write a status to another file's entry.
TEST_F(Window, ListsChangedMidFileByASentClickKeepEveryStatusWithItsFile) {
    constexpr LONGLONG kSize = 256ll << 20;
    const std::string big1 = folder_.file("big1.bin");
    const std::string big2 = folder_.file("big2.bin");
    const std::string small = folder_.file("x.txt");
    ASSERT_TRUE(kestrinprocess::makeLargeFile(big1, kSize));
    ASSERT_TRUE(kestrinprocess::makeLargeFile(big2, kSize));
    ASSERT_TRUE(testfiles::writeFile(small, "x"));
    start(windowdriver::iniWithTarget(target_));
    untick("&repeat until all done");
    list({big1, big2});
    ASSERT_NO_FATAL_FAILURE(copyUntilTheFirstFileIsBeingCopied());

    SendMessageA(button("Cle&ar Files"), BM_CLICK, 0, 0);
    EXPECT_TRUE(k().items(k().sourceList()).empty()) << "the click waited for the file's end";
    ASSERT_TRUE(k().drop(k().sourceList(), {small}));
    ASSERT_TRUE(waitUntil([&] { return idle(); }));

    EXPECT_EQ(k().items(k().sourceList()), std::vector<std::string>{small});
    EXPECT_EQ(k().items(k().statusList()), std::vector<std::string>{"waiting"});
    EXPECT_EQ(sizeOf(target_ + "\\big1.bin"), kSize) << "the file being copied is finished";
    EXPECT_EQ(sizeOf(target_ + "\\big2.bin"), -1);
    EXPECT_EQ(sizeOf(target_ + "\\x.txt"), -1);
    EXPECT_EQ(closeWindow(), 0);
}

// The source list's pop-up menu, here from the keyboard (the Menu key or Shift+F10 send the
// list a context-menu request); the status list has none.
// The overwrite question is a task dialog with an unticked "apply to all" box: ticked, one
// answer holds for every remaining file of the run, and the next run asks again.
TEST_F(Window, TheQuestionsCheckBoxAnswersForTheRestOfTheRun) {
    const std::vector<std::string> sources = {folder_.file("a.txt"), folder_.file("b.txt")};
    for (const std::string& source : sources)
        ASSERT_TRUE(testfiles::writeFile(source, "new content"));
    start(windowdriver::iniWithTarget(target_));
    untick("&Overwrite Files (dont ask)");
    untick("&repeat until all done");

    for (const char* answer : {"&No", "&Yes"}) {
        SCOPED_TRACE(answer);
        for (const char* name : {"a.txt", "b.txt"})
            ASSERT_TRUE(testfiles::writeFile(target_ + "\\" + name, "old"));
        list(sources);
        KestrinWindow::click(button("&Copy Files"));
        HWND box = k().waitForDialog("Confirm");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(KestrinWindow::kindOf(box), "#32770");
        const std::string question = "Overwrite " + target_ + "\\a.txt ?\nExisting: 3 bytes, ";
        EXPECT_EQ(KestrinWindow::boxText(box).substr(0, question.size()), question);
        HWND forAll = KestrinWindow::childOf(box, "Button", copyrun::kApplyToAllText);
        ASSERT_NE(forAll, nullptr);
        EXPECT_FALSE(checked(forAll));
        SendMessageA(forAll, BM_CLICK, 0, 0);
        EXPECT_TRUE(checked(forAll));
        ASSERT_TRUE(KestrinWindow::press(box, answer) || KestrinWindow::press(box, answer + 1));

        // No second question: the run ends with both files answered.
        ASSERT_TRUE(waitUntil([&] { return idle(); }));
        EXPECT_EQ(k().dialog("Confirm"), nullptr);
        const bool yes = answer[1] == 'Y';
        for (const char* name : {"a.txt", "b.txt"})
            EXPECT_EQ(testfiles::readFile(target_ + "\\" + name), yes ? "new content" : "old");
        const std::vector<std::string> left =
            yes ? std::vector<std::string>{} : std::vector<std::string>{"exists", "exists"};
        EXPECT_EQ(k().items(k().statusList()), left);
    }
    EXPECT_EQ(closeWindow(), 0);
}

// A press on "Stop" in the last file, released once the run has ended and the button reads
// "Exit": the click acts as the Stop it was, and the window stays with its list.
TEST_F(Window, StopPressedInTheLastFileNeverClosesTheWindow) {
    constexpr LONGLONG kSize = 256ll << 20;
    const std::string big = folder_.file("big.bin");
    ASSERT_TRUE(kestrinprocess::makeLargeFile(big, kSize));
    start(windowdriver::iniWithTarget(target_));
    list({big});
    ASSERT_NO_FATAL_FAILURE(copyUntilTheFirstFileIsBeingCopied());
    HWND stopExit = button("&Stop");
    ASSERT_NE(stopExit, nullptr);
    SendMessageA(stopExit, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));

    ASSERT_TRUE(waitUntil([&] { return idle(); }, kPatience * 3));
    EXPECT_EQ(KestrinWindow::text(stopExit), "&Exit");
    EXPECT_TRUE(pushed(stopExit)) << "the press the user holds stays down";
    // The release makes the click, handled before the sent message returns.
    SendMessageA(stopExit, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
    EXPECT_TRUE(IsWindow(k().window()));
    EXPECT_EQ(k().dialog("Kestrin"), nullptr);
    EXPECT_EQ(sizeOf(target_ + "\\big.bin"), kSize);
    EXPECT_EQ(closeWindow(), 0);
}

// Stop during a file: the button is held down with its tooltip at once, and both go when
// the run has ended and the button reads Exit again.
TEST_F(Window, StopShowsItsTooltipAtOnceUntilTheButtonReadsExit) {
    constexpr LONGLONG kSize = 768ll << 20;
    const std::string big = folder_.file("big.bin");
    ASSERT_TRUE(kestrinprocess::makeLargeFile(big, kSize));
    start(windowdriver::iniWithTarget(target_));
    EXPECT_EQ(shownTip(k()), "");
    list({big});
    ASSERT_NO_FATAL_FAILURE(copyUntilTheFirstFileIsBeingCopied());
    HWND stopExit = button("&Stop");
    ASSERT_NE(stopExit, nullptr);
    KestrinWindow::click(stopExit);

    EXPECT_TRUE(waitUntil([&] { return shownTip(k()) == copyrun::kStoppingTip || idle(); }))
        << shownTip(k());
    EXPECT_FALSE(idle()) << "the file ended before the tooltip was seen";
    EXPECT_TRUE(pushed(stopExit));
    ASSERT_TRUE(waitUntil([&] { return idle(); }, kPatience * 3));
    EXPECT_EQ(KestrinWindow::text(stopExit), "&Exit");
    EXPECT_TRUE(waitUntil([&] { return shownTip(k()).empty(); })) << shownTip(k());
    EXPECT_FALSE(pushed(stopExit));
    EXPECT_EQ(closeWindow(), 0);
}

// The caption's close button, clicked with real mouse input while a new target is written:
// the window goes at once, the folders are stored, and the abandoned copy never names its file.
TEST_F(Window, ClosedDuringANewTargetsCopyGoesAtOnceLeavingNoFile) {
    HeldFile big;
    if (!big.make("closed-during-copy.bin", 64ll << 20))
        GTEST_SKIP() << "no held folder (scripts/test-windows.sh mounts it as root)";
    start(windowdriver::iniWithTarget(""));
    SendMessageA(k().folderField(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(target_.c_str()));
    list({big.path()});
    ASSERT_NO_FATAL_FAILURE(copyUntilTheFirstFileIsBeingCopied());
    ASSERT_TRUE(big.waitUntilHeld());
    ASSERT_TRUE(k().clickCloseButton());

    // Gone while the copy is still held: a window that waited for the file would wait for good.
    EXPECT_EQ(k().process().waitForExit(kPatience), 0);
    big.letGo();
    // Nothing takes the target's name; the copy's own temporary name is all that may be left
    // where the abandoned copy's thread ended with the program before it could remove it.
    EXPECT_EQ(sizeOf(target_ + "\\closed-during-copy.bin"), -1);
    for (const std::string& name : entriesOf(target_))
        EXPECT_TRUE(name.rfind("~kestrin-partial-", 0) == 0 && name.size() == 37) << name;
    EXPECT_NE(testfiles::readFile(program_ + "\\Kestrin.ini").find("LastTargetPath=" + target_),
              std::string::npos);
    // The next copy into the folder removes that temporary.
    ASSERT_TRUE(testfiles::writeFile(folder_.file("small.txt"), "small"));
    EXPECT_EQ(kestrinprocess::run("small.txt target\\small.txt -s", folder_.path()), 0);
    EXPECT_EQ(entriesOf(target_), std::vector<std::string>{"small.txt"});
}

// The user's clicks act in the middle of a file (real mouse input, through the window's input
// queue): "Select Files" opens its dialog at once, and the file being copied goes on to its
// end.
TEST_F(Window, AClickInTheMiddleOfAFileOpensSelectFilesAtOnce) {
    constexpr LONGLONG kSize = 64ll << 20;
    HeldFile big;
    if (!big.make("click-during-copy.bin", kSize))
        GTEST_SKIP() << "no held folder (scripts/test-windows.sh mounts it as root)";
    const std::string target = target_ + "\\click-during-copy.bin";
    // The dialog opens in a small folder, quickly (the user's Documents may hold many files).
    start("[Init]\r\nLastTargetPath=" + target_ + "\r\nLastSourcePath=" + program_ + "\\\r\n");
    untick("&repeat until all done");
    list({big.path()});
    ASSERT_NO_FATAL_FAILURE(copyUntilTheFirstFileIsBeingCopied());
    ASSERT_TRUE(big.waitUntilHeld());

    ASSERT_TRUE(KestrinWindow::mouseClick(button("&Select Files")));
    HWND dialog = k().waitForDialog("Kestrin - Select Files");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(sizeOf(target), -1);
    EXPECT_EQ(k().caption(), kRunCaption);
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    big.letGo();

    ASSERT_TRUE(waitUntil([&] { return idle(); }, kPatience * 3));
    EXPECT_EQ(k().dialog("Kestrin - Select Files"), nullptr);
    EXPECT_EQ(sizeOf(target), kSize);
    EXPECT_TRUE(k().items(k().sourceList()).empty());
    EXPECT_EQ(closeWindow(), 0);
}

// A close while a file is rewritten in place: the file is finished first, and meanwhile the
// Stop button is held down (with its tooltip) under the unchanged captions.
TEST_F(Window, ClosedDuringAnInPlaceOverwriteShowsClosingAndFinishesTheFile) {
    constexpr LONGLONG kSize = 768ll << 20;
    const std::string big = folder_.file("big.bin");
    const std::string target = target_ + "\\big.bin";
    ASSERT_TRUE(kestrinprocess::makeLargeFile(big, kSize));
    ASSERT_TRUE(testfiles::writeFile(target, "old"));
    start(windowdriver::iniWithTarget(target_));
    HWND overwrite = button("&Overwrite Files (dont ask)");
    if (!checked(overwrite))
        SendMessageA(overwrite, BM_CLICK, 0, 0);
    ASSERT_TRUE(checked(overwrite));
    list({big});
    KestrinWindow::click(button("&Copy Files"));
    // The rewrite has begun once the old content is gone.
    ASSERT_TRUE(waitUntil([&] { return sizeOf(target) != 3; }));
    HWND stopExit = button("&Stop");
    ASSERT_NE(stopExit, nullptr);
    PostMessageA(k().window(), WM_SYSCOMMAND, SC_CLOSE, 0);

    ASSERT_TRUE(waitUntil([&] { return pushed(stopExit) || !IsWindow(k().window()); }));
    EXPECT_TRUE(IsWindow(k().window())) << "the file ended before the close was seen";
    EXPECT_EQ(k().caption(), kRunCaption);
    EXPECT_EQ(KestrinWindow::text(stopExit), "&Stop");
    // Why the window stays: told at once, without the pointer resting on the button.
    EXPECT_TRUE(waitUntil([&] {
        return shownTip(k()) == copyrun::kClosingTip || !IsWindow(k().window());
    })) << shownTip(k());
    EXPECT_TRUE(IsWindow(k().window())) << "the file ended before the tooltip was seen";

    EXPECT_EQ(k().process().waitForExit(kPatience * 3), 0);
    EXPECT_EQ(sizeOf(target), kSize);
    EXPECT_NE(testfiles::readFile(program_ + "\\Kestrin.ini").find("LastTargetPath=" + target_),
              std::string::npos);
}

TEST_F(Window, SourceListsPopupMenuClearsTheListByItsLetter) {
    start();
    list({folder_.file("a.txt")});
    const auto menuShown = [&] {
        HWND menu = FindWindowA("#32768", nullptr);
        DWORD owner = 0;
        GetWindowThreadProcessId(menu, &owner);
        return menu != nullptr && IsWindowVisible(menu) && owner == k().process().id();
    };
    PostMessageA(k().statusList(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(k().statusList()), -1);
    // A key posted after it reaches the field only when no menu has taken the keyboard.
    PostMessageA(k().folderField(), WM_CHAR, 'x', 1);
    ASSERT_TRUE(waitUntil([&] { return KestrinWindow::text(k().folderField()) == "x"; }));
    EXPECT_FALSE(menuShown());
    PostMessageA(k().sourceList(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(k().sourceList()), -1);
    ASSERT_TRUE(waitUntil(menuShown));
    // "Clear &List"; the menu takes the keys of its thread while it is open.
    PostMessageA(FindWindowA("#32768", nullptr), WM_KEYDOWN, 'L', 1);
    PostMessageA(FindWindowA("#32768", nullptr), WM_CHAR, 'l', 1);
    EXPECT_TRUE(waitUntil([&] { return k().items(k().sourceList()).empty(); }));
    EXPECT_TRUE(waitUntil([&] { return !menuShown(); }));
    EXPECT_EQ(closeWindow(), 0);
}

TEST_F(Window, TheTwoListsScrollTogether) {
    std::vector<std::string> files;
    for (int i = 0; i < 100; ++i)
        files.push_back(folder_.file("file" + std::to_string(i) + ".txt"));
    start();
    list(files);
    SendMessageA(k().statusList(), WM_VSCROLL, SB_PAGEDOWN, 0);
    const LRESULT top = SendMessageA(k().statusList(), LB_GETTOPINDEX, 0, 0);
    EXPECT_GT(top, 0);
    EXPECT_EQ(SendMessageA(k().sourceList(), LB_GETTOPINDEX, 0, 0), top);
    SendMessageA(k().sourceList(), WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_EQ(SendMessageA(k().statusList(), LB_GETTOPINDEX, 0, 0),
              SendMessageA(k().sourceList(), LB_GETTOPINDEX, 0, 0));
    EXPECT_GT(SendMessageA(k().sourceList(), LB_GETTOPINDEX, 0, 0), top);
    EXPECT_EQ(closeWindow(), 0);
}

// The credit line's links turn blue under the pointer, holding the pointer capture, and grey
// again when it leaves.
TEST_F(Window, LinkLabelTakesItsHoverLookUnderThePointer) {
    start();
    HWND link = k().control("Static", layoutOf("JLabel2").text);
    ASSERT_NE(link, nullptr);
    ASSERT_TRUE(waitUntil([&] { return GetForegroundWindow() == k().window(); }, 5000) ||
                SetForegroundWindow(k().window()));
    const auto bluePixels = [&] {
        RECT place{};
        GetWindowRect(link, &place);
        HDC screen = GetDC(nullptr);
        int blue = 0;
        for (LONG y = place.top; y < place.bottom; ++y)
            for (LONG x = place.left; x < place.right; ++x) {
                const COLORREF pixel = GetPixel(screen, x, y);
                if (GetBValue(pixel) > 200 && GetRValue(pixel) < 80 && GetGValue(pixel) < 80)
                    ++blue;
            }
        ReleaseDC(nullptr, screen);
        return blue;
    };
    const auto holdsCapture = [&] {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        GetGUIThreadInfo(GetWindowThreadProcessId(link, nullptr), &info);
        return info.hwndCapture == link;
    };
    // Movements are sent, so that each has been handled when the call returns.
    const auto move = [&](int x, int y) {
        SendMessageA(link, WM_MOUSEMOVE, 0,
                     MAKELPARAM(static_cast<WORD>(static_cast<short>(x)),
                                static_cast<WORD>(static_cast<short>(y))));
    };
    RECT size{};
    GetClientRect(link, &size);
    const int width = size.right;
    const int height = size.bottom;
    ASSERT_EQ(bluePixels(), 0);

    // Width and Height themselves count as inside; one pixel beyond, or -1, is outside.
    const std::vector<POINT> outside = {{width + 1, 3}, {3, height + 1}, {-1, 3}, {3, -1}};
    for (const POINT& away : outside) {
        SCOPED_TRACE(std::to_string(away.x) + "," + std::to_string(away.y));
        move(3, 3);
        EXPECT_TRUE(holdsCapture());
        EXPECT_TRUE(waitUntil([&] { return bluePixels() > 0; }, 5000)) << "no hover look";
        move(width, height);
        EXPECT_TRUE(holdsCapture()) << "the corner ended the hover";
        move(away.x, away.y);
        EXPECT_FALSE(holdsCapture());
        EXPECT_TRUE(waitUntil([&] { return bluePixels() == 0; }, 5000)) << "still blue";
    }
    EXPECT_EQ(closeWindow(), 0);
}

TEST_F(Window, OneArgumentShowsTheUsageThenTheWindow) {
    kestrin_ = std::make_unique<KestrinWindow>(program_, "hello");
    HWND box = k().waitForDialog("Parameter mismatch");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(KestrinWindow::boxText(box), kUsage);
    KestrinWindow::press(box, "OK");
    ASSERT_TRUE(k().shown());
    EXPECT_EQ(closeWindow(), 0);
    EXPECT_TRUE(testfiles::exists(program_ + "\\Kestrin.ini"));
}

} // namespace
