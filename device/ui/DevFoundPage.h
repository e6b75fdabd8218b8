#pragma once

#include "device/WlanTypes.h"

#include <QTimer>
#include <QWizardPage>

#include <memory>
#include <vector>

namespace Device {
class CSearchResultSink;
class CZvDevice;
} // namespace Device

class CDevSelectSheet;
class QComboBox;
class QPlainTextEdit;
class QProgressBar;
class QTextEdit;

// "Device search result and selection": runs the device search on the
// worker when it is shown, lists each instrument found and hands the one
// chosen to the sheet after the login check.
//
// The search reports through a result sink owned by the page: a found
// driver arrives inside a queued call and is freed with the call when the
// page is gone first.
class CDevFoundPage : public QWizardPage
{
public:
    static constexpr unsigned HelpContext = 21004;
    // How often a running search checks that its worker is still alive.
    static constexpr int WatchIntervalMs = 200;
    // How long a cancel waits for the search to wind down.
    static constexpr unsigned CancelWaitMs = 8000;
    // The information box has room for this many lines (an instrument
    // reports ten) without a scroll bar.
    static constexpr int InfoLines = 10;

    explicit CDevFoundPage(CDevSelectSheet *sheet);
    ~CDevFoundPage() override;

    void initializePage() override;
    void cleanupPage() override;
    bool validatePage() override;
    bool isComplete() const override;

    // The wizard is being cancelled: stops a search that runs.
    void OnCancel();

    // Joins the access point of an instrument of the wizard's type; true
    // when an adapter is connected to it. The adapter stays joined until
    // the page is left with Back.
    bool JoinDeviceWlan();
    bool IsWlanJoined() const { return m_wlanJoined; }

    bool IsSearching() const { return m_searching; }
    QTextEdit *StatusEdit() const { return m_status; }
    QComboBox *DeviceList() const { return m_list; }
    QPlainTextEdit *InfoEdit() const { return m_info; }
    // Runs, without a measure, while the search does.
    QProgressBar *BusyIndicator() const { return m_busy; }
    int FoundCount() const { return int(m_found.size()); }

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void FitToFont();
    void FitStatusHeight();
    void ShowInfo(int index);
    void StartSearch();
    void OnFound(std::unique_ptr<Device::CZvDevice> device);
    void OnEnd();
    void OnStatus(const QString &text);
    void OnSelectionChanged();
    void CheckWorker();
    void SearchFailed();
    void EndSearchState();
    void ShowStatus(const QString &text);
    void ClearFound();
    void SetHasSelection(bool on);

    CDevSelectSheet *m_sheet;
    QTextEdit *m_status;
    QComboBox *m_list;
    QPlainTextEdit *m_info;
    QProgressBar *m_busy;
    // Parallel to the list's entries.
    std::vector<std::unique_ptr<Device::CZvDevice>> m_found;
    std::unique_ptr<Device::CSearchResultSink> m_sink;
    QTimer m_watch;
    bool m_created = false;
    bool m_searching = false;
    bool m_hasSelection = false;
    bool m_wlanJoined = false;
    Utility::TWlanNetInfo m_joinedNetwork;
};
