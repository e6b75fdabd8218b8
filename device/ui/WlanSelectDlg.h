#pragma once

#include "device/WlanTypes.h"

#include <QDialog>

class QListWidget;

// "Device WiFi network selection": lists the instrument networks of the
// usable adapters, each once, and returns the one chosen. With a single
// network it closes by itself with that one.
class CWlanSelectDlg : public QDialog
{
public:
    CWlanSelectDlg(const Utility::TWlanIntfArray &adapters, QWidget *parent = nullptr);

    // 1 (OK) or 2 (Cancel).
    int DoModal();
    QString GetSelectedSsid() const { return m_selected; }
    QListWidget *List() const { return m_list; }

    void accept() override;

private:
    Utility::TWlanIntfArray m_adapters;
    QListWidget *m_list;
    QString m_selected;
};
