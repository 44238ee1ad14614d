#include "calc/calcserver.h"

#include <chrono>
#include <csignal>
#include <memory>
#include <optional>
#include <vector>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetView.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <cppuhelper/bootstrap.hxx>

#include "calc/celltext.h"
#include "calc/officestart.h"
#include "calc/unostring.h"
#include "platform/base/numtext.h"

namespace css = com::sun::star;
using css::uno::Reference;
using css::uno::UNO_QUERY_THROW;

namespace {

// A UNO failure goes back to the caller as a server error carrying the office's own message.
HRESULT serverError(ExcepInfo* info, const QString& description)
{
    if (info) {
        info->source = QStringLiteral("LibreOffice");
        info->description = description;
        info->scode = E_FAIL;
    }
    return DISP_E_EXCEPTION;
}

template <class F> HRESULT unoCall(ExcepInfo* info, F&& f)
{
    try {
        return f();
    } catch (const css::lang::DisposedException&) {
        // The office was closed or ended under the call; its own words name only its internals.
        return serverError(info, QStringLiteral("La connexion à LibreOffice Calc a été perdue"));
    } catch (const css::uno::Exception& e) {
        return serverError(info, fromOUString(e.Message));
    }
}

// What one application object and the collections it hands out share.
struct CalcSession {
    Reference<css::frame::XDesktop2> desktop;
    bool visible = false;
    std::vector<Reference<css::frame::XModel>> workbooks; // the ones this object added
    Reference<css::sheet::XSpreadsheet> activeSheet;      // of the workbook added last

    void showWorkbook(const Reference<css::frame::XModel>& model) const
    {
        Reference<css::frame::XController> controller = model->getCurrentController();
        if (controller.is())
            controller->getFrame()->getContainerWindow()->setVisible(visible);
    }
};

// A workbook: the program only keeps it, so it answers no member.
class Workbook : public DispatchTable {
public:
    explicit Workbook(Reference<css::frame::XModel> model) : model_(std::move(model)) {}

private:
    Reference<css::frame::XModel> model_;
};

class Workbooks : public DispatchTable {
public:
    explicit Workbooks(std::shared_ptr<CalcSession> session) : session_(std::move(session))
    {
        setMembers({{QStringLiteral("Add"), Kind::Get, 0,
                     [this](const DispParams&, OleVariant* result, ExcepInfo* info) { return add(result, info); }}});
    }

private:
    HRESULT add(OleVariant* result, ExcepInfo* info)
    {
        return unoCall(info, [&] {
            // A new Calc document; it opens shown only once the application is visible.
            css::uno::Sequence<css::beans::PropertyValue> arguments(1);
            arguments.getArray()[0].Name = "Hidden";
            arguments.getArray()[0].Value <<= !session_->visible;
            Reference<css::frame::XModel> model(
                session_->desktop->loadComponentFromURL("private:factory/scalc", "_blank", 0, arguments),
                UNO_QUERY_THROW);
            Reference<css::sheet::XSpreadsheetView> view(model->getCurrentController(), UNO_QUERY_THROW);
            session_->activeSheet = view->getActiveSheet();
            session_->workbooks.push_back(model);
            if (result)
                *result = OleVariant(std::make_shared<Workbook>(model));
            return S_OK;
        });
    }

    std::shared_ptr<CalcSession> session_;
};

class Application : public DispatchTable {
public:
    explicit Application(Reference<css::frame::XDesktop2> desktop) : session_(std::make_shared<CalcSession>())
    {
        session_->desktop = std::move(desktop);
        setMembers({
            {QStringLiteral("visible"), Kind::Put, 0,
             [this](const DispParams& p, OleVariant*, ExcepInfo* info) { return putVisible(p.putValue(), info); }},
            {QStringLiteral("Workbooks"), Kind::Get, 0,
             [this](const DispParams&, OleVariant* result, ExcepInfo*) { return workbooks(result); }},
            {QStringLiteral("cells"), Kind::Put, 2,
             [this](const DispParams& p, OleVariant*, ExcepInfo* info) {
                 return putCell(p.positional(0), p.positional(1), p.putValue(), info);
             }},
        });
    }

private:
    HRESULT putVisible(const OleVariant& value, ExcepInfo* info)
    {
        if (value.vt() != VT_BOOL && value.vt() != VT_I4)
            return DISP_E_TYPEMISMATCH;
        return unoCall(info, [&] {
            session_->visible = value.toBool();
            for (const auto& model : session_->workbooks)
                session_->showWorkbook(model);
            return S_OK;
        });
    }

    HRESULT workbooks(OleVariant* result)
    {
        if (result)
            *result = OleVariant(std::make_shared<Workbooks>(session_));
        return S_OK;
    }

    HRESULT putCell(const OleVariant& row, const OleVariant& column, const OleVariant& value, ExcepInfo* info)
    {
        if (row.vt() != VT_I4 || column.vt() != VT_I4 || value.vt() != VT_BSTR)
            return DISP_E_TYPEMISMATCH;
        if (!session_->activeSheet.is())
            return serverError(info, QStringLiteral("Aucun classeur actif"));
        return unoCall(info, [&] {
            // One call finds the cell and one fills it: a text that reads as a number in the locale the
            // program writes its numbers in goes in as that number, as typed input would; any other
            // text stays the very text.
            const Reference<css::table::XCell> cell =
                session_->activeSheet->getCellByPosition(column.toInt() - 1, row.toInt() - 1);
            const QString text = value.toString();
            if (const std::optional<double> number = celltext::plainDecimal(text, decimalSeparator()))
                cell->setValue(*number);
            else
                cell->setFormula(toOUString(celltext::textFormula(text)));
            return S_OK;
        });
    }

    std::shared_ptr<CalcSession> session_;
};

// The connection to the office, kept from one creation to the next and made again when the office
// went away (the user may quit it between two exports).
class CalcOffice {
public:
    CalcOffice(QString programDir, std::chrono::milliseconds startDeadline)
        : programDir_(std::move(programDir)), startDeadline_(startDeadline)
    {
    }

    HRESULT createApplication(std::shared_ptr<IDispatch>& object)
    {
        try {
            Reference<css::frame::XDesktop2> desktop = join();
            if (!desktop.is()) {
                context_ = start();
                if (!context_.is())
                    return CO_E_SERVER_EXEC_FAILURE;
                desktop = css::frame::Desktop::create(context_);
            }
            object = std::make_shared<Application>(desktop);
            return S_OK;
        } catch (const css::uno::Exception&) {
            context_.clear();
        }
        return CO_E_SERVER_EXEC_FAILURE;
    }

private:
    Reference<css::frame::XDesktop2> join()
    {
        if (!context_.is())
            return {};
        try {
            return css::frame::Desktop::create(context_);
        } catch (const css::uno::RuntimeException&) {
            context_.clear();
            return {};
        }
    }

    Reference<css::uno::XComponentContext> start()
    {
        // A write to an office that has gone must fail its call, not end the program with the tables.
        std::signal(SIGPIPE, SIG_IGN);
        collectEnded(launched_);
        prepareUnoEnvironment(programDir_);
        if (!local_.is())
            local_ = cppu::defaultBootstrap_InitialComponentContext();
        const StartedOffice office = startOffice(local_, programDir_, startDeadline_);
        if (office.process != 0 && !collectWhenEnded(office.process))
            launched_.push_back(office.process);
        return office.context;
    }

    QString programDir_;
    std::chrono::milliseconds startDeadline_;
    Reference<css::uno::XComponentContext> local_;   // this process's own UNO runtime
    Reference<css::uno::XComponentContext> context_; // the office's, while it answers
    std::vector<pid_t> launched_;                    // offices started here that run on, unwatched
};

} // namespace

QString officeProgramDir()
{
    // The office the UNO runtime itself would start: UNO_PATH first, then soffice on the PATH.
    const QString unoPath = qEnvironmentVariable("UNO_PATH");
    if (!unoPath.isEmpty() && QFileInfo(QDir(unoPath).filePath(QStringLiteral("soffice"))).isExecutable())
        return unoPath;
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        return {};
    const QFileInfo program(QFileInfo(soffice).canonicalFilePath());
    if (!QFileInfo(program.dir().filePath(QStringLiteral("fundamentalrc"))).exists())
        return {};
    return program.absolutePath();
}

void prepareUnoEnvironment(const QString& programDir)
{
    if (qEnvironmentVariableIsEmpty("UNO_PATH"))
        qputenv("UNO_PATH", QFile::encodeName(programDir));
    if (qEnvironmentVariableIsEmpty("URE_BOOTSTRAP"))
        qputenv("URE_BOOTSTRAP", "vnd.sun.star.pathname:" +
                                     QFile::encodeName(QDir(programDir).filePath(QStringLiteral("fundamentalrc"))));
}

OleRegistration registerCalcServer(std::chrono::milliseconds startDeadline)
{
    const QString programDir = officeProgramDir();
    if (programDir.isEmpty())
        return {};
    auto office = std::make_shared<CalcOffice>(programDir, startDeadline);
    return OleRegistration(QStringLiteral("Excel.Application"),
                           [office](std::shared_ptr<IDispatch>& object) { return office->createApplication(object); });
}
