// The export of 100 stars (8 + 6 x 100 = 608 puts, each with its own name lookup) against a plain
// UNO loop writing the same 608 cells into a new Calc document the usual way (find the cell, ask it
// for its text, set the text), on one office, in one run; and the first export's connection to an
// office already running, against the 100 ms a user should wait for it at most.
// Run under a display: xvfb-run -a build/bench/calc_export_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetView.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <cppuhelper/bootstrap.hxx>

#include "app/application.h"
#include "app/tform1.h"
#include "calc/calcserver.h"
#include "calc/unostring.h"
#include "platform/automation/automation.h"
#include "ratio_reporter.h"

namespace css = com::sun::star;
using css::uno::Reference;
using css::uno::UNO_QUERY_THROW;

namespace {

constexpr int stars = 100;
constexpr int cellsPerExport = 8 + 6 * stars;

Reference<css::frame::XDesktop2> desktop;

constexpr double connectionGoalSeconds = 0.100;

void closeAllSpreadsheets()
{
    Reference<css::container::XEnumeration> e = desktop->getComponents()->createEnumeration();
    while (e->hasMoreElements()) {
        Reference<css::util::XCloseable> document(e->nextElement(), css::uno::UNO_QUERY);
        if (document.is())
            document->close(true);
    }
}

// The same texts on both sides of the comparison, as the program writes them for a French user: x
// as an integer, the rest with a decimal comma.
QString starText(int r, int c)
{
    return QString::number(r * 10 + c) + QStringLiteral(",5");
}

void BM_Export(benchmark::State& state)
{
    TForm1 form;
    for (int r = 1; r <= stars; ++r)
        for (int c = 0; c < 3; ++c) {
            form.grillv->setCell(c, r, c == 0 ? QString::number(r) : starText(r, c));
            form.grillb->setCell(c, r, c == 0 ? QString::number(r) : starText(r, c + 3));
        }
    form.nbmesv = stars;
    form.nbmesb = stars;
    const OleRegistration server = registerCalcServer();
    createOleObject(QStringLiteral("Excel.Application")); // joins the office before the timing starts
    for (auto _ : state) {
        form.Button1Click();
        state.PauseTiming();
        form.xlclasseur.clear();
        form.xlappli.clear();
        closeAllSpreadsheets();
        state.ResumeTiming();
    }
    state.counters["per_cell"] = benchmark::Counter(double(state.iterations()) * cellsPerExport,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PlainUno(benchmark::State& state)
{
    const char* headers[] = {"V", "B", "x", "y", "Intégration V", "x", "y", "Intégration B"};
    const int headerCells[][2] = {{1, 1}, {1, 4}, {2, 1}, {2, 2}, {2, 3}, {2, 4}, {2, 5}, {2, 6}};
    for (auto _ : state) {
        css::uno::Sequence<css::beans::PropertyValue> arguments;
        Reference<css::frame::XModel> model(
            desktop->loadComponentFromURL("private:factory/scalc", "_blank", 0, arguments), UNO_QUERY_THROW);
        Reference<css::sheet::XSpreadsheetView> view(model->getCurrentController(), UNO_QUERY_THROW);
        Reference<css::sheet::XSpreadsheet> sheet = view->getActiveSheet();
        auto put = [&](int row, int column, const QString& text) {
            Reference<css::text::XTextRange> cell(sheet->getCellByPosition(column - 1, row - 1), UNO_QUERY_THROW);
            cell->setString(toOUString(text));
        };
        for (int i = 0; i < 8; ++i)
            put(headerCells[i][0], headerCells[i][1], QString::fromUtf8(headers[i]));
        for (int r = 1; r <= stars; ++r)
            for (int c = 0; c < 6; ++c)
                put(r + 2, c + 1, c == 0 || c == 3 ? QString::number(r) : starText(r, c));
        state.PauseTiming();
        Reference<css::util::XCloseable>(model, UNO_QUERY_THROW)->close(true);
        state.ResumeTiming();
    }
    state.counters["per_cell"] = benchmark::Counter(double(state.iterations()) * cellsPerExport,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond)->MinTime(5.0)->UseRealTime();
BENCHMARK(BM_PlainUno)->Unit(benchmark::kMillisecond)->MinTime(5.0)->UseRealTime();

} // namespace

// What a first export waits for before its first call: the server of a program just started reaching
// the office that runs already, timed in a process of its own as a new program's would be.
double firstConnectionSeconds()
{
    const auto started = std::chrono::steady_clock::now();
    const OleRegistration server = registerCalcServer();
    createOleObject(QStringLiteral("Excel.Application"));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

// The median over a few new programs, each joining the office anew.
double medianFirstConnection(const char* self)
{
    std::vector<double> times;
    for (int i = 0; i < 7; ++i) {
        QProcess program;
        program.start(QString::fromLocal8Bit(self), {QStringLiteral("--first-connection")});
        if (program.waitForFinished(120000) && program.exitCode() == 0)
            times.push_back(program.readAllStandardOutput().trimmed().toDouble());
    }
    if (times.empty())
        return 0;
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    initApplication();
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    if (argc == 2 && std::string(argv[1]) == "--first-connection") {
        std::printf("%.6f\n", firstConnectionSeconds());
        return 0;
    }
    const QString programDir = officeProgramDir();
    if (programDir.isEmpty() || qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "needs LibreOffice and an X display (xvfb-run)\n");
        return 1;
    }
    QTemporaryDir profile(QDir::tempPath() + QStringLiteral("/orvaline-bench-XXXXXX"));
    qputenv("UserInstallation", QUrl::fromLocalFile(profile.path()).toEncoded());
    prepareUnoEnvironment(programDir);
    // The office's own start, as the first export of a program meets it when no office runs yet.
    const auto started = std::chrono::steady_clock::now();
    {
        const OleRegistration server = registerCalcServer();
        createOleObject(QStringLiteral("Excel.Application"));
    }
    const std::chrono::duration<double, std::milli> officeStart = std::chrono::steady_clock::now() - started;
    std::printf("office start: %.0f ms\n", officeStart.count());
    // The benchmark's own connection, to close what the runs open.
    Reference<css::uno::XComponentContext> context = cppu::bootstrap();
    desktop = css::frame::Desktop::create(context);
    int status = 0;
    {
        const double connection = medianFirstConnection(argv[0]);
        benchmark::Initialize(&argc, argv);
        RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        const double exportTime = reporter.seconds["BM_Export"];
        const double plainTime = reporter.seconds["BM_PlainUno"];
        if (exportTime > 0 && plainTime > 0)
            std::printf("per cell: export %.1f us, plain %.1f us\n", exportTime / cellsPerExport * 1e6,
                        plainTime / cellsPerExport * 1e6);
        reporter.printRatio("export / plain UNO", "BM_Export", "BM_PlainUno");
        if (connection > 0)
            std::printf("first connection / 100 ms goal ratio: %.3f (%.1f ms)\n", connection / connectionGoalSeconds,
                        connection * 1e3);
    }
    closeAllSpreadsheets();
    desktop->terminate();
    desktop.clear();
    context.clear();
    return status;
}
