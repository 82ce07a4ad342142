// What every parameter panel of the window's registry owes the main window: a stack without
// layers, or none, is left alone and crashes nothing; reading a stack and showing detected
// values report no change; and the panel carries the name and place of its entry.
#include <QSet>
#include <QSignalSpy>
#include <memory>

#include "PanelRegistry.h"
#include "panel_support.h"

namespace {

std::unique_ptr<ParameterPanel> make(const PanelEntry& entry) {
    return std::unique_ptr<ParameterPanel>(entry.make(nullptr, nullptr, nullptr));
}

}  // namespace

TEST(ParameterPanels, EveryEntryMakesAPanelWithItsNameAndPlace) {
    ASSERT_FALSE(panelRegistry().empty());
    QSet<QString> names;
    QSet<int> readOrders;
    for (const PanelEntry& entry : panelRegistry()) {
        SCOPED_TRACE(entry.name);
        const std::unique_ptr<ParameterPanel> panel = make(entry);
        EXPECT_EQ(panel->objectName(), QLatin1String(entry.name));
        EXPECT_EQ(panel->place().tab, entry.place.tab);
        EXPECT_EQ(panel->place().readOrder, entry.place.readOrder);
        EXPECT_EQ(panel->place().showsDetected, entry.place.showsDetected);
        EXPECT_EQ(panel->place().layers, entry.place.layers);
        names.insert(panel->objectName());
        readOrders.insert(entry.place.readOrder);
    }
    // One panel per name and per place in the read order.
    EXPECT_EQ(names.size(), int(panelRegistry().size()));
    EXPECT_EQ(readOrders.size(), int(panelRegistry().size()));
}

TEST(ParameterPanels, AStackWithoutLayersIsLeftAlone) {
    LMVParamsStack empty{};
    QLMVParams view(&empty);
    ASSERT_EQ(view.params, nullptr);
    LMVDetector detector{};
    detector.bDone = detector.bNoiseDetected = detector.bAutoExposureDone = true;
    detector.bTintDetected = detector.isDarkSkin = true;
    for (const PanelEntry& entry : panelRegistry()) {
        SCOPED_TRACE(entry.name);
        const std::unique_ptr<ParameterPanel> panel = make(entry);
        panel->readParams(&view);
        panel->fillParams(&view);
        panel->postApply(&view, &detector);
        panel->postApply(&view, nullptr);
        panel->postApply(nullptr, &detector);
        panel->readParams(nullptr);
        panel->fillParams(nullptr);
        EXPECT_EQ(view.params, nullptr);
    }
}

TEST(ParameterPanels, ReadingAStackAndShowingDetectedValuesReportNoChange) {
    LMVDetector detector{};
    detector.bDone = detector.bNoiseDetected = detector.bAutoExposureDone = true;
    detector.bTintDetected = true;
    detector.iAutoexposure = 40;
    for (const PanelEntry& entry : panelRegistry()) {
        SCOPED_TRACE(entry.name);
        const std::unique_ptr<ParameterPanel> panel = make(entry);
        QLMVParams stack(4);
        stack.params[0].contrast = 25;
        stack.params[0].ASSOn = true;
        QSignalSpy spy(panel.get(), &ParameterPanel::changed);
        panel->readParams(&stack);
        panel->postApply(&stack, &detector);
        EXPECT_TRUE(reports(spy).empty());
    }
}
