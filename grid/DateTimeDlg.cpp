#include "grid/DateTimeDlg.h"

#include <QDateEdit>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QLocale>
#include <QTimeEdit>

#include <ctime>

namespace {

const QString kDatePicture = QStringLiteral("dd.MM.yyyy");
const QString kTimePicture = QStringLiteral("HH:mm:ss");

QDateTime Local(std::int64_t seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds);
}

} // namespace

CDateTimeDlg::CDateTimeDlg(QWidget *parent)
    : QDialog(parent), m_timeText(new QLineEdit(this)), m_dateText(new QLineEdit(this)),
      m_datePicker(new QDateEdit(this)), m_timePicker(new QTimeEdit(this))
{
    setWindowTitle(QStringLiteral("Adjust time"));
    m_timeText->setReadOnly(true);
    m_dateText->setReadOnly(true);
    m_datePicker->setDisplayFormat(kDatePicture);
    m_datePicker->setCalendarPopup(true);
    m_timePicker->setDisplayFormat(kTimePicture);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto *layout = new QFormLayout(this);
    layout->addRow(m_dateText, m_datePicker);
    layout->addRow(m_timeText, m_timePicker);
    layout->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void CDateTimeDlg::SetOriginalTime(std::int64_t seconds)
{
    m_reference = seconds;
    Show();
}

void CDateTimeDlg::SetNewTime(std::int64_t seconds)
{
    m_new = seconds;
    Show();
}

void CDateTimeDlg::Show()
{
    const QDateTime reference = Local(m_reference);
    const QLocale invariant = QLocale::c();
    m_dateText->setText(invariant.toString(reference.date(), kDatePicture));
    m_timeText->setText(invariant.toString(reference.time(), kTimePicture));
    const QDateTime start = Local(m_new);
    m_datePicker->setDate(start.date());
    m_timePicker->setTime(start.time());
}

bool CDateTimeDlg::IsDaylightTime(std::int64_t seconds)
{
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm fields{};
    localtime_r(&t, &fields);
    std::tm standard = fields;
    standard.tm_isdst = 0;
    std::tm automatic = fields;
    automatic.tm_isdst = -1;
    return std::mktime(&standard) != std::mktime(&automatic);
}

std::int64_t CDateTimeDlg::GetTimeShift() const
{
    // Each picker keeps the other's part of the start stamp.
    const QDateTime start = Local(m_new);
    const std::int64_t d = QDateTime(m_datePicker->date(), start.time()).toSecsSinceEpoch();
    const std::int64_t t = QDateTime(start.date(), m_timePicker->time()).toSecsSinceEpoch();
    std::int64_t stamp = m_reference + (d - m_reference) + (t - m_reference);
    // Moving across a change of daylight-saving time keeps the clock time.
    const bool newDst = IsDaylightTime(stamp);
    const bool referenceDst = IsDaylightTime(m_reference);
    if (newDst && !referenceDst) {
        stamp += 3600;
    } else if (referenceDst && !newDst) {
        stamp -= 3600;
    }
    return stamp - m_reference;
}
