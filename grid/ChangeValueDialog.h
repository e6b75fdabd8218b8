#pragma once

#include "data/ChangeValueDlg.h"

#include <QDialog>

#include <vector>

class QLabel;
class QLineEdit;
class QSlider;

// The "Change Value" dialog: a slider over the allowed values of a setting
// and an edit that shows (and, when enabled, takes) the value. Values are
// held in display units; the caller's stored value is display / factor.
class CChangeValueDialog : public QDialog, public CChangeValueDlg
{
public:
    // The slider counts in 1/2000 of a display unit.
    static constexpr double SliderScale = 2000.0;
    static constexpr double InchFactor = 0.03937007874015748;

    // The allowed values of modes 0 to 5, ascending, in display units.
    struct ValueList
    {
        std::vector<double> values;
        double factor = 1.0;
        int digits = 0;
    };
    static ValueList BuildValueList(int mode, int unitSystem, int minimumCover);

    CChangeValueDialog(int mode, QObject *owner, QWidget *parent = nullptr);

    void SetNotify(unsigned messageId, int seriesIndex) override;
    void SetRangeValues(const QString &caption, double current, double minimum, double maximum, double step,
                        double factor, int digits) override;
    void SetValues(double current, int unitSystem, const QString &label) override;
    void SetCoverSettings(const CCoverSettings *settings) override { m_settings = settings; }
    void SetValueEditable(bool on) override { m_editable = on; }
    int DoModal() override;
    double GetValue() const override { return m_value / m_factor; }
    int GetRawValue() const override;

    const std::vector<double> &Values() const { return m_values; }
    double Minimum() const { return m_minimum; }
    double Maximum() const { return m_maximum; }
    int Digits() const { return m_digits; }
    // The controls, set up by Prepare (DoModal prepares them itself).
    void Prepare();
    QSlider *Slider() const { return m_slider; }
    QLineEdit *Edit() const { return m_edit; }
    void accept() override;

private:
    void OnSliderAction(int action);
    void OnEditChange(const QString &text);
    QString Format(double value) const;

    int m_mode;
    QObject *m_owner;
    unsigned m_messageId = 0;
    int m_notifyParam = 0;
    bool m_editable = false;
    int m_unitSystem = 0;
    double m_value = 0.0;
    double m_maximum = 0.0;
    double m_minimum = 0.0;
    double m_factor = 1.0;
    int m_digits = 0;
    QString m_label;
    std::vector<double> m_values;
    const CCoverSettings *m_settings = nullptr;
    QLabel *m_caption = nullptr;
    QLineEdit *m_edit = nullptr;
    QSlider *m_slider = nullptr;
    QLabel *m_minText = nullptr;
    QLabel *m_maxText = nullptr;
};
