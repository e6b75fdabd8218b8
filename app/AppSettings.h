#pragma once

#include "app/LanguagePackList.h"

#include <QDialog>

#include <cstdint>
#include <vector>

class QComboBox;
class QGroupBox;
class QRadioButton;

// The settings dialog: language, date and time pictures, dark or light
// colour scheme. It only collects the choices; OK hands the changed ones to
// the application object's setters, and the caller asks what changed.
class CAppSettings : public QDialog
{
public:
    explicit CAppSettings(QWidget *parent = nullptr);

    bool IsLanguageChanged() const { return m_languageChanged; }
    bool IsDateFormatChanged() const { return m_formatChanged; }
    bool IsColorSchemeChanged() const { return m_schemeChanged; }

    const std::vector<SLanguageEntry> &LanguageEntries() const { return m_entries; }
    QComboBox *LanguageList() const { return m_language; }
    QComboBox *DateList() const { return m_date; }
    QComboBox *TimeList() const { return m_time; }
    QRadioButton *DarkButton() const { return m_dark; }
    QRadioButton *LightButton() const { return m_light; }
    QGroupBox *FormatGroup() const { return m_formatGroup; }

    // Back to English, pictures 0 and 0 and the dark look, in the dialog only.
    void OnReset();
    // Applies what changed and closes with Accepted.
    void accept() override;

private:
    void ShowSample();

    std::vector<SLanguageEntry> m_entries;
    QComboBox *m_language = nullptr;
    QComboBox *m_date = nullptr;
    QComboBox *m_time = nullptr;
    QGroupBox *m_formatGroup = nullptr;
    QRadioButton *m_dark = nullptr;
    QRadioButton *m_light = nullptr;
    bool m_selectedDark = true;
    bool m_languageChanged = false;
    bool m_formatChanged = false;
    bool m_schemeChanged = false;
};
