#pragma once

#include <span>

// Pearson cross-correlation of two signal runs of a scan: the lag in samples
// (-maxLag..maxLag) at which second[k + lag] best matches first[k]. Lags are
// tried 0, 1, .., maxLag, -1, .., -maxLag; the first of equal ones wins.
int FindBestLag(std::span<const double> first, std::span<const double> second, int length, int maxLag);
