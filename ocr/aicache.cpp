/*
 * Builds each cache on its first call and hands every later caller the same object, without any
 * locking.
 */
#include "ocr/aicache.h"

namespace tessary::AiCache {

QCache<QByteArray, QString>& ocrCache()
{
    static QCache<QByteArray, QString> cache(100);
    return cache;
}

QCache<QByteArray, QString>& translateCache()
{
    static QCache<QByteArray, QString> cache(100);
    return cache;
}

}  // namespace tessary::AiCache
