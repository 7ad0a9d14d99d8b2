// The guide pages' own format: what a good page gives, how a broken one is refused with the line
// named, and every page shipped in every language read back through the same parser.
#include "QtPrint.h"
#include "host/EmbeddedFiles.h"
#include "timeline/DeepLink.h"
#include "ui/GuidePage.h"
#include "ui/I18n.h"

#include <gtest/gtest.h>

using ui::GuideBlockKind;

TEST(GuidePage, ReadsEveryKindOfBlock)
{
    // The first line is the format header. The card and # lines fill page fields. Each other kind
    // of line makes one block, except that adjacent text lines join and adjacent table rows make
    // one table.
    const QByteArray page = "vellora-guide 1\n"
                            "card: Short | One line\n"
                            "# The title\n"
                            "lead: The lead.\n"
                            "## A section\n"
                            "First line\n"
                            "joins the second.\n"
                            "\n"
                            "Another paragraph with **bold** and <i>no markup</i> & more.\n"
                            "- an item\n"
                            "| A | B |\n"
                            "| 1 | 2 |\n"
                            "map: ?at=-20,-176,2500&layers=slab | Look here.\n"
                            "map: | The bare map.\n"
                            "cards\n"
                            "source: Someone (2006). A book.\n";
    // On failure, error() holds the reason, and the test prints it.
    const ui::ParsedGuidePage parsed = ui::parseGuidePage(page);
    ASSERT_TRUE(parsed) << parsed.error().toStdString();
    const ui::GuidePage& p = *parsed;
    EXPECT_EQ(p.title, "The title");
    EXPECT_EQ(p.card.title, "Short");
    EXPECT_EQ(p.card.summary, "One line");
    // Fifteen lines after the header give ten blocks. The card and title become fields, the blank
    // line splits paragraphs, and two lines each merge into a paragraph and a table.
    ASSERT_EQ(p.blocks.size(), 10);
    const GuideBlockKind kinds[] = {GuideBlockKind::Lead,      GuideBlockKind::Heading,
                                    GuideBlockKind::Paragraph, GuideBlockKind::Paragraph,
                                    GuideBlockKind::ListItem,  GuideBlockKind::Table,
                                    GuideBlockKind::MapView,   GuideBlockKind::MapView,
                                    GuideBlockKind::Cards,     GuideBlockKind::Source};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(int(p.blocks[i].kind), int(kinds[i])) << i;
    // Consecutive text lines join with a single space.
    EXPECT_EQ(p.blocks[2].text, "First line joins the second.");
    EXPECT_EQ(p.blocks[5].rows, (QList<QStringList>{{"A", "B"}, {"1", "2"}}));
    EXPECT_EQ(p.blocks[6].query, "?at=-20,-176,2500&layers=slab");
    EXPECT_EQ(p.blocks[6].text, "Look here.");
    // A map line with nothing before the bar keeps an empty query.
    EXPECT_EQ(p.blocks[7].query, "");

    // Only the bold runs become markup; the rest shows exactly as written.
    EXPECT_EQ(ui::guideInlineToStyled(p.blocks[3].text),
              "Another paragraph with <b>bold</b> and &lt;i&gt;no markup&lt;/i&gt; &amp; more.");
    // A marker with no closing pair stays as literal text.
    EXPECT_EQ(ui::guideInlineToStyled("an **open marker"), "an **open marker");
}

TEST(GuidePage, RefusesABrokenPageNamingTheLine)
{
    struct Case
    {
        QByteArray page;
        const char* reason;
    };
    const Case cases[] = {
        {"", "line 1: not a guide page"},
        {"<html><body>a web page</body></html>", "line 1: not a guide page"},
        {"vellora-guide 1\nlead: no title\n", "the page has no title"},
        {"vellora-guide 1\n# A\n# B\n", "line 3: a second title"},
        {"vellora-guide 1\n# A\nmap: javascript:alert(1) | x\n", "line 3: the map view is not a link query"},
        {"vellora-guide 1\n# A\nmap: ?at=1,2\n", "line 3: a map view is"},
        {"vellora-guide 1\n# A\n| a | b |\n| c |\n", "line 4: a table row with a different number"},
        {"vellora-guide 1\n# A\n### deeper\n", "line 3: unknown heading level"},
        {"vellora-guide 1\n# A\ncard: no summary\n", "line 3: a card is"},
        {"vellora-guide 1\n# A \xff\xfe\n", "not UTF-8"},
        {"vellora-guide 1\n# A\n" + QByteArray(ui::MAX_GUIDE_BYTES, 'x'), "too large"},
    };
    for (const Case& c : cases) {
        const ui::ParsedGuidePage parsed = ui::parseGuidePage(c.page);
        EXPECT_FALSE(parsed) << c.reason;
        // The test checks only that the message contains each reason, so the words after it may
        // vary.
        EXPECT_TRUE(parsed.error().contains(QLatin1String(c.reason))) << parsed.error().toStdString();
    }
}

// Every language has every page; each reads, names its card, offers the same map views as the
// English page in the same order (English is the authoritative text), and each view is a link
// that asks for something.
TEST(GuidePage, EveryShippedPageReadsInEveryLanguage)
{
    // Every slug must exist for every supported language in the embedded files.
    for (QStringView lang : ui::SUPPORTED_LANGS) {
        for (const char* slug : ui::GUIDE_SLUGS) {
            const QString where = lang.toString() + QLatin1Char('/') + QLatin1String(slug);
            SCOPED_TRACE(where.toStdString());
            const auto bytes = host::readEmbeddedFile(ui::guidePath(lang.toString(), QLatin1String(slug)));
            ASSERT_TRUE(bytes);
            const ui::ParsedGuidePage parsed = ui::parseGuidePage(*bytes);
            ASSERT_TRUE(parsed) << parsed.error().toStdString();
            EXPECT_FALSE(parsed->card.title.isEmpty());
            // The English page is read again for each language so that its map views can be
            // compared.
            const auto english =
                ui::parseGuidePage(*host::readEmbeddedFile(ui::guidePath("en", QLatin1String(slug))));
            QStringList views, englishViews;
            for (const ui::GuideBlock& block : parsed->blocks)
                if (block.kind == GuideBlockKind::MapView) views << block.query;
            for (const ui::GuideBlock& block : english->blocks)
                if (block.kind == GuideBlockKind::MapView) englishViews << block.query;
            // Translated pages must list the same queries in the same order as the English one.
            EXPECT_EQ(views, englishViews);
            // An empty query asks for nothing, so no shipped page may have a bare map view.
            for (const QString& query : views)
                EXPECT_TRUE(timeline::parseDeepLink(query).asksAnything()) << query.toStdString();
        }
    }
}
