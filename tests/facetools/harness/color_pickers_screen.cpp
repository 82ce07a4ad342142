// Shows the foundation and blush pickers with their swatch lists open and a swatch picked, each
// above an HSB colour editor showing the picked colour, in a tool panel with the program's style
// sheet and font, for a picture of the running widgets (run under Xvfb; it quits after the number
// of seconds given as the first argument, default 5).
#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QTimer>
#include <QToolButton>

#include "BlushWidget.h"
#include "Environment.h"
#include "FoundationWidget.h"
#include "GenericToolWidget.h"
#include "HsbColorWidget.h"
#include "ToolResources.h"
#include "ui_ColorSamplerWidget.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 5;
    app.setStyleSheet(toolStyleSheet(QStringLiteral(":/Style/stylesheet.css")));
    Environment::installFontFallbacks();
    QFont font(QStringLiteral("SF Pro Text"), 12);
    font.setStyleName(QStringLiteral("normal"));
    QApplication::setFont(font);

    // The edit tab's background around a tool panel.
    QWidget window;
    window.setObjectName(QStringLiteral("tabEdit"));
    window.setWindowTitle(QStringLiteral("Colour pickers"));
    auto* panel = new GenericToolWidget(&window);
    (new QGridLayout(&window))->addWidget(panel);
    auto* grid = new QGridLayout(panel);
    grid->setHorizontalSpacing(24);
    auto* foundation = new FoundationWidget(panel);
    auto* blush = new BlushWidget(panel);
    auto* skin = new HsbColorWidget(panel);
    auto* cheeks = new HsbColorWidget(panel);
    grid->addWidget(new QLabel(QStringLiteral("Foundation"), panel), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Blush"), panel), 0, 1);
    grid->addWidget(foundation, 1, 0, Qt::AlignTop);
    grid->addWidget(blush, 1, 1, Qt::AlignTop);
    grid->addWidget(skin, 2, 0);
    grid->addWidget(cheeks, 2, 1);
    grid->setRowStretch(3, 1);

    foundation->setCurrentRow(3);
    blush->setCurrentRow(5);
    skin->setCurrentColor(foundation->currentColor());
    cheeks->setCurrentColor(blush->currentColor());
    foundation->form()->showButton->click();
    blush->form()->showButton->click();

    window.resize(420, 400);
    window.move(40, 40);
    window.show();
    QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);
    return app.exec();
}
