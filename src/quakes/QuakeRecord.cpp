/*
 * Builds shared record lists and gives records their texts. Each single-text setter rebuilds all
 * three texts in a fresh store of the record's own. packTexts instead rewrites a whole array's
 * texts into one store shared by all its records. The record's source rides in the texts' spare
 * byte, so every replacement of the texts must carry it over.
 */
#include "quakes/QuakeRecord.h"

namespace quakes {

FeatureList makeFeatureList(std::vector<QuakeRecord> records)
{
    return std::make_shared<const std::vector<QuakeRecord>>(std::move(records));
}

void QuakeRecord::setTexts(RecordTexts texts)
{
    // RecordTexts keeps the source in its spare byte, so assigning new texts would reset it to
    // Main unless it is saved here and put back.
    const RecordSource kept = source();
    m_texts = std::move(texts);
    setSource(kept);
}

void QuakeRecord::setTexts(QAnyStringView id, QAnyStringView place, QAnyStringView url)
{
    TextStoreWriter writer;
    // The address is made UTF-8 before the writer is used because texts() takes it as a view. It
    // may add the address whole or reuse the id's bytes.
    const QByteArray page = url.toString().toUtf8();
    const TextSpan idSpan = writer.add(id);
    setTexts(writer.texts(idSpan, writer.add(place),
                          std::string_view(page.constData(), std::size_t(page.size()))));
    writer.finish();
}

void QuakeRecord::setId(QAnyStringView id)
{
    // The old texts are read and copied into the new store before setTexts replaces m_texts, so
    // their bytes are still alive here.
    setTexts(id, place().view(), url().toString());
}

void QuakeRecord::setPlace(QAnyStringView place)
{
    setTexts(id().view(), place, url().toString());
}

void QuakeRecord::setUrl(QAnyStringView url)
{
    setTexts(id().view(), place().view(), url);
}

void packTexts(std::vector<QuakeRecord>& records)
{
    TextStoreWriter writer;
    for (QuakeRecord& r : records) {
        const TextSpan id = writer.add(r.id().utf8());
        const TextSpan place = writer.add(r.place().utf8());
        r.setTexts(writer.texts(id, place, r.url().utf8()));
    }
    writer.finish();
}

FeatureList emptyFeatureList()
{
    // Every empty list shares this one vector, so a FeatureList is never null.
    static const FeatureList empty = std::make_shared<const std::vector<QuakeRecord>>();
    return empty;
}

} // namespace quakes
