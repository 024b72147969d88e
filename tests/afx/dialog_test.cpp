// SPDX-License-Identifier: ISC
// CDialog with a message map and data exchange, driven through window messages, and the lifetime
// of dialog objects: self-deletion after the last message, deletion during WM_DESTROY, failed
// creation, and destruction of an object whose window still exists.
#include <afxcmn.h>
#include <afxwin.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "dialog_template.h"

namespace {

using testing_support::DialogTemplateWriter;

constexpr int kSliderId = 100;
constexpr int kLabelId = 101;

std::vector<BYTE> Template(bool withLabel = true,
                           const std::wstring& sliderClass = TRACKBAR_CLASSW) {
    DialogTemplateWriter w(WS_CHILD | DS_SETFONT, 0, 0, 120, 30);
    w.Header(L"", L"");
    w.Item(
        {WS_CHILD | WS_VISIBLE | WS_TABSTOP, 4, 4, 80, 14, kSliderId, sliderClass, 0, L"Slider1"});
    if (withLabel) {
        w.Item({WS_CHILD | WS_VISIBLE | SS_RIGHT, 88, 6, 28, 8, kLabelId, L"", 0x0082, L"label"});
    }
    return w.Bytes();
}

struct Events {
    std::vector<std::wstring> seen;
    int destructed = 0;
};

// A dialog whose label shows the slider's position, committing on TB_ENDTRACK.
class CounterDlg : public CDialog {
  public:
    enum class Ownership { Caller, DeleteInPostNcDestroy, DeleteInOnDestroy };

    CounterDlg(Events& events, Ownership ownership, CWnd* parent)
        : CDialog(static_cast<UINT>(0), parent), events_(events), ownership_(ownership) {}
    ~CounterDlg() override { ++events_.destructed; }

    CSliderCtrl m_slider;
    CStatic m_label;
    int m_nPos = 3;
    CString m_strLabel = L"three";
    int m_committed = -1;
    BOOL m_initialUpdate = -1;
    bool m_throwInInit = false;  // OnInitDialog throws, as when memory runs out

  protected:
    void DoDataExchange(CDataExchange* pDX) override {
        CDialog::DoDataExchange(pDX);
        DDX_Control(pDX, kSliderId, m_slider);
        DDX_Control(pDX, kLabelId, m_label);
        DDX_Slider(pDX, kSliderId, m_nPos);
        DDX_Text(pDX, kLabelId, m_strLabel);
    }
    BOOL OnInitDialog() override {
        events_.seen.push_back(L"OnInitDialog");
        if (m_throwInInit) throw std::runtime_error("no memory");
        CDialog::OnInitDialog();
        m_slider.SetRange(0, 10, TRUE);
        m_initialUpdate = UpdateData(FALSE);
        return TRUE;
    }
    void PostNcDestroy() override {
        events_.seen.push_back(L"PostNcDestroy");
        if (ownership_ == Ownership::DeleteInPostNcDestroy) delete this;
    }

    afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar* scrollBar) {
        CDialog::OnHScroll(code, pos, scrollBar);
        events_.seen.push_back(
            L"OnHScroll " + std::to_wstring(code) + L" " + std::to_wstring(pos) + L" " +
            std::to_wstring(scrollBar != nullptr && *scrollBar == m_slider.m_hWnd));
        UpdateData(TRUE);
        m_strLabel.Format(L"%d", m_nPos);
        UpdateData(FALSE);
        if (code == TB_ENDTRACK || code == TB_THUMBPOSITION) m_committed = m_nPos;
    }
    afx_msg void OnDestroy() {
        CDialog::OnDestroy();
        events_.seen.push_back(L"OnDestroy");
        if (ownership_ == Ownership::DeleteInOnDestroy) delete this;
    }
    afx_msg LRESULT OnApp(WPARAM wParam, LPARAM lParam) {
        return static_cast<LRESULT>(wParam * 100 + static_cast<WPARAM>(lParam));
    }
    afx_msg LRESULT OnThrow(WPARAM, LPARAM) { throw std::runtime_error("no memory"); }

  private:
    Events& events_;
    Ownership ownership_;

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CounterDlg, CDialog)
ON_WM_HSCROLL()
ON_WM_DESTROY()
ON_MESSAGE(WM_APP, &CounterDlg::OnApp)
ON_MESSAGE(WM_APP + 1, &CounterDlg::OnThrow)
END_MESSAGE_MAP()

class AfxDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        host_ = CreateWindowExW(0, L"Static", L"host", WS_VISIBLE, 0, 0, 400, 200, nullptr, nullptr,
                                nullptr, nullptr);
    }
    void TearDown() override {
        if (IsWindow(host_)) DestroyWindow(host_);
    }
    CWnd* Host() { return CWnd::FromHandle(host_); }
    std::wstring Text(int id, HWND dialog) {
        wchar_t text[64] = L"";
        GetDlgItemTextW(dialog, id, text, 64);
        return text;
    }

    HWND host_ = nullptr;
    Events events_;
};

TEST_F(AfxDialogTest, DataExchangeBindsControlsAndRoutesScrollMessagesThroughTheMessageMap) {
    auto bytes = Template();
    auto* dlg = new CounterDlg(events_, CounterDlg::Ownership::DeleteInPostNcDestroy, Host());
    ASSERT_TRUE(dlg->CreateIndirect(bytes.data(), bytes.size()));
    HWND hwnd = dlg->GetSafeHwnd();
    HWND slider = GetDlgItem(hwnd, kSliderId);
    EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), dlg);
    EXPECT_EQ(CWnd::FromHandlePermanent(slider), &dlg->m_slider);
    EXPECT_EQ(::GetParent(hwnd), host_);
    EXPECT_TRUE(dlg->m_initialUpdate);
    EXPECT_EQ(dlg->m_slider.GetRangeMax(), 10);
    EXPECT_EQ(SendMessageW(slider, TBM_GETPOS, 0, 0), 3);
    EXPECT_EQ(Text(kLabelId, hwnd), L"three");
    EXPECT_EQ(GetFocus(), slider);
    EXPECT_EQ(dlg->SendMessage(WM_APP, 4, 2), 402);

    events_.seen.clear();
    SendMessageW(slider, WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_EQ(dlg->m_committed, -1);  // a line step alone changes only the label
    EXPECT_EQ(Text(kLabelId, hwnd), L"4");
    SendMessageW(slider, WM_KEYUP, VK_RIGHT, 0);
    EXPECT_EQ(dlg->m_committed, 4);
    EXPECT_EQ(events_.seen, (std::vector<std::wstring>{L"OnHScroll 1 0 1", L"OnHScroll 8 0 1"}));

    // A drag: the label follows, the commit comes with the release.
    RECT channel;
    dlg->m_slider.GetChannelRect(&channel);
    RECT thumb;
    dlg->m_slider.GetThumbRect(&thumb);
    LONG y = (channel.top + channel.bottom) / 2;
    SendMessageW(slider, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM((thumb.left + thumb.right) / 2, y));
    SendMessageW(slider, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(channel.right, y));
    EXPECT_EQ(Text(kLabelId, hwnd), L"10");
    EXPECT_EQ(dlg->m_committed, 4);
    SendMessageW(slider, WM_LBUTTONUP, 0, MAKELPARAM(channel.right, y));
    EXPECT_EQ(dlg->m_committed, 10);

    SetDlgItemTextW(hwnd, kLabelId, L"typed");
    ASSERT_TRUE(dlg->UpdateData(TRUE));
    EXPECT_TRUE(dlg->m_strLabel == L"typed");

    events_.seen.clear();
    DestroyWindow(host_);  // the dialog goes with its parent and deletes itself
    EXPECT_EQ(events_.seen, (std::vector<std::wstring>{L"OnDestroy", L"PostNcDestroy"}));
    EXPECT_EQ(events_.destructed, 1);
    EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(slider), nullptr);
}

TEST_F(AfxDialogTest, MissingControlFailsTheExchangeWithoutThrowing) {
    auto bytes = Template(/*withLabel=*/false);
    CounterDlg dlg(events_, CounterDlg::Ownership::Caller, Host());
    ASSERT_TRUE(dlg.CreateIndirect(bytes.data(), bytes.size()));
    EXPECT_FALSE(dlg.m_initialUpdate);
    EXPECT_EQ(dlg.m_label.GetSafeHwnd(), nullptr);
    EXPECT_NE(dlg.m_slider.GetSafeHwnd(), nullptr);  // bound before the exchange failed
    EXPECT_FALSE(dlg.UpdateData(TRUE));
}

TEST_F(AfxDialogTest, ObjectDeletedInOnDestroyIsNeverTouchedAgain) {
    auto bytes = Template();
    auto* dlg = new CounterDlg(events_, CounterDlg::Ownership::DeleteInOnDestroy, Host());
    ASSERT_TRUE(dlg->CreateIndirect(bytes.data(), bytes.size()));
    HWND hwnd = dlg->GetSafeHwnd();
    events_.seen.clear();
    ASSERT_TRUE(DestroyWindow(hwnd));
    // The later messages (the controls' destruction, WM_NCDESTROY) found no object.
    EXPECT_EQ(events_.seen, std::vector<std::wstring>{L"OnDestroy"});
    EXPECT_EQ(events_.destructed, 1);
    EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(AfxDialogTest, FailedCreationEndsTheObjectExactlyOnce) {
    struct Row {
        const char* name;
        std::vector<BYTE> bytes;
        size_t size;
        std::vector<std::wstring> seen;
    };
    auto bad = Template(true, L"NoSuchControl");
    auto good = Template();
    const Row rows[] = {
        // The dialog window existed and was destroyed again while its controls were made.
        {"control cannot be created", bad, bad.size(), {L"OnDestroy", L"PostNcDestroy"}},
        // No window ever existed.
        {"template cut short", good, good.size() - 3, {L"PostNcDestroy"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        events_ = {};
        auto* dlg = new CounterDlg(events_, CounterDlg::Ownership::DeleteInPostNcDestroy, Host());
        EXPECT_FALSE(dlg->CreateIndirect(row.bytes.data(), row.size));
        EXPECT_EQ(events_.seen, row.seen);
        EXPECT_EQ(events_.destructed, 1);
    }
}

// No exception leaves the window procedures into the system's dispatch: a handler that throws
// answers its message with 0 and its window is destroyed, the object's end included, once; an
// OnInitDialog that throws fails the creation.
TEST_F(AfxDialogTest, AnExceptionInAHandlerEndsItsWindowAndGoesNoFurther) {
    auto bytes = Template();
    {
        SCOPED_TRACE("message handler");
        events_ = {};
        auto* dlg = new CounterDlg(events_, CounterDlg::Ownership::DeleteInPostNcDestroy, Host());
        ASSERT_TRUE(dlg->CreateIndirect(bytes.data(), bytes.size()));
        HWND hwnd = dlg->GetSafeHwnd();
        events_.seen.clear();
        EXPECT_EQ(0, SendMessageW(hwnd, WM_APP + 1, 0, 0));
        EXPECT_FALSE(IsWindow(hwnd));
        EXPECT_EQ(events_.seen, (std::vector<std::wstring>{L"OnDestroy", L"PostNcDestroy"}));
        EXPECT_EQ(events_.destructed, 1);
    }
    {
        SCOPED_TRACE("OnInitDialog");
        events_ = {};
        auto* dlg = new CounterDlg(events_, CounterDlg::Ownership::DeleteInPostNcDestroy, Host());
        dlg->m_throwInInit = true;
        EXPECT_FALSE(dlg->CreateIndirect(bytes.data(), bytes.size()));
        EXPECT_EQ(events_.seen,
                  (std::vector<std::wstring>{L"OnInitDialog", L"OnDestroy", L"PostNcDestroy"}));
        EXPECT_EQ(events_.destructed, 1);
    }
}

TEST_F(AfxDialogTest, DestroyingTheObjectFirstDestroysItsWindow) {
    auto bytes = Template();
    HWND hwnd = nullptr;
    HWND slider = nullptr;
    {
        CounterDlg dlg(events_, CounterDlg::Ownership::Caller, Host());
        ASSERT_TRUE(dlg.CreateIndirect(bytes.data(), bytes.size()));
        hwnd = dlg.GetSafeHwnd();
        slider = GetDlgItem(hwnd, kSliderId);
        events_.seen.clear();
    }
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_FALSE(IsWindow(slider));
    EXPECT_TRUE(events_.seen.empty());  // detached first: no message reached the dying object
    EXPECT_TRUE(IsWindow(host_));
}

TEST_F(AfxDialogTest, ControlClassesCreateTheirControls) {
    CSliderCtrl slider;
    ASSERT_TRUE(slider.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 100, 20}, Host(), 7));
    slider.SetRange(1, 100);
    slider.SetPos(500);
    EXPECT_EQ(slider.GetPos(), 100);
    int min = 0, max = 0;
    slider.GetRange(min, max);
    EXPECT_EQ(min, 1);
    EXPECT_EQ(max, 100);
    EXPECT_EQ(slider.SetPageSize(5), 19);
    EXPECT_EQ(slider.GetPageSize(), 5);

    CButton box;
    ASSERT_TRUE(box.Create(L"", WS_CHILD | BS_AUTOCHECKBOX, RECT{0, 30, 50, 40}, Host(), 8));
    box.SetCheck(BST_CHECKED);
    EXPECT_EQ(box.GetCheck(), BST_CHECKED);
    EXPECT_EQ(Host()->GetDlgItem(8), &box);
    CString text;
    Host()->GetWindowText(text);
    EXPECT_TRUE(text == L"host");
}

}  // namespace
