/*
 * Asks fontconfig for the installed fonts, builds a display name and a bare file name for each
 * outline font, and returns them sorted by path. Fonts of other formats, or without a path or a
 * usable name, are left out. The fontconfig objects are released before the sort, which works on
 * copied strings only.
 */
#include "FontFiles.h"

#include <QFileInfo>

#include <fontconfig/fontconfig.h>

#include <algorithm>

namespace Platform
{
namespace
{
// Takes the first value where a font has several. The string fontconfig returns belongs to the
// pattern, so it is copied here, before the font set is destroyed.
QString PatternString(FcPattern* pattern, const char* object)
{
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || !value)
        return QString();
    return QString::fromUtf8(reinterpret_cast<const char*>(value));
}
} // namespace

QList<FontFileValue> InstalledFontFileValues()
{
    QList<std::pair<QString, FontFileValue>> found; // path, value
    // The process's current configuration (the one the toolkit's font database uses too).
    if (!FcInit())
        return {};
    // An empty pattern matches every font. The object set names the properties the results carry,
    // so a property read in the loop must be listed there.
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FULLNAME, FC_FILE, FC_FONTFORMAT, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    if (fonts)
    {
        for (int i = 0; i < fonts->nfont; ++i)
        {
            FcPattern* font = fonts->fonts[i];
            const QString path = PatternString(font, FC_FILE);
            const QString format = PatternString(font, FC_FONTFORMAT);
            // The font table names TrueType outlines and OpenType (CFF) outlines only.
            QString kind;
            if (format == QLatin1String("TrueType"))
                kind = QStringLiteral("TrueType");
            else if (format == QLatin1String("CFF"))
                kind = QStringLiteral("OpenType");
            if (path.isEmpty() || kind.isEmpty())
                continue;
            QString fullName = PatternString(font, FC_FULLNAME);
            if (fullName.isEmpty())
            {
                const QString family = PatternString(font, FC_FAMILY);
                const QString style = PatternString(font, FC_STYLE);
                // Family "Liberation Sans" with style "Bold" gives "Liberation Sans Bold"; with
                // "Regular" it gives the family alone.
                fullName = style.isEmpty() || style == QLatin1String("Regular") ? family : family + u' ' + style;
            }
            if (fullName.isEmpty())
                continue;
            found.append({path, FontFileValue{fullName + QStringLiteral(" (") + kind + u')', QFileInfo(path).fileName()}});
        }
        FcFontSetDestroy(fonts);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);

    // Sorts by the full path, which is kept beside the value because the value holds only the file
    // name.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<FontFileValue> values;
    values.reserve(found.size());
    for (const auto& entry : found)
        values.append(entry.second);
    return values;
}
} // namespace Platform
