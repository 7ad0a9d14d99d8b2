// Every setting of the settings and layers panels changed once through its one setter, in the real
// window: the stored value, the control's position, its read-out and the scene all follow.
#include "AppWindowRun.h"
#include "QtPrint.h"
#include "geo/DepthScale.h"

#include <QVariant>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

// Failures print the value, not its bytes.
inline void PrintTo(const QVariant& value, std::ostream* os)
{
    *os << value.toString().toStdString();
}

namespace {

using apptest::WAIT_MS;

// The opacity of the first material under a layer's root (its uniform if it has one).
float opacityUnder(const gfx::NodePtr& root)
{
    std::vector<gfx::Node*> stack{root.get()};
    while (!stack.empty()) {
        gfx::Node* node = stack.back();
        stack.pop_back();
        if (node->material) {
            const auto& u = node->material->uniforms;
            const auto it = u.find("opacity");
            return it != u.end() ? std::get<float>(it->second) : node->material->opacity;
        }
        for (const auto& child : node->children)
            stack.push_back(child.get());
    }
    return -1;
}

// One setting: how its setter is called, and what each of the four places shows afterwards. A
// QVariant of type double is compared to 1e-6, anything else as text.
struct Case
{
    std::string name;
    std::function<void(ui::Shell&)> set;
    std::function<QVariant(ui::Shell&)> stored;
    QVariant storedWant;
    const char* control;         // objectName of the control
    const char* controlProperty; // "value", "checked" or "visible"
    QVariant controlWant;
    const char* readout; // objectName of the read-out, or null when the control is its own
    const char* readoutProperty;
    QVariant readoutWant;
    std::function<QVariant(app::App&)> scene;
    QVariant sceneWant;
};

bool matches(const QVariant& got, const QVariant& want)
{
    if (want.typeId() == QMetaType::Double)
        return got.isValid() && std::abs(got.toDouble() - want.toDouble()) < 1e-6;
    return got.toString() == want.toString();
}

class SettingsPath : public ::testing::Test, public apptest::Window
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(ready());
        // The panels' contents exist once the overlay is made; both panels opened as a user would.
        ASSERT_TRUE(QTest::qWaitFor([&] { return item("trailLength") && item("slabToggle"); }, WAIT_MS));
    }

    ui::Shell& shell() { return vellora->shell(); }

    // Expanded as a click on its heading does: its rows then show as the user sees them.
    void expand(const char* panel, const char* row)
    {
        shell().panels()->togglePanel(QString::fromLatin1(panel));
        ASSERT_TRUE(QTest::qWaitFor([&] { return item(row)->isVisible(); }, WAIT_MS)) << panel;
    }

    void run(const Case& c)
    {
        SCOPED_TRACE(c.name);
        c.set(shell());
        EXPECT_PRED2(matches, c.stored(shell()), c.storedWant) << "stored value";
        QQuickItem* control = item(c.control);
        ASSERT_NE(control, nullptr) << c.control;
        const auto controlShown = [&] {
            return QVariant(std::string_view(c.controlProperty) == "visible"
                                ? QVariant(control->isVisible())
                                : control->property(c.controlProperty));
        };
        EXPECT_PRED2(matches, controlShown(), c.controlWant) << c.control << "." << c.controlProperty;
        if (c.readout) {
            QQuickItem* readout = item(c.readout);
            ASSERT_NE(readout, nullptr) << c.readout;
            const QVariant shown = std::string_view(c.readoutProperty) == "visible"
                                       ? QVariant(readout->isVisible())
                                       : readout->property(c.readoutProperty);
            EXPECT_PRED2(matches, shown, c.readoutWant) << c.readout;
        }
        // Some reactions are read from the next frame (the marker scale, the layers' materials).
        const bool followed = QTest::qWaitFor([&] { return matches(c.scene(*vellora), c.sceneWant); }, 5000);
        EXPECT_TRUE(followed) << "the scene shows " << c.scene(*vellora).toString().toStdString() << ", not "
                              << c.sceneWant.toString().toStdString();
    }
};

TEST_F(SettingsPath, EverySettingOfTheSettingsPanelFollowsItsSetter)
{
    // The read-outs are checked in the language the first case switches to.
    ui::I18n french;
    french.setLanguage(QStringLiteral("fr"));
    expand("settingsPanel", "trailLength");
    const Case cases[] = {
        {"language", [](ui::Shell& s) { s.language()->applyLanguage(QStringLiteral("fr")); },
         [](ui::Shell& s) { return QVariant(s.store().read(ui::KEY_LANG).value_or(QString())); },
         QStringLiteral("fr"), "langBtn_fr", "visible", false, "langBtn_en", "visible", true,
         [](app::App& a) { return QVariant(a.window()->title()); }, french.t(QStringLiteral("title"))},
        {"minimum magnitude", [](ui::Shell& s) { s.quakeDisplay()->setMinMagnitude(3.04); },
         [](ui::Shell& s) { return QVariant(s.quakeDisplay()->minMagnitude()); }, 3.0, "magFilterMin",
         "value", 3.0, "magVal", "text", QStringLiteral("3,0 – 10,0"), // French figures
         [](app::App& a) { return QVariant(a.quakeLayer().magnitudeFilter().first); }, 3.0},
        {"maximum magnitude", [](ui::Shell& s) { s.quakeDisplay()->setMaxMagnitude(8.0); },
         [](ui::Shell& s) { return QVariant(s.quakeDisplay()->maxMagnitude()); }, 8.0, "magFilterMax",
         "value", 8.0, "magVal", "text", QStringLiteral("3,0 – 8,0"),
         [](app::App& a) { return QVariant(a.quakeLayer().magnitudeFilter().second); }, 8.0},
        {"day range", [](ui::Shell& s) { s.time()->setDayTrailLength(12); },
         [](ui::Shell& s) { return QVariant(s.time()->dayTrailLength()); }, 12, "trailLength", "value", 12.0,
         "trailLengthVal", "text", QStringLiteral("12 jours"),
         [](app::App& a) { return QVariant(a.quakeLayer().trail().dayTrailLength); }, 12},
        // Without Auto the marker scale is the size level's own (the run starts at level 10).
        {"size Auto",
         [](ui::Shell& s) { s.quakeDisplay()->setQuakeSizeAuto(false); },
         [](ui::Shell& s) { return QVariant(s.quakeDisplay()->quakeSizeAutoZoom()); },
         false,
         "quakeSizeAutoToggle",
         "checked",
         false,
         nullptr,
         nullptr,
         {},
         [](app::App& a) { return QVariant(a.quakeLayer().visualScale()); },
         1.0},
        {"size", [](ui::Shell& s) { s.quakeDisplay()->setQuakeSizeNotch(4); },
         [](ui::Shell& s) { return QVariant(s.quakeDisplay()->quakeSizeNotch()); }, 4, "quakeSize", "value",
         4.0, "quakeSizeVal", "text", QStringLiteral("4"),
         [](app::App& a) { return QVariant(a.quakeLayer().visualScale()); }, 0.4},
        {"rotation speed", [](ui::Shell& s) { s.globe()->setRotationSpeed(0.12); },
         [](ui::Shell& s) { return QVariant(s.globe()->rotationSpeed()); }, 0.12, "rotSpeed", "value", 0.12,
         "rotVal", "text", QStringLiteral("0.12"),
         [](app::App& a) { return QVariant(a.view().camera().userRotationSpeed); }, 0.12},
        {"globe opacity", [](ui::Shell& s) { s.globe()->setGlobeOpacity(0.5); },
         [](ui::Shell& s) { return QVariant(s.globe()->globeOpacity()); }, 0.5, "globeOpacityRange", "value",
         0.5, "opacityVal", "text", QStringLiteral("0.50"),
         [](app::App& a) { return QVariant(a.earth().globe().globeOpacity); }, 0.5},
        {"Earth image", [](ui::Shell& s) { s.globe()->setEarthTexture(0.4); },
         [](ui::Shell& s) { return QVariant(s.globe()->earthTexOpacity()); }, 0.4, "earthTexRange", "value",
         0.4, "earthTexVal", "text", QStringLiteral("0.40"),
         [](app::App& a) { return QVariant(a.earth().globe().earthTexOpacity); }, 0.4},
        {"far-side darkening", [](ui::Shell& s) { s.globe()->setBackDarken(0.3); },
         [](ui::Shell& s) { return QVariant(s.globe()->backDarken()); }, 0.3, "backDarken", "value", 0.3,
         "backDarkenVal", "text", QStringLiteral("0.30"),
         [](app::App& a) { return QVariant(a.quakeLayer().backDarken); }, 0.3},
        {"depth scale", [](ui::Shell& s) { s.globe()->setDepthScaleMode(QStringLiteral("exaggerated")); },
         [](ui::Shell& s) { return QVariant(s.globe()->depthScaleMode()); }, QStringLiteral("exaggerated"),
         "depthScaleExaggerated", "checked", true, "depthScaleHint", "text",
         french.t(QStringLiteral("settings_depthscale_hint_exaggerated")),
         [](app::App& a) { return QVariant(a.world().depthScale.mode == geo::DepthScaleMode::Exaggerated); },
         true},
    };
    for (const Case& c : cases)
        run(c);
    shell().applyLanguage(QStringLiteral("en"));
}

TEST_F(SettingsPath, EveryRowOfTheLayersPanelFollowsItsSetter)
{
    app::App& a = *vellora;
    expand("layersPanel", "slabToggle");
    // Each switch flipped from its default; the opacity slider of a row with one shows only while on.
    struct SwitchCase
    {
        const char* id;
        bool to;
        const char* slider; // the row's opacity slider, or null
        std::function<bool()> shown;
    };
    render::QuakeVisuals& visuals = a.quakeLayer().visuals();
    layers::Globe& globe = a.earth().globe();
    app::GeoLayers& geo = a.geoLayers();
    const SwitchCase switches[] = {
        {"quakesToggle", false, "quakesOpacity", [&] { return visuals.markers.showQuakes; }},
        {"pulsesToggle", false, "pulsesOpacity", [&] { return visuals.pulseGroup->visible; }},
        {"quakeLabelsToggle", false, nullptr, [&] { return visuals.labels.enabled; }},
        {"depthLinesToggle", false, "depthLinesOpacity", [&] { return visuals.markers.showDepthLines; }},
        {"plateBoundariesToggle", false, "platesOpacity", [&] { return globe.plates.group->visible; }},
        {"continentsToggle", false, "continentsOpacity", [&] { return globe.coasts.group->visible; }},
        {"graticuleToggle", false, "graticuleOpacity", [&] { return globe.nodes.graticule->visible; }},
        {"volcanoesToggle", false, "volcanoesOpacity", [&] { return geo.volcanoes().group->visible; }},
        {"slabToggle", true, "slabOpacity", [&] { return geo.slabs().group->visible; }},
        {"heatFlowToggle", true, "heatFlowOpacity", [&] { return geo.heatFlowSkin()->visible; }},
        // Water storage switches heat flow off: the last row also shows the exclusion.
        {"graceToggle", true, "graceOpacity", [&] { return geo.grace().mesh->visible; }},
    };
    for (const SwitchCase& c : switches) {
        Case row{c.id,
                 [&c](ui::Shell& s) { s.layers()->setOn(QString::fromLatin1(c.id), c.to); },
                 [&c](ui::Shell& s) { return QVariant(s.layers()->isOn(QString::fromLatin1(c.id))); },
                 c.to,
                 c.id,
                 "checked",
                 c.to,
                 c.slider,
                 "visible",
                 c.to,
                 [&c](app::App&) { return QVariant(c.shown()); },
                 c.to};
        run(row);
    }
    EXPECT_FALSE(shell().layers()->isOn(QStringLiteral("heatFlowToggle")));
    EXPECT_FALSE(geo.heatFlowSkin()->visible);

    // Each opacity slider at 50 %: the quake layer keeps its factor, the geoscience layers scale
    // their materials from what they were built with.
    std::map<std::string, float> built;
    for (const char* key : {"plates", "continents", "graticule", "volcanoes", "heatFlow", "grace"})
        built[key] = opacityUnder(geo.opacityRoot(QString::fromLatin1(key)));
    const std::pair<const char*, std::function<double()>> opacities[] = {
        {"quakes", [&] { return a.quakeLayer().quakesOpacity; }},
        {"pulses", [&] { return a.quakeLayer().pulsesOpacity; }},
        {"depthLines", [&] { return a.quakeLayer().depthLinesOpacity; }},
        {"plates", [&] { return opacityUnder(geo.opacityRoot("plates")) / built["plates"]; }},
        {"continents", [&] { return opacityUnder(geo.opacityRoot("continents")) / built["continents"]; }},
        {"graticule", [&] { return opacityUnder(geo.opacityRoot("graticule")) / built["graticule"]; }},
        {"volcanoes", [&] { return opacityUnder(geo.opacityRoot("volcanoes")) / built["volcanoes"]; }},
        {"heatFlow", [&] { return opacityUnder(geo.opacityRoot("heatFlow")) / built["heatFlow"]; }},
        {"grace", [&] { return opacityUnder(geo.opacityRoot("grace")) / built["grace"]; }},
        {"slab", [&] { return double(geo.slabs().material->opacity); }},
    };
    for (const auto& [key, factor] : opacities) {
        const std::string slider = std::string(key) + "Opacity";
        Case row{
            slider,
            [key](ui::Shell& s) { s.layers()->setOpacityPercent(QString::fromLatin1(key), 50); },
            [key](ui::Shell& s) { return QVariant(s.layers()->opacityPercent(QString::fromLatin1(key))); },
            50,
            slider.c_str(),
            "value",
            50.0,
            nullptr,
            nullptr,
            {},
            [&factor](app::App&) { return QVariant(factor()); },
            0.5};
        run(row);
    }

    // The water-storage year: its slider, the year shown beside it and the frame drawn.
    ASSERT_GT(shell().layers()->graceYearCount(), 1);
    const int firstYear = geo.grace().frames->years.front();
    run({"water-storage year", [](ui::Shell& s) { s.layers()->setGraceYearIndex(0); },
         [](ui::Shell& s) { return QVariant(s.layers()->graceYearIndex()); }, 0, "graceYearSlider", "value",
         0.0, "graceYearValue", "text", QString::number(firstYear),
         [](app::App& app) { return QVariant(app.geoLayers().grace().drawnIndex); }, 0});
}

} // namespace
