#pragma once
// The application in this process against the fake services' weekly feed, for tests that drive the
// real window: console dismissed, markers drawn at their largest size.

#include "FakeServices.h"
#include "QuickItems.h"
#include "app/App.h"
#include "interact/ViewLayout.h"
#include "interact/ZoomRails.h"
#include "ui/CompassModel.h"
#include "ui/Shell.h"
#include "ui/ViewLayoutModel.h"

#include <QLineF>
#include <QPointingDevice>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <cmath>
#include <functional>

namespace apptest {

// Generous: these tests draw in software, often beside other builds.
inline constexpr int WAIT_MS = 60000;
inline constexpr QSize SMALL_WINDOW(900, 600);

struct Window
{
    FakeServices fake;
    std::unique_ptr<app::App> vellora;

    // The smallest wide window by default: cheapest to draw. prepare sets the fake's answers up
    // before the application asks anything.
    explicit Window(QSize size = SMALL_WINDOW, bool reducedMotion = false,
                    const std::function<void(FakeServices&)>& prepare = {})
    {
        if (!fake.start()) return;
        if (prepare) prepare(fake);
        const QString base = fake.baseUrl().toString();
        app::CommandLine options;
        options.windowSize = size;
        options.reducedMotion = reducedMotion;
        // English whatever an earlier test of this process stored.
        options.lang = QStringLiteral("en");
        options.serviceArgs = {"vellora", "--usgs-url", base, "--emsc-url", base, "--eonet-url", base};
        vellora = std::make_unique<app::App>(options);
        if (!vellora->start()) vellora.reset();
    }

    bool ready()
    {
        if (!vellora || !QTest::qWaitForWindowExposed(vellora->window())) return false;
        if (!QTest::qWaitFor([&] { return !records().empty(); }, WAIT_MS)) return false;
        vellora->startup().console()->dismiss();
        if (!QTest::qWaitFor(
                [&] { return vellora->startup().console()->stage() == ui::BootConsole::Stage::Removed; },
                WAIT_MS))
            return false;
        // The largest markers, so a click lands well inside the disc.
        vellora->shell().quakeDisplay()->setQuakeSizeNotch(10);
        return QTest::qWaitFor([&] { return !vellora->view().flightRunning(); }, WAIT_MS);
    }

    QQuickWindow* window() { return vellora->window(); }
    const std::vector<render::MarkerRecord>& records()
    {
        return vellora->quakeLayer().visuals().markers.quakeRecords;
    }
    int recordOf(const char* place)
    {
        for (std::size_t i = 0; i < records().size(); ++i)
            if (records()[i].quake && records()[i].quake->place().contains(QLatin1String(place)))
                return int(i);
        return -1;
    }
    // The marker's centre in window pixels, as drawn (view shift included).
    QPointF screenPointOf(int record)
    {
        gfx::Node& group = *vellora->world().scene.quakeGroup;
        group.updateWorldMatrix();
        const QVector3D ndc = vellora->world().scene.camera.project(
            group.worldMatrix.map(render::markerPosAt(vellora->quakeLayer().visuals().markers, record,
                                                      vellora->quakeLayer().visuals().markers.easedMorph)));
        const QSize size = window()->size();
        return {(ndc.x() + 1) / 2 * size.width(), (1 - ndc.y()) / 2 * size.height()};
    }
    QQuickItem* item(const char* objectName)
    {
        return findItem(window()->contentItem(), QString::fromLatin1(objectName));
    }
    QPoint centreOf(const char* objectName)
    {
        QQuickItem* found = item(objectName);
        if (!found) return {-1, -1};
        return found->mapToScene(QPointF(found->width() / 2, found->height() / 2)).toPoint();
    }
    // A point on the globe with no marker within 40 px and no volcano cone under it: empty space
    // for a click or a tap.
    QPoint emptyGlobePoint()
    {
        const QPointF centre(window()->width() / 2.0,
                             window()->height() / 2.0 + vellora->view().layout().viewShift());
        for (int r = 0; r <= 150; r += 30)
            for (int a = 0; a < 360; a += 45) {
                const QPointF p =
                    centre + QPointF(r * std::cos(a * M_PI / 180), r * std::sin(a * M_PI / 180));
                if (!vellora->view().globeHitAt(p) || vellora->quakeLayer().volcanoRecordAt(p)) continue;
                bool clear = true;
                for (std::size_t i = 0; i < records().size() && clear; ++i)
                    clear = QLineF(screenPointOf(int(i)), p).length() > 40;
                if (clear) return p.toPoint();
            }
        return {-1, -1};
    }
    const ui::InfoBoxModel& box() { return vellora->selection().infoBox(); }
    void grab(const char* name)
    {
        if (qEnvironmentVariableIsSet("VELLORA_TEST_GRAB"))
            window()->grabWindow().save(qEnvironmentVariable("VELLORA_TEST_GRAB") + QLatin1String(name));
    }
};

inline double angleBetween(const QQuaternion& a, const QQuaternion& b)
{
    return std::acos(std::min(1.0f, std::abs(QQuaternion::dotProduct(a.normalized(), b.normalized())))) * 2;
}

} // namespace apptest
