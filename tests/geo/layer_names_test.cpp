/*
 * Checks the LAYER_ROWS table through layerRowWhere. In each of the three name columns, no
 * non-empty word may name two rows, and every such word must look up its own row. Link names and
 * layer keys keep separate spellings, and an empty word matches no row.
 */
#include "geo/LayerNames.h"

#include <QSet>
#include <QString>
#include <gtest/gtest.h>

using namespace geo;

TEST(LayerNames, EachColumnNamesOneRowAndLookupsFindIt)
{
    // Pointers to members let one loop cover switchId, layerKey and linkName, and row.*column
    // reads the chosen column from each row.
    for (const char* LayerRow::*column : {&LayerRow::switchId, &LayerRow::layerKey, &LayerRow::linkName}) {
        QSet<QString> seen;
        for (const LayerRow& row : LAYER_ROWS) {
            const QString word = QLatin1String(row.*column);
            // A row may have no word in some column; the second test checks that an empty word
            // finds no row.
            if (word.isEmpty()) continue;
            EXPECT_FALSE(seen.contains(word)) << qPrintable(word) << " names two rows";
            seen.insert(word);
            // Comparing addresses rather than text proves that the lookup returns the entry inside
            // LAYER_ROWS itself.
            EXPECT_EQ(layerRowWhere(column, word), &row) << qPrintable(word);
        }
    }
}

TEST(LayerNames, LinksAndLayerKeysKeepTheirOwnSpellings)
{
    struct Case
    {
        const char* LayerRow::*column;
        const char* word;
        const char* switchId; // nullptr: no row
    };
    const Case cases[] = {
        {&LayerRow::linkName, "heatflow", "heatFlowToggle"},
        {&LayerRow::linkName, "heatFlow", nullptr},
        {&LayerRow::layerKey, "heatFlow", "heatFlowToggle"},
        {&LayerRow::layerKey, "heatflow", nullptr},
        {&LayerRow::linkName, "plates", "plateBoundariesToggle"},
        {&LayerRow::linkName, "continents", nullptr}, // links never named the coastlines
        {&LayerRow::layerKey, "continents", "continentsToggle"},
        {&LayerRow::layerKey, "", nullptr}, // the labels row has no key
        {&LayerRow::linkName, "", nullptr},
    };
    for (const Case& c : cases) {
        const LayerRow* row = layerRowWhere(c.column, QString::fromLatin1(c.word));
        // A null switchId marks a lookup that must fail, such as "heatFlow" in the link column,
        // where the row is spelled "heatflow".
        if (!c.switchId) {
            EXPECT_EQ(row, nullptr) << c.word;
            continue;
        }
        ASSERT_NE(row, nullptr) << c.word;
        EXPECT_STREQ(row->switchId, c.switchId) << c.word;
    }
}
