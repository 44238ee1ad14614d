/*
 * Runs the spreadsheet export against a real LibreOffice and reads the cells back through the
 * test's own UNO connection. A global environment starts an X server and an office on first demand
 * and registers the program's automation server. Each fixture test then clicks the export button
 * or drives the automation object directly, and compares the new workbooks with the expected
 * cells. New workbooks are recognised only by their absence from a list taken earlier, so that
 * list must be read before the export. The last test checks the number parsing alone and needs no
 * office.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <com/sun/star/awt/XWindow2.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/lang/IndexOutOfBoundsException.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XSpreadsheetView.hpp>
#include <com/sun/star/table/CellContentType.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <cppuhelper/bootstrap.hxx>

#include "calc/calcserver.h"
#include "calc/celltext.h"
#include "calc/unostring.h"
#include "platform/base/exceptions.h"
#include "platform/base/numtext.h"
#include "support/fixtures.h"
#include "support/office_profile.h"
#include "support/scoped.h"

namespace css = com::sun::star;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

namespace {

// One office for the whole run, on a private profile so parallel test programs never meet, reached
// by the test's own UNO connection; the program's server joins the same office.
class Office : public ::testing::Environment {
public:
    // Set during static initialisation, before main runs; googletest owns the object.
    static Office* instance;

    Reference<css::frame::XDesktop2> desktop;
    OleRegistration server;
    QString failure;

    // Does its work once. A later call returns the first outcome straight away: true while the
    // desktop is held, false once a failure text has been recorded. Callers print that text.
    bool start()
    {
        if (desktop.is() || !failure.isEmpty())
            return desktop.is();
        // The office gets an X server of its own: its windows take no focus from, and no keys meant
        // for, the windows of other tests sharing the run's display.
        display.setProgram(QStringLiteral("Xvfb"));
        // With -displayfd 1 the X server picks a free display number itself and writes it,
        // followed by a newline, to standard output. No fixed number is needed, so parallel runs
        // do not collide.
        display.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                              QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                              QStringLiteral("tcp")});
        display.start();
        QByteArray number;
        // The number may arrive in pieces, say "1" and then "2\n", so reading goes on until the
        // newline. Each wait lasts at most 20 seconds and also ends if the process could not
        // start.
        while (!number.endsWith('\n') && display.waitForReadyRead(20000))
            number += display.readAllStandardOutput();
        if (number.trimmed().isEmpty()) {
            failure = QStringLiteral("LibreOffice needs an X display and none could be started (Xvfb): ") +
                      display.errorString();
            return false;
        }
        // An output of "12\n" becomes ":12". This has to be set before the bootstrap below,
        // because the office inherits the environment of this process.
        qputenv("DISPLAY", ":" + number.trimmed());
        profile = std::make_unique<PrivateProfile>();
        // The office started here, and every one the server starts, take this profile.
        qputenv("UserInstallation", profile->installation());
        prepareUnoEnvironment(officeProgramDir());
        // cppu::BootstrapException is not derived from the UNO exception class, so it needs a
        // handler of its own.
        try {
            context = cppu::bootstrap();
            desktop = css::frame::Desktop::create(context);
        } catch (const css::uno::Exception& e) {
            failure = QStringLiteral("LibreOffice did not start: ") + fromOUString(e.Message);
        } catch (const cppu::BootstrapException& e) {
            failure = QStringLiteral("LibreOffice did not start: ") + fromOUString(e.getMessage());
        }
        if (desktop.is())
            server = registerCalcServer();
        return desktop.is();
    }

    void TearDown() override
    {
        // The registration is given up first, while the office is still there, and also when no
        // office ever started.
        server = OleRegistration();
        if (!desktop.is())
            return;
        try {
            desktop->terminate();
        } catch (const css::uno::Exception&) {
            // the office went away on its own
        }
        desktop.clear();
        context.clear();
        // Let the office leave its profile before the folder goes.
        QElapsedTimer waited;
        waited.start();
        // The office keeps .lock in its profile while it runs. The wait is bounded at 20 seconds
        // so that a hanging office cannot block the end of the run.
        while (QFile::exists(profile->profilePath() + QStringLiteral("/.lock")) && waited.elapsed() < 20000)
            QThread::msleep(100);
        // The X server goes last, since the office's windows live on it until the office has
        // ended.
        display.terminate();
        display.waitForFinished(5000);
    }

private:
    Reference<css::uno::XComponentContext> context;
    // A pointer, because the environment object is built before main and the profile should exist
    // only once start() reaches it.
    std::unique_ptr<PrivateProfile> profile;
    QProcess display;
};

// googletest takes ownership and calls TearDown after the last test. SetUp is not overridden, so
// no office starts until a fixture calls start().
Office* Office::instance = static_cast<Office*>(::testing::AddGlobalTestEnvironment(new Office));

// What a sheet cell holds: nothing, a text or a number.
struct Content {
    enum Kind { Empty, Text, Number } kind;
    QString text;
    double number = 0;

    // These constructors are implicit so that expected tables can be written as plain literals: ""
    // gives Empty, "V" gives Text and 3.0 gives Number.
    Content(const char* t) : kind(*t ? Text : Empty), text(QString::fromUtf8(t)) {}
    Content(double v) : kind(Number), number(v) {}
    Content(Kind k, QString t, double v) : kind(k), text(std::move(t)), number(v) {}
    bool operator==(const Content& o) const
    {
        return kind == o.kind && (kind != Text || text == o.text) && (kind != Number || number == o.number);
    }
    std::string show() const
    {
        // Seventeen significant digits tell any two different doubles apart, so comparing these
        // strings is as strict as comparing the numbers. For example, 0.1 shows as
        // 0.10000000000000001.
        if (kind == Number)
            return "number " + QString::number(number, 'g', 17).toStdString();
        return kind == Text ? "text \"" + text.toStdString() + "\"" : "empty";
    }
};

// The sheet of a workbook made by an export, read back through the test's connection.
struct Sheet {
    Reference<css::frame::XModel> model;
    Reference<css::sheet::XSpreadsheet> sheet;

    QString text(int row, int column) const // rows and columns from 1, as the program counts them
    {
        // UNO takes the column first and counts from 0, so row 2, column 3 becomes position (2,
        // 1).
        Reference<css::text::XTextRange> cell(sheet->getCellByPosition(column - 1, row - 1), UNO_QUERY_THROW);
        return fromOUString(cell->getString());
    }
    Content content(int row, int column) const
    {
        const Reference<css::table::XCell> cell = sheet->getCellByPosition(column - 1, row - 1);
        // The stored type decides, not the displayed text: a cell holding the text 120 and one
        // holding the number 120 give different contents.
        switch (cell->getType()) {
        case css::table::CellContentType_EMPTY:
            return Content("");
        case css::table::CellContentType_VALUE:
            return Content(cell->getValue());
        case css::table::CellContentType_TEXT:
            return Content(Content::Text, text(row, column), 0);
        default:
            // The prefix keeps a formula from passing as ordinary text: a cell that computes =1+1
            // reads "formula =1+1" and fails against an expected "=1+1".
            return Content(Content::Text, "formula " + fromOUString(cell->getFormula()), 0);
        }
    }
    bool isShown() const
    {
        Reference<css::awt::XWindow2> window(model->getCurrentController()->getFrame()->getContainerWindow(),
                                             UNO_QUERY_THROW);
        return window->isVisible();
    }
};

class CalcExport : public WindowTest {
protected:
    void SetUp() override
    {
        // A skip or a fatal failure in SetUp keeps the test body from running, but TearDown is
        // still called.
        if (officeProgramDir().isEmpty())
            GTEST_SKIP() << "LibreOffice is not installed: the spreadsheet export cannot be tested";
        ASSERT_TRUE(Office::instance->start()) << Office::instance->failure.toStdString();
        WindowTest::SetUp();
        // The program writes its numbers with a decimal comma, as under the French locale of its users.
        french.emplace(ScopedLocale::french());
        // The office is shared by the whole run, so the spreadsheets already open are noted before
        // the test makes its own.
        before = spreadsheets();
    }

    void TearDown() override
    {
        french.reset();
        // The desktop check that follows covers a skipped test or a failed start, where there is
        // no office to ask.
        WindowTest::TearDown();
        // The program leaves its workbooks open for the user; the test closes the ones it made.
        if (Office::instance->desktop.is())
            for (const Sheet& s : made())
                Reference<css::util::XCloseable>(s.model, UNO_QUERY_THROW)->close(true);
    }

    static std::vector<Reference<css::frame::XModel>> spreadsheets()
    {
        std::vector<Reference<css::frame::XModel>> found;
        Reference<css::container::XEnumerationAccess> components = Office::instance->desktop->getComponents();
        Reference<css::container::XEnumeration> e = components->createEnumeration();
        while (e->hasMoreElements()) {
            // UNO_QUERY gives an empty reference when a component is not a spreadsheet, and such
            // components are passed over. The throwing form would end the enumeration there.
            Reference<css::sheet::XSpreadsheetDocument> document(e->nextElement(), UNO_QUERY);
            if (document.is())
                found.emplace_back(document, UNO_QUERY_THROW);
        }
        return found;
    }

    // The workbooks that are open now and were not in the earlier list.
    static std::vector<Sheet> madeSince(const std::vector<Reference<css::frame::XModel>>& earlier)
    {
        std::vector<Sheet> sheets;
        for (const auto& model : spreadsheets()) {
            // References compare by object identity, so a workbook is recognised even though each
            // enumeration yields new references.
            if (std::find(earlier.begin(), earlier.end(), model) != earlier.end())
                continue;
            Reference<css::sheet::XSpreadsheetView> view(model->getCurrentController(), UNO_QUERY_THROW);
            sheets.push_back({model, view->getActiveSheet()});
        }
        return sheets;
    }
    // Evaluated anew on each call and measured from SetUp. A test that exports several times and
    // wants only the latest workbook takes its own list and uses madeSince.
    std::vector<Sheet> made() const { return madeSince(before); }

    void fill(TStringGrid* grid, const std::vector<std::array<QString, 3>>& rows)
    {
        // Entry 0 goes to grid row 1; row 0 of the grid is left untouched. setCell takes the
        // column before the row.
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (int c = 0; c < 3; ++c)
                grid->setCell(c, int(r + 1), rows[r][c]);
    }

    // Row by row, the six written columns of the sheet from row 1 down to the given row.
    static void expectRows(const Sheet& sheet, const std::vector<std::array<Content, 6>>& rows)
    {
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (int c = 0; c < 6; ++c)
                EXPECT_EQ(sheet.content(int(r + 1), c + 1).show(), rows[r][c].show())
                    << "row " << r + 1 << ", column " << c + 1;
        // The row after the last expected one must be blank, which catches an export that runs too
        // far. With five expected rows this looks at row 6, including column 7, one beyond those
        // written.
        for (int c = 1; c <= 7; ++c)
            EXPECT_EQ(sheet.content(int(rows.size() + 1), c).show(), "empty") << "nothing below, column " << c;
    }

    // The boxes shown, for the message of a failing expectation.
    std::vector<Reference<css::frame::XModel>> before;
    // Optional, so that the locale takes effect in SetUp and is put back in TearDown rather than
    // with the fixture's construction and destruction.
    std::optional<ScopedLocale> french;
};

// Columns 1 to 3 belong to V and columns 4 to 6 to B.
const std::array<Content, 6> row1 = {"V", "", "", "B", "", ""};
const std::array<Content, 6> row2 = {"x", "y", "Intégration V", "x", "y", "Intégration B"};

TEST_F(CalcExport, WritesBothTransferredTablesSortedByXNumbersAsNumbers)
{
    const QString v1 = formatFloat(QStringLiteral("0.00"), 0.015L), v2 = formatFloat(QStringLiteral("0.00"), 12.5L);
    // Stops early if the decimal comma is not in force. The grid then holds the text "0,02", and
    // the sheet must hold the number 0.02.
    ASSERT_EQ(v1, QStringLiteral("0,02"));

    // The x values separate numeric order from text order: as texts they would sort -3, 120, 9,
    // but -3, 9, 120 is expected. The other two cells must travel with their x, so 44 stays beside
    // 120.
    fill(form->grillv, {{"120", "44", v2}, {"-3", "7", v1}, {"9", "300", "3,75"}});
    fill(form->grillb, {{"118", "45", "1,00"}, {"10", "301", "0,50"}, {"-2", "8", "2,25"}});
    form->nbmesv = 3;
    form->nbmesb = 3;
    form->nbmes = 3;
    form->Button1->click();

    EXPECT_TRUE(prompter.boxes.empty()) << prompter.shownTexts();
    const auto sheets = made();
    ASSERT_EQ(sheets.size(), 1u);
    expectRows(sheets[0], {row1,
                           row2,
                           {-3.0, 7.0, 0.02, -2.0, 8.0, 2.25},
                           {9.0, 300.0, 3.75, 10.0, 301.0, 0.5},
                           {120.0, 44.0, 12.5, 118.0, 45.0, 1.0}});
    // The sheet computes with what it got.
    const Reference<css::table::XCell> sum = sheets[0].sheet->getCellByPosition(2, 5);
    // The cell is C6, which expectRows has just found empty. SUM passes over texts, so 0.02 + 3.75
    // + 12.5 = 16.27 comes out only if all three cells are numbers.
    sum->setFormula("=SUM(C3:C5)");
    EXPECT_DOUBLE_EQ(sum->getValue(), 16.27); // the office may add in another order: to the last bits
    EXPECT_TRUE(sheets[0].isShown());
    EXPECT_FALSE(form->xlappli.isEmpty());
    EXPECT_FALSE(form->xlclasseur.isEmpty());
}

TEST_F(CalcExport, ASecondClickFillsASecondWorkbookAndLeavesTheFirstOpen)
{
    fill(form->grillv, {{"5", "6", "0,10"}});
    fill(form->grillb, {{"7", "8", "0,20"}});
    form->nbmesv = 1;
    form->nbmesb = 1;
    form->Button1->click();
    IDispatch* firstApplication = form->xlappli.dispatch();
    // Taken between the clicks, so that madeSince yields the second workbook alone while made()
    // yields both.
    const auto afterFirst = spreadsheets();
    // Only this value changes, which lets the final check tell the workbooks apart: the second
    // must hold 0.3 and the first must still hold 0.1, in whatever order the office lists them.
    form->grillv->setCell(2, 1, QStringLiteral("0,30"));
    form->Button1->click();

    EXPECT_TRUE(prompter.boxes.empty()) << prompter.shownTexts();
    EXPECT_NE(form->xlappli.dispatch(), firstApplication);
    const auto first = made();
    const auto second = madeSince(afterFirst);
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(second.size(), 1u);
    for (const Sheet& s : first)
        expectRows(s, {row1, row2, {5.0, 6.0, s.model == second[0].model ? 0.3 : 0.1, 7.0, 8.0, 0.2}});
}

// The rows follow each side's own count, not the work table's.
TEST_F(CalcExport, ExportsEverySideUpToItsOwnCount)
{
    struct Case {
        const char* why;
        int nbmesv, nbmesb;
        std::vector<std::array<Content, 6>> rows;
    } cases[] = {
        {"V holds more stars than B",
         3,
         1,
         {row1, row2, {1.0, 2.0, 0.1, 4.0, 5.0, 0.4}, {2.0, 3.0, 0.2, "", "", ""}, {3.0, 4.0, 0.3, "", "", ""}}},
        {"B holds more stars than V", 0, 2, {row1, row2, {"", "", "", 4.0, 5.0, 0.4}, {"", "", "", 6.0, 7.0, 0.6}}},
        {"no transfer yet", 0, 0, {row1, row2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Workbooks of earlier cases stay open until TearDown, so each case needs a fresh list.
        const auto earlier = spreadsheets();
        // Both grids always hold three filled rows, so rows beyond a side's count are there to be
        // exported by mistake. With counts 3 and 1, the B rows starting with 6 and 8 must not
        // appear.
        fill(form->grillv, {{"1", "2", "0,10"}, {"2", "3", "0,20"}, {"3", "4", "0,30"}});
        fill(form->grillb, {{"4", "5", "0,40"}, {"6", "7", "0,60"}, {"8", "9", "0,80"}});
        form->nbmesv = c.nbmesv;
        form->nbmesb = c.nbmesb;
        // Kept at 1 throughout: an export following this count would write one row where the cases
        // expect three, two or none.
        form->nbmes = 1;
        form->Button1->click();
        EXPECT_TRUE(prompter.boxes.empty()) << prompter.shownTexts();
        const auto sheets = madeSince(earlier);
        ASSERT_EQ(sheets.size(), 1u);
        expectRows(sheets[0], c.rows);
    }
}

TEST_F(CalcExport, AfterANewImageWasOpenedStillExportsBothTables)
{
    fill(form->grillv, {{"20", "2", "0,10"}, {"10", "3", "0,20"}});
    fill(form->grillb, {{"11", "5", "0,40"}, {"21", "7", "0,60"}});
    form->nbmesv = 2;
    form->nbmesb = 2;
    form->nbmes = 2;

    QTemporaryDir dir;
    const QString path = tempPath(dir, QStringLiteral("ciel.bmp"));
    ASSERT_TRUE(uniformImage(8, 8, qRgb(10, 20, 30)).save(path, "BMP"));
    // Queues the file that the open action below receives from the prompter instead of asking a
    // user.
    prompter.files.push_back(path);
    form->Ouvrir1->trigger();
    // Confirms that opening the image reset the work table's count. Without that, the export below
    // would not show that the two side counts are independent of it.
    ASSERT_EQ(form->nbmes, 0);

    form->Button1->click();
    EXPECT_TRUE(prompter.boxes.empty()) << prompter.shownTexts();
    const auto sheets = made();
    ASSERT_EQ(sheets.size(), 1u);
    expectRows(sheets[0], {row1, row2, {10.0, 3.0, 0.2, 11.0, 5.0, 0.4}, {20.0, 2.0, 0.1, 21.0, 7.0, 0.6}});
}

// The server itself: names in any case, unknown names, and the office's own errors.
TEST_F(CalcExport, ServerAnswersByNameAndReportsTheOfficesErrors)
{
    const OleVariant application = createOleObject(QStringLiteral("excel.application"));
    // Returns the message and status of an EOleError, or an empty text and 0 when the call
    // succeeds, so a missing error fails the comparison. Other exceptions pass through.
    auto failure = [](auto&& call) -> std::pair<QString, HRESULT> {
        try {
            call();
        } catch (const EOleError& e) {
            return {e.message(), e.status()};
        }
        return {};
    };
    // No workbook has been added yet, so there is no sheet to write to.
    EXPECT_EQ(failure([&] {
                  application.put(QStringLiteral("cells"), {1, 1}, QStringLiteral("x"));
              }).first,
              QStringLiteral("Aucun classeur actif"));
    application.put(QStringLiteral("VISIBLE"), true);
    const OleVariant workbook = application.get(QStringLiteral("workbooks")).call(QStringLiteral("add"));
    // The indices are row, then column, both from 1.
    application.put(QStringLiteral("Cells"), {2, 3}, QStringLiteral("x"));

    const auto sheets = made();
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0].content(2, 3).show(), Content("x").show());
    EXPECT_TRUE(sheets[0].isShown());

    const auto unknown = failure([&] { application.get(QStringLiteral("Quit")); });
    EXPECT_EQ(unknown.first, QStringLiteral("Méthode 'Quit' non supportée par l'objet Automation"));
    EXPECT_EQ(unknown.second, DISP_E_UNKNOWNNAME);
    EXPECT_EQ(failure([&] { workbook.call(QStringLiteral("Close")); }).second, DISP_E_UNKNOWNNAME);

    // Row 0 lies outside the sheet: the office's own exception comes back as the server's error, its
    // message cut as every error text is.
    QString officeMessage;
    try {
        // The same position the server is asked for below: row 0, column 1 becomes column 0, row
        // -1. Taking the message from the office itself keeps the test independent of the office's
        // wording and language.
        sheets[0].sheet->getCellByPosition(0, -1);
    } catch (const css::lang::IndexOutOfBoundsException& e) {
        officeMessage = fromOUString(e.Message);
    }
    ASSERT_FALSE(officeMessage.isEmpty());
    // Trailing full stops and spaces are removed one at a time, in any mixture, to match the cut
    // made to the server's error texts.
    while (officeMessage.endsWith(QLatin1Char('.')) || officeMessage.endsWith(QLatin1Char(' ')))
        officeMessage.chop(1);
    const auto outside = failure([&] { application.put(QStringLiteral("cells"), {0, 1}, QStringLiteral("x")); });
    EXPECT_EQ(outside.second, E_FAIL);
    EXPECT_EQ(outside.first, officeMessage);
    // One index is too few: a cell needs both row and column.
    EXPECT_EQ(failure([&] { application.put(QStringLiteral("cells"), {1}, QStringLiteral("x")); }).second,
              DISP_E_BADPARAMCOUNT);
}

// A text that reads as a number in the locale the program writes its numbers in becomes that number;
// every other text is stored as the very text, and an empty one leaves the cell empty.
TEST_F(CalcExport, CellsTakeNumbersInTheProgramsLocaleAndEveryOtherTextAsItIs)
{
    // Each text has two expectations, one per locale. "2,58" is a number under French and plain
    // text under C, and "2.58" the reverse. "=1+1" must stay text instead of being computed, and
    // the apostrophe of "'quoted" must survive.
    const struct {
        const char* text;
        Content french, c;
    } cases[] = {
        {"2,58", 2.58, "2,58"},
        {"2.58", "2.58", 2.58},
        {"120", 120.0, 120.0},
        {"-0,5", -0.5, "-0,5"},
        {"", "", ""},
        {"V", "V", "V"},
        {"Intégration V", "Intégration V", "Intégration V"},
        {"=1+1", "=1+1", "=1+1"},
        {"TRUE", "TRUE", "TRUE"},
        {"01/02", "01/02", "01/02"},
        {"'quoted", "'quoted", "'quoted"},
        {"1e3", "1e3", "1e3"},
        {" 7", " 7", " 7"},
        {"7 ", "7 ", "7 "},
        {"+5", "+5", "+5"},
        {"-", "-", "-"},
        {"12,", "12,", "12,"},
        {",5", ",5", ",5"},
        {"1,2,3", "1,2,3", "1,2,3"},
    };
    const OleVariant application = createOleObject(QStringLiteral("Excel.Application"));
    application.put(QStringLiteral("visible"), true);
    application.get(QStringLiteral("Workbooks")).get(QStringLiteral("Add"));
    int row = 0;
    for (const auto& c : cases) {
        ++row;
        application.put(QStringLiteral("cells"), {row, 1}, QString::fromUtf8(c.text));
        // Lives until the end of the loop body, so column 1 is written under the French locale and
        // column 2 under C, with French back in force for the next row.
        const ScopedLocale plain(QLocale::c());
        application.put(QStringLiteral("cells"), {row, 2}, QString::fromUtf8(c.text));
    }
    const auto sheets = made();
    ASSERT_EQ(sheets.size(), 1u);
    row = 0;
    for (const auto& c : cases) {
        ++row;
        EXPECT_EQ(sheets[0].content(row, 1).show(), c.french.show()) << "French: \"" << c.text << '"';
        EXPECT_EQ(sheets[0].content(row, 2).show(), c.c.show()) << "C: \"" << c.text << '"';
    }
}

TEST(PlainDecimal, ReadsSignDigitsAndTheGivenSeparatorOnly)
{
    EXPECT_EQ(celltext::plainDecimal(QStringLiteral("-12,50"), QStringLiteral(",")), -12.5);
    EXPECT_EQ(celltext::plainDecimal(QStringLiteral("007"), QStringLiteral(",")), 7.0);
    // The separator comes from the argument, here the Arabic decimal separator U+066B, and is not
    // limited to a comma or a point.
    EXPECT_EQ(celltext::plainDecimal(QStringLiteral("3\u066B25"), QStringLiteral("\u066B")), 3.25);
    // A separator needs digits on both sides and may occur once, and a minus may only lead. "1.5"
    // fails because the separator given is a comma, and the Arabic-Indic digits fail because only
    // 0 to 9 count.
    for (const char* text : {"", "-", "1,", ",1", "1.5", "1,5,", "1e3", "١٢", "5-", "--5"})
        EXPECT_EQ(celltext::plainDecimal(QString::fromUtf8(text), QStringLiteral(",")), std::nullopt) << text;
    // An empty text gets no apostrophe, which fits the rule that it leaves its cell empty.
    EXPECT_EQ(celltext::textFormula(QString()), QString());
    // The leading apostrophe is the spreadsheet's mark for literal text, so "=1" is kept as typed
    // and not evaluated.
    EXPECT_EQ(celltext::textFormula(QStringLiteral("=1")), QStringLiteral("'=1"));
}

} // namespace
