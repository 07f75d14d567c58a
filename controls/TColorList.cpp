/*
 * Converts colours to and from the text screens store: a name from the table where one matches,
 * otherwise "$" and hex digits, and reading also takes plain decimal. storedPoints and readPoints
 * apply this to each item of the list in order.
 */
#include "TColorList.h"

#include <array>
#include <utility>

namespace {

// The colour names of the screens' toolkit.
const std::array<std::pair<const char*, TColor>, 52> Names { {
    { "clBlack", 0x000000 }, { "clMaroon", 0x000080 }, { "clGreen", 0x008000 }, { "clOlive", 0x008080 },
    { "clNavy", 0x800000 }, { "clPurple", 0x800080 }, { "clTeal", 0x808000 }, { "clGray", 0x808080 },
    { "clSilver", 0xC0C0C0 }, { "clRed", 0x0000FF }, { "clLime", 0x00FF00 }, { "clYellow", 0x00FFFF },
    { "clBlue", 0xFF0000 }, { "clFuchsia", 0xFF00FF }, { "clAqua", 0xFFFF00 }, { "clWhite", 0xFFFFFF },
    { "clScrollBar", 0x80000000 }, { "clBackground", 0x80000001 }, { "clActiveCaption", 0x80000002 },
    { "clInactiveCaption", 0x80000003 }, { "clMenu", 0x80000004 }, { "clWindow", 0x80000005 },
    { "clWindowFrame", 0x80000006 }, { "clMenuText", 0x80000007 }, { "clWindowText", 0x80000008 },
    { "clCaptionText", 0x80000009 }, { "clActiveBorder", 0x8000000A }, { "clInactiveBorder", 0x8000000B },
    { "clAppWorkSpace", 0x8000000C }, { "clHighlight", 0x8000000D }, { "clHighlightText", 0x8000000E },
    { "clBtnFace", 0x8000000F }, { "clBtnShadow", 0x80000010 }, { "clGrayText", 0x80000011 },
    { "clBtnText", 0x80000012 }, { "clInactiveCaptionText", 0x80000013 }, { "clBtnHighlight", 0x80000014 },
    { "cl3DDkShadow", 0x80000015 }, { "cl3DLight", 0x80000016 }, { "clInfoText", 0x80000017 },
    { "clInfoBk", 0x80000018 }, { "clHotLight", 0x8000001A }, { "clGradientActiveCaption", 0x8000001B },
    { "clGradientInactiveCaption", 0x8000001C }, { "clMenuHighlight", 0x8000001D }, { "clMenuBar", 0x8000001E },
    { "clMoneyGreen", 0xC0DCC0 }, { "clSkyBlue", 0xF0CAA6 }, { "clCream", 0xF0FBFF }, { "clMedGray", 0xA4A0A0 },
    { "clNone", 0x1FFFFFFF }, { "clDefault", 0x20000000 },
} };

} // namespace

QString TColorList::colorToString(TColor c)
{
    // The first matching table entry wins. A value not in the table becomes "$" and 8 upper-case
    // hex digits, e.g. 0x123456 gives "$00123456".
    for (const auto& [name, value] : Names)
        if (value == c)
            return QString::fromLatin1(name);
    return QStringLiteral("$%1").arg(c, 8, 16, QLatin1Char('0')).toUpper();
}

bool TColorList::stringToColor(const QString& text, TColor& c)
{
    // Names match without regard to case, so "CLBLACK" reads as clBlack's value.
    for (const auto& [name, value] : Names)
        if (text.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
            c = value;
            return true;
        }
    bool ok = false;
    // A leading '$' means hex; anything else must be a decimal number. Empty text, a sign or a
    // value too large for uint fails, and c is changed only on success.
    const uint v = text.startsWith('$') ? text.mid(1).toUInt(&ok, 16) : text.toUInt(&ok, 10);
    if (ok)
        c = v;
    return ok;
}

QStringList TColorList::storedPoints() const
{
    QStringList points;
    for (const auto& item : m_items)
        points << colorToString(item);
    return points;
}

bool TColorList::readPoints(const QStringList& points)
{
    // The list is cleared first, so on failure it holds the colours read before the bad item:
    // "clRed", "x", "clBlue" leaves only clRed's value.
    Clear();
    for (const QString& p : points) {
        TColor c = 0;
        if (!stringToColor(p, c))
            return false;
        Add(c);
    }
    return true;
}
