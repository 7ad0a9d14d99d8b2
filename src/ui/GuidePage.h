#pragma once
// The guide pages: short editorial texts shipped under /learn/<lang>/<slug>.guide, one file per
// language, in a small line format of our own (parsed here, never shown as markup):
//
//   vellora-guide 1                      first line, the format and its version
//   card: Short title | One-line summary  how other pages and the guide list name this page
//   # Title
//   lead: The lead paragraph.
//   ## Section heading
//   A paragraph; **bold** runs are the only inline markup. Consecutive lines join.
//   - A list item
//   | Cell | Cell |                       table rows, the first one the header
//   map: ?at=-20,-176,2500&layers=slab | What to look at.
//   cards                                 the cards of the other guides
//   source: Author (year). Title. Where.
//
// Blank lines end a paragraph. Anything else, a missing title, a map view that is not a link
// query or text that is not UTF-8 makes the page unreadable, with the line named in the reason.

#include "base/Result.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <array>
#include <optional>

namespace ui {

// The index first, then the four guides in the order of their cards.
inline constexpr std::array<const char*, 5> GUIDE_SLUGS{"index", "earthquake-depth", "deepest-earthquakes",
                                                        "subduction-zones", "ring-of-fire"};
inline constexpr qsizetype MAX_GUIDE_BYTES = 256 * 1024;

bool isGuideSlug(const QString& slug);
// The served path of a page: /learn/<lang>/<slug>.guide.
QString guidePath(const QString& lang, const QString& slug);

enum class GuideBlockKind { Lead, Heading, Paragraph, ListItem, Table, MapView, Cards, Source };

struct GuideBlock
{
    GuideBlockKind kind = GuideBlockKind::Paragraph;
    QString text;            // as written (plain text with **bold** runs)
    QList<QStringList> rows; // Table: header row first
    QString query;           // MapView: "?at=..." or "" for the bare map
};

struct GuideCard
{
    QString slug;
    QString title;
    QString summary;
};

struct GuidePage
{
    QString title;
    GuideCard card;
    QList<GuideBlock> blocks;
};

// The page, or why it cannot be shown.
using ParsedGuidePage = base::Result<GuidePage>;

ParsedGuidePage parseGuidePage(const QByteArray& bytes);

// Plain text with **bold** runs as styled text: everything else escaped, so it shows as written.
QString guideInlineToStyled(const QString& text);

// A page's blocks as the viewer's QML binds to them: {kind, text (styled), rows, query, cards}.
QVariantList guideBlocksForView(const GuidePage& page, const QList<GuideCard>& otherCards);

} // namespace ui
