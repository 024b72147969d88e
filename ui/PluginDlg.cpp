#include "ui/PluginDlg.h"

#include <atomic>
#include <cmath>

#include "abi/DelayGeometry.h"
#include "abi/SettingsCommit.h"
#include "ui/DialogDrawing.h"

namespace {

constexpr int kRateMin = 1, kRateMax = 100;
constexpr int kMixMin = 0, kMixMax = 10;
constexpr int kDepthMin = 1, kDepthMax = 100;

// The processor reads these fields on its own thread while the dialog writes them.
template <typename T>
T Load(T& field) {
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

void CPluginDlg::SetSettings(EffectSettings* pSettings) {
    m_pSettings = pSettings;
    ExchangeSettings(FALSE);
}

void CPluginDlg::ExchangeSettings(BOOL bSave) {
    if (bSave) {
        Store(m_pSettings->frequency, m_nRate / 10.0);
        Store(m_pSettings->dryLevel, 1.0 - m_nMix / 10.0);
        Store(m_pSettings->depth, m_nDepth);
        NotifyHost();
        return;
    }
    // Rounded, not truncated: the dry levels that mix positions 8 and 9 store lie just below 0.2
    // and 0.1 and must open at 8 and 9 again.
    m_nRate = static_cast<int32_t>(std::lround(Load(m_pSettings->frequency) * 10.0));
    m_nMix = 10 - static_cast<int32_t>(std::lround(Load(m_pSettings->dryLevel) * 10.0));
    m_nDepth = Load(m_pSettings->depth);
}

void CPluginDlg::UpdateLabels() {
    m_strRate.Format(L"%s%.1f Hz", L"", m_nRate / 10.0);
    m_strDepth.Format(L"%s%.1f ms", L"", vibrato::DepthMs(m_nDepth));
    m_strDry.Format(L"%d%%", 100 - 10 * m_nMix);
    m_strWet.Format(L"%d%%", 10 * m_nMix);
}

void CPluginDlg::NotifyHost() {
    ::PostMessageW(::GetParent(m_hWnd), WM_COMMAND, MAKEWPARAM(0, vibrato::kCommitNotificationCode),
                   reinterpret_cast<LPARAM>(m_hWnd));
}

void CPluginDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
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
    DDX_Slider(pDX, IDC_SLIDER_RATE, m_nRate);
    DDX_Slider(pDX, IDC_SLIDER_MIX, m_nMix);
    DDX_Slider(pDX, IDC_SLIDER_DEPTH, m_nDepth);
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
    } ranges[] = {{IDC_SLIDER_RATE, kRateMin, kRateMax},
                  {IDC_SLIDER_MIX, kMixMin, kMixMax},
                  {IDC_SLIDER_DEPTH, kDepthMin, kDepthMax}};
    for (const auto& range : ranges) {
        CWnd* slider = GetDlgItem(range.id);
        if (slider == nullptr) continue;
        slider->SendMessage(TBM_SETRANGEMIN, FALSE, range.min);
        slider->SendMessage(TBM_SETRANGEMAX, TRUE, range.max);
    }
    CDialog::OnInitDialog();
    vibrato::WidenValueLabels(m_hWnd);
    UpdateLabels();
    UpdateData(FALSE);
    return TRUE;
}

void CPluginDlg::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
    CDialog::OnHScroll(nSBCode, nPos, pScrollBar);
    UpdateData(TRUE);
    UpdateLabels();
    UpdateData(FALSE);
    if (nSBCode == TB_ENDTRACK || nSBCode == TB_THUMBPOSITION) ExchangeSettings(TRUE);
}

LRESULT CPluginDlg::OnControlNotify(WPARAM, LPARAM lParam) {
    return vibrato::RedrawGroupBoxAfterPainting(m_hWnd, reinterpret_cast<const NMHDR*>(lParam));
}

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
    delete this;
}
