#pragma once

#include "update/UpdateSettings.h"

#include <QUrl>

// The maker's web pages the application links to.
enum class NMakerPage { Home, ProductRegistration, CustomerFeedback };

// "https://<web host><path>"; invalid when no web host is set.
QUrl MakerPageUrl(NMakerPage page, const SUpdateSettings &settings = SUpdateSettings::Load());

// Opens the page with the desktop's opener; false when there is no page or
// the opener failed. Nothing else is tried.
bool OpenMakerPage(NMakerPage page, const SUpdateSettings &settings = SUpdateSettings::Load());
