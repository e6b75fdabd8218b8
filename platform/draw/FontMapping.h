#pragma once

#include "platform/draw/DcTypes.h"

#include <QFont>

// The program asks for "Arial"; Liberation Sans has its metrics, and DejaVu
// Sans stands in for the characters it lacks (such as the check boxes).
QFont MakeQFont(const DcFont &font);
