// Helpers of the page tests: documents with a preset of chosen values, recorded quick-correct
// clicks, and mouse presses with modifiers on the value buttons.
#ifndef KESTRUM_TESTS_PAGES_SUPPORT_H
#define KESTRUM_TESTS_PAGES_SUPPORT_H

#include <gtest/gtest.h>

#include <QList>
#include <QMouseEvent>
#include <QSharedPointer>
#include <QString>
#include <QTest>
#include <functional>
#include <tuple>

#include "LmvImage.h"
#include "ModifierButton.h"
#include "Preset.h"
#include "QLMVPlatform.h"
#include "QuickCorrectAction.h"

namespace pages_test {

// A document that is not loaded, whose current preset's layer 0 is the defaults changed by
// `change`.
inline SharedLmvImage document(const std::function<void(LMVParams&)>& change = {},
                               const QString& path = QStringLiteral("/nonexistent/a.jpg")) {
    SharedLmvImage image(new LmvImage(path));
    SharedPreset preset(new Preset());
    LMVParams* layer = preset->params(0);
    QLMVPlatform::initializeDefaultParams(layer, ProductLine::Kestrum);
    if (change) change(*layer);
    image->setPreset(preset, QStringLiteral("test"));
    return image;
}

using Click = std::tuple<QuickCorrectAction, Qt::MouseButton, Qt::KeyboardModifiers>;

// Presses the button as a user would, with the modifiers held.
inline void press(ModifierButton* button, Qt::MouseButton mouse, Qt::KeyboardModifiers modifiers) {
    QTest::mouseClick(button, mouse, modifiers, button->rect().center());
}

}  // namespace pages_test

#endif
