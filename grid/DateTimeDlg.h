#pragma once

#include <QDialog>

#include <cstdint>

class QDateEdit;
class QLineEdit;
class QTimeEdit;

// "Adjust time": shows a stamp and asks for a new date and time; the
// answer is the shift in seconds. Stamps are seconds since 1970, shown in
// local time.
class CDateTimeDlg : public QDialog
{
public:
    explicit CDateTimeDlg(QWidget *parent = nullptr);

    void SetOriginalTime(std::int64_t seconds);
    void SetNewTime(std::int64_t seconds);
    // The new stamp minus the original one, as the pickers stand.
    std::int64_t GetTimeShift() const;

    QDateEdit *DatePicker() const { return m_datePicker; }
    QTimeEdit *TimePicker() const { return m_timePicker; }

    // Whether a stamp falls in daylight-saving time where the user is.
    static bool IsDaylightTime(std::int64_t seconds);

private:
    void Show();

    QLineEdit *m_timeText;
    QLineEdit *m_dateText;
    QDateEdit *m_datePicker;
    QTimeEdit *m_timePicker;
    std::int64_t m_reference = 0;
    std::int64_t m_new = 0;
};
