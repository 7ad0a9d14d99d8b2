#pragma once
// Finding the window's QML items by objectName, as the window tests click and measure them.

#include <QQuickItem>
#include <QString>

// The first item named `objectName` in the tree under `root` (depth first), or null.
inline QQuickItem* findItem(QQuickItem* root, const QString& objectName)
{
    if (root->objectName() == objectName) return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = findItem(child, objectName)) return found;
    return nullptr;
}
