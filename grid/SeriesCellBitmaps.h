#pragma once

#include <QImage>

// The distributions' range switch; the other ids are the program's own.
constexpr unsigned SeriesCellRangeBitmap = 5040;

// The pictures of the series cells by their ids (5009 scroll thumb, 5010
// and 5011 slider thumbs, 5018 and 5019 zoom reset active and inactive,
// 5021 merge step, 5033 and 5035 merged buffer, SeriesCellRangeBitmap),
// drawn once on first use; a null image for any other id.
const QImage &SeriesCellBitmap(unsigned id);
