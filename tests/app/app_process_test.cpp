/*
 * Starts the built application as a child process and checks its printed output, its exit code,
 * the requests it sends to a local fake of the quake and event services, and the screenshot it
 * writes. runVellora runs a local event loop while the child works, so the fake services living in
 * this process can still answer it. It returns when the child ends, fails to start or runs out of
 * time. servicesAt points every service flag at the fake, and nearColour with backgroundShare
 * measure screenshot pixels against the dark sky colour.
 */
#include "FakeServices.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// finished is true only when the child stopped by itself with a normal exit before the timeout;
// exitCode and both outputs are filled in either way.
struct ProcessRun
{
    int exitCode = -1;
    bool finished = false;
    QString out;
    QString err;
};

// Runs the application while this process's event loop keeps the fake services answering.
ProcessRun runVellora(const QStringList& args, const QList<std::pair<QString, QString>>& extraEnv = {},
                      int timeoutMs = 60000)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Every run shares this one config directory under the temp path, so a setting written by one
    // run is still there for the next.
    const QString config = QDir::tempPath() + "/vellora-test-config";
    env.insert("XDG_CONFIG_HOME", config);
    // The onboarding tour has been seen, so it never dims the screenshots these runs take.
    QSettings(config + "/Vellora/Vellora.ini", QSettings::IniFormat)
        .setValue("vellora_onboarding_seen_v1", "1");
#if defined(__SANITIZE_ADDRESS__)
    // Mesa unloads its driver before a child's leak check, which then names no module for the
    // driver's own allocations; the window tests leak-check the same start-up in process.
    env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":detect_leaks=0");
#endif
    // The extra variables go in last, so they replace any inherited value with the same name.
    for (const auto& [name, value] : extraEnv)
        env.insert(name, value);
    process.setProcessEnvironment(env);
    // Nothing else services this process's sockets while the child waits on the fake, so the loop
    // must run until one of the three quit signals fires.
    QEventLoop loop;
    // The connections are made before start, so a start that fails at once still ends the loop
    // through errorOccurred.
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    process.start(VELLORA_EXECUTABLE, args);
    loop.exec();
    ProcessRun run;
    // A crash, a failed start or a timeout all leave finished false.
    run.finished = process.state() == QProcess::NotRunning && process.exitStatus() == QProcess::NormalExit;
    // A child still running after the timeout is killed and waited on for up to 5 s before its
    // outputs are read.
    if (!run.finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    run.exitCode = process.exitCode();
    // Both streams are read in full only after the child has ended, so each holds everything the
    // child printed.
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QStringList servicesAt(const QUrl& base)
{
    // Each service gets the same base URL, so every request lands on the one fake server.
    return {"--usgs-url", base.toString(), "--emsc-url", base.toString(), "--eonet-url", base.toString()};
}

bool nearColour(QRgb pixel, int r, int g, int b, int tolerance = 6)
{
    // The bounds are inclusive: against the sky colour 0x05,0x07,0x0d with tolerance 6, a pixel
    // 0x0b,0x01,0x13 still matches, and 0x0c,0x07,0x0d does not.
    return std::abs(qRed(pixel) - r) <= tolerance && std::abs(qGreen(pixel) - g) <= tolerance &&
           std::abs(qBlue(pixel) - b) <= tolerance;
}

// Most pixels of a sparse star sky are the background.
int backgroundShare(const QImage& image, QRect area)
{
    // Samples every 7th pixel across and down, right and bottom edges included. For QRect(290,
    // 260, 70, 400) that is 10 columns by 58 rows, 580 samples. The result is a whole percentage,
    // and 0 when the area is empty.
    int background = 0, total = 0;
    for (int y = area.top(); y <= area.bottom(); y += 7)
        for (int x = area.left(); x <= area.right(); x += 7, ++total)
            background += nearColour(image.pixel(x, y), 0x05, 0x07, 0x0d) ? 1 : 0;
    return total ? background * 100 / total : 0;
}

} // namespace

TEST(VelloraProcess, VersionAndHelp)
{
    ProcessRun run = runVellora({"--version"});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "1.1.0\n");

    run = runVellora({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.contains("--screenshot")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("--reduced-motion"));

    run = runVellora({"--no-such-option"});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.err.contains("no-such-option")) << run.err.toStdString();
}

TEST(VelloraProcess, ScreenshotAfterTheWeeklyFeedLoads)
{
    FakeServices fake;
    ASSERT_TRUE(fake.start());
    QTemporaryDir dir;
    const QString shot = dir.filePath("start.png");

    // With --screenshot the child is expected to exit by itself once the picture is written.
    const ProcessRun run = runVellora(QStringList{"--screenshot", shot} + servicesAt(fake.baseUrl()));
    ASSERT_TRUE(run.finished) << run.err.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();

    const auto feeds = fake.requests(FakeServices::Service::UsgsFeed);
    ASSERT_EQ(feeds.size(), 1);
    // Exactly one request for the weekly summary feed, on its exact path.
    EXPECT_EQ(feeds[0].path, "/earthquakes/feed/v1.0/summary/all_week.geojson");
    EXPECT_EQ(fake.requests(FakeServices::Service::EmscQuery).size(), 1);

    // The child logs on stderr how many events it fetched and displayed. At least 5 must be
    // fetched, and all of them shown under the full 0-10 magnitude filter.
    static const QRegularExpression coverage(
        "loadFeed:all_week: fetched=(\\d+), displayed=(\\d+), magRange=\\S+, magnitudeFilter=0-10");
    const QRegularExpressionMatch match = coverage.match(run.err);
    ASSERT_TRUE(match.hasMatch()) << run.err.toStdString();
    EXPECT_GE(match.captured(1).toInt(), 5);
    EXPECT_EQ(match.captured(1), match.captured(2));

    QImage image(shot);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(1440, 900));
    // The dark sky around the edges, a faint warm core glow at the centre of the globe.
    EXPECT_GE(backgroundShare(image, QRect(290, 260, 70, 400)), 90); // between the left panels and the globe
    // The centre pixel must be warmer than it is blue, and its red more than 20 above the sky's
    // 0x05.
    const QRgb centre = image.pixel(720, 450);
    EXPECT_GT(qRed(centre), qBlue(centre)) << std::hex << centre;
    EXPECT_GT(qRed(centre), 0x05 + 20) << std::hex << centre;
    // Coastlines: bright, near-white lines across the globe.
    int coastPixels = 0;
    // Counts pixels with both red and blue above 200 inside a box across the globe.
    for (int y = 350; y < 800; ++y)
        for (int x = 450; x < 1000; ++x)
            coastPixels += qRed(image.pixel(x, y)) > 200 && qBlue(image.pixel(x, y)) > 200 ? 1 : 0;
    EXPECT_GT(coastPixels, 500);
    // The start-up console is still on screen, below the top edge and centred.
    const QRgb border = image.pixel(720 - 230, 150);
    EXPECT_GT(qBlue(border), 0x0d + 10) << std::hex << border;
}

TEST(VelloraProcess, ServicesDownStillStartsAndShoots)
{
    FakeServices fake;
    ASSERT_TRUE(fake.start());
    // A 503 from the feed and a broken EMSC reply must still give exit code 0, the 503 in the log
    // and a full-size picture.
    fake.answer(FakeServices::Service::UsgsFeed, FakeServices::Reply::error(503));
    fake.answer(FakeServices::Service::EmscQuery, FakeServices::Reply::broken());
    QTemporaryDir dir;
    const QString shot = dir.filePath("down.png");

    const ProcessRun run =
        runVellora(QStringList{"--screenshot", shot, "--reduced-motion"} + servicesAt(fake.baseUrl()));
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("503")) << run.err.toStdString();
    EXPECT_EQ(QImage(shot).size(), QSize(1440, 900));
}

TEST(VelloraProcess, UnwritableScreenshotFails)
{
    FakeServices fake;
    ASSERT_TRUE(fake.start());
    QTemporaryDir dir;
    // QTemporaryDir creates only its own directory, so the screenshot's parent folder does not
    // exist.
    const QString shot = dir.filePath("missing-folder/shot.png");
    const ProcessRun run = runVellora(QStringList{"--screenshot", shot} + servicesAt(fake.baseUrl()));
    ASSERT_TRUE(run.finished);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.err.contains("cannot write the screenshot")) << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(shot));
}

TEST(VelloraProcess, OpenGLBelowThreeThreeEndsWithAClearMessage)
{
    FakeServices fake;
    ASSERT_TRUE(fake.start());
    QTemporaryDir dir;
    const ProcessRun run =
        runVellora(QStringList{"--screenshot", dir.filePath("old-gl.png")} + servicesAt(fake.baseUrl()),
                   {{"MESA_GL_VERSION_OVERRIDE", "3.0"}});
    ASSERT_TRUE(run.finished);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.err.contains("needs OpenGL 3.3")) << run.err.toStdString();
}

TEST(VelloraProcess, ALaterStartHandsItsLinkToTheRunningOne)
{
    FakeServices fake;
    ASSERT_TRUE(fake.start());
    QTemporaryDir config; // its own settings store, so its own instance
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", config.path());

    QProcess first;
    first.setProcessEnvironment(env);
    QString firstErr;
    // stderr is collected as it arrives, because the test polls it while the first instance keeps
    // running.
    QObject::connect(&first, &QProcess::readyReadStandardError,
                     [&] { firstErr += QString::fromUtf8(first.readAllStandardError()); });
    first.start(VELLORA_EXECUTABLE, servicesAt(fake.baseUrl()));
    // Handles events in 20 ms slices until the condition holds or the time runs out, then returns
    // the condition's last value.
    auto pumpUntil = [](const std::function<bool()>& done, int timeoutMs) {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < timeoutMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    };
    // The first instance must have drawn a frame and asked for its feed before any second start.
    ASSERT_TRUE(pumpUntil([&] { return firstErr.contains("first frame presented"); }, 60000))
        << firstErr.toStdString();
    ASSERT_TRUE(pumpUntil([&] { return !fake.requests(FakeServices::Service::UsgsFeed).isEmpty(); }, 30000));

    // A link that asks for nothing and a broken one change nothing; both starts end at once.
    for (const QString& link : {QString("vellora:"), QString("vellora:?days=abc&at=x")}) {
        QProcess second;
        second.setProcessEnvironment(env);
        second.start(VELLORA_EXECUTABLE, QStringList{link} + servicesAt(fake.baseUrl()));
        // Each second start has to end by itself.
        ASSERT_TRUE(pumpUntil([&] { return second.state() == QProcess::NotRunning; }, 30000));
        EXPECT_EQ(second.exitCode(), 0) << link.toStdString();
    }
    // No range query at all: neither link made the first instance load anything.
    EXPECT_TRUE(fake.requests(FakeServices::Service::UsgsQuery).isEmpty());

    // A link with a range: the running instance loads it.
    QProcess second;
    second.setProcessEnvironment(env);
    second.start(VELLORA_EXECUTABLE, QStringList{"?days=30"} + servicesAt(fake.baseUrl()));
    ASSERT_TRUE(pumpUntil([&] { return second.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(second.exitCode(), 0);
    // The range link is checked by the running instance's query, not by the second process.
    ASSERT_TRUE(
        pumpUntil([&] { return fake.requests(FakeServices::Service::UsgsQuery).size() == 2; }, 30000));
    const QString startIso = QDate::currentDate().addDays(-29).toString("yyyy-MM-dd");
    // days=30 counts today as one of the days, so the query starts 29 days before today.
    EXPECT_EQ(fake.requests(FakeServices::Service::UsgsQuery)[0].queryValue("starttime"), startIso);
    // Handing over the link leaves the first instance running.
    EXPECT_EQ(first.state(), QProcess::Running);

    // Asked to end first, then killed if it is still up after 10 s.
    first.terminate();
    if (!first.waitForFinished(10000)) first.kill();
}
