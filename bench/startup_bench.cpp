// Start-up as the user waits for it: a whole process, from its start to the first frame of its
// main window, against an empty Qt main window program built the same way. The two are run in
// turn, so a busy machine weighs on both alike.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include <QCoreApplication>
#include <QProcess>
#include <QString>

namespace {

long long monotonicNs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

// Milliseconds from starting the program to the first frame it reports; negative on failure.
double startUpMs(const QString& program)
{
    QProcess process;
    const long long start = monotonicNs();
    process.start(program, {});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return -1;
    const long long shown = process.readAllStandardOutput().trimmed().toLongLong();
    return double(shown - start) / 1e6;
}

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString dir = QCoreApplication::applicationDirPath();
    const QString ours = dir + QStringLiteral("/startup_window"), empty = dir + QStringLiteral("/startup_empty_window");
    startUpMs(ours); // the first run fills the file cache for both
    startUpMs(empty);
    std::vector<double> oursMs, emptyMs;
    for (int round = 0; round < 21; ++round) {
        emptyMs.push_back(startUpMs(empty));
        oursMs.push_back(startUpMs(ours));
    }
    if (std::min(*std::min_element(oursMs.begin(), oursMs.end()), *std::min_element(emptyMs.begin(), emptyMs.end())) <
        0) {
        std::fprintf(stderr, "a program did not show its window (is there an X display?)\n");
        return 1;
    }
    const double a = median(oursMs), b = median(emptyMs);
    std::printf("startup: empty main window program %.1f ms, Orvaline %.1f ms (median of 21, exec to first frame)\n", b,
                a);
    std::printf("startup ratio (ours / empty): %.3f\n", a / b);
    return 0;
}
