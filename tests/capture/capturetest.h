#pragma once

// What the capture tests share: the test home's pictures folder and its
// files, the history and settings a capture manager starts from, a button
// found by its text, and pictures of noise to scroll over.

#include "capture/captureoverlay.h"
#include "core/configmanager.h"
#include "history/historymanager.h"
#include "history/storageservice.h"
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

// The history the test's capture managers record into, with the settings
// loaded and no desktop windows for the overlay to snap to; null when the
// history store did not open.
inline HistoryManager* openCaptureHistory()
{
    ConfigManager::instance().load();
    CaptureOverlay::setWindowSource([] { return QList<ScreenCaptureService::VisibleWindow>(); });
    auto* history = new HistoryManager(qApp);
    history->initialize();
    return StorageService::instance().isReady() ? history : nullptr;
}

// What every capture test starts from: captures copied and saved as PNG,
// named by the default template, without a watermark, into an emptied
// pictures folder.
inline void resetCaptureSettings()
{
    ConfigManager& cfg = ConfigManager::instance();
    cfg.setDefaultDir(picturesRoot());
    cfg.setCopyAfterCapture(true);
    cfg.setSaveAfterCapture(true);
    cfg.setNameTemplate(QString());
    cfg.setDefaultFormat(QStringLiteral("png"));
    cfg.setJpgQuality(90);
    cfg.setWatermarkEnabled(false);
    cfg.setWatermarkText(QString());
    QDir(picturesRoot()).removeRecursively();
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
