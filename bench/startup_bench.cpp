// Start-up to the first shown window, against an empty Qt main window shown the same way.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <QApplication>
#include <QMainWindow>
#include <QTest>

#include "app/application.h"
#include "app/tform1.h"

namespace {

template <class Make>
double medianMs(Make make, int rounds)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        {
            auto window = make();
            window->show();
            if (!QTest::qWaitForWindowExposed(window.get(), 5000))
                std::fprintf(stderr, "window not exposed\n");
            const auto shown = std::chrono::steady_clock::now();
            times.push_back(std::chrono::duration<double, std::milli>(shown - start).count());
        }
        QApplication::processEvents();
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    initApplication();
    medianMs([] { return std::make_unique<TForm1>(); }, 3);  // warm the caches, fonts and styles
    const double empty = medianMs([] { return std::make_unique<QMainWindow>(); }, 21);
    const double ours = medianMs([] { return std::make_unique<TForm1>(); }, 21);
    std::printf("startup: empty main window %.2f ms, Orvaline main window %.2f ms\n", empty, ours);
    std::printf("startup ratio (ours / empty): %.2f\n", ours / empty);
    return 0;
}
