#include <memory>

#include "app/tform1.h"
#include "platform/base/table_shape.h"
#include "platform/controls/timage.h"
#include "platform/pictures/jpeg.h"
#include "platform/pictures/picture_formats.h"

void TForm1::Ouvrir1Click()
{
    if (!openpic.execute())
        return;
    // Everything up to the file name stands before the file is read, whatever the load does.
    delete imgbrute;
    imgbrute = new TBitmap;
    videgrill();
    nbmes = 0;
    optfond->setChecked(true);
    PageControl2->setCurrentWidget(TabSheet4);
    PageControl1->setCurrentWidget(TabSheet1);
    const QString path = openpic.fileName();
    bar->setPanelText(panel::fileName, path.mid(lastFolderSeparator(path) + 1));

    // Byte for byte: ".JPG" and ".jpeg" take the bitmap road.
    if (pictureExtension(path) == QLatin1String(".jpg")) {
        convertjpg(path);
    } else {
        pic->loadFromFile(path);
        // A bitmap file is decoded once: the annotated bitmap shares the picture's pixels. Any
        // other graphic the picture took is no bitmap, and the annotated bitmap's own load says so.
        if (const TBitmap* shown = pic->bitmap())
            imglegende->assign(*shown);
        else
            imglegende->loadFromFile(path);
        imgbrute->assign(*imglegende);
    }
}

void TForm1::convertjpg(const QString& fileName)
{
    // One decoder per load, released on every way out.
    const auto jpeg = std::make_unique<TJPEGImage>();
    jpeg->loadFromFile(fileName);
    imgbrute->setImage(jpeg->bitmap());
    pic->setBitmap(imgbrute);
    imglegende->setImage(jpeg->bitmap());
}

void TForm1::videgrill()
{
    for (int row = 0; row <= tables::lastRow; ++row)
        for (int col = 0; col < tables::columns; ++col)
            gril->setCell(col, row, QString());
    gril->setCell(0, 0, QStringLiteral("x"));
    gril->setCell(1, 0, QStringLiteral("y"));
    gril->setCell(2, 0, QStringLiteral("Integ"));
}

void TForm1::comlegendeClick()
{
    if (comlegende->isChecked())
        pic->setBitmap(imglegende);
    else
        pic->setBitmap(imgbrute);
}
