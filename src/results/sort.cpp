#include "app/tform1.h"
#include "platform/base/numtext.h"
#include "platform/base/table_shape.h"

namespace {

void exchangeRows(TStringGrid* grid, int r)
{
    for (int col = 0; col < tables::columns; ++col) {
        const QString upper = grid->cell(col, r);
        const QString lower = grid->cell(col, r + 1);
        grid->setCell(col, r, lower);
        grid->setCell(col, r + 1, upper);
    }
}

// Insertion sort of rows 1 to n by the integer in column 0, in place. Keys are converted again at
// every comparison, row r + 1 first, so a bad text stops the sort with that row's text named.
void sortByX(TStringGrid* grid, int n)
{
    for (int k = 1; k <= n - 1; ++k) {
        int r = k;
        while (r >= 1) {
            if (grid->cell(0, r).isEmpty())
                break;
            const int a = strToInt(grid->cell(0, r + 1));
            const int b = strToInt(grid->cell(0, r));
            if (!(a < b))
                break;
            exchangeRows(grid, r);
            --r;
        }
    }
}

} // namespace

void TForm1::tri()
{
    sortByX(grillv, nbmesv);
    sortByX(grillb, nbmesb);
}
