#pragma once

// The pill in a pin's bottom-left corner that says how many QR codes or
// barcodes the image holds; a click hands them to the pin.

#include <QWidget>

namespace tessary {

class QrCodeBadge : public QWidget {
    Q_OBJECT
public:
    explicit QrCodeBadge(QWidget* parent = nullptr);

    void setCodeCount(int count);
    int codeCount() const { return m_codeCount; }
    QString label() const;
    bool isHovered() const { return m_hovered; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void clicked();

protected:
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void retranslate();

    int m_codeCount = 0;
    bool m_hovered = false;
    bool m_pressed = false;
};

}  // namespace tessary
