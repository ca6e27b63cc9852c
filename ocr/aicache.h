#pragma once

// The two process-wide result caches of OCR and translation: at most 100
// texts each, keyed by SHA-256 digests, least recently used dropped first.

#include <QByteArray>
#include <QCache>
#include <QString>

namespace tessary::AiCache {

QCache<QByteArray, QString>& ocrCache();
QCache<QByteArray, QString>& translateCache();

}  // namespace tessary::AiCache
