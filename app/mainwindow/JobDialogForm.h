// The job dialog's form record: every widget, layout and button group of the dialog by its
// object name, built and translated in the context "JobDialog".
#ifndef KESTRUM_JOBDIALOGFORM_H
#define KESTRUM_JOBDIALOGFORM_H

class CustomPresetGroupComboBox;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDialog;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpacerItem;
class QSpinBox;

namespace Ui {

class JobDialog {
public:
    QGridLayout* gridLayout_5;
    QGroupBox* groupBox_top;
    QGridLayout* gridLayout_6;
    QLabel* sourceFolderLabel;
    QLineEdit* sourceFolderLineEdit;
    QPushButton* chooseSourceFolderButton;
    QHBoxLayout* horizontalLayout_7;
    QCheckBox* includeSubfoldersCheckBox;
    QCheckBox* includeAllSubfoldersCheckBox;
    QCheckBox* calcBGCheckBox;
    QLabel* BGBalWarningLabel;
    QLabel* presetGroupLabel;
    CustomPresetGroupComboBox* presetGroupComboBox;
    QLabel* presetLabel;
    QComboBox* presetComboBox;

    QGroupBox* groupBox;
    QHBoxLayout* horizontalLayout;
    QGridLayout* gridLayout_2;
    QButtonGroup* outputFilesRadioButtons;
    QRadioButton* outSpecifyFolderRadioButton;
    QPushButton* chooseOutputFolderButton;
    QComboBox* lastOutputFoldersComboBox;
    QRadioButton* outRelativeFolderRadioButton;
    QLabel* errorOutRelativePathLabel;
    QLineEdit* outputFolderLineEdit;
    QRadioButton* outOverwriteRadioButton;

    QGroupBox* originalFilesGroupBox;
    QHBoxLayout* horizontalLayout_2;
    QGridLayout* gridLayout_3;
    QButtonGroup* originalFilesRadioButtons;
    QRadioButton* origSpecifyFolderRadioButton;
    QPushButton* chooseOriginalFolderButton;
    QComboBox* lastOriginalFoldersComboBox;
    QRadioButton* origRelativeFolderRadioButton;
    QLabel* errorOrigRelativePathLabel;
    QLineEdit* backupFolderLineEdit;
    QRadioButton* origDeleteRadioButton;
    QRadioButton* origLeaveRadioButton;

    QGroupBox* prepressGroupBox;
    QHBoxLayout* horizontalLayout_4;
    QGridLayout* gridLayout_4;
    QButtonGroup* buttonGroup;
    QCheckBox* checkBoxResize;
    QLineEdit* lineEditW;
    QLineEdit* lineEditH;
    QHBoxLayout* horizontalLayout_6;
    QLabel* label_2;
    QComboBox* comboBoxSizes;
    QRadioButton* radioButtonFill;
    QRadioButton* radioButtonFit;
    QHBoxLayout* horizontalLayout_5;
    QLabel* label;
    QLineEdit* lineEditDPI;
    QCheckBox* checkBoxSharpen;
    QSlider* sliderSharpen;
    QSpinBox* spinBoxSharpen;
    QCheckBox* checkBoxAutoSharpen;

    QPushButton* okButton;
    QPushButton* cancelButton;

    void setupUi(QDialog* dialog);
    void retranslateUi(QDialog* dialog);
    // Widens the top box's label column, at least 92 pixels, to its widest text in the current
    // font, and the lower boxes' leading spacers with it, so that they still line up.
    void fitLabelColumn();
};

}  // namespace Ui

#endif
