// kestrin.exe's boxes, read the way a user sees them: the box is found by its caption, its
// text is read from the box's own controls, and its OK button is pressed. Needs a display
// (Wine's X11 driver; the tests run in Xvfb).
#include "kestrinprocess.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr DWORD kPatience = 20000; // milliseconds; a box appears within a second

// One child window of a box: its window class and its text, both in UTF-8 so that they compare
// directly with the literals below.
struct Control {
    std::string kind;
    std::string text;
};

// EnumChildWindows calls this for each child; `data` is the address of the caller's vector, and
// TRUE asks for the next child. Text beyond 4095 UTF-16 units would arrive cut, as the array also
// holds the final zero.
BOOL CALLBACK collectControl(HWND window, LPARAM data) {
    wchar_t kind[64] = {};
    wchar_t text[4096] = {};
    GetClassNameW(window, kind, static_cast<int>(std::size(kind)));
    GetWindowTextW(window, text, static_cast<int>(std::size(text)));
    reinterpret_cast<std::vector<std::pair<HWND, Control>>*>(data)->push_back(
        {window, Control{kestrinprocess::utf8(kind), kestrinprocess::utf8(text)}});
    return TRUE;
}

// The box of that process with that caption, once it is there, or nullptr.
HWND waitForBox(const kestrinprocess::Running& kestrin, const char* caption) {
    const DWORD deadline = GetTickCount() + kPatience;
    while (GetTickCount() < deadline) {
        HWND box = FindWindowW(L"#32770", kestrinprocess::wide(caption).c_str());
        DWORD owner = 0;
        if (box != nullptr && GetWindowThreadProcessId(box, &owner) != 0 && owner == kestrin.id() &&
            IsWindowVisible(box))
            return box;
        Sleep(20);
    }
    return nullptr;
}

// The usage box's text with the reason why several names copy nothing.
#define KESTRIN_REFUSED(folder)                                                                    \
    "To use the commandline use:\r\n\r\nkestrin sourcefile targetfile [-s]\r\n\r\n"                \
    "sourcefile  \t- your file to copy (including path)\r\n"                                       \
    "targetfile  \t- name of your targetfile (including path)\r\n"                                 \
    "-s(ilence)  \t- disable Messages\r\n\r\nSTOP: Do NOT use wildcards (? or *) ! \r\n\r\n"       \
    "Nothing was copied: \"" folder "\" is not an existing folder. Several files are copied "      \
    "into a folder named last."

struct Box {
    const char* caption;
    const char* text; // UTF-8
};

// Reads the box's text and presses its only button, which must be OK.
void answerBox(HWND box, const Box& expected) {
    std::vector<std::pair<HWND, Control>> controls;
    EnumChildWindows(box, collectControl, reinterpret_cast<LPARAM>(&controls));
    std::vector<HWND> buttons;
    std::string text;
    for (const auto& [window, control] : controls) {
        // Only visible buttons count. A Static without text, such as one that holds just an icon,
        // must not replace the message; if several have text, the last one wins.
        if (control.kind == "Button" && IsWindowVisible(window))
            buttons.push_back(window);
        else if (control.kind == "Static" && !control.text.empty())
            text = control.text;
    }
    // A wrong text is recorded but does not stop the function, so the box is still closed and the
    // program can go on. The ASSERT on the button count leaves only this function, not the test
    // that called it.
    EXPECT_EQ(text, expected.text);
    ASSERT_EQ(buttons.size(), 1u);
    char label[32] = {};
    GetWindowTextA(buttons[0], label, sizeof label);
    EXPECT_EQ(std::string(label), "OK");
    // SendMessageA returns once the button has handled the click, even though it belongs to
    // another process.
    SendMessageA(buttons[0], BM_CLICK, 0, 0);
}

// One start of the program. `name` becomes part of the test's name, so it must be unique and hold
// only letters, digits and underscores. `boxes` stand in the order they must appear, and `start`
// comes last so that most rows can leave it out.
struct BoxStart {
    const char* name;
    const char* arguments; // UTF-8
    std::vector<Box> boxes;
    int status;
    kestrinprocess::Start start = {};
};

class BoxStarts : public ::testing::TestWithParam<BoxStart> {};

TEST_P(BoxStarts, ShowTheBoxesInTurnThenEnd) {
    const BoxStart start = GetParam();
    testfiles::TempFolder folder;
    ASSERT_TRUE(testfiles::writeFile(folder.file("src.txt"), "content"));
    ASSERT_TRUE(testfiles::writeFile(folder.file("my src.txt"), "mine"));
    ASSERT_TRUE(CreateDirectoryA(folder.file("sub").c_str(), nullptr));

    kestrinprocess::Running kestrin(start.arguments, folder.path(), start.start);
    ASSERT_TRUE(kestrin.started());
    for (const Box& expected : start.boxes) {
        SCOPED_TRACE(expected.caption);
        HWND box = waitForBox(kestrin, expected.caption);
        ASSERT_NE(box, nullptr) << "no box \"" << expected.caption << "\"";
        answerBox(box, expected);
    }
    EXPECT_EQ(kestrin.waitForExit(kPatience), start.status);
}

INSTANTIATE_TEST_SUITE_P(
    Kestrin, BoxStarts,
    ::testing::Values(
        BoxStart{"success", "src.txt dst.txt", {{"Success", "OK !\r\n\r\nsrc.txt --> dst.txt"}}, 0},
        // Three names whose last is no folder: "-S" and "third.txt" are names, and taking the
        // first two as source and target would overwrite a name given as a source.
        BoxStart{"capital_S_is_a_name",
                 "src.txt dst.txt -S",
                 {{"Parameter mismatch", KESTRIN_REFUSED("-S")}},
                 1},
        BoxStart{"three_names_without_a_folder",
                 "src.txt -s third.txt",
                 {{"Parameter mismatch", KESTRIN_REFUSED("third.txt")}},
                 1},
        BoxStart{
            "many_into_a_folder",
            "src.txt \"my src.txt\" sub\\",
            {{"Success", "OK !\r\n\r\nsrc.txt --> sub\\src.txt\r\nmy src.txt --> sub\\my src.txt"}},
            0},
        BoxStart{"one_missing_among_many",
                 "src.txt missing.txt sub",
                 {{"Error", "Error copying missing.txt to sub\\missing.txt\r\n\r\nsource: File "
                            "not found"}},
                 1},
        BoxStart{"fullwidth_quotes_stay_in_the_name",
                 "src.txt \"out＂ ＂-s\"",
                 {{"Success", "OK !\r\n\r\nsrc.txt --> out＂ ＂-s"}},
                 0},
        // The message whole and first, then an empty line and the reason with its side.
        BoxStart{"error",
                 "missing.txt \"d st.txt\"",
                 {{"Error", "Error copying missing.txt to d st.txt\r\n\r\nsource: File not found"}},
                 1},
        BoxStart{"a_folder_into_itself",
                 "sub sub\\",
                 {{"Error", "Error copying sub to sub\\sub\r\n\r\ntarget folder: inside the "
                            "folder to copy, which cannot be copied into itself"}},
                 1},
        BoxStart{"folder_as_target_copies_into_it",
                 "src.txt sub",
                 {{"Success", "OK !\r\n\r\nsrc.txt --> sub\\src.txt"}},
                 0},
        BoxStart{
            "missing_target_folder",
            "src.txt nofolder\\x.txt",
            {{"Error",
              "Error copying src.txt to nofolder\\x.txt\r\n\r\ntarget folder: Path not found"}},
            1},
        BoxStart{"reserved_name",
                 "src.txt nul.txt",
                 {{"Error", "Error copying src.txt to nul.txt\r\n\r\ntarget: not a regular file"}},
                 1},
        BoxStart{"name_outside_the_code_page_without_manifest",
                 "Привет.txt out1.txt",
                 {{"Error", "Error copying Привет.txt to out1.txt\r\n\r\nthe name Привет.txt "
                            "holds characters that this system's code page cannot give exactly; "
                            "nothing was copied"}},
                 1,
                 {true}}),
    [](const ::testing::TestParamInfo<BoxStart>& row) { return std::string(row.param.name); });

// Many failed copies: the box lists the first ten, each with its reason, and how many more;
// it must fit the screen, where the whole list of 150 would not.
TEST(ManyFiles, TheBoxListsTheFirstTenAndHowManyMore) {
    testfiles::TempFolder folder;
    ASSERT_TRUE(CreateDirectoryA(folder.file("sub").c_str(), nullptr));
    std::string arguments;
    std::string text;
    for (int i = 100; i < 250; ++i) {
        const std::string name = "m" + std::to_string(i) + ".txt";
        arguments += name + " ";
        if (i < 110)
            text += std::string(text.empty() ? "" : "\r\n") + "Error copying " + name +
                    " to sub\\" + name + "\r\nsource: File not found";
    }
    text += "\r\n... and 140 more not copied";

    kestrinprocess::Running kestrin(arguments + "sub", folder.path());
    ASSERT_TRUE(kestrin.started());
    HWND box = waitForBox(kestrin, "Error");
    ASSERT_NE(box, nullptr);
    RECT frame{};
    ASSERT_TRUE(GetWindowRect(box, &frame));
    EXPECT_LE(frame.bottom - frame.top, GetSystemMetrics(SM_CYSCREEN));
    answerBox(box, {"Error", text.c_str()});
    EXPECT_EQ(kestrin.waitForExit(kPatience), 1);
}

} // namespace
