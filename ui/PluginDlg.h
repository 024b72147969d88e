// SPDX-License-Identifier: ISC
// The settings window: a modeless child dialog (template IDD_PLUGIN_DIALOG) with three sliders,
// rate, dry/wet mix and depth, that edits the parameter fields of one instance record and posts
// the host a notification for every committed change.
//
// Runs on the host's window thread. The record is the host's and must outlive the window. The
// object belongs to its window: it deletes itself after the window's last message, so the host
// never deletes it.
#pragma once

#include <afxcmn.h>
#include <afxwin.h>

#include "abi/Records.h"
#include "ui/resource.h"

class CPluginDlg : public CDialog {
  public:
    enum { IDD = IDD_PLUGIN_DIALOG };

    // The parent's window object; the window itself comes with Create.
    explicit CPluginDlg(CWnd* pParent);
    ~CPluginDlg() override;

    // Stores the record (not owned) and loads the slider positions from it. Touches no window.
    void SetSettings(EffectSettings* pSettings);
    // bSave TRUE: writes all three positions into the record and notifies the host. FALSE: loads
    // the positions from the record, each rounded to the nearest position.
    void ExchangeSettings(BOOL bSave);
    // Formats the four value labels from the three positions.
    void UpdateLabels();
    // Posts the parent the commit notification (abi/SettingsCommit.h).
    void NotifyHost();

    // While set, PostNcDestroy reports through it that the object is gone, so that a creator whose
    // window was destroyed during creation does not read the freed object.
    bool* m_pDestroyedFlag = nullptr;

  protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void PostNcDestroy() override;

    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnDestroy();
    afx_msg LRESULT OnControlNotify(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnRedrawGroupBox(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

  private:
    EffectSettings* m_pSettings;
    CStatic m_staticWetCaption;
    CStatic m_staticDryCaption;
    CButton m_groupBox;
    CStatic m_staticWet;
    CStatic m_staticDry;
    CStatic m_staticRateCaption;
    CStatic m_staticDepthCaption;
    CStatic m_staticRate;
    CStatic m_staticDepth;
    CSliderCtrl m_sliderMix;
    CSliderCtrl m_sliderRate;
    CSliderCtrl m_sliderDepth;
    int32_t m_nRate;   // 1..100, tenths of a hertz
    int32_t m_nMix;    // 0..10, tenths of wet share
    int32_t m_nDepth;  // 1..100, the depth control value
    CString m_strRate;
    CString m_strDepth;
    CString m_strDry;
    CString m_strWet;
};
