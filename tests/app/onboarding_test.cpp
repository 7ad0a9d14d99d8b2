// The tour, the guide viewer, the legal notice, sharing and the usage counter in the running
// window, against loopback services and a loopback collector.
#include "AppWindowRun.h"
#include "QtPrint.h"
#include "host/EmbeddedFiles.h"
#include "host/ShareLinks.h"
#include "timeline/DeepLink.h"
#include "ui/I18n.h"
#include "ui/SettingsStore.h"
#include "ui/TourPlacement.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(VelloraPlugin)

namespace {

using apptest::WAIT_MS;

// Receives what the link opener hands to the system, in place of the browser.
class LinkSink : public QObject
{
    Q_OBJECT
  public:
    LinkSink()
    {
        for (const char* scheme : {"http", "https", "mailto"})
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~LinkSink() override
    {
        for (const char* scheme : {"http", "https", "mailto"})
            QDesktopServices::unsetUrlHandler(scheme);
    }
    QList<QUrl> opened;
  public slots:
    void open(const QUrl& url) { opened.append(url); }
};

QString tourTitle(const ui::I18n& i18n, int index)
{
    return i18n.tour().value(index).toMap().value("title").toString();
}

bool visibleItem(apptest::Window& run, const char* name)
{
    QQuickItem* item = run.item(name);
    return item && item->isVisible();
}

QRectF sceneRect(QQuickItem* item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

void click(apptest::Window& run, const char* name)
{
    QTest::mouseClick(run.window(), Qt::LeftButton, {}, run.centreOf(name));
}

QList<FakeServices::Request> posts(const FakeServices& fake)
{
    QList<FakeServices::Request> out;
    for (const FakeServices::Request& request : fake.requests())
        if (request.method == "POST") out.append(request);
    return out;
}

} // namespace

TEST(OnboardingTour, StartsOnceByItselfStepsWithTheKeysAndFollowsTheLanguage)
{
    ui::SettingsStore::openDefault().remove(ui::KEY_ONBOARDING_SEEN);
    {
        apptest::Window run(QSize(1440, 900));
        ASSERT_TRUE(run.ready());
        app::Tour& tour = run.vellora->tour();
        ASSERT_TRUE(QTest::qWaitFor([&] { return tour.active(); }, WAIT_MS));

        // The first card sits in the middle, without a caret or a target.
        const ui::TourView& view = tour.model().view();
        EXPECT_EQ(view.stepCount, "1/10");
        EXPECT_FALSE(view.backEnabled);
        EXPECT_TRUE(view.caretEdge.isEmpty());
        EXPECT_EQ(view.title, tourTitle(run.vellora->i18n(), 0));
        ASSERT_TRUE(QTest::qWaitFor([&] { return visibleItem(run, "tourTooltip"); }, WAIT_MS));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return std::abs(sceneRect(run.item("tourTooltip")).center().x() - 720) < 1; }, WAIT_MS));
        EXPECT_NEAR(sceneRect(run.item("tourTooltip")).center().y(), 450, 1);
        run.grab("tour-first-card.png");

        // The blocker takes clicks meant for the panels.
        const QString expandedBefore = run.vellora->shell().panels()->expandedPanel();
        click(run, "settingsPanel");
        EXPECT_EQ(run.vellora->shell().panels()->expandedPanel(), expandedBefore);

        // Arrow keys step through the tour and leave the globe still; Up and + do nothing either.
        const QQuaternion globe = run.vellora->world().scene.globe->quaternion;
        const double distance = run.vellora->world().scene.camera.position.length();
        QTest::keyClick(run.window(), Qt::Key_Right);
        EXPECT_EQ(tour.index(), 1);
        QTest::keyClick(run.window(), Qt::Key_Left);
        QTest::keyClick(run.window(), Qt::Key_Left);
        EXPECT_EQ(tour.index(), 0);
        QTest::keyClick(run.window(), Qt::Key_Up);
        QTest::keyClick(run.window(), Qt::Key_Plus);
        QTest::qWait(400);
        EXPECT_LT(apptest::angleBetween(globe, run.vellora->world().scene.globe->quaternion), 1e-6);
        EXPECT_NEAR(run.vellora->world().scene.camera.position.length(), distance, 1e-4);
        EXPECT_FALSE(run.vellora->view().camera().rotateDrag.coasting());

        // The legend step: the card to the right of the legend, its caret on the card's left edge.
        QTest::keyClick(run.window(), Qt::Key_Right);
        QTest::keyClick(run.window(), Qt::Key_Right);
        EXPECT_EQ(tour.index(), 2);
        const QRectF legend = sceneRect(run.item("legend"));
        EXPECT_GE(view.card.left(), legend.right() + ui::TOUR_MARGIN - 0.5);
        EXPECT_EQ(view.caretEdge, "left");
        EXPECT_EQ(view.spot, legend.adjusted(-8, -8, 8, 8));
        // The card and the spotlight slide there.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return std::abs(sceneRect(run.item("tourTooltip")).left() - view.card.left()) < 1 &&
                       std::abs(sceneRect(run.item("tourSpotlight")).width() - view.spot.width()) < 1;
            },
            WAIT_MS));
        run.grab("tour-legend-step.png");

        // A language switch draws the same step again in the new language.
        run.vellora->shell().applyLanguage("fr");
        EXPECT_EQ(tour.index(), 2);
        EXPECT_EQ(view.title, tourTitle(run.vellora->i18n(), 2));
        EXPECT_NE(view.title, "Legend");
        EXPECT_EQ(view.nextText, run.vellora->i18n().t("tour_next"));

        // The settings step on a wide screen: the card on the left of the panel.
        while (tour.index() < 7)
            QTest::keyClick(run.window(), Qt::Key_Right);
        const QRectF settings = sceneRect(run.item("settingsPanel"));
        EXPECT_LE(view.card.right(), settings.left() - ui::TOUR_MARGIN + 0.5);
        EXPECT_EQ(view.caretEdge, "right");

        // The last step says Finish; pressing it ends the tour and marks it as seen.
        while (tour.index() < 9)
            QTest::keyClick(run.window(), Qt::Key_Right);
        EXPECT_EQ(view.nextText, run.vellora->i18n().t("tour_finish"));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return sceneRect(run.item("tourNextBtn")).intersects(QRectF(QPointF(), QSizeF(1440, 900)));
            },
            WAIT_MS));
        QTest::qWait(400); // the card's slide
        click(run, "tourNextBtn");
        EXPECT_FALSE(tour.active());
        EXPECT_FALSE(visibleItem(run, "tourClickBlocker"));
        EXPECT_EQ(ui::SettingsStore::openDefault().read(ui::KEY_ONBOARDING_SEEN), QString("1"));
        run.vellora->shell().applyLanguage("en");
    }
    {
        // Seen: it never starts by itself again, but the help text's button starts it over.
        apptest::Window run;
        ASSERT_TRUE(run.ready());
        QTest::qWait(ui::TOUR_AUTO_START_MS + 800);
        EXPECT_FALSE(run.vellora->tour().active());
        run.vellora->tour().model().restart();
        EXPECT_TRUE(run.vellora->tour().active());
        EXPECT_EQ(run.vellora->tour().index(), 0);
        QTest::keyClick(run.window(), Qt::Key_Escape);
        EXPECT_FALSE(run.vellora->tour().active());
    }
}

TEST(OnboardingTour, OnAPhoneTheCardGoesBelowATargetNearTheTop)
{
    apptest::Window run(QSize(360, 640));
    ASSERT_TRUE(run.ready());
    app::Tour& tour = run.vellora->tour();
    tour.model().restart();
    ASSERT_TRUE(tour.active());
    // The Lists step points at the list button in the row at the top of the screen.
    while (tour.index() < 3)
        QTest::keyClick(run.window(), Qt::Key_Right);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tour.model().cardHeight() > 0; }, WAIT_MS));
    const ui::TourView& view = tour.model().view();
    const QRectF toggle = sceneRect(run.item("recentPanelToggle"));
    EXPECT_EQ(view.spot, toggle.adjusted(-8, -8, 8, 8));
    EXPECT_GE(view.card.top(), toggle.bottom() + ui::TOUR_MARGIN - 0.5);
    EXPECT_EQ(view.caretEdge, "top");
    EXPECT_LE(view.card.width(), 360 - 32);
    EXPECT_GE(view.card.left(), ui::TOUR_EDGE);
    EXPECT_LE(view.card.right(), 360 - ui::TOUR_EDGE);
    QTest::qWait(400);
    run.grab("tour-phone-lists-step.png");

    // The interaction step's target is hidden on a phone: a centred card.
    QTest::keyClick(run.window(), Qt::Key_Left);
    QTest::keyClick(run.window(), Qt::Key_Left);
    EXPECT_EQ(tour.index(), 1);
    EXPECT_TRUE(view.caretEdge.isEmpty());
    EXPECT_NEAR(view.card.center().x(), 180, 0.5);
    tour.end();
}

TEST(OnboardingTour, ALinkAtStartKeepsItAway)
{
    ui::SettingsStore::openDefault().remove(ui::KEY_ONBOARDING_SEEN);
    FakeServices fake;
    ASSERT_TRUE(fake.start());
    app::CommandLine options;
    options.windowSize = apptest::SMALL_WINDOW;
    const QString base = fake.baseUrl().toString();
    options.serviceArgs = {"vellora", "--usgs-url", base, "--emsc-url", base, "--eonet-url", base};
    options.link = "?at=95,10"; // flies nowhere, but asks for something
    app::App vellora(options);
    ASSERT_TRUE(vellora.start());
    ASSERT_TRUE(vellora.startLinkApplied());
    QTest::qWait(ui::TOUR_AUTO_START_MS + 800);
    EXPECT_FALSE(vellora.tour().active());
    EXPECT_FALSE(ui::SettingsStore::openDefault().read(ui::KEY_ONBOARDING_SEEN));
    ui::SettingsStore::openDefault().write(ui::KEY_ONBOARDING_SEEN, "1");
}

TEST(GuideViewer, AMapViewAppliesItsLinkAtOnceAndClosesTheViewer)
{
    apptest::Window run(QSize(1440, 900));
    ASSERT_TRUE(run.ready());
    app::Guides& guides = run.vellora->guides();
    ui::Shell& shell = run.vellora->shell();
    app::FrameState& frame = run.vellora->world().frame;

    // The guide list names the four guides.
    EXPECT_EQ(shell.guides()->cards().size(), 4);
    guides.openGuide("ring-of-fire");
    EXPECT_EQ(shell.panels()->modal(), "guideModal");
    EXPECT_TRUE(frame.guidePaused);
    QTest::qWait(300);
    EXPECT_EQ(frame.lastFrameTime, 0); // the frame loop skips every tick while the guide is open
    ASSERT_TRUE(QTest::qWaitFor([&] { return visibleItem(run, "guideMapView"); }, WAIT_MS));
    EXPECT_TRUE(run.item("guideTitle")->property("text").toString().startsWith("The Pacific Ring of Fire"));

    // The first map view: a year of M4.5+ over the Pacific with plates and volcanoes.
    const QRectF box = sceneRect(run.item("guideMapView"));
    ASSERT_TRUE(QRectF(0, 0, 1440, 900).contains(box.center()));
    run.fake.clearRequests();
    QTest::mouseClick(run.window(), Qt::LeftButton, {}, box.center().toPoint());
    EXPECT_EQ(shell.panels()->modal(), "");
    EXPECT_FALSE(frame.guidePaused);
    // Delay 0: the layers are on at once.
    EXPECT_TRUE(shell.layers()->isOn(timeline::layerSwitchForName("plates")));
    EXPECT_TRUE(shell.layers()->isOn(timeline::layerSwitchForName("volcanoes")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !run.fake.requests(FakeServices::Service::UsgsQuery).isEmpty(); }, WAIT_MS));
    EXPECT_EQ(run.fake.requests(FakeServices::Service::UsgsQuery)[0].queryValue("minmagnitude"), "4.5");
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame.lastFrameTime != 0; }, WAIT_MS));

    // Opened again without a page, it shows the last one; Escape closes it.
    guides.openGuide();
    EXPECT_EQ(shell.guides()->slug(), "ring-of-fire");
    // The foot of the page: the other guides' cards, which open their guide.
    QQuickItem* card = run.item("guideCard_subduction-zones");
    ASSERT_TRUE(card);
    EXPECT_TRUE(QTest::qWaitFor([&] { return card->isVisible(); }, WAIT_MS));
    QMetaObject::invokeMethod(card, "clicked");
    EXPECT_EQ(shell.guides()->slug(), "subduction-zones");
    EXPECT_TRUE(frame.guidePaused);
    guides.openGuide("ring-of-fire");
    QTest::keyClick(run.window(), Qt::Key_Escape);
    EXPECT_EQ(shell.panels()->modal(), "");
    EXPECT_FALSE(frame.guidePaused);

    // A guide in Hindi, for the record.
    shell.applyLanguage("hi");
    guides.openGuide("earthquake-depth");
    ASSERT_TRUE(QTest::qWaitFor([&] { return visibleItem(run, "guideMapView"); }, WAIT_MS));
    QTest::qWait(300);
    run.grab("guide-hindi.png");
    EXPECT_NE(run.item("guideTitle")->property("text").toString(), "");
    guides.closeGuide();
    shell.applyLanguage("en");
}

TEST(GuideViewer, AMissingOrBrokenPageShowsWhyInTheViewer)
{
    apptest::Window run;
    ASSERT_TRUE(run.ready());
    app::Guides& guides = run.vellora->guides();
    ui::GuideModel* model = run.vellora->shell().guides();
    guides.setPageReader([](const QString& path) -> std::optional<QByteArray> {
        if (path.endsWith("ring-of-fire.guide")) return QByteArray("<html><body>not a guide</body></html>");
        if (path.contains("subduction-zones")) return std::nullopt;
        return host::readEmbeddedFile(path);
    });
    guides.reload();
    EXPECT_EQ(model->cards().size(), 2); // the two pages that cannot be read are left out of the list

    guides.openGuide("ring-of-fire");
    EXPECT_EQ(model->error(), run.vellora->i18n().t("guide_error"));
    EXPECT_TRUE(model->errorDetail().contains("line 1")) << model->errorDetail().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return visibleItem(run, "guideError"); }, WAIT_MS));
    EXPECT_FALSE(visibleItem(run, "guideMapView"));

    guides.openGuide("subduction-zones");
    EXPECT_TRUE(model->errorDetail().contains("missing")) << model->errorDetail().toStdString();
    guides.openGuide("../../etc/passwd");
    EXPECT_TRUE(model->errorDetail().contains("no guide")) << model->errorDetail().toStdString();
    EXPECT_TRUE(run.vellora->world().frame.guidePaused);

    // A good page afterwards shows normally.
    guides.openGuide("earthquake-depth");
    EXPECT_TRUE(model->error().isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return visibleItem(run, "guideMapView"); }, WAIT_MS));
    guides.closeGuide();
    EXPECT_FALSE(run.vellora->world().frame.guidePaused);
}

TEST(LegalNotice, OpensOnTheInterfaceLanguageAndFollowsItsTabs)
{
    apptest::Window run(QSize(1440, 900));
    ASSERT_TRUE(run.ready());
    ui::Shell& shell = run.vellora->shell();
    ui::LicenseModel* license = shell.license();
    const ui::I18nTable hindi = ui::loadEmbeddedI18nTable(u"hi");
    shell.applyLanguage("hi");

    click(run, "licenseLink");
    ASSERT_EQ(shell.panels()->modal(), "licenseModal");
    EXPECT_TRUE(run.vellora->legalNotice().isOpen());
    EXPECT_EQ(license->lang(), "hi");
    ASSERT_TRUE(QTest::qWaitFor([&] { return visibleItem(run, "licenseTextHi"); }, WAIT_MS));
    EXPECT_FALSE(visibleItem(run, "licenseTextEn"));
    EXPECT_EQ(run.item("licenseTitle")->property("text").toString(), hindi.value("license_title").toString());
    EXPECT_TRUE(run.item("licenseCredits")->property("text").toString().contains("Slab2"));
    QTest::qWait(200);
    run.grab("legal-notice.png");

    // A tab shows its own text and the dialog's texts in that language, whatever the interface says.
    click(run, "licenseTab_en");
    EXPECT_EQ(license->lang(), "en");
    ASSERT_TRUE(QTest::qWaitFor([&] { return visibleItem(run, "licenseTextEn"); }, WAIT_MS));
    EXPECT_FALSE(visibleItem(run, "licenseTextHi"));
    EXPECT_TRUE(
        run.item("licenseTextEn")->property("text").toString().contains("GNU GENERAL PUBLIC LICENSE"));
    EXPECT_EQ(run.item("licenseTitle")->property("text").toString(), "Licence");
    EXPECT_EQ(shell.language()->currentLang(), "hi");

    QTest::keyClick(run.window(), Qt::Key_Escape);
    EXPECT_EQ(shell.panels()->modal(), "");
    run.vellora->legalNotice().closeLicense(); // closing a closed notice changes nothing
    EXPECT_EQ(shell.panels()->modal(), "");

    // Opened again, it starts from the interface language once more.
    run.vellora->legalNotice().openLicense();
    EXPECT_EQ(license->lang(), "hi");
    click(run, "licenseCloseBtn");
    EXPECT_FALSE(run.vellora->legalNotice().isOpen());
    shell.applyLanguage("en");
}

// A link ending in "#license", handed over by a later start, opens the notice; one without it
// leaves the notice as it is.
TEST(LegalNotice, ALinkEndingInTheLicenceFragmentOpensIt)
{
    apptest::Window run(QSize(1440, 900));
    ASSERT_TRUE(run.ready());
    app::LegalNotice& notice = run.vellora->legalNotice();
    run.vellora->openLink("?at=10,20");
    EXPECT_FALSE(notice.isOpen());
    run.vellora->openLink("#license");
    EXPECT_TRUE(notice.isOpen());
    notice.closeLicense();
    run.vellora->openLink("?flat=1#license");
    EXPECT_TRUE(notice.isOpen());
    EXPECT_TRUE(run.vellora->world().morph.flatMode) << "the query before the fragment is applied too";
    notice.closeLicense();
}

TEST(SupportPanel, ShareButtonsOpenTheBrowserAndCopyTheAddress)
{
    LinkSink sink;
    apptest::Window run(QSize(1440, 900));
    ASSERT_TRUE(run.ready());
    ui::Shell& shell = run.vellora->shell();
    EXPECT_TRUE(shell.panels()->supportEnabled());
    const QString address = QLatin1String(host::SHARE_ADDRESS);
    const QString text = run.vellora->i18n().t("share_text");

    shell.support()->share("x");
    ASSERT_EQ(sink.opened.size(), 1);
    EXPECT_EQ(sink.opened[0], host::shareTarget("x", text, address, run.vellora->i18n().t("title")));
    shell.support()->share("email");
    ASSERT_EQ(sink.opened.size(), 2);
    EXPECT_EQ(sink.opened[1].scheme(), "mailto");

    // Facebook ignores prefilled text: it is copied for the user to paste.
    shell.support()->share("facebook");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text + ' ' + address);
    EXPECT_EQ(shell.support()->noticeKey(), "share_text_copied");
    EXPECT_TRUE(shell.support()->noticeShown());

    shell.support()->share("copy");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), address);
    EXPECT_EQ(shell.support()->noticeKey(), "share_copied");
    EXPECT_EQ(sink.opened.size(), 3);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shell.support()->noticeShown(); }, WAIT_MS));

    // The donation button and the About panel's credit link go to the browser as well.
    shell.support()->openDonation();
    ASSERT_EQ(sink.opened.size(), 4);
    EXPECT_EQ(sink.opened[3], QUrl(QLatin1String(host::DONATION_ADDRESS)));
    shell.panels()->togglePanel("aboutPanel");
    ASSERT_TRUE(QTest::qWaitFor([&] { return visibleItem(run, "aboutCredit"); }, WAIT_MS));
    QMetaObject::invokeMethod(run.item("aboutCredit"), "linkActivated",
                              Q_ARG(QString, "https://vellora.app"));
    ASSERT_EQ(sink.opened.size(), 5);
    EXPECT_EQ(sink.opened[4], QUrl("https://vellora.app"));

    // No collector set: not one report left the program.
    EXPECT_FALSE(run.vellora->usageCounter().enabled());
    QTest::qWait(host::USAGE_OPEN_DELAY_MS + 500);
    EXPECT_TRUE(posts(run.fake).isEmpty());
}

TEST(UsageCounter, ReportsToTheCollectorOnItsClockAndNobodySeesIt)
{
    FakeServices collector;
    ASSERT_TRUE(collector.start());
    const QString endpoint = collector.baseUrl().toString() + "/stats/collect";
    ASSERT_TRUE(ui::SettingsStore::openDefault().write(ui::KEY_USAGE_COUNTER_URL, endpoint));

    FakeServices fake;
    ASSERT_TRUE(fake.start());
    app::CommandLine options;
    options.windowSize = apptest::SMALL_WINDOW;
    const QString base = fake.baseUrl().toString();
    options.serviceArgs = {"vellora", "--usgs-url", base, "--emsc-url", base, "--eonet-url", base};
    app::App vellora(options);
    qint64 now = 5000;
    bool visible = true;
    vellora.usageCounter().setClock([&] { return now; });
    vellora.usageCounter().setVisibility([&] { return visible; });
    ASSERT_TRUE(vellora.start());
    ui::SettingsStore::openDefault().remove(ui::KEY_USAGE_COUNTER_URL);
    ASSERT_TRUE(vellora.usageCounter().enabled());

    auto step = [&](qint64 at, bool shown) {
        now = at;
        visible = shown;
        vellora.usageCounter().step();
    };
    auto received = [&](qsizetype count) {
        return QTest::qWaitFor([&] { return collector.requests().size() >= count; }, WAIT_MS) &&
               (QTest::qWait(200), collector.requests().size() == count);
    };
    step(6499, true);
    EXPECT_TRUE(received(0));
    step(6500, true);
    ASSERT_TRUE(received(1));
    step(65000, true); // the first minute
    ASSERT_TRUE(received(2));
    step(70000, false); // minimised
    step(125000, false);
    step(185000, false);
    EXPECT_TRUE(received(2));
    step(370000, true); // shown again: one ping at once
    ASSERT_TRUE(received(3));

    const QStringList events{"open", "ping", "ping"};
    const QList<FakeServices::Request> requests = collector.requests(); // a copy: kept for the loop
    for (int i = 0; i < 3; ++i) {
        const FakeServices::Request& request = requests[i];
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path, "/stats/collect");
        const QJsonObject record = QJsonDocument::fromJson(request.body).object();
        EXPECT_EQ(record.value("event").toString(), events[i]);
        EXPECT_EQ(record.value("app").toString(), "vellora");
        EXPECT_EQ(record.value("platform").toString(), host::usagePlatform());
        EXPECT_EQ(record.value("sid").toString(), vellora.usageCounter().sessionId());
        EXPECT_EQ(record.value("lang").toString(), vellora.shell().language()->currentLang().left(2));
        EXPECT_EQ(record.value("v").toString(), VELLORA_VERSION);
    }
    EXPECT_EQ(vellora.usageCounter().sessionId().size(), 16);

    // A share is counted too, with its channel.
    vellora.shell().support()->share("copy");
    ASSERT_TRUE(received(4));
    EXPECT_EQ(QJsonDocument::fromJson(collector.requests()[3].body).object().value("channel").toString(),
              "copy");

    // A collector that hangs, fails or answers nonsense: the status line and the window carry on.
    const QString status = vellora.shell().stats()->statusText();
    collector.answer("/stats/collect", FakeServices::Reply::noAnswer());
    step(430000, true);
    collector.answer("/stats/collect", FakeServices::Reply::error(500));
    step(490000, true);
    collector.answer("/stats/collect", FakeServices::Reply::json("<<garbage>>"));
    step(550000, true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return collector.requests().size() == 7; }, WAIT_MS));
    QTest::qWait(300);
    EXPECT_EQ(vellora.shell().stats()->statusText(), status);
    EXPECT_FALSE(vellora.tour().active());
    EXPECT_EQ(vellora.shell().panels()->modal(), "");
}

#include "onboarding_test.moc"
