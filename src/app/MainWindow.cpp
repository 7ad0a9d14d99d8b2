/*
 * Builds the QML window. The models object is made first and handed to Main.qml as its initial
 * property. The loaded root window is then titled and sized. open returns a failure message
 * instead of a window when loading gives no usable root.
 */
#include "app/MainWindow.h"

#include "host/HostConfig.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>

namespace app {

MainWindow::MainWindow(ui::Shell& shell, SceneInput& sceneInput)
    : m_models(shell, sceneInput), m_engine(std::make_unique<QQmlApplicationEngine>())
{
}

MainWindow::~MainWindow()
{
    // Resetting here destroys the engine, and with it the QML objects it loaded, while m_models is
    // still alive.
    m_engine.reset();
}

base::Result<std::unique_ptr<MainWindow>> MainWindow::open(ui::Shell& shell, SceneInput& sceneInput,
                                                           const QString& title, QSize size)
{
    // The constructor is private, so make_unique cannot reach it.
    std::unique_ptr<MainWindow> made(new MainWindow(shell, sceneInput));
    QQmlApplicationEngine& engine = *made->m_engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    // Initial properties must be set before load for Main.qml to receive its models.
    engine.setInitialProperties({{QStringLiteral("models"), QVariant::fromValue(&made->m_models)}});
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Vellora/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return base::fail(QStringLiteral("the user interface could not be loaded"));
    QQuickWindow* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    if (!window) return base::fail(QStringLiteral("the user interface has no window"));
    made->m_window = window;
    window->setTitle(title);
    // boundedTo takes the smaller value in each dimension, so a requested size below the minimum
    // lowers the minimum instead of being enlarged.
    window->setMinimumSize(host::MINIMUM_WINDOW_SIZE.boundedTo(size));
    window->resize(size);
    return made;
}

} // namespace app
