// kestrin.exe's boxes, read the way a user sees them: the box is found by its caption, its
// text is read from the box's own controls, and its OK button is pressed. Needs a display
// (Wine's X11 driver; the tests run in Xvfb).
#include "kestrinprocess.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

namespace {

constexpr DWORD kPatience = 20000; // milliseconds; a box appears within a second

struct Control {
    std::string kind;
    std::string text;
};

BOOL CALLBACK collectControl(HWND window, LPARAM data) {
    char kind[64] = {};
    char text[4096] = {};
    GetClassNameA(window, kind, sizeof kind);
    GetWindowTextA(window, text, sizeof text);
    reinterpret_cast<std::vector<std::pair<HWND, Control>>*>(data)->push_back(
        {window, Control{kind, text}});
    return TRUE;
}

// The box of that process with that caption, once it is there, or nullptr.
HWND waitForBox(const kestrinprocess::Running& kestrin, const char* caption) {
    const DWORD deadline = GetTickCount() + kPatience;
    while (GetTickCount() < deadline) {
        HWND box = FindWindowA("#32770", caption);
        DWORD owner = 0;
        if (box != nullptr && GetWindowThreadProcessId(box, &owner) != 0 && owner == kestrin.id() &&
            IsWindowVisible(box))
            return box;
        Sleep(20);
    }
    return nullptr;
}

struct Box {
    const char* caption;
    const char* text;
};

// Reads the box's text and presses its only button, which must be OK.
void answerBox(HWND box, const Box& expected) {
    std::vector<std::pair<HWND, Control>> controls;
    EnumChildWindows(box, collectControl, reinterpret_cast<LPARAM>(&controls));
    std::vector<HWND> buttons;
    std::string text;
    for (const auto& [window, control] : controls) {
        if (control.kind == "Button" && IsWindowVisible(window))
            buttons.push_back(window);
        else if (control.kind == "Static" && !control.text.empty())
            text = control.text;
    }
    EXPECT_EQ(text, expected.text);
    ASSERT_EQ(buttons.size(), 1u);
    char label[32] = {};
    GetWindowTextA(buttons[0], label, sizeof label);
    EXPECT_EQ(std::string(label), "OK");
    SendMessageA(buttons[0], BM_CLICK, 0, 0);
}

struct BoxStart {
    const char* name;
    const char* arguments;
    std::vector<Box> boxes;
    int status;
};

class BoxStarts : public ::testing::TestWithParam<BoxStart> {};

TEST_P(BoxStarts, ShowTheBoxesInTurnThenEnd) {
    const BoxStart start = GetParam();
    testfiles::TempFolder folder;
    ASSERT_TRUE(testfiles::writeFile(folder.file("src.txt"), "content"));

    kestrinprocess::Running kestrin(start.arguments, folder.path());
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
        BoxStart{"capital_S_is_no_switch",
                 "src.txt dst.txt -S",
                 {{"Success", "OK !\r\n\r\nsrc.txt --> dst.txt"}},
                 0},
        BoxStart{"switch_in_the_middle_names_the_target",
                 "src.txt -s third.txt",
                 {{"Success", "OK !\r\n\r\nsrc.txt --> -s"}},
                 0},
        BoxStart{"error",
                 "missing.txt \"d st.txt\"",
                 {{"Error", "Error copying missing.txt to d st.txt"}},
                 1}),
    [](const ::testing::TestParamInfo<BoxStart>& row) { return std::string(row.param.name); });

} // namespace
