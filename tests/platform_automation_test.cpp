/*
 * Clicks the form's export button with a scripted automation server registered in place of the
 * real one, then checks the calls made, the cells written, the references the form keeps and the
 * error box it shows. One Script is shared by the fixture, the registered factory and the
 * ScriptedObjects: a test sets failures in it before the click and reads events, cells and cursors
 * from it afterwards. The factory makes the application, whose "workbooks" call gives a
 * collection, whose "Add" gives the workbook. The last two tests need no form and check
 * DispatchTable and oleErrorText directly.
 */
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <tuple>

#include <QApplication>
#include <QCursor>

#include "support/fixtures.h"

namespace {

// What a scripted server answers and what it was asked, shared by all the objects it hands out.
struct Script {
    // A single planned failure. It is matched by member name alone, whatever object is called, but
    // the calls are counted per object, so onCall = 3 means the third such call on one and the
    // same object.
    struct Failure {
        QString member; // the member whose call fails
        int onCall = 1; // the how-manieth call of it
        HRESULT status = S_OK;
        QString description; // for DISP_E_EXCEPTION
        HRESULT scode = S_OK;
    };

    // Compared with exact case, unlike the member lists: an entry has to be spelled as the export
    // asks for it, "visible" and not "VISIBLE".
    std::vector<QString> unknown; // member names the server does not know
    std::optional<Failure> failure;
    // A failing status makes the factory return before it builds the application, so nothing is
    // created and lastApplication keeps its earlier value.
    HRESULT creation = S_OK;

    // Runs across all kinds of object, which makes the names in the events unique: a first export
    // gives application1, workbooks2 and workbook3, a second one on the same script application4,
    // workbooks5 and workbook6.
    int created = 0;
    std::vector<QString> events; // creations, calls and releases, in order
    // Row and column are the first and second positional arguments as received, counted from 1
    // like the sheet. A call that is made to fail leaves no entry here.
    struct Put {
        int row, column;
        QString text;
    };
    std::vector<Put> cells;
    // Bare addresses, for comparing identity only. They own nothing and may outlive the object
    // they name, so they must not be dereferenced. When a later export stops early they still hold
    // the values of the one before.
    IDispatch* lastApplication = nullptr;
    IDispatch* lastWorkbook = nullptr;
    std::vector<int> cursors; // the pointer's shape at each creation and call, -1 for none set

    // Qt returns a null override cursor when none is set. Writing -1 for that case keeps one entry
    // per creation or call, so the length of the list can be checked as well as its values.
    void noteCursor()
    {
        const QCursor* cursor = QApplication::overrideCursor();
        cursors.push_back(cursor ? int(cursor->shape()) : -1);
    }
};

// One scripted automation object: the application, its workbooks collection or a workbook.
class ScriptedObject : public IDispatch {
public:
    // The position in the member list decides the id a name gets. Fields are initialised in the
    // order of their declaration, so script_ is already set when name_ takes its number from it;
    // declaring name_ before script_ would break that.
    ScriptedObject(std::shared_ptr<Script> script, QString kind, std::vector<QString> members)
        : script_(std::move(script)), name_(kind + QString::number(++script_->created)), members_(std::move(members))
    {
        script_->events.push_back(QStringLiteral("create ") + name_);
    }
    // The object holds its own share of the script, so the release can still be recorded after the
    // fixture has let go of that script.
    ~ScriptedObject() override { script_->events.push_back(QStringLiteral("release ") + name_); }

    // The script's unknown names are looked at first, so a member that is in the list can still be
    // refused. Otherwise the id is the list position counted from 1, which is what invoke relies
    // on.
    HRESULT getIDsOfNames(const QString& name, DISPID& id) override
    {
        for (const QString& u : script_->unknown)
            if (u == name)
                return DISP_E_UNKNOWNNAME;
        return findMemberName(name, members_, id);
    }

    // Records the call and the cursor before it decides on failure, so a failing call shows in
    // events and cursors but not in cells. The id must be one that getIDsOfNames gave for this
    // object, from 1 to the size of its member list.
    HRESULT invoke(DISPID id, std::uint16_t flags, const DispParams& params, OleVariant* result,
                   ExcepInfo* info) override
    {
        const QString member = members_[id - 1];
        // The lists deliberately mix spellings such as "VISIBLE" and "Cells", so the comparison
        // here ignores case.
        auto is = [&](const char* n) { return member.compare(QLatin1String(n), Qt::CaseInsensitive) == 0; };
        script_->events.push_back(name_ + QLatin1Char(' ') + member);
        script_->noteCursor();
        // The counter goes up only when a failure is planned and the member matches, because &&
        // stops at the first false operand. With "cells" and onCall = 3, two cells are stored and
        // the third call returns the status; a fourth would succeed again. The exception details
        // are filled in whatever the status is.
        if (const auto& f = script_->failure;
            f && is(f->member.toLatin1().constData()) && ++calls_[member] == f->onCall) {
            info->description = f->description;
            info->scode = f->scode;
            return f->status;
        }
        // The checks in this method are EXPECT and not ASSERT, since a fatal assertion returns
        // without a value and does not compile in a function that returns an HRESULT.
        if (is("visible")) {
            EXPECT_EQ(flags, DISPATCH_PROPERTYPUT);
            EXPECT_EQ(params.namedArgs(), std::vector<DISPID>{DISPID_PROPERTYPUT});
            EXPECT_EQ(params.count(), 1);
            EXPECT_EQ(params.putValue().vt(), VT_BOOL);
            EXPECT_TRUE(params.putValue().toBool());
        } else if (is("cells")) {
            // A put with arguments: row and column come as positional integers, the text as the
            // value named DISPID_PROPERTYPUT. Numbers from the grid must arrive as strings too,
            // "1,50" staying "1,50".
            EXPECT_EQ(flags, DISPATCH_PROPERTYPUT);
            EXPECT_EQ(params.namedArgs(), std::vector<DISPID>{DISPID_PROPERTYPUT});
            EXPECT_EQ(params.positionalCount(), 2);
            EXPECT_EQ(params.positional(0).vt(), VT_I4);
            EXPECT_EQ(params.positional(1).vt(), VT_I4);
            EXPECT_EQ(params.putValue().vt(), VT_BSTR);
            script_->cells.push_back(
                {params.positional(0).toInt(), params.positional(1).toInt(), params.putValue().toString()});
        } else {
            // A call without arguments has to carry both flags, method and property get, because a
            // late-bound caller cannot tell which of the two the member is.
            EXPECT_EQ(flags, DISPATCH_METHOD | DISPATCH_PROPERTYGET);
            EXPECT_EQ(params.count(), 0);
            if (is("Workbooks")) {
                *result = OleVariant(std::make_shared<ScriptedObject>(script_, QStringLiteral("workbooks"),
                                                                      std::vector<QString>{QStringLiteral("Add")}));
            } else {
                // "Add" is the only member left for this branch. The workbook gets an empty member
                // list, so a name asked of it is not found.
                auto workbook =
                    std::make_shared<ScriptedObject>(script_, QStringLiteral("workbook"), std::vector<QString>{});
                script_->lastWorkbook = workbook.get();
                *result = OleVariant(workbook);
            }
        }
        return S_OK;
    }

private:
    std::shared_ptr<Script> script_;
    QString name_;
    std::vector<QString> members_;
    // Starts empty in each new object, so a count from the first export's application does not
    // carry over to the second's.
    std::map<QString, int> calls_;
};

// A window whose "Excel.Application" is the scripted server.
class Export : public WindowTest {
protected:
    // The factory keeps the script pointer it was given when it was registered. A test that puts
    // another Script into the fixture must run SetUp again, otherwise the server would go on
    // writing to the old one.
    void SetUp() override
    {
        WindowTest::SetUp();
        registration = OleRegistration(QStringLiteral("Excel.Application"), [s = script](
                                                                                std::shared_ptr<IDispatch>& object) {
            // Noted before the status is looked at, so even a creation that fails leaves one
            // cursor entry.
            s->noteCursor();
            if (failed(s->creation))
                return s->creation;
            // The case of these names differs from what the export asks for, "visible" and "cells"
            // for instance; the lookup has to find them all the same. The events show the spelling
            // given here.
            auto app = std::make_shared<ScriptedObject>(
                s, QStringLiteral("application"),
                std::vector<QString>{QStringLiteral("VISIBLE"), QStringLiteral("workbooks"), QStringLiteral("Cells")});
            s->lastApplication = app.get();
            object = app;
            return S_OK;
        });
    }
    // Assigning an empty registration takes the server away, the same step the table test uses for
    // its "no server registered" row.
    void TearDown() override
    {
        WindowTest::TearDown();
        registration = OleRegistration();
    }

    // Writes the three columns of each given row from grid row 1 on, leaving the header in row 0
    // alone: rows[0] goes to row 1, rows[1] to row 2. The counts nbmesv and nbmesb are not
    // touched; a test sets them itself.
    void fill(TStringGrid* grid, const std::vector<std::array<const char*, 3>>& rows)
    {
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (int c = 0; c < 3; ++c)
                grid->setCell(c, int(r + 1), QString::fromUtf8(rows[r][c]));
    }

    std::shared_ptr<Script> script = std::make_shared<Script>();
    OleRegistration registration;
};

TEST_F(Export, CallsTheServerInTheOrderOfTheSteps)
{
    // The rows go in out of order, 30 before 10, so the sorted output below shows that the export
    // sorted them.
    fill(form->grillv, {{"30", "5", "1,50"}, {"10", "7", "0,25"}});
    fill(form->grillb, {{"12", "9", "2,00"}});
    form->nbmesv = 2;
    form->nbmesb = 1;
    form->nbmes = 0; // a new image was opened after the transfers
    form->Button1->click();

    EXPECT_TRUE(prompter.boxes.empty());
    // Only the start of the events is compared; what follows is more "application1 Cells" calls.
    // The collection is a passing object, released once "Add" has returned and before the first
    // cell is written.
    const std::vector<QString> start = {"create application1", "application1 VISIBLE", "application1 workbooks",
                                        "create workbooks2",   "workbooks2 Add",       "create workbook3",
                                        "release workbooks2",  "application1 Cells"};
    // Fatal on purpose: the next line steps start.size() entries into the list, which must not go
    // past its end.
    ASSERT_GE(script->events.size(), start.size());
    EXPECT_EQ(std::vector<QString>(script->events.begin(), script->events.begin() + start.size()), start);

    // Both sides sorted, each bounded by its own count; the shorter side goes on with empty texts.
    const std::vector<std::tuple<int, int, QString>> expected = {{1, 1, "V"},
                                                                 {1, 4, "B"},
                                                                 {2, 1, "x"},
                                                                 {2, 2, "y"},
                                                                 {2, 3, "Intégration V"},
                                                                 {2, 4, "x"},
                                                                 {2, 5, "y"},
                                                                 {2, 6, "Intégration B"},
                                                                 {3, 1, "10"},
                                                                 {3, 2, "7"},
                                                                 {3, 3, "0,25"},
                                                                 {3, 4, "12"},
                                                                 {3, 5, "9"},
                                                                 {3, 6, "2,00"},
                                                                 {4, 1, "30"},
                                                                 {4, 2, "5"},
                                                                 {4, 3, "1,50"},
                                                                 {4, 4, ""},
                                                                 {4, 5, ""},
                                                                 {4, 6, ""}};
    // Two captions, six column heads and two data rows of six cells make 20. The number of data
    // rows is the larger of the two counts, here 2 and 1, and data row 1 lands in sheet row 3. The
    // check is fatal because the loop below indexes both lists.
    ASSERT_EQ(script->cells.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& [row, column, text] = expected[i];
        EXPECT_EQ(script->cells[i].row, row) << i;
        EXPECT_EQ(script->cells[i].column, column) << i;
        EXPECT_EQ(script->cells[i].text, text) << i;
    }
    // Both references must outlive the click: the exported workbook stays held by the form until a
    // later export or the form's end.
    EXPECT_EQ(form->xlappli.dispatch(), script->lastApplication);
    EXPECT_EQ(form->xlclasseur.dispatch(), script->lastWorkbook);
}

// The export waits for the server on the window thread: the wait cursor shows from the creation to
// the last cell, and goes when the click ends.
TEST_F(Export, ShowsTheWaitCursorWhileItWaitsForTheServer)
{
    fill(form->grillv, {{"30", "5", "1,50"}});
    form->nbmesv = 1;
    form->Button1->click();
    // With one row for V and none for B, a full line of six cells is still written, so 18 entries
    // are expected. The count comes first because the next line builds its expected list from the
    // actual size and could not notice a missing call.
    ASSERT_EQ(script->cursors.size(), 1u + 3u + 8u + 6u); // creation, visible/Workbooks/Add, the cells
    EXPECT_EQ(script->cursors, std::vector<int>(script->cursors.size(), int(Qt::WaitCursor)));
    // A null override cursor means that the cursor was restored as many times as it was set.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    script->cursors.clear();
    // Now the creation itself fails: the factory notes the cursor once, no object is called, and
    // the cursor must go on this path too.
    script->creation = CO_E_SERVER_EXEC_FAILURE;
    form->Button1->click();
    EXPECT_EQ(script->cursors, std::vector<int>{int(Qt::WaitCursor)});
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(Export, WithBothCountsZeroWritesTheHeadersOnly)
{
    // The grid holds a row and nbmes is 4, but neither may add a line while nbmesv and nbmesb are
    // zero. What remains is 2 captions and 6 column heads.
    fill(form->grillv, {{"30", "5", "1,50"}});
    form->nbmes = 4; // the work table's count no longer bounds the export
    form->Button1->click();
    EXPECT_EQ(script->cells.size(), 8u);
}

TEST_F(Export, ASecondClickReplacesBothReferencesAndTheEndOfTheRunReleasesThemOnce)
{
    // Uses up the numbers 1 to 3 and leaves application1 and workbook3 held by the form, whose
    // releases the second click then has to show.
    form->Button1->click();
    script->events.clear();
    form->Button1->click();
    // The first application goes as soon as the second one is stored, the first workbook when "Add"
    // has given the second; nothing else is asked of the first objects.
    const std::vector<QString> second = {"create application4",    "release application1", "application4 VISIBLE",
                                         "application4 workbooks", "create workbooks5",    "workbooks5 Add",
                                         "create workbook6",       "release workbook3",    "release workbooks5"};
    // The old workbook goes before workbooks5 does, so the result of "Add" is stored while the
    // collection that gave it still lives.
    ASSERT_GE(script->events.size(), second.size());
    EXPECT_EQ(std::vector<QString>(script->events.begin(), script->events.begin() + second.size()), second);

    script->events.clear();
    // Destroys the form with its two references. The whole list is compared here, so a second
    // release or a late call would fail the test; the workbook goes before its application.
    form.reset();
    EXPECT_EQ(script->events, (std::vector<QString>{"release workbook6", "release application4"}));
}

TEST_F(Export, ReleasesNothingAtTheEndOfARunWithoutExport)
{
    // Empty references must neither create nor release anything when the form goes.
    form.reset();
    EXPECT_TRUE(script->events.empty());
}

// Each row of the failure table, met on a second export so that what the references keep shows.
struct FailureCase {
    const char* why;
    // Takes the registration away between the two exports, so the first still succeeds and leaves
    // references behind.
    bool unregister;
    HRESULT creation;
    std::vector<QString> unknown;
    std::optional<Script::Failure> failure;
    // The whole text of the box, with the full stop that the error display adds.
    const char* message;
    // Whether the form must hold the second export's application after the failure; if false, it
    // must still hold the first one's. newWorkbook says the same of the workbook.
    bool newApplication;
    bool newWorkbook;
    // Counts the second export's cells only, up to the call that failed.
    std::size_t cellsWritten;
};

TEST_F(Export, ReportsEachFailureTheWayOfTheTable)
{
    // The rows follow the steps of the export, so the two flags turn true one after the other. A
    // failure at the third "cells" call leaves 2 cells, one at the ninth leaves 8, all the headers
    // and no data. A description is used once its trailing blanks and stops are cut; if nothing is
    // left, as with " ", the text of the scode is used, and without such a text its hex digits.
    const FailureCase cases[] = {
        {"no server registered", true, S_OK, {}, {}, "Chaîne de classe non valide.", false, false, 0},
        {"creation fails with a status the system knows",
         false,
         CO_E_SERVER_EXEC_FAILURE,
         {},
         {},
         "Échec de l'exécution du serveur.",
         false,
         false,
         0},
        {"creation fails with a status without text",
         false,
         HRESULT(0x8004ABCD),
         {},
         {},
         "Erreur OLE 8004ABCD.",
         false,
         false,
         0},
        {"unknown \"visible\"",
         false,
         S_OK,
         {"visible"},
         {},
         "Méthode 'visible' non supportée par l'objet Automation.",
         true,
         false,
         0},
        {"unknown \"Workbooks\"",
         false,
         S_OK,
         {"Workbooks"},
         {},
         "Méthode 'Workbooks' non supportée par l'objet Automation.",
         true,
         false,
         0},
        {"unknown \"Add\"",
         false,
         S_OK,
         {"Add"},
         {},
         "Méthode 'Add' non supportée par l'objet Automation.",
         true,
         false,
         0},
        {"unknown \"cells\"",
         false,
         S_OK,
         {"cells"},
         {},
         "Méthode 'cells' non supportée par l'objet Automation.",
         true,
         true,
         0},
        {"server error with a description: trailing blanks and stops cut",
         false,
         S_OK,
         {},
         Script::Failure{"cells", 3, DISP_E_EXCEPTION, "Feuille protégée !  . ", E_FAIL},
         "Feuille protégée !",
         true,
         true,
         2},
        {"server error without a description: the text of its status",
         false,
         S_OK,
         {},
         Script::Failure{"Add", 1, DISP_E_EXCEPTION, "", E_FAIL},
         "Erreur non spécifiée.",
         true,
         false,
         0},
        {"server error without a description or known status",
         false,
         S_OK,
         {},
         Script::Failure{"visible", 1, DISP_E_EXCEPTION, " ", HRESULT(0x80045678)},
         "Erreur OLE 80045678.",
         true,
         false,
         0},
        {"another failing status of a call",
         false,
         S_OK,
         {},
         Script::Failure{"cells", 9, DISP_E_TYPEMISMATCH, "", S_OK},
         "Le type ne correspond pas.",
         true,
         true,
         8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // A new script for each case, so no planned failure, count or stored cell reaches the next
        // one.
        script = std::make_shared<Script>();
        // Called by hand so that the factory captures the new script. The framework has already
        // run SetUp once and will run TearDown once more after the loop, so both have to bear
        // being repeated.
        SetUp();
        prompter.boxes.clear();
        fill(form->grillv, {{"30", "5", "1,50"}, {"10", "7", "0,25"}});
        form->nbmesv = 2;
        // A complete export without failure, to give the form references that the failing one can
        // keep or replace.
        form->Button1->click();
        IDispatch* firstApplication = script->lastApplication;
        IDispatch* firstWorkbook = script->lastWorkbook;
        // Without a first workbook, the later check that the reference is unchanged would only
        // compare null with null.
        ASSERT_NE(firstWorkbook, nullptr);
        script->cells.clear();
        // The first export left the grid sorted. Filling it again with 30 before 10 makes the
        // check of cell (0, 1) prove that the second click sorted too, before the step that fails.
        fill(form->grillv, {{"30", "5", "1,50"}, {"10", "7", "0,25"}});

        if (c.unregister)
            registration = OleRegistration();
        // Set only now, so that the first export ran undisturbed.
        script->creation = c.creation;
        script->unknown = c.unknown;
        script->failure = c.failure;
        form->Button1->click();

        // One box and no more: a failure must be reported once. Fatal because the next lines read
        // the first entry.
        ASSERT_EQ(prompter.boxes.size(), 1u);
        EXPECT_EQ(prompter.boxes[0].text, QString::fromUtf8(c.message));
        EXPECT_EQ(prompter.boxes[0].caption, QStringLiteral("Orvaline B-V"));
        EXPECT_EQ(prompter.boxes[0].flags, MB_OK | MB_ICONERROR);
        EXPECT_EQ(form->grillv->cell(0, 1), QStringLiteral("10")); // the sort stands in every case
        // The second application is created while the form still holds the first, so the two
        // cannot share an address and a changed pointer proves a new object. The same goes for the
        // workbooks.
        if (c.newApplication) {
            ASSERT_NE(script->lastApplication, firstApplication);
        }
        if (c.newWorkbook) {
            ASSERT_NE(script->lastWorkbook, firstWorkbook);
        }
        EXPECT_EQ(form->xlappli.dispatch(), c.newApplication ? script->lastApplication : firstApplication);
        EXPECT_EQ(form->xlclasseur.dispatch(), c.newWorkbook ? script->lastWorkbook : firstWorkbook);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the wait cursor stays after the failure";
        // The cells written before the failure stay written; nothing is taken back.
        EXPECT_EQ(script->cells.size(), c.cellsWritten);
        TearDown();
    }
}

TEST_F(Export, AFailingSortCreatesNothing)
{
    // "abc" stands in the column the sort converts to integers and within the count of 2, so the
    // conversion fails during the sort.
    fill(form->grillv, {{"30", "5", "1,50"}, {"abc", "7", "0,25"}});
    form->nbmesv = 2;
    form->Button1->click();
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, QStringLiteral("'abc' n'est pas une valeur entière correcte."));
    // The sort comes before the creation, so the server is not even asked for an application and
    // both references stay empty.
    EXPECT_EQ(script->created, 0);
    EXPECT_TRUE(form->xlappli.isEmpty());
    EXPECT_TRUE(form->xlclasseur.isEmpty());
}

// The checks every member of a table gets before its handler runs.
TEST(DispatchTable, LooksNamesUpAndChecksTheKindAndTheCountBeforeTheHandler)
{
    // A table with one member of each kind, whose handlers only write down what reached them.
    struct Table : DispatchTable {
        std::vector<QString> handled;
        Table()
        {
            // Builds a handler that records its call as text, "Put2 3 4 = v" for arguments 3 and 4
            // with the value "v". The handlers keep the address of this Table, so it must stay
            // where it was built.
            auto note = [this](const char* member) {
                return [this, member](const DispParams& p, OleVariant*, ExcepInfo*) {
                    QString call = QString::fromLatin1(member);
                    for (int i = 0; i < p.positionalCount(); ++i)
                        call += QLatin1Char(' ') + p.positional(i).toString();
                    if (p.hasPutValue())
                        call += QStringLiteral(" = ") + p.putValue().toString();
                    handled.push_back(call);
                    return S_OK;
                };
            };
            // Ids follow this order from 1: Get0 is 1, Put2 is 2. The number after the kind counts
            // positional arguments only; the value put is not among them.
            setMembers({{QStringLiteral("Get0"), Kind::Get, 0, note("Get0")},
                        {QStringLiteral("Put2"), Kind::Put, 2, note("Put2")}});
        }
    } table;
    DISPID id = 0;
    EXPECT_EQ(table.getIDsOfNames(QStringLiteral("nope"), id), DISP_E_UNKNOWNNAME);
    // Found although the case differs. Fatal because the id is read next.
    ASSERT_EQ(table.getIDsOfNames(QStringLiteral("put2"), id), S_OK);
    EXPECT_EQ(id, 2);

    const OleVariant value(QStringLiteral("v"));
    // Kind is judged before count. "a put without its value" has both arguments but is no valid
    // put, so it gives DISP_E_MEMBERNOTFOUND; "a get with a value" has fitting flags, so it gets
    // as far as the count and gives DISP_E_BADPARAMCOUNT.
    const struct {
        const char* why;
        DISPID id;
        std::uint16_t flags;
        std::vector<OleVariant> positional;
        bool withValue;
        HRESULT status;
        const char* handled; // what the handler saw, or nothing
    } cases[] = {
        {"a get", 1, DISPATCH_PROPERTYGET, {}, false, S_OK, "Get0"},
        {"a method call of a get", 1, DISPATCH_METHOD, {}, false, S_OK, "Get0"},
        {"a get put to", 1, DISPATCH_PROPERTYPUT, {}, true, DISP_E_MEMBERNOTFOUND, nullptr},
        {"a get with an argument", 1, DISPATCH_METHOD, {1}, false, DISP_E_BADPARAMCOUNT, nullptr},
        {"a get with a value", 1, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {}, true, DISP_E_BADPARAMCOUNT, nullptr},
        {"a put", 2, DISPATCH_PROPERTYPUT, {3, 4}, true, S_OK, "Put2 3 4 = v"},
        {"a put called as a get", 2, DISPATCH_PROPERTYGET, {3, 4}, true, DISP_E_MEMBERNOTFOUND, nullptr},
        {"a put without its value", 2, DISPATCH_PROPERTYPUT, {3, 4}, false, DISP_E_MEMBERNOTFOUND, nullptr},
        {"a put short of an argument", 2, DISPATCH_PROPERTYPUT, {3}, true, DISP_E_BADPARAMCOUNT, nullptr},
        {"no such member", 3, DISPATCH_METHOD, {}, false, DISP_E_MEMBERNOTFOUND, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        table.handled.clear();
        OleVariant result;
        ExcepInfo info;
        EXPECT_EQ(table.invoke(c.id, c.flags, DispParams(c.positional, c.withValue ? &value : nullptr), &result, &info),
                  c.status);
        // For a refused call the list must stay empty: the status alone would not show that the
        // handler was left alone.
        EXPECT_EQ(table.handled,
                  c.handled ? std::vector<QString>{QString::fromUtf8(c.handled)} : std::vector<QString>{});
    }
}

// The texts come without their final stop, since the error display adds one. A status without a
// text is shown as eight upper-case hex digits with leading zeros, 0x0000000A as 0000000A.
TEST(OleErrorText, CutsTheSystemTextOrNamesTheStatusInHex)
{
    EXPECT_EQ(oleErrorText(DISP_E_BADPARAMCOUNT), QStringLiteral("Nombre de paramètres non valide"));
    EXPECT_EQ(oleErrorText(CO_E_CLASSSTRING), QStringLiteral("Chaîne de classe non valide"));
    EXPECT_EQ(oleErrorText(HRESULT(0x8000FFFF)), QStringLiteral("Erreur OLE 8000FFFF"));
    EXPECT_EQ(oleErrorText(HRESULT(0x0000000A)), QStringLiteral("Erreur OLE 0000000A"));
}

} // namespace
