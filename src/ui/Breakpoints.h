#pragma once
// The layout's breakpoint as the panels read it (Theme.narrowBreakpoint): the same constant the
// scene's framing and labels use, so both switch at one width.

#include "geo/NarrowBreakpoint.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace ui {

class Breakpoints : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int narrowWidth READ narrowWidth CONSTANT)

  public:
    explicit Breakpoints(QObject* parent = nullptr) : QObject(parent) {}
    int narrowWidth() const { return geo::NARROW_BREAKPOINT_PX; }
};

} // namespace ui
