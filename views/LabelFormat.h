#pragma once

#include <QString>

// The printf formats of the axis and legend labels ("%0.1lf", "%5.0lf",
// "%d", with text around them), written in the C locale whatever the
// user's locale. The one conversion of a format takes the value; "%%" is a
// percent sign; a conversion this formatter does not know, or a second
// one, is copied as text, so a damaged format can never read a missing
// argument. Precisions are plain numbers (10 and 11 included).
namespace LabelFormat {

QString Double(const QString &format, double value);
QString Int(const QString &format, int value);

// Replaces the precision of the format's conversion ("%0.0lf" with 3 gives
// "%0.3lf"); adds one when the conversion has none.
void SetPrecision(QString &format, int precision);

} // namespace LabelFormat
