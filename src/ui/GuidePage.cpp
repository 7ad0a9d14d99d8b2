/*
 * Reads guide pages from bytes into a GuidePage and turns them into the variant maps the viewer
 * binds to. parseGuidePage first checks size, UTF-8 and the format line. It then classifies each
 * trimmed line by its prefix and appends blocks in order, stopping at the first malformed line
 * with a reason that names it. guideBlocksForView styles every block's text and table cells
 * through guideInlineToStyled and fills each cards block with the other guides' cards.
 */
#include "ui/GuidePage.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace ui {

namespace {

const QString FORMAT_LINE = QStringLiteral("vellora-guide 1");

base::Failure failure(int line, const QString& reason)
{
    return base::fail(QStringLiteral("line ") + QString::number(line) + QStringLiteral(": ") + reason);
}

bool isMapQuery(const QString& query)
{
    // Accepts the empty query, or a '?' followed only by letters, digits and = & , . - characters.
    static const QRegularExpression pattern(QStringLiteral("^(\\?[A-Za-z0-9=&,.\\-]*)?$"));
    return pattern.match(query).hasMatch();
}

QString kindName(GuideBlockKind kind)
{
    switch (kind) {
    case GuideBlockKind::Lead:
        return QStringLiteral("lead");
    case GuideBlockKind::Heading:
        return QStringLiteral("heading");
    case GuideBlockKind::Paragraph:
        return QStringLiteral("paragraph");
    case GuideBlockKind::ListItem:
        return QStringLiteral("item");
    case GuideBlockKind::Table:
        return QStringLiteral("table");
    case GuideBlockKind::MapView:
        return QStringLiteral("map");
    case GuideBlockKind::Cards:
        return QStringLiteral("cards");
    case GuideBlockKind::Source:
        return QStringLiteral("source");
    }
    // Reached only for a value outside the listed enumerators.
    return {};
}

} // namespace

bool isGuideSlug(const QString& slug)
{
    // An exact, case-sensitive match against the fixed slug list.
    for (const char* known : GUIDE_SLUGS)
        if (slug == QLatin1String(known)) return true;
    return false;
}

QString guidePath(const QString& lang, const QString& slug)
{
    // For example, ("en", "index") gives "/learn/en/index.guide"; neither part is checked here.
    return QStringLiteral("/learn/") + lang + u'/' + slug + QStringLiteral(".guide");
}

ParsedGuidePage parseGuidePage(const QByteArray& bytes)
{
    // The size check runs before decoding, so an oversized file is never converted.
    if (bytes.size() > MAX_GUIDE_BYTES) return failure(0, QStringLiteral("the page is too large"));
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decode(bytes);
    // One decoder call covers the whole buffer, so hasError reflects any invalid UTF-8 anywhere in
    // it.
    if (decode.hasError()) return failure(0, QStringLiteral("the page is not UTF-8 text"));
    // Splitting on '\n' leaves any '\r' in place; trimmed() removes it later. Empty input gives
    // one empty line, which fails the format check.
    const QStringList lines = text.split(u'\n');
    if (lines.isEmpty() || lines.front().trimmed() != FORMAT_LINE)
        return failure(1, QStringLiteral("not a guide page (no \"vellora-guide 1\" line)"));

    GuidePage page;
    GuideBlock* paragraph = nullptr; // the paragraph that following lines join
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const int number = int(i + 1);
        const QString line = lines[i].trimmed();
        if (line.isEmpty()) {
            paragraph = nullptr;
            continue;
        }
        // Only a plain text line directly after a paragraph line joins it; every other line kind
        // resets the link here and so ends the paragraph.
        const bool continues = paragraph != nullptr;
        paragraph = nullptr;
        // "## " is tested before "# " so that headings are not mistaken for the title. The title
        // is kept out of blocks.
        if (line.startsWith(QLatin1String("## "))) {
            page.blocks.append({GuideBlockKind::Heading, line.mid(3).trimmed(), {}, {}});
        } else if (line.startsWith(QLatin1String("# "))) {
            if (!page.title.isEmpty()) return failure(number, QStringLiteral("a second title"));
            page.title = line.mid(2).trimmed();
        } else if (line.startsWith(QLatin1String("card:"))) {
            const QStringList parts = line.mid(5).split(u'|');
            // Exactly one '|' is required and the title must not be empty, while the summary may
            // be empty. The slug stays empty, and a later card line replaces an earlier one.
            if (parts.size() != 2 || parts[0].trimmed().isEmpty())
                return failure(number, QStringLiteral("a card is \"card: title | summary\""));
            page.card = {{}, parts[0].trimmed(), parts[1].trimmed()};
        } else if (line.startsWith(QLatin1String("lead:"))) {
            page.blocks.append({GuideBlockKind::Lead, line.mid(5).trimmed(), {}, {}});
        } else if (line.startsWith(QLatin1String("source:"))) {
            page.blocks.append({GuideBlockKind::Source, line.mid(7).trimmed(), {}, {}});
        } else if (line.startsWith(QLatin1String("map:"))) {
            // The first '|' splits query from text, so the text may itself contain bars.
            const qsizetype bar = line.indexOf(u'|');
            if (bar < 0) return failure(number, QStringLiteral("a map view is \"map: ?query | text\""));
            const QString query = line.mid(4, bar - 4).trimmed();
            if (!isMapQuery(query))
                return failure(number, QStringLiteral("the map view is not a link query"));
            page.blocks.append({GuideBlockKind::MapView, line.mid(bar + 1).trimmed(), {}, query});
        } else if (line == u"cards") {
            page.blocks.append({GuideBlockKind::Cards, {}, {}, {}});
        } else if (line.startsWith(QLatin1String("- "))) {
            page.blocks.append({GuideBlockKind::ListItem, line.mid(2).trimmed(), {}, {}});
        } else if (line.startsWith(u'|')) {
            // A lone "|" fails here because it is shorter than 2. For "| a | b |" the inner text "
            // a | b " splits into cells "a" and "b".
            if (!line.endsWith(u'|') || line.size() < 2)
                return failure(number, QStringLiteral("a table row ends with \"|\""));
            QStringList cells = line.mid(1, line.size() - 2).split(u'|');
            for (QString& cell : cells)
                cell = cell.trimmed();
            // A blank line adds no block, so rows separated only by blank lines still extend the
            // same table; any other block in between starts a new table.
            if (page.blocks.isEmpty() || page.blocks.back().kind != GuideBlockKind::Table)
                page.blocks.append({GuideBlockKind::Table, {}, {}, {}});
            QList<QStringList>& rows = page.blocks.back().rows;
            // Every row must have as many cells as the first, header, row.
            if (!rows.isEmpty() && rows.front().size() != cells.size())
                return failure(number, QStringLiteral("a table row with a different number of cells"));
            rows.append(cells);
        } else if (line.startsWith(u'#')) {
            return failure(number, QStringLiteral("unknown heading level"));
        } else if (continues) {
            // Joined lines are separated by a single space.
            page.blocks.back().text += u' ' + line;
            paragraph = &page.blocks.back();
        } else {
            page.blocks.append({GuideBlockKind::Paragraph, line, {}, {}});
            paragraph = &page.blocks.back();
        }
    }
    if (page.title.isEmpty()) return failure(0, QStringLiteral("the page has no title"));
    return page;
}

QString guideInlineToStyled(const QString& text)
{
    // "a **b** c" splits into ["a ", "b", " c"] and becomes "a <b>b</b> c", while "a **b" gives
    // back "a **b". Each part is escaped separately, so the text can never form tags.
    const QStringList parts = text.split(QStringLiteral("**"));
    QString out;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString escaped = parts[i].toHtmlEscaped();
        // Odd parts lie between two markers; an unclosed marker stays as written.
        if (i % 2 == 1 && i + 1 < parts.size())
            out += QStringLiteral("<b>") + escaped + QStringLiteral("</b>");
        else
            out += (i > 0 && i % 2 == 1 ? QStringLiteral("**") : QString()) + escaped;
    }
    return out;
}

QVariantList guideBlocksForView(const GuidePage& page, const QList<GuideCard>& otherCards)
{
    QVariantList out;
    for (const GuideBlock& block : page.blocks) {
        // Every block gets kind, styled text and query, even when empty; rows and cards are added
        // only for their own kinds.
        QVariantMap view{{QStringLiteral("kind"), kindName(block.kind)},
                         {QStringLiteral("text"), guideInlineToStyled(block.text)},
                         {QStringLiteral("query"), block.query}};
        if (block.kind == GuideBlockKind::Table) {
            QVariantList rows;
            for (const QStringList& row : block.rows) {
                QStringList styled;
                for (const QString& cell : row)
                    styled.append(guideInlineToStyled(cell));
                rows.append(styled);
            }
            view.insert(QStringLiteral("rows"), rows);
        }
        if (block.kind == GuideBlockKind::Cards) {
            QVariantList cards;
            // Every cards block on the page receives the same otherCards list.
            for (const GuideCard& card : otherCards)
                cards.append(QVariantMap{{QStringLiteral("slug"), card.slug},
                                         {QStringLiteral("title"), card.title},
                                         {QStringLiteral("summary"), card.summary}});
            view.insert(QStringLiteral("cards"), cards);
        }
        out.append(view);
    }
    return out;
}

} // namespace ui
