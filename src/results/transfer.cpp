#include <algorithm>

#include "app/tform1.h"
#include "platform/base/numtext.h"
#include "platform/base/prompter.h"
#include "platform/base/table_shape.h"

namespace {

void copyRow(TStringGrid* grid, int from, int to)
{
    for (int col = 0; col < tables::columns; ++col)
        grid->setCell(col, to, grid->cell(col, from));
}

void transfer(TStringGrid* from, TStringGrid* to)
{
    // Empty cells included.
    for (int row = 0; row <= tables::lastRow; ++row)
        for (int col = 0; col < tables::columns; ++col)
            to->setCell(col, row, from->cell(col, row));
}

} // namespace

void TForm1::comfinvClick()
{
    picv->setBitmap(imglegende);
    transfer(gril, grillv);
    nbmesv = nbmes;
}

void TForm1::comfinbClick()
{
    picB->setBitmap(imglegende);
    transfer(gril, grillb);
    nbmesb = nbmes;
}

void TForm1::Ongrilclick()
{
    // Both conversions come first, so a row without a position leaves the marker as it was.
    const int x = strToInt(gril->cell(0, gril->row()));
    const int y = strToInt(gril->cell(1, gril->row()));
    cercle->setVisible(true);
    cercle->setLeft(x - 2);
    cercle->setTop(y - 2);
}

void TForm1::Supprimerlaligne1Click()
{
    const int r = gril->row();
    const QString t = gril->cell(0, r);
    const int answer = prompter().messageBox(
        QStringLiteral("Etes-vous sûr de vouloir supprimer la ligne commençant par ") + t + QStringLiteral(" ?"),
        QStringLiteral("Suppression d'une ligne"), MB_OKCANCEL | MB_ICONQUESTION);
    if (answer != IDOK)
        return;

    // A star's row takes every star below it up, also those stored below the last shown row, and
    // the row they leave is emptied: rows 1 to nbmes stay the stars, each once.
    const bool star = r >= 1 && r <= nbmes;
    int last = gril->rowCount() - 1;
    if (star)
        last = std::max(last, nbmes);
    for (int i = r; i < last; ++i)
        copyRow(gril, i + 1, i);
    if (star)
        for (int col = 0; col < tables::columns; ++col)
            gril->setCell(col, last, QString());

    gril->setRowCount(gril->rowCount() - 1);
    if (star)
        --nbmes;
}
