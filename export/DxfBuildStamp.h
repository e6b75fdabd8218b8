#pragma once

#include <string>

// The date and time of this build as the drawings carry them: "Mar  5 2026"
// and "11:16:39".
std::string DxfBuildDate();
std::string DxfBuildTime();
