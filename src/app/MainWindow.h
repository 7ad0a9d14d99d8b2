#pragma once
// The window and its QML: the engine, the one door the QML root reads everything from
// (WindowModels), and the window Main.qml makes, titled and sized.

#include "app/view/SceneInput.h"
#include "base/Result.h"
#include "ui/Shell.h"

#include <QObject>
#include <QSize>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>

class QQmlApplicationEngine;
class QQuickWindow;

namespace app {

// Main.qml's one required property: the interface's view-models (every one a typed constant
// property of the shell) and the scene's pointer input.
class WindowModels : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made with the window")
    Q_PROPERTY(ui::Shell* shell READ shell CONSTANT)
    Q_PROPERTY(app::SceneInput* sceneInput READ sceneInput CONSTANT)

  public:
    WindowModels(ui::Shell& shell, SceneInput& sceneInput) : m_shell(&shell), m_sceneInput(&sceneInput) {}

    ui::Shell* shell() const { return m_shell; }
    SceneInput* sceneInput() const { return m_sceneInput; }

  private:
    ui::Shell* m_shell;
    SceneInput* m_sceneInput;
};

class MainWindow
{
  public:
    // Loads Main.qml over the shell (its feature models attached) and the scene's input, then titles
    // and sizes the window; a size asked for on the command line may go below the minimum. The
    // message says why when the interface or its window cannot be made.
    static base::Result<std::unique_ptr<MainWindow>> open(ui::Shell& shell, SceneInput& sceneInput,
                                                          const QString& title, QSize size);
    // The window goes with the engine, before the door it reads.
    ~MainWindow();

    QQuickWindow* window() const { return m_window; }

  private:
    MainWindow(ui::Shell& shell, SceneInput& sceneInput);

    WindowModels m_models;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow* m_window = nullptr;
};

} // namespace app
