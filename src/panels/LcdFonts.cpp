#include "LcdFonts.h"

#include <QFontDatabase>
#include <QStringList>

#ifdef QL_HAVE_DSEG7
// Resources compiled into a static library are registered only when asked for;
// the initialiser has to live outside any namespace.
static void InitLcdFontResources() {
    Q_INIT_RESOURCE(lcdfonts);
}
#endif

namespace lcd {

namespace {

QString LoadSevenSegmentFamily() {
#ifdef QL_HAVE_DSEG7
    InitLcdFontResources();
    // Bold segments read like a meter's display; the regular cut is the spare.
    for (const char* file :
         {":/lcd/fonts/DSEG7Classic-Bold.ttf", ":/lcd/fonts/DSEG7Classic-Regular.ttf"}) {
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(file));
        if (id < 0)
            continue;
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty())
            return families.first();
    }
#endif
    return {};
}

} // namespace

QString SevenSegmentFamily() {
    // The font database is process-wide; registering the font once is enough.
    static const QString family = LoadSevenSegmentFamily();
    return family;
}

bool HasSevenSegmentFont() {
    return !SevenSegmentFamily().isEmpty();
}

QFont DigitFont(int pixelSize) {
    QFont font;
    const QString family = SevenSegmentFamily();
    if (!family.isEmpty()) {
        font.setFamily(family);
        font.setBold(true);
    } else {
        font.setFamily(QStringLiteral("Monospace"));
        font.setStyleHint(QFont::TypeWriter);
        font.setBold(true);
    }
    font.setPixelSize(pixelSize);
    return font;
}

QFont TextFont(int pixelSize, bool bold) {
    // Where Arial itself is missing, its metric twins keep the texts in their
    // places; a condensed face is the last resort for the tight spots.
    QFont font;
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Nimbus Sans"), QStringLiteral("Arimo"),
                      QStringLiteral("DejaVu Sans Condensed")});
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

} // namespace lcd
