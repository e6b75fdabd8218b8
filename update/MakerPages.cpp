/*
 * Builds the maker's web-page addresses from the configured web host and hands them to the
 * desktop's opener.
 */
#include "update/MakerPages.h"

#include "platform/ShellOpen.h"

QUrl MakerPageUrl(NMakerPage page, const SUpdateSettings &settings)
{
    // A blank or whitespace-only host gives an empty QUrl, which OpenMakerPage rejects as invalid.
    const QString host = settings.webHost.trimmed();
    if (host.isEmpty()) {
        return {};
    }
    QString path;
    switch (page) {
    case NMakerPage::Home: path = QStringLiteral("/"); break;
    case NMakerPage::ProductRegistration: path = QStringLiteral("/servicesfeedback/product-registration.html"); break;
    case NMakerPage::CustomerFeedback: path = QStringLiteral("/servicesfeedback/feedback.html"); break;
    }
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(host);
    url.setPath(path);
    return url;
}

bool OpenMakerPage(NMakerPage page, const SUpdateSettings &settings)
{
    const QUrl url = MakerPageUrl(page, settings);
    // Only a valid URL with a host is opened, in fully encoded form; otherwise the opener's own
    // result is returned.
    return url.isValid() && !url.host().isEmpty() && ShellOpen(url.toString(QUrl::FullyEncoded));
}
