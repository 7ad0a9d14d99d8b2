/*
 * Handles the support panel's share and donation buttons. share checks the channel, counts the
 * share and then copies the address or opens the service's share target. Clipboard writes are
 * confirmed by reading the text back, and a confirmation line is shown for a fixed time.
 * wireSupport attaches the shell, which has to happen before share does anything, and connects the
 * panel's signals.
 */
#include "app/support/Support.h"

#include "app/support/UsageCounter.h"
#include "host/LinkOpener.h"
#include "host/ShareLinks.h"
#include "ui/I18n.h"
#include "ui/Shell.h"
#include "ui/SupportModel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>

namespace app {

bool Support::copy(const QString& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // With no clipboard the copy reports failure, so no notice is shown.
    if (!clipboard) return false;
    clipboard->setText(text);
    // A clipboard the system refused to take keeps what it had.
    return clipboard->text() == text;
}

void Support::showNotice(const QString& key, int ms)
{
    ui::SupportModel* model = m_shell->support();
    model->setNotice(key, true);
    // Each press hides the line on its own schedule, so a second press does not extend the first.
    QTimer::singleShot(ms, model, [model] { model->setNotice(QStringLiteral("share_copied"), false); });
}

void Support::share(const QString& channel)
{
    // An unattached counter or an unknown channel does nothing, and nothing is counted.
    if (!m_shell || !host::isShareChannel(channel)) return;
    const QString address = QLatin1String(host::SHARE_ADDRESS);
    if (channel == u"copy") {
        // A copy that did not take is neither confirmed nor counted.
        if (!copy(address)) return;
        showNotice(QStringLiteral("share_copied"), SHARE_COPIED_MS);
        m_counter.countShare(channel);
        return;
    }
    m_counter.countShare(channel);
    const QString text = m_i18n.t(QStringLiteral("share_text"));
    // The text and the address, joined by a space, go on the clipboard. The share page opens
    // whether or not the copy took.
    if (channel == u"facebook" && copy(text + u' ' + address))
        showNotice(QStringLiteral("share_text_copied"), SHARE_TEXT_COPIED_MS);
    // If no share target is given for the channel, nothing is opened.
    if (const std::optional<QUrl> target =
            host::shareTarget(channel, text, address, m_i18n.t(QStringLiteral("title"))))
        host::openExternalLink(*target);
}

void Support::openDonation()
{
    host::openExternalLink(QUrl(QLatin1String(host::DONATION_ADDRESS)));
}

void wireSupport(ui::Shell& shell, Support& support)
{
    support.attach(shell);
    ui::SupportModel* model = shell.support();
    QObject::connect(model, &ui::SupportModel::shareRequested, model,
                     [&support](const QString& channel) { support.share(channel); });
    QObject::connect(model, &ui::SupportModel::donationRequested, model,
                     [&support] { support.openDonation(); });
    // The panel is enabled only after its signals are connected.
    shell.panels()->setSupportEnabled(true);
}

} // namespace app
