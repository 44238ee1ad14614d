#include "app/tform1.h"

#include "app/tform2.h"
#include "platform/base/prompter.h"

namespace {

// The maker's page, kept without its scheme.
const char* const makerAddress = "orvaline.example.org";

// The browser is given at most 255 characters of an address.
constexpr int maxAddressLength = 255;

// Only A to Z are lowered; every other character stays as it is.
QString lowerAsciiLetters(QString text)
{
    for (QChar& c : text)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    return text;
}

} // namespace

bool ouvrirlien(const QString& address)
{
    QString target = address;
    if (!lowerAsciiLetters(address).contains(QLatin1String("http://")))
        target = QStringLiteral("http://") + address;
    if (target.size() > maxAddressLength) {
        // Cut, but never between the two halves of a surrogate pair.
        int length = maxAddressLength;
        if (target.at(length - 1).isHighSurrogate())
            --length;
        target.truncate(length);
    }
    return prompter().openUrl(target);
}

void TForm1::N1Click()
{
    if (Form2) {
        Form2->show();
        Form2->raise();
        Form2->activateWindow();
    }
}

void TForm1::Onzorvikclick()
{
    ouvrirlien(QString::fromLatin1(makerAddress));
}

void TForm1::Quitter1Click()
{
    const int answer = prompter().messageBox(QStringLiteral("Vraiment? Déjà fini?..."),
                                             QStringLiteral("Fin de session"), MB_OKCANCEL | MB_ICONQUESTION);
    if (answer != IDOK)
        return;
    if (Form2)
        Form2->close();
    close();
}
