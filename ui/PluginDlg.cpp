// SPDX-License-Identifier: ISC
#include "ui/PluginDlg.h"

#include <atomic>

#include "abi/DelayGeometry.h"
#include "abi/ParameterUnits.h"
#include "abi/SettingsCommit.h"
#include "ui/DialogDrawing.h"

namespace {

// The processor reads these fields on its own thread while the dialog writes them.
template <typename T>
T Load(T& field) {
    // Relaxed order makes each field's access atomic but does not order the fields among
    // themselves: a reader on another thread may see a new frequency together with an old depth.
    return std::atomic_ref<T>(field).load(std::memory_order_relaxed);
}
template <typename T>
void Store(T& field, T value) {
    std::atomic_ref<T>(field).store(value, std::memory_order_relaxed);
}

}  // namespace

BEGIN_MESSAGE_MAP(CPluginDlg, CDialog)
ON_WM_HSCROLL()
ON_WM_DESTROY()
ON_MESSAGE(WM_NOTIFY, &CPluginDlg::OnControlNotify)
ON_MESSAGE(vibrato::kRedrawGroupBoxMessage, &CPluginDlg::OnRedrawGroupBox)
END_MESSAGE_MAP()

CPluginDlg::CPluginDlg(CWnd* pParent)
    : CDialog(IDD, pParent), m_pSettings(nullptr), m_nRate(0), m_nMix(0), m_nDepth(0) {}

CPluginDlg::~CPluginDlg() = default;

// Must run before Create, because OnInitDialog shows the positions loaded here. `pSettings` must
// not be null: the load reads through it at once.
void CPluginDlg::SetSettings(EffectSettings* pSettings) {
    m_pSettings = pSettings;
    ExchangeSettings(FALSE);
}

void CPluginDlg::ExchangeSettings(BOOL bSave) {
    if (bSave) {
        // All three fields are written whichever slider moved, so the members have to hold the
        // sliders' current positions first; OnHScroll sees to that with UpdateData(TRUE).
        Store(m_pSettings->frequency, vibrato::FrequencyFromSlider(m_nRate));
        Store(m_pSettings->dryLevel, vibrato::DryLevelFromSlider(m_nMix));
        Store(m_pSettings->depth, m_nDepth);
        // Comes after the stores, so that the record already holds the new values when the parent
        // handles the message.
        NotifyHost();
        return;
    }
    m_nRate = vibrato::SliderFromFrequency(Load(m_pSettings->frequency));
    m_nMix = vibrato::SliderFromDryLevel(Load(m_pSettings->dryLevel));
    m_nDepth = Load(m_pSettings->depth);
}

// Changes only the strings; the text on screen follows with the next UpdateData(FALSE).
void CPluginDlg::UpdateLabels() {
    const int32_t wetPercent = vibrato::WetPercentFromSlider(m_nMix);
    m_strRate.Format(L"%s%.1f Hz", L"", vibrato::FrequencyFromSlider(m_nRate));
    m_strDepth.Format(L"%s%.1f ms", L"", vibrato::DepthMs(m_nDepth));
    // Dry is what wet leaves of kMix.max, not a conversion of its own, so the two labels cannot
    // disagree through rounding.
    m_strDry.Format(L"%d%%", static_cast<int32_t>(vibrato::kMix.max) - wetPercent);
    m_strWet.Format(L"%d%%", wetPercent);
}

// Shaped like a control's WM_COMMAND: the code in the high word of wParam, 0 as the identifier,
// the dialog's handle in lParam. Being posted, it does not wait for the parent to handle it.
void CPluginDlg::NotifyHost() {
    ::PostMessageW(::GetParent(m_hWnd), WM_COMMAND, MAKEWPARAM(0, vibrato::kCommitNotificationCode),
                   reinterpret_cast<LPARAM>(m_hWnd));
}

void CPluginDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    // The first exchange attaches each member to its control; later exchanges find it attached and
    // leave it so.
    DDX_Control(pDX, IDC_STATIC_WET_CAPTION, m_staticWetCaption);
    DDX_Control(pDX, IDC_STATIC_DRY_CAPTION, m_staticDryCaption);
    DDX_Control(pDX, IDC_GROUP_BOX, m_groupBox);
    DDX_Control(pDX, IDC_STATIC_WET, m_staticWet);
    DDX_Control(pDX, IDC_STATIC_DRY, m_staticDry);
    DDX_Control(pDX, IDC_STATIC_RATE_CAPTION, m_staticRateCaption);
    DDX_Control(pDX, IDC_STATIC_DEPTH_CAPTION, m_staticDepthCaption);
    DDX_Control(pDX, IDC_STATIC_RATE, m_staticRate);
    DDX_Control(pDX, IDC_STATIC_DEPTH, m_staticDepth);
    DDX_Control(pDX, IDC_SLIDER_MIX, m_sliderMix);
    DDX_Control(pDX, IDC_SLIDER_RATE, m_sliderRate);
    DDX_Control(pDX, IDC_SLIDER_DEPTH, m_sliderDepth);
    // Saving reads the thumb into the member, loading moves the thumb to the member's value.
    DDX_Slider(pDX, IDC_SLIDER_RATE, m_nRate);
    DDX_Slider(pDX, IDC_SLIDER_MIX, m_nMix);
    DDX_Slider(pDX, IDC_SLIDER_DEPTH, m_nDepth);
    // These run in both directions too: UpdateData(TRUE) reads the old label text back into the
    // strings, so UpdateLabels has to come after it, not before.
    DDX_Text(pDX, IDC_STATIC_RATE, m_strRate);
    DDX_Text(pDX, IDC_STATIC_DEPTH, m_strDepth);
    DDX_Text(pDX, IDC_STATIC_DRY, m_strDry);
    DDX_Text(pDX, IDC_STATIC_WET, m_strWet);
}

BOOL CPluginDlg::OnInitDialog() {
    // The ranges come before the first exchange sets the positions: a trackbar places its thumb
    // when its position is set, and comctl32 leaves it there when a later range change keeps the
    // position (3 would stay drawn where 3 of 0..100 is, not 3 of 0..10).
    const struct {
        int id, min, max;
    } ranges[] = {{IDC_SLIDER_RATE, vibrato::kRate.sliderMin, vibrato::kRate.sliderMax},
                  {IDC_SLIDER_MIX, vibrato::kMix.sliderMin, vibrato::kMix.sliderMax},
                  {IDC_SLIDER_DEPTH, vibrato::kDepth.sliderMin, vibrato::kDepth.sliderMax}};
    for (const auto& range : ranges) {
        // The slider members are not attached until the base class's OnInitDialog runs the first
        // exchange, so the controls are reached by ID here.
        CWnd* slider = GetDlgItem(range.id);
        if (slider == nullptr) continue;
        slider->SendMessage(TBM_SETRANGEMIN, FALSE, range.min);
        slider->SendMessage(TBM_SETRANGEMAX, TRUE, range.max);
    }
    // Runs the first UpdateData(FALSE), which sets the thumbs to the positions SetSettings loaded.
    // The label strings are still empty then, hence the second exchange below.
    CDialog::OnInitDialog();
    vibrato::WidenValueLabels(m_hWnd);
    UpdateLabels();
    UpdateData(FALSE);
    // TRUE leaves it to the system to give the first control the focus.
    return TRUE;
}

// Each scroll message takes the positions from the sliders, formats the labels from them and puts
// the text on screen; the order matters, as each step uses what the one before left in the
// members.
void CPluginDlg::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
    CDialog::OnHScroll(nSBCode, nPos, pScrollBar);
    UpdateData(TRUE);
    UpdateLabels();
    UpdateData(FALSE);
    // While the thumb is dragged (TB_THUMBTRACK) only the labels follow. The record is written and
    // the host notified when the thumb is released or the movement ends, not for every step
    // between.
    if (nSBCode == TB_ENDTRACK || nSBCode == TB_THUMBPOSITION) ExchangeSettings(TRUE);
}

LRESULT CPluginDlg::OnControlNotify(WPARAM, LPARAM lParam) {
    return vibrato::RedrawGroupBoxAfterPainting(m_hWnd, reinterpret_cast<const NMHDR*>(lParam));
}

// `lParam` carries the handle of the control that painted; RedrawGroupBoxUnder checks that it
// still names a window.
LRESULT CPluginDlg::OnRedrawGroupBox(WPARAM, LPARAM lParam) {
    vibrato::RedrawGroupBoxUnder(m_hWnd, reinterpret_cast<HWND>(lParam));
    return 0;
}

void CPluginDlg::OnDestroy() {
    CDialog::OnDestroy();
}

void CPluginDlg::PostNcDestroy() {
    // The window's last message: nothing of the framework uses the object after this.
    if (m_pDestroyedFlag != nullptr) *m_pDestroyedFlag = true;
    // Requires an object made with `new`. The flag is set before this because its pointer is a
    // member and goes with the object; no member may be touched afterwards.
    delete this;
}
