/*
 * Finds the font height whose ascent fits a wanted size, and measures text widths.
 * CreateFittedFont looks in the cache first, then tries heights one after another, asking CAscent
 * for the ascent of each. Trial fonts and the returned font both come from MakeFont, so what was
 * measured is what the caller gets. The cache is shared by all calls and holds heights for one
 * device at a time.
 */
#include "FittedFont.h"

#include "TraceLog.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QRawFont>
#include <QtEndian>

#include <cstdlib>

namespace
{
// Steps of the height search; a font whose ascent never reaches the size ends the search here.
constexpr int kStep = 3;
constexpr int kMaxSteps = 2000;

CTraceLogger& FontLogger()
{
    static CTraceLogger logger = CTraceLog::GetInstance()->GetLogger("CScale", LOG_PARENT);
    return logger;
}

QFont MakeFont(int height, const QString& faceName)
{
    QFont font(faceName);
    // Heights may be negative or 0 here, but Qt accepts only pixel sizes above 0.
    font.setPixelSize(std::max(1, std::abs(height)));
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    font.setKerning(false);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferOutline | QFont::ForceOutline));
    // Unhinted outlines scale with the height, so that widths measured at one size hold at all.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// Ascent of a face's fonts by height: the typographic ascender of its OS/2 table scaled to the
// font's pixel size, or the ascent of the font's metrics when the face has no such table.
class CAscent
{
public:
    CAscent(const QString& faceName, const QPaintDevice* device) : m_faceName(faceName), m_device(device)
    {
        // The size 64 only serves to load the face; the two values read below are in the font's
        // design units and do not depend on it.
        const QRawFont raw = QRawFont::fromFont(MakeFont(64, faceName));
        const QByteArray os2 = raw.isValid() ? raw.fontTable("OS/2") : QByteArray();
        const QByteArray head = raw.isValid() ? raw.fontTable("head") : QByteArray();
        // The reads take two bytes at offset 68 and two at offset 18, so these minimum sizes keep
        // them inside the tables. If either table is too short, both fields stay 0 and the metrics
        // are used instead.
        if (os2.size() >= 70 && head.size() >= 20)
        {
            m_typoAscender = qFromBigEndian<qint16>(os2.constData() + 68);
            m_unitsPerEm = qFromBigEndian<quint16>(head.constData() + 18);
        }
    }

    int operator()(int height) const
    {
        const QFont font = MakeFont(height, m_faceName);
        // An ascender of 1500 with 2000 units per em gives a height of 400 an ascent of 1500 * 400
        // / 2000 = 300.
        if (m_unitsPerEm > 0 && m_typoAscender > 0)
            return qRound(double(m_typoAscender) * font.pixelSize() / m_unitsPerEm);
        return qRound(QFontMetricsF(font, const_cast<QPaintDevice*>(m_device)).ascent());
    }

private:
    QString m_faceName;
    const QPaintDevice* m_device;
    int m_typoAscender = 0;
    int m_unitsPerEm = 0;
};

struct FontCache
{
    const QPaintDevice* device = nullptr;
    QHash<QPair<int, QString>, int> heights;
};

FontCache& Cache()
{
    static FontCache cache;
    return cache;
}
} // namespace

int CreateFittedFont(const QPaintDevice* device, QFont* font, int size, int escapement, const QString& faceName)
{
    Q_UNUSED(escapement);
    if (!device || !font || size == 0 || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return 0;
    FontCache& cache = Cache();
    // Heights found on another device may not fit this one, so a change of device empties the
    // cache. Callers that alternate between devices therefore search anew each time.
    if (cache.device != device)
    {
        cache.heights.clear();
        cache.device = device;
    }
    const QPair<int, QString> key(size, faceName);
    if (const auto hit = cache.heights.constFind(key); hit != cache.heights.constEnd())
    {
        FontLogger().Trace("size=%d bestSize=%d CACHED\n", size, *hit);
        *font = MakeFont(*hit, faceName);
        return *hit;
    }

    const int wanted = std::abs(size);
    // Heights keep the sign of size: from 300 growing leads to 303, from -300 to -303.
    const int away = size > 0 ? kStep : -kStep; // a step that makes the font bigger
    enum
    {
        kUnset,
        kShrinking,
        kGrowing
    } direction = kUnset;
    const CAscent ascentOf(faceName, device);
    int height = size;
    int bestHeight = 0;
    int bestAscent = 0;
    for (int step = 0; step < kMaxSteps; ++step)
    {
        const int ascent = std::abs(ascentOf(height));
        // The best ascent starts at 0, so a trial must come closer to the wanted value than 0
        // does. On a tie the earlier height stays.
        if (std::abs(ascent - wanted) < std::abs(bestAscent - wanted))
        {
            bestHeight = height;
            bestAscent = ascent;
        }
        if (ascent == wanted)
        {
            bestHeight = height;
            break;
        }
        if (ascent > wanted)
        {
            // Too big; a font below one unit cannot shrink further.
            if (direction == kGrowing || std::abs(height) <= kStep)
                break;
            direction = kShrinking;
            height -= away;
        }
        else
        {
            // Having to turn round means the wanted ascent was passed, and the trial beyond it has
            // already been compared. With size 300 and an ascent of 3/4 of the height, 399 gives
            // 299 and 402 gives 302; the search stops there and keeps 399.
            if (direction == kShrinking)
                break;
            direction = kGrowing;
            height += away;
        }
    }
    // No trial came closer than 0, so the size itself serves as the height.
    if (bestHeight == 0)
        bestHeight = size;
    FontLogger().Trace("size=%d bestSize=%d bestHeight=%d\n", size, bestHeight, bestAscent);
    *font = MakeFont(bestHeight, faceName);
    cache.heights.insert(key, bestHeight);
    return bestHeight;
}

const QPaintDevice* ScaleMeasuringDevice()
{
    // The image lives until the program ends and keeps one address, so heights cached for it stay
    // valid between calls.
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        image.setDotsPerMeterX(100000);
        image.setDotsPerMeterY(100000);
        return image;
    }();
    return &device;
}

double MeasureTextWidth(const QPaintDevice* device, const QFont& font, const QString& text)
{
    if (!device || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return 0.0;
    return QFontMetricsF(font, const_cast<QPaintDevice*>(device)).horizontalAdvance(text);
}
