#pragma once

#include <QTabWidget>

#include <cstdint>

class CDeviceDoc;

// The right pane's page host: a tab control with the measurement list as
// its one page. A view of the document, so that every change sets the tab
// caption again.
class CTabSheet : public QTabWidget
{
public:
    CTabSheet(const QString &caption, QWidget *parent, CDeviceDoc *document);
    ~CTabSheet() override;

    bool IsActivePage(const QWidget *page) const { return page != nullptr && currentWidget() == page; }
    QWidget *ActivePage() const { return currentWidget(); }
    // Sends `message` (wParam 0, lParam 0) to the active page and returns
    // its result; 0 without an active page.
    std::int64_t SendToActivePage(unsigned message);

protected:
    bool event(QEvent *event) override;

private:
    CDeviceDoc *m_document;
};
