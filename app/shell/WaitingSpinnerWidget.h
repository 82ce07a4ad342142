// The busy indicator: a ring of rounded bars whose bright bar runs around, with an optional
// text under the ring; centred on its parent and optionally disabling it while it spins.
#ifndef KESTRUM_WAITINGSPINNERWIDGET_H
#define KESTRUM_WAITINGSPINNERWIDGET_H

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

class QTimer;

class WaitingSpinnerWidget : public QWidget {
    Q_OBJECT
public:
    explicit WaitingSpinnerWidget(QWidget* parent = nullptr, bool centerOnParent = true,
                                  bool disableParentWhenSpinning = true);
    WaitingSpinnerWidget(Qt::WindowModality modality, QWidget* parent = nullptr,
                         bool centerOnParent = true, bool disableParentWhenSpinning = true);

    void setColor(QColor color) { m_color = color; }
    void setRoundness(double roundness);
    void setMinimumTrailOpacity(double opacity) { m_minimumTrailOpacity = opacity; }
    void setTrailFadePercentage(double percentage) { m_trailFadePercentage = percentage; }
    void setRevolutionsPerSecond(double revolutions);
    void setNumberOfLines(int lines);
    void setLineLength(int length);
    void setLineWidth(int width);
    void setInnerRadius(int radius);
    void setText(const QString& text);
    void setFont(const QFont& font);
    void setFontColor(QColor color) { m_fontColor = color; }

    QColor color() const { return m_color; }
    double roundness() const { return m_roundness; }
    double minimumTrailOpacity() const { return m_minimumTrailOpacity; }
    double trailFadePercentage() const { return m_trailFadePercentage; }
    double revolutionsPersSecond() const { return m_revolutionsPerSecond; }
    int numberOfLines() const { return m_numberOfLines; }
    int lineLength() const { return m_lineLength; }
    int lineWidth() const { return m_lineWidth; }
    int innerRadius() const { return m_innerRadius; }
    bool isSpinning() const { return m_isSpinning; }

    // Read by tests and the paint code.
    int currentCounter() const { return m_currentCounter; }
    int timerInterval() const;
    // Colour of the bar `distance` places behind the bright one.
    static QColor currentLineColor(int distance, int totalLines, double trailFadePercentage,
                                   double minimumOpacity, QColor color);

public slots:
    void start();
    void stop();
    void rotate();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void initialize();
    void updateSize();
    void updateTimer();
    void updatePosition();
    static int lineCountDistanceFromPrimary(int current, int primary, int totalLines);

    QColor m_color = Qt::black;
    double m_roundness = 100.0;
    double m_minimumTrailOpacity = 3.141592653589793;
    double m_trailFadePercentage = 80.0;
    double m_revolutionsPerSecond = 1.5707963267948966;
    int m_numberOfLines = 20;
    int m_lineLength = 10;
    int m_lineWidth = 2;
    int m_innerRadius = 10;
    QTimer* m_timer = nullptr;
    bool m_centerOnParent;
    bool m_disableParentWhenSpinning;
    int m_currentCounter = 0;
    bool m_isSpinning = false;
    QString m_text;
    QFont m_font;
    QColor m_fontColor = Qt::black;
};

#endif
