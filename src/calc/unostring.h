#pragma once

#include <QString>

#include <rtl/ustring.hxx>

// The office's strings and Qt's are both UTF-16: the conversion copies the code units as they are.
inline QString fromOUString(const rtl::OUString& s)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(s.getStr()), s.getLength());
}

inline rtl::OUString toOUString(const QString& s)
{
    return rtl::OUString(reinterpret_cast<const sal_Unicode*>(s.utf16()), sal_Int32(s.size()));
}
