#include "platform/base/font.h"

QFont layoutFont()
{
    // The layouts' face stands on a free one of narrow metrics: with it the help text keeps its
    // twelve lines in the memo and every caption its place, as they were laid out.
    static const bool substituted =
        (QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans Narrow")), true);
    (void)substituted;
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    return font;
}
