#pragma once

#include <QImage>

// The pictures of the series cells by their ids (5009 scroll thumb, 5010
// and 5011 slider thumbs, 5018 and 5019 reset buttons, 5021 merge step,
// 5033 and 5035 merged buffer), drawn once on first use; a null image for
// any other id.
const QImage &SeriesCellBitmap(unsigned id);
