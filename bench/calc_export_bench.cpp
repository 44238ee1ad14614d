// The export of 100 stars (8 + 6 x 100 = 608 puts, each with its own name lookup) against a plain
// UNO loop writing the same 608 cells into a new Calc document, on one office, in one run.
// Run under a display: xvfb-run -a build/bench/calc_export_bench
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>

#include <QApplication>
#include <QDir>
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
#include "ratio_reporter.h"

namespace css = com::sun::star;
using css::uno::Reference;
using css::uno::UNO_QUERY_THROW;

namespace {

constexpr int stars = 100;
constexpr int cellsPerExport = 8 + 6 * stars;

Reference<css::frame::XDesktop2> desktop;

rtl::OUString toOUString(const QString& s)
{
    return rtl::OUString(reinterpret_cast<const sal_Unicode*>(s.utf16()), sal_Int32(s.size()));
}

void closeAllSpreadsheets()
{
    Reference<css::container::XEnumeration> e = desktop->getComponents()->createEnumeration();
    while (e->hasMoreElements()) {
        Reference<css::util::XCloseable> document(e->nextElement(), css::uno::UNO_QUERY);
        if (document.is())
            document->close(true);
    }
}

// The same texts on both sides of the comparison: x as an integer, the rest with a decimal comma.
QString starText(int r, int c) { return QString::number(r * 10 + c) + QStringLiteral(",5"); }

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
    for (auto _ : state) {
        form.Button1Click();
        state.PauseTiming();
        form.xlclasseur.clear();
        form.xlappli.clear();
        closeAllSpreadsheets();
        state.ResumeTiming();
    }
    state.counters["per_cell"] =
        benchmark::Counter(double(state.iterations()) * cellsPerExport, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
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
    state.counters["per_cell"] =
        benchmark::Counter(double(state.iterations()) * cellsPerExport, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond)->MinTime(5.0)->UseRealTime();
BENCHMARK(BM_PlainUno)->Unit(benchmark::kMillisecond)->MinTime(5.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    initApplication();
    const QString programDir = officeProgramDir();
    if (programDir.isEmpty() || qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "needs LibreOffice and an X display (xvfb-run)\n");
        return 1;
    }
    QTemporaryDir profile(QDir::tempPath() + QStringLiteral("/orvaline-bench-XXXXXX"));
    qputenv("UserInstallation", QUrl::fromLocalFile(profile.path()).toEncoded());
    prepareUnoEnvironment(programDir);
    Reference<css::uno::XComponentContext> context = cppu::bootstrap();
    desktop = css::frame::Desktop::create(context);
    int status = 0;
    {
        const OleRegistration server = registerCalcServer();
        benchmark::Initialize(&argc, argv);
        RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        const double exportTime = reporter.seconds["BM_Export"];
        const double plainTime = reporter.seconds["BM_PlainUno"];
        if (reporter.printRatio("export / plain UNO", "BM_Export", "BM_PlainUno") > 0)
            std::printf("per cell: export %.1f us, plain %.1f us\n", exportTime / cellsPerExport * 1e6,
                        plainTime / cellsPerExport * 1e6);
    }
    closeAllSpreadsheets();
    desktop->terminate();
    desktop.clear();
    context.clear();
    return status;
}
