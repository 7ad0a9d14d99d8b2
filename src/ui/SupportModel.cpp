/*
 * Builds the support panel's bound data. The channel list is copied from the share channel table
 * once, at construction. The donation address is read from its constant on each call. Only the
 * confirmation notice changes later, through setNotice.
 */
#include "ui/SupportModel.h"

#include "host/ShareLinks.h"

#include <QVariantMap>

namespace ui {

SupportModel::SupportModel(QObject* parent) : QObject(parent)
{
    // One map per channel in table order, so the buttons keep that order; key and colour are read
    // as Latin-1, the label as UTF-8.
    for (const host::ShareChannel& channel : host::SHARE_CHANNELS)
        m_channels.append(QVariantMap{{QStringLiteral("key"), QLatin1String(channel.key)},
                                      {QStringLiteral("label"), QString::fromUtf8(channel.label)},
                                      {QStringLiteral("colour"), QLatin1String(channel.colour)}});
}

QString SupportModel::donationAddress() const
{
    return QLatin1String(host::DONATION_ADDRESS);
}

void SupportModel::setNotice(const QString& key, bool shown)
{
    // Setting the same key and visibility again emits nothing, so bindings do not re-run.
    if (key == m_noticeKey && shown == m_noticeShown) return;
    m_noticeKey = key;
    m_noticeShown = shown;
    emit noticeChanged();
}

} // namespace ui
