#pragma once

// What the capture tests share: the test home's pictures folder and its
// files, toasts closed between steps, a button found by its text, and pictures of noise to scroll over.

#include "tests/support/historydb.h"
#include "tests/support/testenv.h"
#include "ui/toastnotification.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QString>
#include <QStringList>

#include <random>

namespace tessary::test {

inline QString picturesRoot()
{
    return testHome() + QStringLiteral("/pics");
}

inline QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}


inline void closeToasts()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<ToastNotification*>(w))
            w->close();
    QCoreApplication::processEvents();
}

inline QPushButton* button(QWidget* hud, const QString& text)
{
    for (QPushButton* b : hud->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Rows of noise: no two rows (and no two windows) alike, so every match is
// unique and a wrong offset scores far over the threshold.
inline QImage noiseRows(int width, int height, quint32 seed)
{
    QImage img(width, height, QImage::Format_RGB32);
    std::mt19937 rng(seed);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = 0xff000000u | (rng() & 0xffffffu);
    }
    return img;
}

}  // namespace tessary::test
