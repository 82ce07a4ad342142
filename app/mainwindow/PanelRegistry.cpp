/*
 * Keeps one table of the window's panels, each entry pairing a name and a place with a function
 * that makes the widget. Building the table creates no widget; that happens when a caller runs an
 * entry's function with a parent, a form and a context. The function then names the new panel,
 * hands it its place and context, and stores it in the form if the entry has a field for it.
 */
#include "PanelRegistry.h"

#include "AicolorWidget.h"
#include "ColorWidget.h"
#include "DetailsWidget.h"
#include "EyesWidget.h"
#include "FaceWidget.h"
#include "FinishingToolsWidget.h"
#include "GraduatedFilterWidget.h"
#include "JobPostprocessingWidget.h"
#include "LooksViewWidget.h"
#include "MainWindowForm.h"
#include "MakeupWidget.h"
#include "PreprocessWidget.h"
#include "QuickCorrectWidget.h"
#include "RetouchingWidget.h"
#include "SelectiveColorWidget.h"
#include "SkinToolWidget.h"
#include "SkinWidget.h"
#include "SmartEditingWidget.h"
#include "ToneWidget.h"

namespace {

// A panel the window reaches through its form pointer.
template <class Panel>
PanelEntry panel(Panel* Ui::MainWindow::*field, const char* name, PanelPlace place) {
    // The captures are copies because the function runs long after panel() has returned. For name
    // only the pointer is copied, so it must point to text that lives as long as the table, as the
    // string literals below do.
    return {name, place,
            [field, name, place](QWidget* parent, Ui::MainWindow* form, PanelContext* context) {
                auto* made = new Panel(parent);
                made->setObjectName(QString::fromLatin1(name));
                made->setPlace(place);
                made->setContext(context);
                // A null field marks a panel without a form member, and a null form is accepted
                // too: the panel is still made and returned, just not stored. Running the same
                // entry twice on one form leaves the pointer on the newer panel.
                if (form && field) form->*field = made;
                // Every entry returns the common base, so a Panel type unrelated to ParameterPanel
                // does not compile here.
                return static_cast<ParameterPanel*>(made);
            }};
}

// A panel the window reaches only through the registry.
template <class Panel>
PanelEntry panel(const char* name, PanelPlace place) {
    // The null member pointer makes the store into the form a no-op. Name and place do not reveal
    // the type, so callers spell it out, as in panel<EyesWidget>.
    return panel<Panel>(static_cast<Panel * Ui::MainWindow::*>(nullptr), name, place);
}

// Names for the third value of a place, so that the rows below do not show a bare true or false.
constexpr bool kShowsDetected = true;
constexpr bool kNoDetected = false;

using P = PanelPlace;

}  // namespace

// The position in the list and the second value of a place are separate orders: toneWidget stands
// fourth but carries 1, and looksViewWidget stands last but carries 5. Moving a row changes the
// read order and leaves its number alone. The numbers run from 0 to 17, each used once.
const std::vector<PanelEntry>& panelRegistry() {
    // Read order: smart editing first, the AI white balance last (it has learnt the detected
    // values of the photograph before the others read).
    static const std::vector<PanelEntry> entries = {
        panel(&Ui::MainWindow::smartEditingWidget, "smartEditingWidget",
              {P::RightBar, 0, kShowsDetected, P::MainLayer}),
        panel(&Ui::MainWindow::quickCorrectWidget, "quickCorrectWidget",
              {P::EditTab, 15, kShowsDetected, P::MainLayer}),
        panel(&Ui::MainWindow::aicolorWidget, "aicolorWidget",
              {P::EditTab, 17, kNoDetected, P::MainLayer}),
        panel(&Ui::MainWindow::toneWidget, "toneWidget",
              {P::EditTab, 1, kShowsDetected, P::MainLayer}),
        panel<SkinToolWidget>("skinToolWidget", {P::EditTab, 2, kNoDetected, P::MainLayer}),
        panel(&Ui::MainWindow::colorWidget, "colorWidget",
              {P::EditTab, 3, kShowsDetected, P::MainLayer}),
        panel(&Ui::MainWindow::detailsWidget, "detailsWidget",
              {P::EditTab, 6, kShowsDetected, P::MainLayer}),
        panel(&Ui::MainWindow::preprocessWidget, "preprocessWidget",
              {P::EditTab, 12, kShowsDetected, P::MainLayer}),
        panel(&Ui::MainWindow::selectiveColorWidget, "selectiveColorWidget",
              {P::EditTab, 4, kNoDetected, P::MainLayer}),
        panel(&Ui::MainWindow::jobPostprocessingWidget, "jobPostprocessingWidget",
              {P::EditTab, 16, kShowsDetected, P::NoLayers}),
        panel(&Ui::MainWindow::graduatedFilterWidget, "graduatedFilterWidget",
              {P::EditTab, 14, kShowsDetected, P::WholeStack}),
        panel(&Ui::MainWindow::finishingToolsWidget, "finishingToolsWidget",
              {P::EditTab, 13, kShowsDetected, P::WholeStack}),
        panel(&Ui::MainWindow::retouchingWidget, "retouchingWidget",
              {P::RetouchTab, 8, kNoDetected, P::MainLayer}),
        panel<EyesWidget>("eyesWidget", {P::RetouchTab, 9, kShowsDetected, P::MainLayer}),
        panel<FaceWidget>("faceWidget", {P::RetouchTab, 7, kShowsDetected, P::MainLayer}),
        panel<SkinWidget>("skinWidget", {P::RetouchTab, 10, kShowsDetected, P::MainLayer}),
        panel<MakeupWidget>("makeupWidget", {P::RetouchTab, 11, kShowsDetected, P::MainLayer}),
        panel(&Ui::MainWindow::looksViewWidget, "looksViewWidget",
              {P::LooksTab, 5, kNoDetected, P::MainLayer}),
    };
    // The table is built on the first call and never changes afterwards, so references to its
    // entries stay valid until the program's static objects are destroyed.
    return entries;
}
