// The head-crop values of a crop preset: a one-line strip with the offsets and the head size,
// and a dialog that renders them as command-line or web parameter text for copying.
#ifndef KESTRUM_AUTOCROPINFOWIDGET_H
#define KESTRUM_AUTOCROPINFOWIDGET_H

#include <QDialog>
#include <QSharedPointer>
#include <QWidget>

#include "CropSettings.h"

class CropPreset;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class AutoCropInfoWidget : public QWidget {
    Q_OBJECT
public:
    explicit AutoCropInfoWidget(QWidget* parent = nullptr);

    void setCurrentPreset(QSharedPointer<CropPreset> preset);
    void setCurrentHeadCropProperties(QHeadCropProperties const& properties);
    QSharedPointer<CropPreset> currentPreset() const { return m_preset; }
    // Four decimals, none for a whole number.
    static QString formatDouble(double value);

public slots:
    void copyButtonClicked();

private:
    void showValues(bool enabled);

    QSharedPointer<CropPreset> m_preset;
    QLabel* m_x;
    QLabel* m_y;
    QLabel* m_z;
    QLabel* m_status;
    QPushButton* m_copy;
};

class AutoCropCopyParametersDialog : public QDialog {
    Q_OBJECT
public:
    AutoCropCopyParametersDialog(QSharedPointer<CropPreset> preset, QWidget* parent = nullptr);

    QString getParametersForCli() const;
    QString getParametersForWebApi() const;

public slots:
    void setToolIndex(int index);
    void copyParameters();

private:
    QString parameters(const QStringList& keys) const;

    QSharedPointer<CropPreset> m_preset;
    QComboBox* m_tool;
    QPlainTextEdit* m_text;
};

#endif
