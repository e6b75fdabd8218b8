/*
 * Runs the settings dialog. It fills a language list from the packs scanned for the executable's
 * path, version and data folders, lists of date and time pictures, and a dark/light choice, each
 * preset from the current global settings. Choices stay in the widgets until accept. Accept
 * compares them with the globals, passes only the differing ones to the application object, and
 * records which ones changed. The format group's title shows the current date and time in the
 * chosen pictures and is redrawn on every list change.
 */
#include "app/AppSettings.h"

#include "app/RezuApp.h"
#include "platform/DateTimePicture.h"
#include "platform/SettingsGlobals.h"
#include "platform/StringTable.h"
#include "resources/StringIds.h"

#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QString Text(StringId id)
{
    return LoadPlatformString(id);
}

QGroupBox *FramedList(const QString &title, QComboBox *list, QWidget *parent)
{
    auto *group = new QGroupBox(title, parent);
    auto *layout = new QVBoxLayout(group);
    layout->addWidget(list);
    return group;
}
} // namespace

CAppSettings::CAppSettings(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(Text(IdsApplicationSettings));
    auto *layout = new QVBoxLayout(this);

    m_language = new QComboBox(this);
    layout->addWidget(FramedList(Text(IdsSelectLanguage), m_language, this));
    // Without the application object the language list stays empty, and accept then leaves the
    // language alone.
    const CRezuApp *app = CRezuApp::Instance();
    if (app != nullptr) {
        m_entries = ScanLanguagePacks(app->ExePath(), app->ExeVersion(), app->DataFolders());
    }
    for (const SLanguageEntry &entry : m_entries) {
        m_language->addItem(entry.name);
    }
    if (!m_entries.empty()) {
        // The current pack is found by its file path, the same key accept compares.
        m_language->setCurrentIndex(FindLanguageLine(m_entries, GetLanguageFilePath(true)));
    }

    m_formatGroup = new QGroupBox(this);
    auto *formats = new QHBoxLayout(m_formatGroup);
    m_date = new QComboBox(m_formatGroup);
    m_time = new QComboBox(m_formatGroup);
    // Both lists get PictureCount entries, so any index they report fits the id tables used in
    // ShowSample.
    for (int i = 0; i < PictureCount; ++i) {
        m_date->addItem(Text(DatePictureIds[static_cast<std::size_t>(i)]));
        m_time->addItem(Text(TimePictureIds[static_cast<std::size_t>(i)]));
    }
    // accept writes the format back as date index * 256 + time index.
    m_date->setCurrentIndex(DatePictureIndex(DateTimeFormat));
    m_time->setCurrentIndex(TimePictureIndex(DateTimeFormat));
    formats->addWidget(FramedList(Text(IdsDateFormat), m_date, m_formatGroup));
    formats->addWidget(FramedList(Text(IdsTimeFormat), m_time, m_formatGroup));
    layout->addWidget(m_formatGroup);
    connect(m_date, &QComboBox::currentIndexChanged, this, &CAppSettings::ShowSample);
    connect(m_time, &QComboBox::currentIndexChanged, this, &CAppSettings::ShowSample);
    // Called once here so the title shows a sample before any list is touched.
    ShowSample();

    auto *scheme = new QGroupBox(Text(IdsColorScheme), this);
    auto *schemeLayout = new QHBoxLayout(scheme);
    m_dark = new QRadioButton(Text(IdsDark), scheme);
    m_light = new QRadioButton(Text(IdsLight), scheme);
    schemeLayout->addWidget(m_dark);
    schemeLayout->addWidget(m_light);
    layout->addWidget(scheme);
    // The choice is kept in m_selectedDark rather than read from the buttons; the click handlers
    // and OnReset keep it in step.
    m_selectedDark = ColorSchemeDarkFlag != 0;
    (m_selectedDark ? m_dark : m_light)->setChecked(true);
    connect(m_dark, &QRadioButton::clicked, this, [this] { m_selectedDark = true; });
    connect(m_light, &QRadioButton::clicked, this, [this] { m_selectedDark = false; });

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *reset = buttons->addButton(Text(IdsReset), QDialogButtonBox::ResetRole);
    QPushButton *ok = buttons->addButton(Text(IdsOk), QDialogButtonBox::AcceptRole);
    buttons->addButton(Text(IdsCancel), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    connect(reset, &QPushButton::clicked, this, &CAppSettings::OnReset);
    connect(buttons, &QDialogButtonBox::accepted, this, &CAppSettings::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CAppSettings::reject);
    layout->addWidget(buttons);
}

void CAppSettings::ShowSample()
{
    const QDateTime now = QDateTime::currentDateTime();
    // currentIndex is -1 on an empty list; clamping to 0 keeps the id-table index in range.
    const int date = std::max(m_date->currentIndex(), 0);
    const int time = std::max(m_time->currentIndex(), 0);
    m_formatGroup->setTitle(Text(IdsSampleCaption) + QStringLiteral("  ") +
                            FormatDatePicture(now.date(), Text(DatePictureIds[static_cast<std::size_t>(date)])) + u' ' +
                            FormatTimePicture(now.time(), Text(TimePictureIds[static_cast<std::size_t>(time)])));
}

void CAppSettings::OnReset()
{
    if (m_language->count() > 0) {
        // The first scanned pack becomes the reset language; with no packs found, nothing is
        // selected.
        m_language->setCurrentIndex(0);
    }
    // currentIndexChanged fires only on a real change, so ShowSample is called explicitly below
    // for the case where both lists were already at 0.
    m_date->setCurrentIndex(0);
    m_time->setCurrentIndex(0);
    ShowSample();
    // setChecked does not emit clicked, so the flag is set by hand.
    m_selectedDark = true;
    m_dark->setChecked(true);
}

void CAppSettings::accept()
{
    // Flags are cleared first, so a repeated accept reports only the changes of this round.
    m_languageChanged = m_formatChanged = m_schemeChanged = false;
    CRezuApp *app = CRezuApp::Instance();
    m_schemeChanged = m_selectedDark != (ColorSchemeDarkFlag != 0);
    const int line = m_language->currentIndex();
    // The pack is remembered by the path it was found under: the name it
    // records may differ from its name on disk.
    QString languagePath;
    // An out-of-range line, such as -1 for an empty list, leaves the language unchanged and its
    // flag false.
    if (line >= 0 && static_cast<std::size_t>(line) < m_entries.size()) {
        languagePath = m_entries[static_cast<std::size_t>(line)].path;
        m_languageChanged = languagePath != GetLanguageFilePath(true);
    }
    // Date index 2 and time index 1 give 2 * 256 + 1 = 513, which is compared with the stored
    // DateTimeFormat.
    const std::uint32_t format =
        static_cast<std::uint32_t>(m_date->currentIndex()) * 256 + static_cast<std::uint32_t>(m_time->currentIndex());
    m_formatChanged = format != DateTimeFormat;
    // Without the application object nothing is applied, but the flags still report the
    // differences.
    if (app != nullptr) {
        if (m_schemeChanged) {
            app->SetColorSchemeDark(m_selectedDark);
        }
        if (m_formatChanged) {
            app->SetDateTimeFormat(format);
        }
        if (m_languageChanged) {
            app->SetLanguageFile(languagePath);
        }
    }
    QDialog::accept();
}
