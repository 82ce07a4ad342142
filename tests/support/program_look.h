// The program's look (style sheet, palette, font) on the application for the life of a test, and
// the contrast of colours as the accessibility guidelines measure it.
#ifndef KESTRUM_PROGRAM_LOOK_H
#define KESTRUM_PROGRAM_LOOK_H

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>
#include <cmath>

#include "Startup.h"

namespace test_support {

class ProgramLook {
public:
    ProgramLook()
        : m_sheet(qApp->styleSheet()),
          m_font(QApplication::font()),
          m_palette(QApplication::palette()) {
        KestrumStartup::applyLook(qApp);
    }
    ~ProgramLook() {
        qApp->setStyleSheet(m_sheet);
        QApplication::setPalette(m_palette);
        QApplication::setFont(m_font);
    }
    ProgramLook(const ProgramLook&) = delete;
    ProgramLook& operator=(const ProgramLook&) = delete;

private:
    QString m_sheet;
    QFont m_font;
    QPalette m_palette;
};

// The relative luminance of an sRGB colour.
inline double luminance(QRgb c) {
    const auto linear = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(c)) + 0.7152 * linear(qGreen(c)) + 0.0722 * linear(qBlue(c));
}

// The contrast ratio of two colours, from 1 to 21.
inline double contrast(QRgb a, QRgb b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace test_support

#endif
