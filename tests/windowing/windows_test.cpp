// SPDX-License-Identifier: ISC
// Windows and messages: the order of creation and destruction messages, sent against posted
// messages, queues per thread, texts, visibility, focus and what the display driver is told.
#include <gtest/gtest.h>
#include <winapi/display.h>
#include <windows.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "window_test_support.h"
namespace {

using testing_support::RecordedMessageName;

// Every window of the "Logged" class records the messages it receives, by the name it was
// created with, and can be told to refuse its creation.
struct Log {
    std::vector<std::wstring> entries;
    std::map<HWND, std::wstring> names;
    UINT refuse = 0;            // WM_NCCREATE or WM_CREATE
    std::vector<HWND> watched;  // windows whose existence is recorded at each WM_DESTROY
    std::vector<bool> existedDuringDestroy;
    LPVOID createParams = nullptr;  // of the last WM_CREATE
};
Log* messageLog = nullptr;

LRESULT CALLBACK LoggedProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        messageLog->names[hwnd] = reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpszName;
    }
    if (msg == WM_CREATE) {
        messageLog->createParams = reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams;
    }
    std::wstring name = RecordedMessageName(msg);
    if (!name.empty()) messageLog->entries.push_back(messageLog->names[hwnd] + L":" + name);
    if (msg == WM_DESTROY) {
        for (HWND w : messageLog->watched)
            messageLog->existedDuringDestroy.push_back(IsWindow(w) != FALSE);
    }
    if (msg == messageLog->refuse) return msg == WM_NCCREATE ? FALSE : -1;
    if (msg == WM_APP) return static_cast<LRESULT>(wParam + lParam);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class WindowsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        testing_support::RegisterTestClass(L"Logged", LoggedProc, 2 * sizeof(LONG_PTR));
    }
    void SetUp() override { messageLog = &log_; }
    void TearDown() override {
        for (auto& [hwnd, name] : log_.names) {
            if (IsWindow(hwnd)) DestroyWindow(hwnd);
        }
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
        messageLog = nullptr;
    }

    HWND Make(const wchar_t* name, HWND parent = nullptr, DWORD style = 0) {
        return CreateWindowExW(0, L"Logged", name, style | (parent ? WS_CHILD : 0), 1, 2, 30, 40,
                               parent, nullptr, nullptr, nullptr);
    }

    Log log_;
};

TEST_F(WindowsTest, CreationSendsNcCreateThenCreateWithTheCreateParameters) {
    static int marker;
    HWND hwnd = CreateWindowExW(0, L"logged", L"w", WS_OVERLAPPED, 5, 6, 70, 80, nullptr, nullptr,
                                nullptr, &marker);  // class names ignore case
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(log_.entries, (std::vector<std::wstring>{L"w:NCCREATE", L"w:CREATE"}));
    EXPECT_EQ(log_.createParams, &marker);
    wchar_t text[8];
    EXPECT_EQ(GetWindowTextW(hwnd, text, 8), 1);
    EXPECT_STREQ(text, L"w");
    RECT r;
    ASSERT_TRUE(GetWindowRect(hwnd, &r));
    EXPECT_EQ(r.left, 5);
    EXPECT_EQ(r.bottom, 86);
    wchar_t cls[16];
    EXPECT_EQ(GetClassNameW(hwnd, cls, 16), 6);
    EXPECT_STREQ(cls, L"Logged");
}

TEST_F(WindowsTest, RefusedCreationDestroysTheWindowAgain) {
    struct Row {
        UINT refuse;
        std::vector<std::wstring> expected;
    };
    for (const Row& row :
         {Row{WM_NCCREATE, {L"r:NCCREATE", L"r:NCDESTROY"}},
          Row{WM_CREATE, {L"r:NCCREATE", L"r:CREATE", L"r:DESTROY", L"r:NCDESTROY"}}}) {
        SCOPED_TRACE(RecordedMessageName(row.refuse));
        log_.entries.clear();
        log_.refuse = row.refuse;
        EXPECT_EQ(Make(L"r"), nullptr);
        EXPECT_EQ(log_.entries, row.expected);
        EXPECT_FALSE(IsWindow(log_.names.rbegin()->first));
    }
}

TEST_F(WindowsTest, DestroySendsDestroyTopDownWhileAllExistThenNcDestroyBottomUp) {
    HWND p = Make(L"P");
    HWND a = Make(L"A", p);
    HWND a1 = Make(L"A1", a);
    HWND b = Make(L"B", p);
    log_.entries.clear();
    log_.watched = {p, a, a1, b};
    ASSERT_TRUE(DestroyWindow(p));
    EXPECT_EQ(log_.entries, (std::vector<std::wstring>{
                                L"P:DESTROY", L"A:DESTROY", L"A1:DESTROY", L"B:DESTROY",
                                L"A1:NCDESTROY", L"A:NCDESTROY", L"B:NCDESTROY", L"P:NCDESTROY"}));
    EXPECT_EQ(log_.existedDuringDestroy, std::vector<bool>(16, true));
    for (HWND w : {p, a, a1, b}) EXPECT_FALSE(IsWindow(w));

    SetLastError(0xBEEF);
    EXPECT_FALSE(DestroyWindow(p));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_EQ(SendMessageW(p, WM_APP, 1, 2), 0);
    EXPECT_FALSE(PostMessageW(p, WM_APP, 0, 0));
    EXPECT_EQ(GetParent(a), nullptr);
}

TEST_F(WindowsTest, DestroyingAChildLeavesItsParentAndSiblings) {
    HWND p = Make(L"P");
    HWND a = Make(L"A", p);
    HWND b = Make(L"B", p);
    ASSERT_TRUE(DestroyWindow(a));
    EXPECT_TRUE(IsWindow(p));
    EXPECT_EQ(GetWindow(p, GW_CHILD), b);
    EXPECT_EQ(GetParent(b), p);
}

TEST_F(WindowsTest, SentMessagesRunAtOnceAndPostedOnesWhenDispatchedInOrder) {
    HWND w = Make(L"w");
    log_.entries.clear();
    EXPECT_EQ(SendMessageW(w, WM_APP, 40, 2), 42);
    EXPECT_EQ(log_.entries, std::vector<std::wstring>{L"w:APP"});

    log_.entries.clear();
    ASSERT_TRUE(PostMessageW(w, WM_APP + 1, 1, 0));
    ASSERT_TRUE(PostMessageW(w, WM_APP, 2, 0));
    ASSERT_TRUE(PostMessageW(nullptr, WM_USER, 3, 0));  // a message for the thread itself
    EXPECT_TRUE(log_.entries.empty());

    MSG m{};
    ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_APP, WM_APP, PM_NOREMOVE));
    EXPECT_EQ(m.wParam, 2u);
    ASSERT_TRUE(PeekMessageW(&m, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER));
    EXPECT_EQ(m.hwnd, nullptr);

    PostQuitMessage(7);
    std::vector<WPARAM> order;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) {
        order.push_back(m.wParam);
        DispatchMessageW(&m);
    }
    EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(m.wParam, 7u);
    EXPECT_EQ(order, (std::vector<WPARAM>{1, 2}));
    EXPECT_EQ(log_.entries, (std::vector<std::wstring>{L"w:APP1", L"w:APP"}));
    EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(WindowsTest, MessagesPostedToADestroyedWindowAreDropped) {
    HWND gone = Make(L"gone");
    HWND kept = Make(L"kept");
    PostMessageW(gone, WM_APP, 1, 0);
    PostMessageW(kept, WM_APP, 2, 0);
    DestroyWindow(gone);
    MSG m;
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.hwnd, kept);
    EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(GetMessageW(&m, gone, 0, 0), -1);
}

TEST_F(WindowsTest, PostedMessagesGoToTheQueueOfTheWindowsThread) {
    HWND mine = Make(L"mine");
    std::atomic<HWND> theirs{nullptr};
    MSG seenThere{};
    std::thread worker([&] {
        theirs =
            CreateWindowExW(0, L"Static", L"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        PostMessageW(mine, WM_APP, 5, 6);  // crosses to the main thread
        GetMessageW(&seenThere, nullptr, 0, 0);
        DestroyWindow(theirs);
    });
    MSG m{};
    ASSERT_EQ(GetMessageW(&m, nullptr, 0, 0), TRUE);  // waits for the worker's message
    EXPECT_EQ(m.hwnd, mine);
    EXPECT_EQ(m.wParam, 5u);
    EXPECT_EQ(DispatchMessageW(&m), 11);
    while (!IsWindow(theirs)) std::this_thread::yield();
    PostMessageW(theirs, WM_USER + 9, 0, 0);
    worker.join();
    EXPECT_EQ(seenThere.hwnd, theirs);
    EXPECT_EQ(seenThere.message, static_cast<UINT>(WM_USER + 9));
    EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(WindowsTest, PredefinedClassesMakeParentsAndChildrenWithIdentifiers) {
    HWND parent = CreateWindowExW(0, L"STATIC", L"host", WS_VISIBLE, 10, 20, 300, 200, nullptr,
                                  nullptr, nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
    HWND button = CreateWindowExW(0, L"BUTTON", L"ok", WS_CHILD | BS_GROUPBOX, 3, 4, 50, 20, parent,
                                  reinterpret_cast<HMENU>(77), nullptr, nullptr);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(GetDlgItem(parent, 77), button);
    EXPECT_EQ(GetDlgCtrlID(button), 77);
    EXPECT_EQ(GetParent(button), parent);
    EXPECT_TRUE(IsChild(parent, button));
    RECT r;
    GetWindowRect(button, &r);
    EXPECT_EQ(r.left, 13);
    EXPECT_EQ(r.top, 24);

    EXPECT_FALSE(IsWindowVisible(button));
    EXPECT_FALSE(ShowWindow(button, SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(button));
    ShowWindow(parent, SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(button));  // hidden with its parent
    EXPECT_TRUE(ShowWindow(button, SW_HIDE));

    EXPECT_TRUE(SetWindowTextW(button, L"a longer text"));
    wchar_t small[5] = L"xxxx";
    EXPECT_EQ(GetWindowTextW(button, small, 5), 4);  // truncated, always terminated
    EXPECT_STREQ(small, L"a lo");
    EXPECT_EQ(GetWindowTextLengthW(button), 13);

    SetLastError(0xBEEF);
    EXPECT_EQ(
        CreateWindowExW(0, L"NoSuchClass", L"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
        nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
    EXPECT_EQ(CreateWindowExW(0, L"Static", L"", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                              nullptr),
              nullptr);  // a child needs a parent
    DestroyWindow(parent);
    EXPECT_FALSE(IsWindow(button));
}

TEST_F(WindowsTest, FocusMovesWithKillFocusAndSetFocusAndLeavesWithTheWindow) {
    HWND p = Make(L"P");
    HWND a = Make(L"A", p);
    HWND b = Make(L"B", p);
    log_.entries.clear();
    EXPECT_EQ(SetFocus(a), nullptr);
    EXPECT_EQ(SetFocus(b), a);
    EXPECT_EQ(GetFocus(), b);
    EXPECT_EQ(log_.entries,
              (std::vector<std::wstring>{L"A:SETFOCUS", L"A:KILLFOCUS", L"B:SETFOCUS"}));
    DestroyWindow(p);
    EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(WindowsTest, WindowDataHoldsExtraBytesAndRejectsOtherIndices) {
    HWND w = Make(L"w");
    EXPECT_EQ(SetWindowLongPtrW(w, sizeof(LONG_PTR), 1234), 0);
    EXPECT_EQ(GetWindowLongPtrW(w, sizeof(LONG_PTR)), 1234);
    EXPECT_EQ(SetWindowLongPtrW(w, GWLP_USERDATA, 99), 0);
    EXPECT_EQ(GetWindowLongPtrW(w, GWLP_USERDATA), 99);
    SetLastError(0);
    EXPECT_EQ(GetWindowLongPtrW(w, 2 * sizeof(LONG_PTR)), 0);  // past the class's extra bytes
    EXPECT_EQ(GetLastError(), 1413u);
    EXPECT_EQ(GetWindowLongPtrW(w, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&LoggedProc));
}

struct RecordingDriver : winapi::DisplayDriver {
    std::vector<std::pair<HWND, winapi::DisplayChange>> changes;
    void WindowChanged(HWND hwnd, winapi::DisplayChange change) override {
        changes.emplace_back(hwnd, change);
    }
};

TEST_F(WindowsTest, DisplayDriverHearsOfEveryVisibleChangeAndSeesScreenRectangles) {
    using winapi::DisplayChange;
    RecordingDriver driver;
    winapi::DisplayDriver* before = winapi::SetDisplayDriver(&driver);
    HWND p = CreateWindowExW(0, L"Static", L"top", WS_VISIBLE, 100, 50, 200, 100, nullptr, nullptr,
                             nullptr, nullptr);
    HWND c = CreateWindowExW(0, L"Static", L"child", WS_CHILD | WS_VISIBLE, 5, 6, 20, 10, p,
                             reinterpret_cast<HMENU>(3), nullptr, nullptr);
    SetWindowTextW(c, L"changed");
    MoveWindow(c, 7, 8, 20, 10, TRUE);
    ShowWindow(c, SW_HIDE);
    SetFocus(p);

    auto snapshot = winapi::SnapshotWindows(p);
    ASSERT_EQ(snapshot.size(), 2u);
    EXPECT_EQ(snapshot[0].hwnd, p);
    EXPECT_TRUE(snapshot[0].focused);
    EXPECT_EQ(snapshot[1].className, L"Static");
    EXPECT_EQ(snapshot[1].text, L"changed");
    EXPECT_EQ(snapshot[1].depth, 1);
    EXPECT_EQ(snapshot[1].id, 3);
    EXPECT_EQ(snapshot[1].screenRect.left, 107);
    EXPECT_EQ(snapshot[1].screenRect.bottom, 68);
    EXPECT_FALSE(snapshot[1].visible);

    DestroyWindow(p);
    winapi::SetDisplayDriver(before);
    std::vector<std::pair<HWND, DisplayChange>> expected{
        {p, DisplayChange::Created},     {c, DisplayChange::Created},
        {c, DisplayChange::TextChanged}, {c, DisplayChange::Moved},
        {c, DisplayChange::Shown},       {p, DisplayChange::FocusChanged},
        {p, DisplayChange::Shown},       {p, DisplayChange::FocusChanged},
        {c, DisplayChange::Destroyed},   {p, DisplayChange::Destroyed}};
    EXPECT_EQ(driver.changes, expected);
}

}  // namespace
